// poll_key: the empty string at once when no key waits, one character for a key that gives
// one, character 0 and the scan code for the reported keys without a character, and the
// removal of the others; on redirected input the bytes and the end of the program.
#include <gtest/gtest.h>

#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/program.h"
#include "tests/support/console_host.h"

namespace pw {
namespace {

using host::Key;
using testing::ConsoleHost;
using testing::ConsoleHostOptions;

String extended(int scan) {
    return String{'\0', static_cast<char>(scan)};
}

TEST(PollKey, NoKeyWaitingGivesTheEmptyString) {
    ConsoleHost screen;
    EXPECT_EQ(poll_key(), "");
}

TEST(PollKey, KeysGiveTheirCharacterOrZeroAndScanCode) {
    ConsoleHost screen;
    screen.keyboard().press({'y', 21});
    screen.keyboard().press({'Y', 21});
    screen.keyboard().press({0, 59});  // F1
    screen.keyboard().press({3, 46});  // Ctrl-C
    screen.keyboard().press({0xDA, 0});
    EXPECT_EQ(poll_key(), "y");
    EXPECT_EQ(poll_key(), "Y");
    EXPECT_EQ(poll_key(), extended(59));
    EXPECT_EQ(poll_key(), "\x03");
    EXPECT_EQ(poll_key(), "\xDA");
    EXPECT_EQ(poll_key(), "");
}

TEST(PollKey, CtrlBreakIsRemovedAndIgnored) {
    ConsoleHost screen;
    screen.keyboard().press({0, 0});  // Ctrl-Break: scan code 0
    EXPECT_EQ(poll_key(), "");
    EXPECT_EQ(screen.keyboard().waiting(), 0u);
}

TEST(PollKey, OnlyTheReportedScanCodesComeThrough) {
    // Boundaries of 3, 15-25, 30-38, 44-50, 59-68, 71-73, 75, 77, 79-140.
    const int reported[] = {3, 15, 25, 30, 38, 44, 50, 59, 68, 71, 73, 75, 77, 79, 133, 140};
    const int ignored[] = {1, 2, 4, 14, 26, 29, 39, 43, 51, 58, 69, 70, 74, 76, 78, 141, 255};
    for (int scan : reported) {
        ConsoleHost screen;
        screen.keyboard().press({0, static_cast<std::uint8_t>(scan)});
        EXPECT_EQ(poll_key(), extended(scan)) << "scan code " << scan;
    }
    for (int scan : ignored) {
        ConsoleHost screen;
        screen.keyboard().press({0, static_cast<std::uint8_t>(scan)});
        screen.keyboard().press({'n', 49});
        EXPECT_EQ(poll_key(), "n") << "scan code " << scan << " is looked past";
    }
}

TEST(PollKey, RedirectedInputGivesEachByteAndEndsTheProgramAtItsEnd) {
    ConsoleHost screen(ConsoleHostOptions{.stdin_redirected = true});
    screen.keyboard().type(std::string("y\0", 2));
    screen.keyboard().end_input();
    EXPECT_EQ(poll_key(), "y");
    EXPECT_EQ(poll_key(), std::string(1, '\0'));  // a byte 0 is a character here
    set_error_code(5);
    EXPECT_THROW(poll_key(), ProgramEnd);
    EXPECT_EQ(error_code_value(), 0);  // ended as by end_program
}

TEST(PollKey, RedirectedInputWithNothingYetGivesTheEmptyString) {
    ConsoleHost screen(ConsoleHostOptions{.stdin_redirected = true});
    EXPECT_EQ(poll_key(), "");
}

}  // namespace
}  // namespace pw
