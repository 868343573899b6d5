/*
 * Hands pwtune's program data, help text and run function to the shared process runner, together
 * with the unchanged arguments.
 */
#include "programmer/pwtune.h"

namespace {
// take_command_tail holds the number plus one, so that 0 differs from no argument: 31 becomes 32
// and is forced, 32 becomes 33 and the setting is measured.
constexpr pw::CommandHelp help{
    .command = "pwtune",
    .synopsis = "[SETTING]",
    .description =
        "Measures the Portwise Tri Selftuner card with its timing probe, chooses its\n"
        "setting (or takes a forced one), writes it to the card and prints a framed\n"
        "report.\n"
        "\n"
        "The arguments, joined with blanks, are the DOS command tail. It counts only when\n"
        "it is 1 to 3 characters long:\n"
        "  0 to 31        force that card setting\n"
        "  150            150k mode: the measured setting lowered by 8\n"
        "  a letter, -h   force setting 0 (a text that does not begin with a number)\n"
        "  anything else  the measured setting (so does no argument)\n",
};
}  // namespace

int main(int argc, char** argv) {
    pw::run_process(pwtune::program_info, help, argc, argv, pwtune::run);
}
