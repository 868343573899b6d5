// The texts of pwboot's screens.
#pragma once

#include <string_view>

namespace pwboot::texts {

// The plain name goes into boot_file_name first, and rewrite_boot_file puts the directory in front
// of it later. The confirmation screen joins the two for itself, so it has to come before the
// rewriting or the directory would show twice.
inline constexpr std::string_view boot_file = "AUTOEXEC.BAT";
// Holds no blank at its end: the one in "PWTUNE 5" has to come with the formatted number.
// reference_pass searches for this word through a literal of its own, so the two must change
// together.
inline constexpr std::string_view programmer = "PWTUNE";
// Shown for an empty command tail, which is shorter than 2 characters even with the blank that
// parse_command_tail adds.
inline constexpr std::string_view usage = "you must run PWDEPLOY";

inline constexpr std::string_view title =
    "Tarvik Labs               Portwise Tri Selftuner              INSTALLATION";

// A text inside a frame, placed at the frame's row and column plus an offset.
struct FramedText {
    // Offset 0 is the frame's border, so a text inside starts at 1 or more.
    int rows;
    int columns;
    // From column offset 2 in a frame 55 wide, 52 characters fit before the right border at offset
    // 54.
    std::string_view text;
};

inline constexpr FramedText frame1_lines[] = {
    {2, 2, "When you start your computer, PWTUNE.EXE must be"},
    {3, 2, "   run to program the Portwise Tri Selftuner."},
    {5, 2, "The disk which you use to 'boot' your computer will"},
    {6, 2, "   be told to do this automatically."},
};

// Fills all four inside rows of a frame 6 high; a fifth line would land on the bottom border.
inline constexpr FramedText frame2_lines[] = {
    {1, 2, "No memory is reserved by PWTUNE.  No TSR or driver"},
    {2, 2, "is used.  Pwtune.exe programs the card and then"},
    {3, 2, "terminates normally. "},
    {4, 2, "    I/O addresses 200-202 hex are used by the card."},
};

inline constexpr std::string_view question = "Is it ok to modify the Autoexec.BAT file?";
inline constexpr std::string_view press_y_or_n = "Press  Y   or  N  ";

// An empty entry prints as an empty line; the last two set the key prompt apart from the text.
inline constexpr std::string_view cancellation_lines[] = {
    "The normal installation has been terminated.  No changes",
    "  were made to your boot disk.",
    "",
    "You may run PWDEPLOY again to make a normal installation.",
    "",
    "If you do not elect to program the Portwise Tri Selftuner ",
    "   using Autoexec.Bat, then you must run PWTUNE from the",
    "   command prompt before using the card.  Copy PWTUNE.EXE",
    "   to the desired disk and directory from the Tarvik Labs",
    "   disk.",
    "",
    "Program PWHUB will now be executed",
    "",
    "",
};
inline constexpr std::string_view press_any_key = "Press any key to continue   ";

inline constexpr std::string_view confirmation_removed =
    "Any old reference to PWTUNE is removed and the ";
// Forms one line with the next text and the values between them, such as "command PWTUNE 5 is
// added to C:\AUTOEXEC.BAT".
inline constexpr std::string_view confirmation_command = "command ";
inline constexpr std::string_view confirmation_added_to = " is added to ";
inline constexpr std::string_view confirmation_copied =
    "   The program PWTUNE.EXE will be copied to ";

inline constexpr std::string_view unexpected_error = "Unexpected error number ";

// The long report after its first line.
inline constexpr std::string_view long_report_lines[] = {
    "",
    "",
    "Can not copy your Autoexec.BAT file to the A: drive",
    "",
    "The Tarvik Labs diskette may be write protected.",
    "   The PWDEPLOY program must be able to write to",
    "the diskette in A:.... Make a backup copy if you",
    "are concerned about the original diskette.",
    "",
    "",
    "",
    "",
    "",
};

}  // namespace pwboot::texts
