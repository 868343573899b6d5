// The signals that end a process by default are held back for the whole run of pwdeploy, so
// that none cuts an install in the middle of a step: each is taken only where stopping leaves
// the medium whole (between the steps, or while pwboot or the user's answer is awaited), and
// then ends pwdeploy by the same signal. A signal ignored at start stays ignored (nohup).
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <optional>
#include <string>

namespace deploy::signals {

// Holds the signals back from now on; call once, before anything is started.
void hold();

// The mask that pwdeploy was started with, for a program it starts that is to get the signals
// as pwdeploy would have (pwboot).
const sigset_t& mask_at_start();

// A held signal that has come, taken away; 0 when none has.
int take_pending();

// Waits for the end of the child, handing every held signal that comes meanwhile on to it (the
// first one is kept and given back in `first_signal`). Gives its wait status.
int wait_handing_on(pid_t child, int& first_signal);

// Waits for the end of the child; held signals that come meanwhile wait for take_pending.
int wait_for_child(pid_t child);

// Waits until the descriptor can be read, taking the held signals meanwhile: gives nothing
// when it can be read, else the signal that came.
std::optional<int> wait_readable(int fd);

// The signal's name: SIGTERM.
std::string name_of(int signal);

// Ends the process by the signal, as its default would have.
[[noreturn]] void end_by(int signal);

}  // namespace deploy::signals
