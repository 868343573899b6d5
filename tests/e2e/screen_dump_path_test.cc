// PW_SCREEN_DUMP paths at the limit of what a file name can be. An end by a signal writes the
// dump from a copy of the path kept in a buffer of PATH_MAX bytes: the longest path a file can
// have fills it to the last byte with its terminating NUL, and a longer one must neither be
// cut short nor run past it.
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

constexpr std::size_t buffer_length = PATH_MAX;  // the kept copy of the path, its NUL included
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
    std::size_t length;
    End end;
    bool written;  // whether a file can have that name
};

// Each dump is compared with the one that a short path gets from the same run.
TEST(ScreenDumpPath, LongestPathsAtBothEnds) {
    const DumpPathRow rows[] = {
        {"the longest path, ended by a signal", longest_file_path, End::by_signal, true},
        {"the longest path, ended at a key", longest_file_path, End::at_a_key, true},
        {"as long as the buffer, ended by a signal", buffer_length, End::by_signal, false},
        {"three buffers long, ended by a signal", 3 * buffer_length, End::by_signal, false},
        {"three buffers long, ended at a key", 3 * buffer_length, End::at_a_key, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDirectory directory;
        write_file(directory / "AUTOEXEC.BAT", dos_lines({"ECHO OFF"}));
        const fs::path dump = path_of_length(directory.path(), row.length);
        ASSERT_EQ(dump.string().size(), row.length);
        const int status = row.end == End::by_signal ? 128 + SIGTERM : 0;

        ProcessResult ended = run_to_the_question(directory.path(), dump, row.end);
        EXPECT_EQ(ended.exit_status, status);
        EXPECT_EQ(ended.err, "");
        std::error_code too_long;
        EXPECT_EQ(fs::exists(dump, too_long), row.written);
        if (!row.written) continue;
        ProcessResult reference =
            run_to_the_question(directory.path(), directory / "short", row.end);
        ASSERT_EQ(reference.exit_status, status);
        EXPECT_EQ(read_file(dump), read_file(directory / "short"));
    }
}

}  // namespace
