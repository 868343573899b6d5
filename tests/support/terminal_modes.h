// What a terminal of the VT and xterm family is left with after the bytes a program wrote to
// it: its input modes are the pseudo-terminal's own (tcgetattr), and the output modes that the
// display changes are read here from the bytes: the cursor shown or hidden (ESC [ ? 25 h / l),
// autowrap (ESC [ ? 7 h / l), the scrolling region (ESC [ T ; B r, ESC [ r for the whole
// screen) and the line-drawing character set (ESC ( 0, ESC ( B).
#pragma once

#include <termios.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

namespace pw::testing {

struct OutputModes {
    bool cursor_shown = true;
    bool autowrap = true;
    bool whole_region = true;
    bool line_drawing = false;
    friend bool operator==(const OutputModes&, const OutputModes&) = default;
};

// The modes as a terminal of `rows` rows has them after the bytes, starting from its own.
inline OutputModes output_modes_after(std::string_view bytes, int rows) {
    OutputModes modes;
    for (std::size_t at = bytes.find('\x1b'); at != std::string_view::npos;
         at = bytes.find('\x1b', at + 1)) {
        std::string_view rest = bytes.substr(at + 1);
        if (rest.starts_with("(0")) modes.line_drawing = true;
        if (rest.starts_with("(B")) modes.line_drawing = false;
        if (!rest.starts_with("[")) continue;
        std::size_t end = 1;  // the final byte of a control sequence lies in @ to ~
        while (end < rest.size() && (rest[end] < '@' || rest[end] > '~')) ++end;
        if (end == rest.size()) break;
        std::string_view parameters = rest.substr(1, end - 1);
        char final_byte = rest[end];
        if (parameters == "?25") modes.cursor_shown = final_byte == 'h';
        if (parameters == "?7") modes.autowrap = final_byte == 'h';
        if (final_byte == 'r')
            modes.whole_region = parameters.empty() || parameters == "1;" + std::to_string(rows);
    }
    return modes;
}

inline std::string describe(const OutputModes& modes) {
    std::string text;
    if (!modes.cursor_shown) text += " cursor hidden";
    if (!modes.autowrap) text += " autowrap off";
    if (!modes.whole_region) text += " scrolling region set";
    if (modes.line_drawing) text += " line drawing on";
    return text.empty() ? "as found" : text.substr(1);
}

// The input modes that a program may change and must give back.
inline bool same_input_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), b.c_cc);
}

}  // namespace pw::testing
