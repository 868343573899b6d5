/*
 * Runs small program bodies through run_program on a test host and compares the captured output
 * with the expected reports. An error raised in the body becomes a printed report with module and
 * address, and the status is still 0. The start is covered by the DOS version check, the end by
 * registered end steps and by output channels whose buffered text is written last. The end steps
 * share a counter and a flag at namespace scope, which the test using them has to set before its
 * run.
 */
#include "runtime/program.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host/files/memory_file_system.h"
#include "runtime/detail/program_steps.h"
#include "runtime/errors.h"
#include "runtime/files.h"
#include "tests/support/test_host.h"

namespace pw {
namespace {

using ::testing::MatchesRegex;

constexpr ProgramInfo tune{.module_name = "PWTUNE  ", .keeps_statement_table = false};
constexpr ProgramInfo boot{.module_name = "PWBOOT  ", .keeps_statement_table = true};

TEST(DefaultErrorReport, WithoutStatementTableHasNoLinePart) {
    testing::TestHost host;
    int status = run_program(tune, [] { raise_error(error::illegal_function_call); });
    EXPECT_EQ(status, 0);
    EXPECT_THAT(host.output(),
                MatchesRegex("\r\nIllegal function call in module PWTUNE   at address "
                             "[0-9A-F]{4}:[0-9A-F]{4}\r\n"));
}

TEST(DefaultErrorReport, WithStatementTableNamesLineZero) {
    testing::TestHost host;
    int status = run_program(boot, [] { raise_error(error::illegal_function_call); });
    EXPECT_EQ(status, 0);
    EXPECT_THAT(host.output(),
                MatchesRegex("\r\nIllegal function call in line 0 of module PWBOOT   at address "
                             "[0-9A-F]{4}:[0-9A-F]{4}\r\n"));
}

TEST(DefaultErrorReport, SameFailingCallGivesTheSameAddress) {
    auto failing_call = [] { raise_error(error::out_of_memory); };
    testing::TestHost first;
    run_program(tune, failing_call);
    const std::string& first_report = first.output();
    testing::TestHost second;
    run_program(tune, failing_call);
    EXPECT_EQ(first_report, second.output());
    EXPECT_THAT(first_report, ::testing::HasSubstr("Out of memory in module PWTUNE  "));
}

TEST(DefaultErrorReport, TextsOfCodes) {
    struct Row {
        int code;
        const char* start;
    };
    const Row rows[] = {
        {2, "\r\nSyntax error in "},
        {4, "\r\nOut of DATA in "},
        {76, "\r\nPath not found in "},
        {1, "\r\nUnprintable error in "},
        {8, "\r\nUnprintable error in "},
        {255, "\r\nUnprintable error in "},
        {error::out_of_stack_space, "\r\nOut of stack space in module"},
        {error::no_line_number, "\r\nNo line number in module PWTUNE   at address "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        testing::TestHost host;
        run_program(tune, [&] { raise_error(row.code); });
        // Searching backwards from position 0 can only match there, so this tests for a prefix and
        // leaves the address open.
        EXPECT_EQ(host.output().rfind(row.start, 0), 0u) << host.output();
    }
}

TEST(ProgramEnd, RegularEndPrintsNothing) {
    testing::TestHost host;
    EXPECT_EQ(run_program(tune, [] {}), 0);
    EXPECT_EQ(run_program(tune, [] { end_program(); }), 0);
    EXPECT_EQ(host.output(), "");
}

TEST(ProgramEnd, StatementsAfterEndProgramDoNotRun) {
    testing::TestHost host;
    bool ran_on = false;
    run_program(tune, [&] {
        end_program();
        ran_on = true;
    });
    EXPECT_FALSE(ran_on);
    EXPECT_EQ(error_code_value(), 0);
}

struct VersionRow {
    host::DosVersion version;
    const char* output;
};

// The minor version is compared as a whole number: 2.9 is older than 2.10 and is refused. A
// refused start also returns 0, so only the output shows whether the body ran.
TEST(ProgramStart, DosVersionChecks) {
    const VersionRow rows[] = {
        {{1, 99}, ""},  // before 2.0: ends at once, without a message
        {{2, 0}, "\r\nRequires DOS 2.10 or later\r\n"},
        {{2, 9}, "\r\nRequires DOS 2.10 or later\r\n"},
        {{2, 10}, "ran"},
        {{5, 0}, "ran"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.output);
        testing::TestHost host;
        host.host().dos_version = row.version;
        int status = run_program(tune, [] { host::current().standard_output->write("ran"); });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(host.output(), row.output);
    }
}

// An end step that fails is reported, and the end goes on with the next step.
int end_step_calls = 0;
// The steps below stay registered for the whole test process, so this must be false outside its
// own test, or other programs would report Disk full as they end.
bool fail_end_step = false;
const StepRegistration failing_end_step(StepList::end, StepOrder{100}, [] {
    ++end_step_calls;
    if (fail_end_step) raise_error(error::disk_full);
});
// Order 101 has to run after 100. The other way round, the count would reach 2 even if a failure
// stopped the remaining steps.
const StepRegistration later_end_step(StepList::end, StepOrder{101}, [] { ++end_step_calls; });

TEST(ProgramEnd, FailureWhileEndingIsReportedAndTheEndGoesOn) {
    testing::TestHost host;
    fail_end_step = true;
    end_step_calls = 0;
    EXPECT_EQ(run_program(tune, [] {}), 0);
    fail_end_step = false;
    EXPECT_EQ(end_step_calls, 2);
    EXPECT_THAT(host.output(), MatchesRegex("\r\nDisk full in module PWTUNE   at address "
                                            "[0-9A-F]{4}:[0-9A-F]{4}\r\n"));
}

// Two output channels whose write-outs both fail at the end: each failure has its report, in
// the order of the channels, and both files are closed.
TEST(ProgramEnd, EveryFailingWriteOutAtTheEndIsReportedInOrder) {
    testing::TestHost host;
    auto files = std::make_unique<host::MemoryFileSystem>();
    // Ownership moves to the host below; the reference still reaches the same object while the
    // host keeps it.
    host::MemoryFileSystem& disk = *files;
    host.host().files = std::move(files);
    run_program(tune, [&] {
        open_file("O", 1, "first.txt");
        open_file("O", 2, "second.txt");
        // The text stays buffered until the program ends, so failures planned after these calls
        // still hit its write-out.
        write_line(1, "one");
        write_line(2, "two");
        // Channel 1's write-out is the first write, channel 2's the second.
        disk.fail_call(host::FileCall::write, host::FileFailure::dos(host::DosError::access_denied),
                       1);
        disk.shorten_write(1, 2);
    });
    const std::string report = " in module PWTUNE   at address [0-9A-F]{4}:[0-9A-F]{4}\r\n";
    // The whole output must match, so a missing, extra or swapped report fails. The shortened
    // write is the one reported as Disk full.
    EXPECT_THAT(host.output(),
                MatchesRegex("\r\nPath/File access error" + report + "\r\nDisk full" + report));
    EXPECT_EQ(disk.open_handles(), 0);
}

}  // namespace
}  // namespace pw
