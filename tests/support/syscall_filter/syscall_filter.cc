// Starts a program under a seccomp filter as systemd builds one for a unit, for the tests that
// run a program with the unit's restrictions where systemd cannot run it (libseccomp):
//   pw_syscall_filter ALLOWED [--deny-write-execute] -- PROGRAM ARGUMENT...
// ALLOWED is a file of system call names, one a line: every other call kills the process
// (SIGSYS), as SystemCallFilter= does; names this machine does not know are passed over.
// --deny-write-execute adds MemoryDenyWriteExecute='s filter: no mapping both writable and
// executable, no protection made executable later (EPERM). The caller sets no_new_privs first
// (setpriv --no-new-privs), as NoNewPrivileges= does.
#include <seccomp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr int usage_status = 2;
constexpr int failure_status = 126;

int fail(const char* what, int error) {
    std::fprintf(stderr, "pw_syscall_filter: %s: %s\n", what, std::strerror(error));
    return failure_status;
}

// The allow list: the named calls, and nothing else.
int load_allow_list(const char* allowed) {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (!filter) return fail("seccomp_init", ENOMEM);
    std::ifstream names(allowed);
    if (!names) return fail(allowed, errno);
    for (std::string name; std::getline(names, name);) {
        int call = seccomp_syscall_resolve_name(name.c_str());
        if (call == __NR_SCMP_ERROR) continue;
        if (int rc = seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0); rc != 0)
            return fail(name.c_str(), -rc);
    }
    int rc = seccomp_load(filter);
    seccomp_release(filter);
    return rc == 0 ? 0 : fail("seccomp_load", -rc);
}

// A second filter, as systemd stacks one for MemoryDenyWriteExecute=.
int load_write_execute_ban() {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter) return fail("seccomp_init", ENOMEM);
    const scmp_datum_t both = PROT_WRITE | PROT_EXEC;
    int rc = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(mmap), 1,
                              SCMP_A2(SCMP_CMP_MASKED_EQ, both, both));
    for (int call : {SCMP_SYS(mprotect), SCMP_SYS(pkey_mprotect)})
        if (rc == 0)
            rc = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 1,
                                  SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, PROT_EXEC));
    if (rc == 0) rc = seccomp_load(filter);
    seccomp_release(filter);
    return rc == 0 ? 0 : fail("the write-execute filter", -rc);
}

}  // namespace

int main(int argc, char** argv) {
    int next = 2;
    bool deny_write_execute = next < argc && std::strcmp(argv[next], "--deny-write-execute") == 0;
    if (deny_write_execute) ++next;
    if (argc < next + 2 || std::strcmp(argv[next], "--") != 0) {
        std::fprintf(stderr, "usage: %s ALLOWED [--deny-write-execute] -- PROGRAM ARGUMENT...\n",
                     argv[0]);
        return usage_status;
    }
    // The second filter first: loading it is a call that the allow list need not permit.
    if (deny_write_execute)
        if (int status = load_write_execute_ban()) return status;
    if (int status = load_allow_list(argv[1])) return status;
    ::execv(argv[next + 1], argv + next + 1);
    return fail(argv[next + 1], errno);
}
