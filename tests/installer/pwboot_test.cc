// pwboot's run from its command tail, run whole on the in-memory disk and the test console:
// tails that no installer or user would give, made of every byte value, and a setting that
// cannot be read as a number. Each has an outcome that follows from the rules of the command
// tail, the text files and the console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/byte_arguments.h"
#include "tests/support/installer_host.h"

namespace pwboot {
namespace {

using namespace pw::testing;

std::string bells_line(const std::string& screen) {
    auto at = screen.rfind("bells ");
    return at == std::string::npos ? "" : screen.substr(at);
}

struct TailRow {
    std::vector<std::string> arguments;
    std::string temporary;  // PWTEMP.BAT
    int bells;              // the bells of printed code 7, twice on the confirmation screen
};

// The first word is the boot directory; with bytes below 32 in it the boot file name is no
// valid DOS name (error 64), which the open at stage 1 swallows: the command stands alone.
TEST(Pwboot, TailsOfEveryByteValue) {
    const TailRow rows[] = {
        {{byte_run(1, 126)}, "PWTUNE\r\n", 2},     // cut at the CR: bytes 1..12
        {{byte_run(14, 139)}, "PWTUNE 0\r\n", 0},  // rest "!\"#..." reads as 0
        {{byte_run(127, 252)}, "PWTUNE\r\n", 0},   // one word
        // 116 bytes, the joining blank, then bytes 14..22 (126 in all), which read as 0.
        {{byte_run(140, 255), byte_run(14, 139)}, "PWTUNE 0\r\n", 0},
        {{byte_run(253, 255)}, "PWTUNE\r\n", 0},
        {{"C:", "5\r" + byte_run(14, 30)}, "PWTUNE 5\r\n", 0},  // the CR ends the tail
        {{"C:", "\t7"}, "PWTUNE 7\r\n", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(trace_of(row.arguments));
        InstallerHost host;
        InstallerRun installed = host.run(row.arguments, "yy");
        EXPECT_EQ(installed.exit_status, 0);
        EXPECT_EQ(installed.temporary, row.temporary);
        EXPECT_NE(installed.screen.find("Press any key to continue   "), std::string::npos)
            << installed.screen;
        EXPECT_EQ(bells_line(installed.screen), "bells " + std::to_string(row.bells) + "\n");
    }
}

TEST(Pwboot, TailOfANumberThatCannotBeReadFailsBeforeTheHandler) {
    struct Row {
        const char* setting;
        const char* report;
    };
    const Row rows[] = {{"2.%", "Type mismatch in line 0 of module PWBOOT   at address "},
                        {"1E400", "Overflow in line 0 of module PWBOOT   at address "}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.setting);
        InstallerHost host;
        InstallerRun installed = host.run({"C:", row.setting}, "yy");
        EXPECT_EQ(installed.exit_status, 0);
        EXPECT_NE(installed.screen.find(row.report), std::string::npos) << installed.screen;
        EXPECT_EQ(installed.temporary, no_file);
    }
}

}  // namespace
}  // namespace pwboot
