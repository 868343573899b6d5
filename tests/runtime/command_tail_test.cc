#include "runtime/command_tail.h"

#include <gtest/gtest.h>

#include <string>

#include "host/host.h"

namespace pw {
namespace {

// A host whose only content is the tail DOS hands the program.
class CommandTailTest : public ::testing::Test {
  protected:
    CommandTailTest() { host::set_current(&host_); }
    ~CommandTailTest() override { host::set_current(nullptr); }
    void set_tail(std::string raw) { host_.command_tail = std::move(raw); }

  private:
    host::Host host_;
};

struct TailRow {
    std::string raw;  // · in the comments marks a blank
    const char* expected;
};

TEST_F(CommandTailTest, LeadingBlanksGoCutAtCrOrNulLettersUpperCased) {
    const TailRow rows[] = {
        {"", ""},
        {"5", "5"},
        {" a:\\ 12", "A:\\ 12"},           // ·a:\·12 gives A:\·12
        {"  150  ", "150  "},              // ··150·· keeps both trailing blanks
        {"\t5", "\t5"},                    // a tab is not a blank here
        {"   ", ""},                       // blanks only
        {" abc\rdef", "ABC"},              // ends at the carriage return
        {"\r 7", ""},                      // carriage return first
        {std::string("ab\0cd", 5), "AB"},  // ends at code 0
        {"az{`@[", "AZ{`@["},              // only a to z change: ` and { border the letters
        {"\x81\xe1x", "\x81\xe1X"},        // codes from 128 on stay
    };
    for (const TailRow& row : rows) {
        set_tail(row.raw);
        EXPECT_EQ(command_tail(), row.expected) << "raw tail '" << row.raw << "'";
    }
}

TEST_F(CommandTailTest, EveryCallBuildsItsOwnCopy) {
    set_tail(" ab");
    String first = command_tail();
    first += "Z";
    EXPECT_EQ(command_tail(), "AB");
}

}  // namespace
}  // namespace pw
