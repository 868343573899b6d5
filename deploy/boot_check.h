// The check of pwboot's result against the boot file it was made from: PWTEMP.BAT must hold
// the programmer command and every line of the boot file that has characters and does not
// mention PWTUNE, in their order, and nothing else but empty lines. What becomes of the other
// lines is listed, and a line that mentions PWTUNE without being a programmer command or a
// comment (a PATH, a SET, an IF) is marked as a change that the user must agree to.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace deploy {

struct LineChange {
    enum class Kind { replaced, left_out, command_added };
    Kind kind = Kind::left_out;
    // replaced, left_out: the boot file's line (from 1) and its text. command_added: the
    // command comes after the boot file's line of that number (0: at the start), the last
    // before it that the result holds (or replaced by the command), and `text` is that line.
    std::size_t line_number = 0;
    std::string text;
    // A line that mentions PWTUNE and is neither a programmer command nor a comment: what it
    // does is lost.
    bool needs_consent = false;
};

struct ResultCheck {
    enum class Verdict {
        fit,
        line_missing,  // a line of the boot file is not in PWTEMP.BAT where it must be
        line_extra,    // PWTEMP.BAT holds a line that has no place in it
        no_command,    // PWTEMP.BAT does not hold the programmer command
    };
    Verdict verdict = Verdict::fit;
    // line_missing: the boot file's line (from 1); line_extra: PWTEMP.BAT's line.
    std::size_t line_number = 0;
    std::string line;
    std::vector<LineChange> changes;
    std::size_t empty_lines_left_out = 0;

    bool needs_consent() const;
};

// Checks PWTEMP.BAT's bytes against the boot file's (nothing when there is no boot file, which
// leaves the command alone in PWTEMP.BAT) for the programmer command (`PWTUNE 5`).
ResultCheck check_result(std::optional<std::string_view> boot_file, std::string_view result,
                         std::string_view command);

}  // namespace deploy
