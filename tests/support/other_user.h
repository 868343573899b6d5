// Another user on the machine, for tests that run as root: a forked child takes that user's
// ids (setresgid, setresuid) and does what that user may do, planting links and FIFOs where
// others may write. No account is needed: the kernel knows users only by their ids.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace pw::testing {

inline constexpr uid_t other_user_id = 1234;

inline bool running_as_root() {
    return ::geteuid() == 0;
}

// Runs `act` as the other user; true when it could take the user's ids and `act` says it
// succeeded.
inline bool as_other_user(const std::function<bool()>& act) {
    pid_t child = ::fork();
    if (child == 0) {
        bool became = ::setgroups(0, nullptr) == 0 &&
                      ::setresgid(other_user_id, other_user_id, other_user_id) == 0 &&
                      ::setresuid(other_user_id, other_user_id, other_user_id) == 0;
        ::_exit(became && act() ? 0 : 1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace pw::testing
