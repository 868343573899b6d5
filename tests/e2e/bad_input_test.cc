// Input that no installer or user would give, in both programs: command tails made of every
// byte value, boot files with huge lines or binary bytes, a boot directory too long for a DOS
// name. Each has an outcome that follows from the rules of the command tail, the text files
// and the console; none may crash or hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "tests/support/process.h"
#include "tests/support/pwboot_run.h"
#include "tests/support/screen_grid.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;

// Bytes from..to as one argument.
std::string byte_run(int from, int to) {
    std::string bytes;
    for (int b = from; b <= to; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
}

std::string trace_of(const std::vector<std::string>& arguments) {
    std::string text;
    for (const auto& argument : arguments) {
        if (!text.empty()) text += " | ";
        if (argument.size() > 3)
            text += "bytes " + std::to_string(static_cast<unsigned char>(argument.front())) + ".." +
                    std::to_string(static_cast<unsigned char>(argument.back()));
        else
            for (char c : argument) text += "\\x" + std::to_string(static_cast<unsigned char>(c));
    }
    return text;
}

// --- Command tails -----------------------------------------------------------------------

// pwtune's result line between its frame sides (code page 437 179).
std::string result_line(const std::string& label, const std::string& setting) {
    std::string inside = label + " " + setting + " ";
    inside.resize(27, ' ');
    return "\xB3" + inside + "\xB3";
}
const std::string measured_5 = result_line("       Setting is", "5");  // the default card
std::string forced(const std::string& setting) {
    return result_line("     Force Set is", setting);
}

struct PwtuneTail {
    std::vector<std::string> arguments;
    std::string expected;  // a line of the output
};

TEST(BadInput, PwtuneTailsOfEveryByteValue) {
    const PwtuneTail rows[] = {
        // The tail ends at the first CR (13): bytes 1 to 12 are left, 12 characters: ignored.
        {{byte_run(1, 126)}, measured_5},
        {{byte_run(14, 139)}, measured_5},                      // 126 bytes, the blank among them
        {{byte_run(127, 252)}, measured_5},                     // not UTF-8: taken byte for byte
        {{byte_run(140, 255), byte_run(14, 139)}, measured_5},  // joined, cut to 126
        {{byte_run(253, 255)}, forced("0")},                    // three characters, not a number: 0
        {{"\xFF"
          "5"},
         forced("0")},                              // 255 is no blank: no number at the start
        {{"5\r" + byte_run(14, 30)}, forced("5")},  // the CR ends the tail
        {{"\t7"}, forced("7")},  // a tab stays in the tail; the number reading skips it
        {{"\n9"}, forced("9")},
        {{"&HF"}, forced("15")},
        {{"1%"}, forced("1")},
        {{"\x01", "\x02"}, forced("0")},  // joined: \x01 blank \x02
        {{"1E2"}, measured_5},            // 100 is no setting
        // UTF-8 that code page 437 has shrinks to one byte per character; other UTF-8 does not.
        {{"5\xC3\xA9"}, forced("5")},                 // 5 and e acute: two characters
        {{"5\xE2\x82\xAC"}, measured_5},              // 5 and the euro sign: four bytes
        {{"12\xE2\x96\x91"}, forced("12")},           // 12 and the light shade B0h: three bytes
        {{"\xC3\xA9", "\xE2\x96\x91"}, forced("0")},  // e acute, blank, shade: three, no number
        {{"12\xE2\x96"}, measured_5},         // the shade cut short: all four bytes as they stand
        {{"1\xE2\x96\x91\xFF"}, measured_5},  // one byte not UTF-8: the whole argument, 5 bytes
        {{"\xC0\xB1"}, forced("0")},          // an overlong 1 is no 1: two bytes
        {{"\xF0\x82\x96\x91"}, measured_5},   // an overlong shade is no shade: four bytes
        // A type character that does not fit the number: error 13, the default error report.
        {{"2.%"}, "\r\nType mismatch in module PWTUNE   at address "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(trace_of(row.arguments));
        ProcessOptions options;
        options.arguments = row.arguments;
        options.settings = {{"PW_CARD", "sim"}};
        auto result = run_process(built_program("pwtune"), options);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_NE(result.out.find(row.expected), std::string::npos) << result.out;
    }
}

// Y, then the key for the final prompt.
PwbootRun install(const TempDirectory& directory, std::vector<std::string> tail) {
    return run_pwboot(directory.path(), {.tail = std::move(tail), .keys = "yy"});
}

std::string bells_line(const std::string& screen) {
    auto at = screen.rfind("bells ");
    return at == std::string::npos ? "" : screen.substr(at);
}

struct PwbootTail {
    std::vector<std::string> arguments;
    std::string temporary;  // PWTEMP.BAT
    int bells;              // the bells of printed code 7, twice on the confirmation screen
};

// The first word is the boot directory; with bytes below 32 in it the boot file name is no
// valid DOS name (error 64), which the open at stage 1 swallows: the command stands alone.
TEST(BadInput, PwbootTailsOfEveryByteValue) {
    const PwbootTail rows[] = {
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
        TempDirectory directory;
        PwbootRun installed = install(directory, row.arguments);
        EXPECT_EQ(installed.exit_status, 0);
        EXPECT_EQ(installed.err, "");
        EXPECT_EQ(installed.temporary, row.temporary);
        EXPECT_NE(installed.screen.find("Press any key to continue   "), std::string::npos)
            << installed.screen;
        EXPECT_EQ(bells_line(installed.screen), "bells " + std::to_string(row.bells) + "\n");
    }
}

TEST(BadInput, PwbootControlCodesInTheBootDirectoryActOnTheConfirmationScreen) {
    // Boot directory: bytes 1..12 and "\". Printed from row 8 and from row 10: 7 rings, 9 and
    // 10 move on, 11 homes, 12 blanks the text window and homes. Of the screen only the last
    // "\" (row 1) and the final prompt stay.
    TempDirectory directory;
    PwbootRun installed = install(directory, {byte_run(1, 126)});
    ScreenGrid expected;
    expected.text(1, 1, "\\").text(23, 1, "Press any key to continue   ").cursor(23, 29).bells(2);
    EXPECT_EQ(installed.screen, expected.dump());
}

TEST(BadInput, PwbootTailOfANumberThatCannotBeReadFailsBeforeTheHandler) {
    struct Row {
        const char* setting;
        const char* report;
    };
    const Row rows[] = {{"2.%", "Type mismatch in line 0 of module PWBOOT   at address "},
                        {"1E400", "Overflow in line 0 of module PWBOOT   at address "}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.setting);
        TempDirectory directory;
        PwbootRun installed = install(directory, {"C:", row.setting});
        EXPECT_EQ(installed.exit_status, 0);
        EXPECT_NE(installed.screen.find(row.report), std::string::npos) << installed.screen;
        EXPECT_EQ(installed.temporary, "(none)");
    }
}

}  // namespace
