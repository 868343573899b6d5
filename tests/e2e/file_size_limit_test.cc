// The programs under a file-size limit (ulimit -f, RLIMIT_FSIZE): SIGXFSZ would end them in
// the middle of a write, so they ignore it and the write fails instead. For PWTEMP.BAT that is
// a full disk, reported as any other (the short report with 61), never the final prompt over a
// cut copy. A port log or a screen dump that the limit cuts short ends the run as a setting
// that cannot be used: one line, status 255, and no cut file left behind (a log keeps only
// whole lines, a dump's path keeps what it held).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "tests/support/file_tree.h"
#include "tests/support/live_process.h"
#include "tests/support/process.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;
namespace fs = std::filesystem;

constexpr rlim_t ulimit_f_1 = 1024;  // ulimit -f counts blocks of 1024 bytes
constexpr rlim_t ulimit_f_4 = 4096;
constexpr int refused_setting_status = 255;

std::function<void()> file_size_limit(rlim_t bytes) {
    return [bytes] {
        rlimit limit{bytes, bytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    };
}

// 30 lines of 70 bytes: 2 100 bytes, more than one block and less than four.
std::string long_boot_file() {
    std::string text;
    for (int n = 10; n < 40; ++n)
        text += "SET X" + std::to_string(n) + "=" + std::string(61, 'A') + "\r\n";
    return text;
}

TEST(FileSizeLimit, PwtempBatCutShortIsADiskFullReport) {
    struct Row {
        const char* name;
        rlim_t limit;
        bool fits;
    };
    const Row rows[] = {{"ulimit -f 1", ulimit_f_1, false}, {"ulimit -f 4", ulimit_f_4, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDirectory directory;
        const std::string boot_file = long_boot_file();
        write_file(directory / "AUTOEXEC.BAT", boot_file);
        ProcessOptions options;
        options.arguments = {"C:", "5"};
        options.input = "yx";
        options.working_directory = directory.path().string();
        options.settings = {{"PW_CARD", "sim"}};
        options.before_start = file_size_limit(row.limit);
        ProcessResult result = run_process(built_program("pwboot"), options);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(read_file(directory / "AUTOEXEC.BAT"), boot_file);
        bool final_prompt = result.out.find("Press any key to continue") != std::string::npos;
        EXPECT_EQ(final_prompt, row.fits);
        if (row.fits) {
            // Whole: the boot file's lines with the command among them.
            std::string copy = read_file(directory / "PWTEMP.BAT");
            const std::string command = "PWTUNE 5\r\n";
            auto at = copy.find(command);
            ASSERT_NE(at, std::string::npos);
            EXPECT_EQ(copy.erase(at, command.size()), boot_file);
        } else {
            const std::string report = "Unexpected error number  61 ";
            EXPECT_NE(result.out.find(report), std::string::npos) << result.out;
        }
    }
}

TEST(FileSizeLimit, PortLogCutShortEndsTheRunAndKeepsWholeLines) {
    struct Row {
        const char* name;
        std::string old_log;  // nothing: no log before the run
    };
    const Row rows[] = {{"a new log", ""}, {"a log appended to", "OUT 0200 01\n"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDirectory directory;
        const fs::path log = directory / "ports.log";
        if (!row.old_log.empty()) write_file(log, row.old_log);
        ProcessOptions options;
        options.arguments = {"5"};
        options.working_directory = directory.path().string();
        options.settings = {{"PW_CARD", "sim"}, {"PW_PORT_LOG", log.string()}};
        options.before_start = file_size_limit(ulimit_f_1);
        ProcessResult result = run_process(built_program("pwtune"), options);
        EXPECT_EQ(result.exit_status, refused_setting_status);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "pwtune: host setting PW_PORT_LOG: cannot write '" + log.string() +
                                  "': File too large\n");
        if (row.old_log.empty()) {
            EXPECT_FALSE(fs::exists(log));  // the run's own log goes with the refusal
            continue;
        }
        std::string kept = read_file(log);
        ASSERT_EQ(kept.rfind(row.old_log, 0), 0u);
        EXPECT_LE(kept.size(), ulimit_f_1);
        ASSERT_EQ(kept.back(), '\n');  // the walk below needs a line end last
        for (std::size_t at = 0; at < kept.size(); at = kept.find('\n', at) + 1) {
            std::string line = kept.substr(at, kept.find('\n', at) - at);
            EXPECT_TRUE(line.size() == 11 || line.size() == 10) << line;  // OUT 0200 01, IN 0201 FE
        }
    }
}

enum class End { at_a_key, by_signal };

TEST(FileSizeLimit, ScreenDumpCutShortLeavesTheOldOneAndEndsAsARefusal) {
    const End ends[] = {End::at_a_key, End::by_signal};
    for (End end : ends) {
        SCOPED_TRACE(end == End::at_a_key ? "N and a key" : "TERM at the question");
        TempDirectory directory;
        write_file(directory / "AUTOEXEC.BAT", "ECHO OFF\r\n");
        const fs::path dump = directory / "screen.txt";
        write_file(dump, "the dump of an earlier run\n");
        const FileTree before(directory.path());
        ProcessOptions options;
        options.arguments = {"C:", "5"};
        options.working_directory = directory.path().string();
        options.settings = {{"PW_CARD", "sim"}, {"PW_SCREEN_DUMP", dump.string()}};
        options.before_start = file_size_limit(ulimit_f_1);  // 25 lines of 80 take more
        LiveProcess pwboot(built_program("pwboot"), options);
        ASSERT_TRUE(pwboot.wait_for_output("Press  Y   or  N  "));
        if (end == End::by_signal)
            pwboot.send_signal(SIGTERM);
        else
            pwboot.type("nx");
        ProcessResult result = pwboot.finish();
        if (end == End::by_signal) {
            EXPECT_EQ(result.exit_status, 128 + SIGTERM);
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_EQ(result.exit_status, refused_setting_status);
            EXPECT_EQ(result.err, "pwboot: host setting PW_SCREEN_DUMP: cannot write '" +
                                      dump.string() + "': File too large\n");
        }
        EXPECT_EQ(FileTree(directory.path()), before);  // nothing cut, nothing left beside it
    }
}

}  // namespace
