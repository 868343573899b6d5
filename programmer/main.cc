#include <memory>

#include "host/process.h"
#include "programmer/pwtune.h"
#include "runtime/program.h"

namespace {
constexpr host::ProgramDescription description{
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

// The process: the host that the arguments and the host settings describe (a setting it cannot
// use, --help and --version end it there), the program run on it, and the exit.
int main(int argc, char** argv) {
    std::unique_ptr<host::Host> process = host::start_process(argc, argv, description);
    host::attach_machine(*process);  // the timing probe runs on the 8086
    host::set_current(process.get());
    host::exit_process(pw::run_program(pwtune::program_info, pwtune::run));
}
