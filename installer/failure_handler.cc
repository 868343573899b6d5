/*
 * Sorts failures by stage_code: a boot file that cannot be opened lets the run go on, any other
 * failure is reported and ends the program.
 */
#include "installer/pwboot.h"
#include "installer/screen_texts.h"
#include "runtime/console.h"
#include "runtime/trap.h"

namespace pwboot {

using pw::print;
using pw::print_line;

void Installer::failure_handler() {
    if (stage_code == Stage::opening_boot_file) {
        no_boot_file_flag = 1;
        // Has to leave the handler here, or the error report below would follow; rewrite_boot_file
        // then sees the flag and writes the command alone.
        pw::resume_next();
    }
    pw::clear_screen();
    print(texts::unexpected_error);
    pw::print_integer_line(pw::error_code());
    if (stage_code == Stage::opening_temporary_file) {
        for (std::string_view text : texts::long_report_lines) print_line(text);
    } else {
        print_line("");
        print_line("");
    }
    pw::end_program();
}

}  // namespace pwboot
