#include <memory>

#include "host/process.h"
#include "installer/pwboot.h"
#include "runtime/program.h"

namespace {
constexpr host::ProgramDescription description{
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

// The process: the host that the arguments and the host settings describe (a setting it cannot
// use, --help and --version end it there), the program run on it, and the exit.
int main(int argc, char** argv) {
    std::unique_ptr<host::Host> process = host::start_process(argc, argv, description);
    host::set_current(process.get());
    host::exit_process(pw::run_program(pwboot::program_info, pwboot::run));
}
