// A program started with the restrictions of a systemd unit, where systemd cannot start it: the
// unit's settings are read from the unit file and applied by the means systemd itself uses.
//   CapabilityBoundingSet=    setpriv --bounding-set (and nothing inheritable or ambient)
//   NoNewPrivileges=yes       setpriv --no-new-privs
//   SystemCallFilter=         the allow list, less the deny lists, each group expanded by
//                             `systemd-analyze syscall-filter`, loaded by pw_syscall_filter
//   MemoryDenyWriteExecute=   pw_syscall_filter --deny-write-execute
//   ProtectSystem=strict      a mount namespace whose mounts are all read-only but /dev (an
//                             API file system, as systemd leaves it) and the writable
//                             directories given (standing in for LogsDirectory=)
//   PrivateNetwork=, PrivateIPC=, UMask=   new network and IPC namespaces, the umask
// The rest (the device cgroup, the hidden homes and /proc) needs systemd itself.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/shell.h"

namespace pw::testing {

class ServiceSandbox {
  public:
    // The restrictions of `unit`, with `writable` left writable; `unavailable()` says why they
    // cannot be had here. `allowed_file` receives the system call allow list.
    ServiceSandbox(const std::filesystem::path& unit, std::vector<std::filesystem::path> writable,
                   std::filesystem::path allowed_file)
        : writable_(std::move(writable)), allowed_file_(std::move(allowed_file)) {
        // Looked up here, in the test's own namespaces: the run's namespaces may lack what a
        // shell started there needs (the /dev/shm of a library the caller preloads, say).
        setpriv_ = setpriv_path();
        if (setpriv_.empty())
            reason_ = "setpriv (util-linux) not found";
        else if (run_shell("command -v systemd-analyze >/dev/null").exit_status != 0)
            reason_ = "systemd-analyze not found";
        else if (!std::filesystem::exists(PW_SYSCALL_FILTER))
            reason_ = std::string(PW_SYSCALL_FILTER) + " not built";
        if (reason_.empty()) read_unit(unit);
    }

    const std::string& unavailable() const { return reason_; }
    // What the unit allows, for the record.
    const std::set<std::string>& allowed_calls() const { return allowed_; }

    // Turns the start of `program` into its start in the sandbox.
    void wrap(std::string& program, ProcessOptions& options) const {
        std::vector<std::string> arguments;
        if (!capabilities_.empty())
            arguments.insert(arguments.end(), {"--bounding-set", "-all," + capabilities_,
                                               "--inh-caps", "-all", "--ambient-caps", "-all"});
        if (no_new_privileges_) arguments.push_back("--no-new-privs");
        arguments.push_back("--");
        if (!allowed_.empty()) {
            arguments.insert(arguments.end(), {PW_SYSCALL_FILTER, allowed_file_.string()});
            if (deny_write_execute_) arguments.push_back("--deny-write-execute");
            arguments.push_back("--");
        }
        arguments.push_back(program);
        arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
        options.arguments = std::move(arguments);
        program = setpriv_;
        auto before = options.before_start;
        options.before_start = [this, before] {
            if (before) before();
            enter_namespaces();
        };
    }

  private:
    static std::string setpriv_path() {
        std::string path = run_shell("command -v setpriv").output;
        while (!path.empty() && path.back() == '\n') path.pop_back();
        return path;
    }

