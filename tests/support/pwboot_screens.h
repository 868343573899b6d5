// pwboot's screens as they should stand at the end of a run, built from their layout: the
// frames' rows and columns, and each text at its row and column. Restated from the screens'
// description, not taken from the program, so that a changed text shows as a failure.
#pragma once

#include <string>

#include "tests/support/screen_grid.h"

namespace pw::testing {

// The question on the third frame, the cursor behind its prompt.
inline ScreenGrid information_screen() {
    ScreenGrid grid;
    grid.text(1, 1, "Tarvik Labs               Portwise Tri Selftuner              INSTALLATION");
    grid.frame(3, 13, 55, 8);
    grid.text(5, 15, "When you start your computer, PWTUNE.EXE must be");
    grid.text(6, 15, "   run to program the Portwise Tri Selftuner.");
    grid.text(8, 15, "The disk which you use to 'boot' your computer will");
    grid.text(9, 15, "   be told to do this automatically.");
    grid.frame(12, 13, 55, 6);
    grid.text(13, 15, "No memory is reserved by PWTUNE.  No TSR or driver");
    grid.text(14, 15, "is used.  Pwtune.exe programs the card and then");
    grid.text(15, 15, "terminates normally. ");
    grid.text(16, 15, "    I/O addresses 200-202 hex are used by the card.");
    grid.frame(19, 13, 55, 5);
    grid.text(20, 20, "Is it ok to modify the Autoexec.BAT file?");
    grid.text(22, 32, "Press  Y   or  N  ");
    grid.cursor(22, 32 + 18);  // behind the prompt
    return grid;
}

// What N leaves: fifteen lines from row 1, the cursor behind the last.
inline ScreenGrid cancellation_screen() {
    const char* lines[] = {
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
        "Press any key to continue   ",
    };
    ScreenGrid grid;
    for (int row = 1; row <= 15; ++row) grid.text(row, 1, lines[row - 1]);
    return grid.cursor(15, 29);
}

// The confirmation screen with the final prompt below it: what a completed run leaves.
inline ScreenGrid confirmation_screen(const std::string& command, const std::string& directory) {
    ScreenGrid grid;
    grid.frame(5, 13, 55, 8);
    grid.text(7, 15, "Any old reference to PWTUNE is removed and the ");
    grid.text(8, 15, "command " + command + " is added to " + directory + "AUTOEXEC.BAT");
    grid.text(10, 15, "   The program PWTUNE.EXE will be copied to " + directory);
    // The final prompt: two line ends from row 21 reach row 23.
    grid.text(23, 1, "Press any key to continue   ");
    return grid.cursor(23, 29);
}

// The first line of both reports: the code as print_integer gives it, a blank before and one
// after ("Unexpected error number  70 ").
inline std::string error_line(int code) {
    return "Unexpected error number  " + std::to_string(code) + " ";
}

// The line, then two empty lines: the cursor stands at row 4.
inline ScreenGrid short_report(int code, int screen_height = 25) {
    ScreenGrid grid(80, screen_height);
    grid.text(1, 1, error_line(code));
    return grid.cursor(4, 1);
}

// The line, two empty lines, the texts on rows 4 and 6 to 9, five empty lines (rows 10 to
// 14): the cursor stands at row 15.
inline ScreenGrid long_report(int code) {
    ScreenGrid grid;
    grid.text(1, 1, error_line(code));
    grid.text(4, 1, "Can not copy your Autoexec.BAT file to the A: drive");
    grid.text(6, 1, "The Tarvik Labs diskette may be write protected.");
    grid.text(7, 1, "   The PWDEPLOY program must be able to write to");
    grid.text(8, 1, "the diskette in A:.... Make a backup copy if you");
    grid.text(9, 1, "are concerned about the original diskette.");
    return grid.cursor(15, 1);
}

}  // namespace pw::testing
