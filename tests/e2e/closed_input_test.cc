// pwtune started with its standard input closed, as a service manager or `<&-` may start it:
// the port log is then opened on descriptor 0, and it is still only the port log. Every port
// access is made and logged as with an open standard input, and the report is the same.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/process.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;

struct LoggedRun {
    ProcessResult result;
    std::string log;
};

LoggedRun run_pwtune(const TempDirectory& directory, const std::vector<std::string>& tail,
                     bool input_closed) {
    const auto log = directory / (input_closed ? "closed.log" : "open.log");
    ProcessOptions options;
    options.arguments = tail;
    options.settings = {{"PW_CARD", "sim"}, {"PW_PORT_LOG", log.string()}};
    if (input_closed) options.before_start = [] { ::close(STDIN_FILENO); };
    LoggedRun run;
    run.result = run_process(built_program("pwtune"), options);
    run.log = read_file(log);
    return run;
}

TEST(ClosedInput, ThePortLogOnDescriptorZeroGetsEveryAccess) {
    for (const std::vector<std::string>& tail :
         {std::vector<std::string>{}, std::vector<std::string>{"5"}}) {
        SCOPED_TRACE(tail.empty() ? "measured" : "forced");
        TempDirectory directory;
        LoggedRun open = run_pwtune(directory, tail, false);
        LoggedRun closed = run_pwtune(directory, tail, true);
        ASSERT_EQ(open.result.exit_status, 0) << open.result.err;
        EXPECT_EQ(closed.result.exit_status, 0) << closed.result.err;
        EXPECT_EQ(closed.result.err, "");
        EXPECT_EQ(closed.result.out, open.result.out);
        EXPECT_EQ(closed.log, open.log);
        // The setting byte of card setting 5 (5 x 2 + 1) is the last access.
        EXPECT_NE(open.log.find("OUT 0200 0B\n"), std::string::npos) << open.log;
        EXPECT_EQ(open.log.size() - open.log.rfind("OUT 0200 0B\n"), 12u);
    }
}

}  // namespace
