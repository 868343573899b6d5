// Disks with real faults for the end-to-end tests: a tmpfs of a chosen size, read-only or
// not, mounted in a mount namespace of its own by a forked child, so that the host never
// sees it and it vanishes when the child ends. Needs the superuser and a kernel that lets it
// make the namespace; `unavailable_reason` tells when it cannot be had.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace pw::testing {

// The status by which the child tells that the namespace or a mount was refused.
inline constexpr int mounts_refused_status = 77;

// What a child with private mounts ended with.
struct PrivateRun {
    bool refused = false;
    std::string reason;  // why the mounts were refused
    int exit_status = -1;
};

// Runs `body` in a forked child whose mounts are its own; `body`'s result is the child's
// exit status. A mount call that fails in it ends the child as refused, with its reason.
class PrivateMounts {
  public:
    explicit PrivateMounts(std::filesystem::path reason_file)
        : reason_file_(std::move(reason_file)) {}

    PrivateRun run(const std::function<int(PrivateMounts&)>& body) {
        std::filesystem::remove(reason_file_);
        pid_t pid = fork();
        if (pid == 0) {
            if (::unshare(CLONE_NEWNS) != 0) refuse("unshare(CLONE_NEWNS)");
            // Mounts made below must not travel back into the host's namespace.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                refuse("making / private");
            _exit(body(*this));
        }
        int status = 0;
        waitpid(pid, &status, 0);
        PrivateRun outcome;
        outcome.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (outcome.exit_status == mounts_refused_status) {
            outcome.refused = true;
            outcome.reason = read_reason();
        }
        return outcome;
    }

    // In the child: a tmpfs of `bytes` (rounded up to whole pages) at `directory`.
    void mount_tmpfs(const std::filesystem::path& directory, std::size_t bytes) {
        std::string options = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) != 0)
            refuse("mounting a tmpfs");
    }

    // In the child: makes the mount at `directory` read-only, with what it holds.
    void remount_read_only(const std::filesystem::path& directory) {
        if (::mount(nullptr, directory.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            refuse("remounting read-only");
    }

    // In the child: `source` (a file or directory, or what is mounted there) also at `target`.
    void bind_mount(const std::filesystem::path& source, const std::filesystem::path& target) {
        if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
            refuse("bind-mounting " + source.string() + " at " + target.string());
    }

    // In the child: ends it as refused, with `what` and the errno's text as the reason.
    [[noreturn]] void refuse(const std::string& what) {
        refuse_because(what + ": " + std::strerror(errno));
    }
    [[noreturn]] void refuse_because(const std::string& reason) {
        if (FILE* out = std::fopen(reason_file_.c_str(), "w")) {
            std::fputs(reason.c_str(), out);
            std::fclose(out);
        }
        _exit(mounts_refused_status);
    }

  private:
    std::string read_reason() const {
        std::string reason;
        if (FILE* in = std::fopen(reason_file_.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, in)) reason += buffer;
            std::fclose(in);
        }
        return reason.empty() ? "the child could not make its mounts" : reason;
    }

    std::filesystem::path reason_file_;
};

// Why private mounts cannot be had here, empty when they can: tried once with a small tmpfs
// made read-only.
inline std::string unavailable_reason(const std::filesystem::path& scratch) {
    if (::geteuid() != 0) return "mounting a tmpfs needs the superuser";
    std::filesystem::create_directories(scratch / "probe");
    PrivateMounts mounts(scratch / "probe-reason.txt");
    PrivateRun probe = mounts.run([&](PrivateMounts& m) {
        m.mount_tmpfs(scratch / "probe", 4096);
        m.remount_read_only(scratch / "probe");
        return 0;
    });
    std::filesystem::remove(scratch / "probe");
    std::filesystem::remove(scratch / "probe-reason.txt");
    if (probe.refused) return probe.reason;
    if (probe.exit_status != 0)
        return "the probe child ended with " + std::to_string(probe.exit_status);
    return "";
}

}  // namespace pw::testing
