// The PC text display. (Backends: the terminal, and the virtual display.)
#pragma once

namespace host {

struct Host;

class Display {
public:
    virtual ~Display() = default;
};

class Keyboard {
public:
    virtual ~Keyboard() = default;
};

// Sets up the display and keyboard that the settings and standard streams call for.
void attach_console(Host& host);

}  // namespace host
