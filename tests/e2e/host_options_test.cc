// The host layer's own options: --help and --version, each as the one and only argument,
// print on standard output and end with 0 before the program's first statement: no setting is
// read, no port reached, no screen drawn (not even on a terminal), no file opened on a drive.
// As part of any other command tail they are text like any other (the tails of
// pwtune_report_test.cc and those below).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/changelog.h"
#include "tests/support/process.h"
#include "tests/support/pty_process.h"
#include "tests/support/pwboot_run.h"
#include "tests/support/pwboot_screens.h"
#include "tests/support/source_dir.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;
namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Settings that would make a run do something: every one of them unusable or leaving a trace.
std::map<std::string, std::string> busy_settings(const TempDirectory& directory) {
    return {{"PW_CARD", "bogus"},
            {"PW_PORT_LOG", (directory / "ports.log").string()},
            {"PW_SCREEN", "headless"},
            {"PW_SCREEN_DUMP", (directory / "screen.txt").string()},
            {"PW_CWD", "Q:\\"},
            {"PW_FAULT_TRACE", (directory / "calls.txt").string()},
            {"LD_PRELOAD", PW_FAULT_INJECTOR},
            {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}};
}

class HostOptions : public ::testing::TestWithParam<const char*> {
  protected:
    ProcessResult run(const std::string& option) {
        write_file(directory / "AUTOEXEC.BAT", "ECHO OFF\r\n");
        ProcessOptions options;
        options.arguments = {option};
        options.input = "yy";
        options.working_directory = directory.path().string();
        options.settings = busy_settings(directory);
        return run_process(built_program(GetParam()), options);
    }
    // Nothing of a run: no file made, and no call of the program but its writes to standard
    // output.
    void expect_no_run() {
        for (const char* made : {"ports.log", "screen.txt", "PWTEMP.BAT"})
            EXPECT_FALSE(fs::exists(directory / made)) << made;
        for (const std::string& call : lines_of(read_file(directory / "calls.txt")))
            EXPECT_EQ(call.rfind("write ", 0), 0u) << call;
        EXPECT_EQ(read_file(directory / "AUTOEXEC.BAT"), "ECHO OFF\r\n");
    }
    TempDirectory directory;
};

INSTANTIATE_TEST_SUITE_P(BothPrograms, HostOptions, ::testing::Values("pwtune", "pwboot"));

TEST_P(HostOptions, HelpIsTheUsageOnStandardOutput) {
    const std::string program = GetParam();
    ProcessResult result = run("--help");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    std::vector<std::string> lines = lines_of(result.out);
    ASSERT_FALSE(lines.empty());
    // The usage line alone: the command and its command tail, as the manual page gives them.
    const std::string tail = program == "pwboot" ? "DIRECTORY [SETTING]" : "[SETTING]";
    EXPECT_EQ(lines.front(), "Usage: " + program + " " + tail);
    EXPECT_EQ(lines.back(), "Manual: man " + program);
    // The settings and the manual's line stand apart from what comes before them.
    for (const char* paragraph : {"Host settings ", "Manual: "}) {
        const auto starts = std::find_if(lines.begin() + 1, lines.end(), [&](const auto& line) {
            return line.rfind(paragraph, 0) == 0;
        });
        ASSERT_NE(starts, lines.end()) << paragraph;
        EXPECT_EQ(*(starts - 1), "") << paragraph;
    }
    for (const char* setting :
         {"PW_CARD", "PW_PORT_LOG", "PW_DRIVE_A", "PW_CWD", "PW_SCREEN ", "PW_SCREEN_SIZE",
          "PW_SCREEN_CURSOR", "PW_SCREEN_DUMP", "PW_OUTPUT", "PW_DOS_VERSION", "--version"})
        EXPECT_NE(result.out.find(setting), std::string::npos) << setting;
    for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
    expect_no_run();
}

TEST_P(HostOptions, VersionIsTheChangelogs) {
    ProcessResult result = run("--version");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, std::string(GetParam()) + " " + changelog_version() + "\n");
    expect_no_run();
}

TEST_P(HostOptions, OnATerminalNothingButTheText) {
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        PtyOptions options;
        options.arguments = {option};
        options.settings = {{"PW_CARD", "sim"}};
        PtyProcess terminal(built_program(GetParam()), options);
        EXPECT_EQ(terminal.wait_exit(), 0);
        ProcessResult piped = run(option);
        // The terminal's line discipline ends each line with CR LF; no byte more.
        EXPECT_EQ(terminal.output(), std::regex_replace(piped.out, std::regex("\n"), "\r\n"));
    }
}

// pwboot takes the first word of any other tail as the boot directory: the confirmation screen
// names it and PWTEMP.BAT is written, here from a boot file that is not there.
TEST(HostOptionsInATail, PwbootTakesThemAsTheBootDirectoryAndTheSetting) {
    struct Row {
        std::vector<std::string> tail;
        const char* command;
        const char* directory;
    } rows[] = {
        {{"--help", "5"}, "PWTUNE 5", "--HELP\\"},
        {{"-h"}, "PWTUNE", "-H\\"},
        {{"--HELP"}, "PWTUNE", "--HELP\\"},
        {{"--version", "--help"}, "PWTUNE 0", "--VERSION\\"},  // "--HELP" reads as 0
        {{"", "--help"}, "PWTUNE", "--HELP\\"},                // the leading blank dropped
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.directory);
        TempDirectory directory;
        PwbootRun run = run_pwboot(directory.path(), {.tail = row.tail, .keys = "yy"});
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.screen, confirmation_screen(row.command, row.directory).dump());
        EXPECT_EQ(run.temporary, std::string(row.command) + "\r\n");
    }
}

}  // namespace
