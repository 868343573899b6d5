// Arguments that no user would give pwtune, as a process gets them: command tails made of
// every byte value, UTF-8 and bytes that are none. Each has an outcome that follows from the
// rules of the command tail; none may crash or hang. pwboot's odd tails are tested in this
// process (tests/installer/pwboot_test.cc), from the tail the host makes of the same
// arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/byte_arguments.h"
#include "tests/support/process.h"

namespace {

using namespace pw::testing;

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

}  // namespace
