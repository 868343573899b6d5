// pwboot with standard output redirected to a pipe (code page 437 bytes, or UTF-8 text), watched
// while it runs: whatever a screen printed is on the output by the time the program waits for
// a key, and nothing printed earlier comes out a second time.
#include <gtest/gtest.h>

#include "tests/support/dos_lines.h"
#include "tests/support/live_process.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;

const std::string title =
    "Tarvik Labs               Portwise Tri Selftuner              INSTALLATION";
const std::string question = "Press  Y   or  N  ";
const std::string final_prompt = "Press any key to continue   ";

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

struct AnswerRow {
    const char* answer;
    std::string shown;   // a text of the screen after the answer
    const char* output;  // PW_OUTPUT, or nothing
};

TEST(RedirectedOutput, EachScreenIsOutBeforeTheKeyAndOnlyOnce) {
    const AnswerRow rows[] = {
        {"y", "command PWTUNE 5 is added to C:\\AUTOEXEC.BAT", nullptr},
        {"n", "The normal installation has been terminated.", nullptr},
        {"y", "command PWTUNE 5 is added to C:\\AUTOEXEC.BAT", "utf-8"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.answer) + (row.output ? " in UTF-8" : ""));
        TempDirectory directory;
        write_file(directory / "AUTOEXEC.BAT", dos_lines({"ECHO OFF"}));
        ProcessOptions options;
        options.arguments = {"C:", "5"};
        options.working_directory = directory.path().string();
        if (row.output) options.settings = {{"PW_OUTPUT", row.output}};
        LiveProcess pwboot(built_program("pwboot"), options);

        ASSERT_TRUE(pwboot.wait_for_output(question)) << pwboot.output();
        const std::string at_question = pwboot.output();
        EXPECT_EQ(at_question.rfind(title, 0), 0u) << at_question;
        EXPECT_EQ(at_question.substr(at_question.size() - question.size()), question);
        pwboot.type(row.answer);
        ASSERT_TRUE(pwboot.wait_for_output(final_prompt)) << pwboot.output();
        pwboot.type("x");
        ProcessResult ended = pwboot.finish();

        EXPECT_EQ(ended.exit_status, 0);
        EXPECT_EQ(ended.err, "");
        EXPECT_EQ(ended.out.rfind(at_question, 0), 0u);  // what came first stays first
        EXPECT_EQ(count_of(ended.out, title), 1u);
        EXPECT_EQ(count_of(ended.out, question), 1u);
        EXPECT_EQ(count_of(ended.out, row.shown), 1u) << ended.out;
        EXPECT_EQ(count_of(ended.out, final_prompt), 1u);
        EXPECT_EQ(ended.out.substr(ended.out.size() - final_prompt.size()), final_prompt);
    }
}

}  // namespace
