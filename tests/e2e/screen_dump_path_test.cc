// PW_SCREEN_DUMP paths at the limit of what a path can be. The dump is made in the directory
// that holds the path, opened at start, under the path's last name, and the new file beside it
// has a name of its own: the longest path the kernel takes (PATH_MAX bytes with its
// terminating NUL) gets its dump at both ends, and a longer one is a setting that cannot be
// used: refused at start, never cut short to a file of another name.
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>

#include <filesystem>

#include "tests/support/dos_lines.h"
#include "tests/support/live_process.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;

namespace fs = std::filesystem;

constexpr std::size_t buffer_length = PATH_MAX;  // the longest path, its NUL included
constexpr std::size_t longest_file_path = buffer_length - 1;

// A path of exactly `length` bytes under the directory, of components short enough for a
// name; the directories on it are made as far as a path that long can be made.
fs::path path_of_length(const fs::path& directory, std::size_t length) {
    constexpr std::size_t component = 200;
    std::string path = directory.string();
    while (length - path.size() > component + 2) {
        path += "/" + std::string(component, 'd');
        std::error_code too_long;
        if (path.size() <= longest_file_path) fs::create_directory(path, too_long);
    }
    path += "/" + std::string(length - path.size() - 1, 'f');
    return path;
}

enum class End { by_signal, at_a_key };

// pwboot with standard output redirected, so that a test sees when it waits at its question,
// ended there by TERM or by the key N (its next wait then finds the input at its end).
ProcessResult run_to_the_question(const fs::path& directory, const fs::path& dump, End end) {
    ProcessOptions options;
    options.arguments = {"C:", "5"};
    options.working_directory = directory.string();
    options.settings = {{"PW_SCREEN_DUMP", dump.string()}};
    LiveProcess pwboot(built_program("pwboot"), options);
    if (!pwboot.wait_for_output("Press  Y   or  N  ")) return {};
    if (end == End::by_signal)
        pwboot.send_signal(SIGTERM);
    else
        pwboot.type("n");
    return pwboot.finish();
}

struct DumpPathRow {
    const char* name;
    End end;
};

// Each dump is compared with the one that a short path gets from the same run.
TEST(ScreenDumpPath, LongestPathAtBothEnds) {
    const DumpPathRow rows[] = {
        {"ended by a signal", End::by_signal},
        {"ended at a key", End::at_a_key},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDirectory directory;
        write_file(directory / "AUTOEXEC.BAT", dos_lines({"ECHO OFF"}));
        const fs::path dump = path_of_length(directory.path(), longest_file_path);
        ASSERT_EQ(dump.string().size(), longest_file_path);
        const int status = row.end == End::by_signal ? 128 + SIGTERM : 0;

        ProcessResult ended = run_to_the_question(directory.path(), dump, row.end);
        EXPECT_EQ(ended.exit_status, status);
        EXPECT_EQ(ended.err, "");
        ProcessResult reference =
            run_to_the_question(directory.path(), directory / "short", row.end);
        ASSERT_EQ(reference.exit_status, status);
        EXPECT_EQ(read_file(dump), read_file(directory / "short"));
    }
}

TEST(ScreenDumpPath, LongerPathIsRefusedAtStart) {
    for (std::size_t length : {buffer_length, 3 * buffer_length}) {
        SCOPED_TRACE(length);
        TempDirectory directory;
        const fs::path dump = path_of_length(directory.path(), length);
        ASSERT_EQ(dump.string().size(), length);
        ProcessOptions options;
        options.arguments = {"C:", "5"};
        options.working_directory = directory.path().string();
        options.settings = {{"PW_SCREEN_DUMP", dump.string()}};
        ProcessResult refused = run_process(built_program("pwboot"), options);
        EXPECT_EQ(refused.exit_status, 255);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err.rfind("pwboot: host setting PW_SCREEN_DUMP: ", 0), 0u) << refused.err;
        std::error_code too_long;
        EXPECT_FALSE(fs::exists(dump, too_long));
        EXPECT_FALSE(fs::exists(dump.string().substr(0, longest_file_path), too_long));
    }
}

}  // namespace
