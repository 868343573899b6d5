// What a terminal tells the programs is bounded: a huge reported size is cut to the largest
// display (999 x 999), a size of no columns is taken as none, a flood of keys at the question
// neither slows it down nor grows memory, an over-long escape sequence answers nothing, and
// when even the bounded display finds no memory the run ends with the start-up layer's
// failure, never an abort.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/process.h"
#include "tests/support/pty_process.h"
#include "tests/support/temp_directory.h"

namespace {

using pw::testing::built_program;
using pw::testing::PtyOptions;
using pw::testing::PtyProcess;
using pw::testing::TempDirectory;
using Milliseconds = std::chrono::milliseconds;

const std::string cursor_question = "\x1b[6n";
const std::string question = "Press  Y   or  N";

// Answers the question for the cursor at once, as a terminal does.
void answer_cursor_question(PtyProcess& run) {
    ASSERT_TRUE(run.wait_for(cursor_question));
    run.type("\x1b[1;1R");
}

struct DumpShape {
    std::size_t lines = 0;  // screen lines, before the cursor and bells lines
    std::size_t first_line_bytes = 0;
};

DumpShape shape_of(const std::string& dump) {
    DumpShape shape;
    shape.first_line_bytes = dump.find('\n');
    shape.lines = static_cast<std::size_t>(std::count(dump.begin(), dump.end(), '\n')) - 2;
    return shape;
}

TEST(TerminalBounds, ReportedSizeIsCutToTheLargestDisplayOrTakenAsNone) {
    struct Row {
        unsigned short columns, rows;
        std::size_t width, height;
    };
    const Row rows[] = {
        {65535, 65535, 999, 999},                   // what stty rows 65535 cols 65535 reports
        {1200, 30, 999, 30},      {0, 30, 80, 25},  // no columns: no size at all, 80 x 25
        {80, 1, 80, 25},                            // one row leaves no text window
        {40, 10, 40, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.columns) + "x" + std::to_string(row.rows));
        TempDirectory directory;
        PtyOptions options;
        options.arguments = {"5"};
        options.columns = row.columns;
        options.rows = row.rows;
        options.settings = {{"PW_CARD", "sim"},
                            {"PW_SCREEN_DUMP", (directory / "screen.txt").string()}};
        PtyProcess run(built_program("pwtune"), options);
        answer_cursor_question(run);
        EXPECT_EQ(run.wait_exit(), 0);
        DumpShape shape = shape_of(pw::testing::read_file(directory / "screen.txt"));
        EXPECT_EQ(shape.lines, row.height);
        EXPECT_EQ(shape.first_line_bytes, row.width);  // blanks only: one byte each
        ::testing::Test::RecordProperty("peak_kib_" + std::to_string(row.columns),
                                        std::to_string(run.peak_kib()));
    }
}

// pwboot on a terminal of 80 x 25, waiting at its question.
class AtTheQuestion : public ::testing::Test {
  protected:
    AtTheQuestion() : run(built_program("pwboot"), options()) {}
    void SetUp() override {
        answer_cursor_question(run);
        ASSERT_TRUE(run.wait_for(question));
    }
    PtyOptions options() const {
        PtyOptions options;
        options.arguments = {"C:", "5"};
        options.working_directory = directory.path().string();
        return options;
    }

    TempDirectory directory;
    PtyProcess run;
};

// 1 MB pasted at the question: the keys beyond what the keyboard buffer holds are lost, and
// the question still answers the next key at once (the timeouts only catch a hang).
TEST_F(AtTheQuestion, MegabytePastedIsTakenQuickly) {
    run.type(std::string(1 << 20, 'x'));
    // The last of it may still be on its way through the terminal: wait until the bells of
    // the keys taken stop and nothing is left to read.
    for (int i = 0; i < 200; ++i) {
        std::size_t shown = run.output().size();
        run.pump(Milliseconds(50));
        if (run.output().size() == shown && run.unread_input() == 0) break;
    }
    ASSERT_EQ(run.unread_input(), 0) << "the paste was not read";
    std::size_t before = run.output().size();
    run.type("y");
    ASSERT_TRUE(run.wait_for("Press any key to continue", Milliseconds(10000), before));
    run.type("x");
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_EQ(pw::testing::read_file(directory / "PWTEMP.BAT"), "PWTUNE 5\r\n");
    ::testing::Test::RecordProperty("peak_kib", std::to_string(run.peak_kib()));
}

// ESC [, 40 digits and y: a sequence too long for the decoder, dropped whole; its y does not
// answer the question, the N after it does.
TEST_F(AtTheQuestion, OverLongEscapeSequenceEndingInYAnswersNothing) {
    std::size_t before = run.output().size();
    run.type("\x1b[" + std::string(40, '1') + "y");
    run.pump(Milliseconds(200));
    run.type("n");
    ASSERT_TRUE(
        run.wait_for("The normal installation has been terminated", Milliseconds(10000), before));
    EXPECT_EQ(run.output().find(" is added to ", before), std::string::npos);
    run.type("x");
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_FALSE(std::filesystem::exists(directory / "PWTEMP.BAT"));
}

// Under a memory limit that a run on 80 x 25 just fits in, the largest display with its dump
// (some 11 MB more) cannot be had: the start-up layer's failure, exit status 255, and the
// terminal given back. AddressSanitizer cannot run under such a limit.
TEST(TerminalBounds, NoMemoryForTheDisplayIsTheStartupLayersFailure) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
#endif
    TempDirectory directory;
    auto run_under = [&](rlim_t limit, unsigned short side, std::string& output) {
        PtyOptions options;
        options.arguments = {"5"};
        options.columns = side;
        options.rows = side;
        options.address_space = limit;
        options.settings = {{"PW_CARD", "sim"},
                            {"PW_SCREEN_DUMP", (directory / "screen.txt").string()}};
        PtyProcess run(built_program("pwtune"), options);
        if (run.wait_for(cursor_question)) run.type("\x1b[1;1R");  // under too low a limit
        int status = run.wait_exit();                              // it may not even start
        output = run.output();
        EXPECT_TRUE(run.modes().c_lflag & ECHO);
        return status;
    };
    // The least limit, to a megabyte, under which the ordinary run goes through.
    rlim_t low = 1, high = 256;  // megabytes: fails at low, goes through at high
    std::string output;
    ASSERT_EQ(run_under(high << 20, 80, output), 0);
    while (high - low > 1) {
        rlim_t middle = (low + high) / 2;
        bool through = run_under(middle << 20, 80, output) == 0 &&
                       output.find("Force Set is 5") != std::string::npos;
        (through ? high : low) = middle;
    }
    EXPECT_EQ(run_under(high << 20, 999, output), 255);
    EXPECT_NE(output.find("run-time error R6000"), std::string::npos) << output;
    EXPECT_NE(output.find("- stack overflow"), std::string::npos);
}

}  // namespace
