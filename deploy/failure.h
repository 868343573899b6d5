// How a run of pwdeploy ends early: a failure or a stop, with the one line on standard error
// that names the cause and the fix; or a signal, after which nothing more is done.
#pragma once

#include <stdexcept>
#include <string>

namespace deploy {

inline constexpr int installed_status = 0;
inline constexpr int stopped_status = 1;  // cancelled, or stopped by a check
inline constexpr int failed_status = 2;

class Failure : public std::runtime_error {
  public:
    explicit Failure(const std::string& line, int status = failed_status)
        : std::runtime_error(line), status_(status) {}
    int status() const { return status_; }

  private:
    int status_;
};

// A file that took its name, but whose putting on the medium failed (a sync, a read-back).
class NotOnMedium : public Failure {
  public:
    using Failure::Failure;
};

// A file that may or may not have taken its name: what said so was lost.
class Uncertain : public Failure {
  public:
    using Failure::Failure;
};

// A stop by a check, or by the user's answer: exit status 1.
inline Failure stop(const std::string& line) {
    return Failure(line, stopped_status);
}

// A signal that asks pwdeploy to end, taken at a point where stopping leaves the medium whole,
// and what the medium holds then ("nothing was changed").
struct Interrupted {
    int signal = 0;
    std::string state;
};

}  // namespace deploy
