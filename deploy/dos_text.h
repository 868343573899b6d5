// The lines of a DOS text file as pwboot reads them, and what a line says about the card's
// programmer: whether it mentions PWTUNE, and whether it is a command that runs it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace deploy {

inline constexpr std::string_view programmer_name = "PWTUNE";

// The lines of a DOS text file without their line ends: the text ends at the first Ctrl-Z,
// NUL bytes count for nothing, and a CR LF, a CR alone or an LF alone ends a line. A line end at
// the very end gives no empty line after it. Empty lines may come out otherwise than pwboot
// reads them (CR NUL LF, say); lines with characters always come out the same.
std::vector<std::string> dos_lines(std::string_view bytes);

// Whether anything but NUL, blanks, line ends and further Ctrl-Z bytes follows the first
// Ctrl-Z: text that DOS and pwboot never read, and that a rewritten boot file loses.
bool has_text_after_end_mark(std::string_view bytes);

// Whether the line mentions the programmer: PWTUNE anywhere in it, in any case, also inside a
// longer word (as pwboot looks for it).
bool mentions_programmer(std::string_view line);

// Whether the line is a command that runs the programmer: after blanks and an @, a first word
// whose file name (after any drive and directory) is PWTUNE or PWTUNE.EXE, in any case; its
// arguments follow. `C:\OLD\pwtune 12` is one; `PATH C:\PWTUNE`,
// `REM PWTUNE 3` and `IF EXIST PWTUNE.EXE PWTUNE 5` are not.
bool is_programmer_command(std::string_view line);

// Whether the line is a comment: REM as its first word (after blanks and an @), or `::` at its
// start. A comment that is left out or replaced changes nothing that DOS does.
bool is_comment(std::string_view line);

// The line as a Linux terminal shows it: each code page 437 code as the UTF-8 of its glyph,
// so that no byte of the file can act on the terminal.
std::string shown_line(std::string_view line);

}  // namespace deploy