    void read_unit(const std::filesystem::path& unit) {
        std::ifstream in(unit);
        if (!in) {
            reason_ = "cannot read " + unit.string();
            return;
        }
        bool allow_list_seen = false;
        for (std::string line; std::getline(in, line);) {
            std::size_t equals = line.find('=');
            if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
            const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
            if (key == "CapabilityBoundingSet") {
                for (const auto& word : words(value)) {
                    std::string name = word.substr(word.rfind("CAP_", 0) == 0 ? 4 : 0);
                    for (char& c : name) c = static_cast<char>(std::tolower(c));
                    capabilities_ += (capabilities_.empty() ? "+" : ",+") + name;
                }
            } else if (key == "NoNewPrivileges") {
                no_new_privileges_ = value == "yes";
            } else if (key == "MemoryDenyWriteExecute") {
                deny_write_execute_ = value == "yes";
            } else if (key == "ProtectSystem") {
                read_only_ = value == "strict";
            } else if (key == "PrivateNetwork") {
                private_network_ = value == "yes";
            } else if (key == "PrivateIPC") {
                private_ipc_ = value == "yes";
            } else if (key == "UMask") {
                umask_ = static_cast<int>(std::strtol(value.c_str(), nullptr, 8));
            } else if (key == "SystemCallFilter") {
                bool deny = !value.empty() && value[0] == '~';
                std::set<std::string> calls;
                for (const auto& word : words(deny ? value.substr(1) : value)) expand(word, calls);
                if (deny) {
                    for (const auto& call : calls) allowed_.erase(call);
                } else {
                    allowed_.insert(calls.begin(), calls.end());
                    allow_list_seen = true;
                }
            }
        }
        if (!allow_list_seen) return;
        // What systemd permits in every allow list (systemd.exec(5)).
        for (const char* call :
             {"execve", "exit", "exit_group", "getrlimit", "rt_sigreturn", "sigreturn",
              "clock_gettime", "gettimeofday", "time", "nanosleep", "clock_nanosleep"})
            allowed_.insert(call);
        std::ofstream out(allowed_file_);
        for (const auto& call : allowed_) out << call << '\n';
    }

    // A call, or a group (@name) with its groups, as this machine's systemd defines it.
    void expand(const std::string& word, std::set<std::string>& calls) {
        if (word.empty() || word[0] != '@') {
            calls.insert(word);
            return;
        }
        ShellResult listed = run_shell("systemd-analyze syscall-filter " + shell_quote(word));
        if (listed.exit_status != 0) {
            reason_ = "systemd-analyze knows no group " + word;
            return;
        }
        std::istringstream lines(listed.output);
        std::string line;
        std::getline(lines, line);  // the group's own name
        while (std::getline(lines, line)) {
            std::vector<std::string> parts = words(line);
            if (parts.empty() || parts[0][0] == '#') continue;
            expand(parts[0], calls);
        }
    }

    static std::vector<std::string> words(const std::string& text) {
        std::istringstream in(text);
        std::vector<std::string> found;
        for (std::string word; in >> word;) found.push_back(word);
        return found;
    }

    // In the child, before setpriv starts: the namespaces, the read-only mounts, the umask.
    void enter_namespaces() const {
        int flags =
            CLONE_NEWNS | (private_network_ ? CLONE_NEWNET : 0) | (private_ipc_ ? CLONE_NEWIPC : 0);
        if (::unshare(flags) != 0) refuse("unshare");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) refuse("mount");
        if (read_only_) {
            set_read_only("/", true);
            set_read_only("/dev", false);
            for (const auto& directory : writable_) {
                if (::mount(directory.c_str(), directory.c_str(), nullptr, MS_BIND, nullptr) != 0)
                    refuse("bind-mounting a writable directory");
                set_read_only(directory, false);
            }
        }
        if (umask_ >= 0) ::umask(static_cast<mode_t>(umask_));
    }

    // The mount at `path` and every mount beneath it read-only, or writable again.
    static void set_read_only(const std::filesystem::path& path, bool read_only) {
        struct mount_attr attributes {};
        (read_only ? attributes.attr_set : attributes.attr_clr) = MOUNT_ATTR_RDONLY;
        if (::syscall(SYS_mount_setattr, AT_FDCWD, path.c_str(), AT_RECURSIVE, &attributes,
                      sizeof attributes) != 0)
            refuse("mount_setattr " + path.string());
    }

    [[noreturn]] static void refuse(const std::string& what) {
        std::fprintf(stderr, "service sandbox: %s: %s\n", what.c_str(), std::strerror(errno));
        ::_exit(125);
    }

    std::vector<std::filesystem::path> writable_;
    std::filesystem::path allowed_file_;
    std::string reason_;
    std::string setpriv_;
    std::string capabilities_;  // for setpriv: "+sys_rawio"
    bool no_new_privileges_ = false;
    bool deny_write_execute_ = false;
    bool read_only_ = false;
    bool private_network_ = false;
    bool private_ipc_ = false;
    int umask_ = -1;
    std::set<std::string> allowed_;
};

}  // namespace pw::testing
