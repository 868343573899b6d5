// The host layer's registry: what stands in for DOS, the PC display and keyboard, the card's
// ports and the 8086 on a Linux machine. The runtime reaches the outside world only through
// the Host that is current, whose backends are all there: a process gets its Host from process
// start (host/process.h), a test installs one made of in-memory backends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class PortBus;
class Display;
class Keyboard;
class FileSystem;
class Machine8086;

struct DosVersion {
    int major = 5;
    int minor = 0;  // hundredths: 5.00 is {5, 0}, 2.10 is {2, 10}
    friend auto operator<=>(const DosVersion&, const DosVersion&) = default;
};

// Standard output as a byte stream (used when it is redirected, and for start-up texts).
class StandardOutput {
  public:
    virtual ~StandardOutput() = default;
    virtual void write(std::string_view bytes) = 0;
    virtual void flush() {}
};

struct Host {
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    DosVersion dos_version;
    std::string command_tail;  // the bytes DOS hands the program, at most 126
    bool stdin_redirected = false;
    bool stdout_redirected = false;

    std::unique_ptr<StandardOutput> standard_output;
    std::unique_ptr<PortBus> ports;
    std::unique_ptr<Display> display;
    std::unique_ptr<Keyboard> keyboard;
    std::unique_ptr<FileSystem> files;
    std::unique_ptr<Machine8086> cpu;

    // Run once when the process ends, in reverse order of registration: terminal restore,
    // screen dump.
    std::vector<std::function<void()>> at_exit;
    void run_exit_actions();
    // Run instead when a setting is refused after start (host/process.h), in reverse order:
    // they take away what the start made, so that the run leaves nothing behind.
    std::vector<std::function<void()>> at_refusal;
};

// The host installed with set_current. Without one it writes a line to standard error and
// aborts: a service was called outside a program or a test that set up its host.
Host& current();
Host* current_or_null();
void set_current(Host* host);

}  // namespace host
