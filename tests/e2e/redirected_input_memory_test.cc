// pwboot with 50 MB of keys on redirected standard input, every one of them a key that its
// question does not take, then Y and the final key: the run goes through, and its peak memory
// (the child's ru_maxrss) stays that of a run given only Y and the final key. The keyboard
// holds at most one read of input (4 KiB); a keyboard that kept what it had handed out would
// grow by the whole 50 MB.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/process.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;

constexpr std::size_t many_keys = 50'000'000;
constexpr std::size_t written_at_once = 65'536;
// Far above the 4 KiB the keyboard may hold and the pages a run touches by chance, far below
// the input.
constexpr long most_growth_kib = 1024;

struct MeasuredRun {
    int exit_status = -1;
    long peak_kib = 0;  // ru_maxrss
    std::string temporary;
};

MeasuredRun run_with_keys_before_y(std::size_t keys) {
    TempDirectory directory;
    write_file(directory / "AUTOEXEC.BAT", "ECHO OFF\r\n");
    ProcessOptions options;
    options.arguments = {"C:", "5"};
    options.working_directory = directory.path().string();
    options.settings = {{"PW_CARD", "sim"}, {"PW_SCREEN", "headless"}};
    StartedProcess started = start_process(built_program("pwboot"), options);
    // Headless, the program writes nothing to its standard output or error: only the input
    // needs feeding.
    const std::string block(written_at_once, 'x');
    for (std::size_t left = keys; left > 0;) {
        std::size_t size = std::min(left, block.size());
        ssize_t put = ::write(started.input, block.data(), size);
        if (put <= 0) break;  // the program ended early
        left -= static_cast<std::size_t>(put);
    }
    const std::string last_keys = "yk";
    EXPECT_EQ(::write(started.input, last_keys.data(), last_keys.size()),
              static_cast<ssize_t>(last_keys.size()));
    ::close(started.input);
    MeasuredRun run;
    int status = 0;
    rusage usage{};
    ::wait4(started.pid, &status, 0, &usage);
    ::close(started.output);
    ::close(started.error);
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peak_kib = usage.ru_maxrss;
    run.temporary = read_file(directory / "PWTEMP.BAT");
    return run;
}

TEST(RedirectedInputMemory, FiftyMegabytesOfKeysLeaveThePeakMemoryAsItWas) {
    MeasuredRun few = run_with_keys_before_y(0);
    MeasuredRun many = run_with_keys_before_y(many_keys);
    for (const MeasuredRun* run : {&few, &many}) {
        EXPECT_EQ(run->exit_status, 0);
        EXPECT_EQ(run->temporary, "ECHO OFF\r\nPWTUNE 5\r\n");  // the Y after them all was seen
    }
    ::testing::Test::RecordProperty("peak_kib_without_keys", std::to_string(few.peak_kib));
    ::testing::Test::RecordProperty("peak_kib_after_50_mb", std::to_string(many.peak_kib));
    EXPECT_LE(many.peak_kib - few.peak_kib, most_growth_kib)
        << "peak " << few.peak_kib << " KiB without the keys, " << many.peak_kib
        << " KiB after 50 MB of them";
}

}  // namespace
