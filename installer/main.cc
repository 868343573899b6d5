/*
 * Hands pwboot's program data, help text and run function to the shared process runner, together
 * with the unchanged arguments.
 */
#include "installer/pwboot.h"

namespace {
// A negative SETTING also leaves PWTUNE alone, because parse_command_tail formats the number only
// from 0 up.
constexpr pw::CommandHelp help{
    .command = "pwboot",
    .synopsis = "DIRECTORY [SETTING]",
    .description =
        "Shows what will happen, asks Y or N, and on Y writes PWTEMP.BAT into the current\n"
        "DOS directory: a copy of DIRECTORY\\AUTOEXEC.BAT with the programmer command\n"
        "(PWTUNE 5, say) put in. AUTOEXEC.BAT itself is only read.\n"
        "\n"
        "The arguments, joined with blanks, are the DOS command tail:\n"
        "  DIRECTORY  the DOS drive or directory that holds the boot file (C:, C:\\BOOT)\n"
        "  SETTING    the number for the programmer command; without one, PWTUNE alone\n"
        "On a terminal it needs at least 80 columns and 23 rows; N leaves the question.\n",
};
}  // namespace

int main(int argc, char** argv) {
    pw::run_process(pwboot::program_info, help, argc, argv, pwboot::run);
}
