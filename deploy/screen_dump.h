// How a run of pwboot ended, told from its last screen (the screen dump, PW_SCREEN_DUMP): H
// lines of W characters, in UTF-8, then `cursor ROW COL` and `bells N`.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace deploy {

struct Screen {
    std::vector<std::string> rows;  // each the UTF-8 of its W characters
    int columns = 0;
};

// The screen of a dump; nothing for a text that is no screen dump.
std::optional<Screen> parse_screen_dump(std::string_view dump);

struct Ending {
    enum class Kind {
        completion,    // the confirmation screen and its final prompt: PWTEMP.BAT written
        cancellation,  // N was answered
        usage,         // pwboot had no command tail
        short_report,  // "Unexpected error number N": a failure while it rewrote, say
        long_report,   // the same with the lines about the A: drive: PWTEMP.BAT not created
        other,         // any other screen, the run-time error report of a failure before the
                       // question, say
    };
    Kind kind = Kind::other;
    int code = 0;      // the error number of a report
    std::string line;  // other: a line it shows (the first row of a screen, the last printed)
};

Ending ending_of(const Screen& screen);

// Whether the screen shows anything: on a standard output that is not a terminal, pwboot
// prints to the output and its dump stays blank.
bool shows_anything(const Screen& screen);

// The same told from what pwboot printed to a standard output that is not a terminal (its
// screens one after the other, in code page 437 or UTF-8, lines ended by CR LF or LF).
Ending ending_of_printed(std::string_view printed);

}  // namespace deploy
