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
    int code = 0;            // the error number of a report
    std::string first_line;  // other: the first row that shows anything, without end blanks
};

Ending ending_of(const Screen& screen);

}  // namespace deploy
