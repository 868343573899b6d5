// Under an address-space limit just above what the loader needs, where the C++ runtime's own
// start or the first throw finds no memory, a run ends as the start-up layer's failure: the
// R6000 report on standard output and status 255, never an abort. Below the band the loader
// itself cannot load the program (127); above it the run goes through. Far below, the loader
// finds no memory for its own first allocation, before it can report anything, and dies of
// SIGSEGV: where that stops depends on how much of the address space the program's own image
// takes (an unoptimised build's is larger). The sanitizers cannot run under an address-space
// limit.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>

#include "tests/support/process.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;

constexpr rlim_t kib = 1024;
constexpr int loader_failure_status = 127;  // the loader's, or the exec's
constexpr int loader_crash_status = 128 + SIGSEGV;
constexpr int startup_layer_status = 255;
constexpr const char* no_memory_report = "\r\nrun-time error R6000\r\n- stack overflow\r\n";

ProcessResult run_under(const std::string& program, rlim_t limit, const TempDirectory& drive) {
    ProcessOptions options;
    options.arguments = {"C:", "5"};
    options.input = "yy";
    options.working_directory = drive.path().string();
    options.settings = {{"PW_CARD", "sim"}, {"PW_SCREEN", "headless"}};
    options.before_start = [limit] {
        rlimit address_space{limit, limit};
        ::setrlimit(RLIMIT_AS, &address_space);
    };
    return run_process(built_program(program), options);
}

bool loader_failed(const ProcessResult& run) {
    return run.exit_status == loader_failure_status && run.out.empty();
}

bool loader_crashed(const ProcessResult& run) {
    return run.exit_status == loader_crash_status && run.out.empty() && run.err.empty();
}

class AddressSpace : public ::testing::TestWithParam<const char*> {};

TEST_P(AddressSpace, JustAboveTheLoadersNeedTheStartupLayerEndsTheRun) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer build cannot run under an address-space limit";
#endif
    const std::string program = GetParam();
    TempDirectory drive;
    write_file(drive / "AUTOEXEC.BAT", "ECHO OFF\r\n");
    // The least limit, to 4 KiB, under which the loader loads the program: looked for above
    // the limits where the loader cannot even start, and then only a run that the loader
    // reports failed counts as its failure (a SIGSEGV above them is the program's).
    rlim_t low = 1024, high = 65536;  // KiB: the loader fails at low, not at high
    while (low < high / 4 && loader_crashed(run_under(program, low * kib, drive))) low += 64;
    ASSERT_TRUE(loader_failed(run_under(program, low * kib, drive))) << low << " KiB";
    ASSERT_FALSE(loader_failed(run_under(program, high * kib, drive)));
    while (high - low > 4) {
        rlim_t middle = (low + high) / 2;
        (loader_failed(run_under(program, middle * kib, drive)) ? low : high) = middle;
    }
    // From there up, every 4 KiB: the start-up layer's failure or a whole run.
    int band = 0, through = 0;
    for (rlim_t limit = high; limit < high + 512 && through < 8; limit += 4) {
        SCOPED_TRACE(std::to_string(limit) + " KiB");
        ProcessResult run = run_under(program, limit * kib, drive);
        if (run.exit_status == 0) {
            ++through;
            continue;
        }
        ++band;
        EXPECT_EQ(run.exit_status, startup_layer_status) << run.err;
        EXPECT_EQ(run.out, no_memory_report);
        EXPECT_EQ(run.err, "");
    }
    ::testing::Test::RecordProperty("band_kib_from", std::to_string(high));
    ::testing::Test::RecordProperty("band_kib_wide", std::to_string(band * 4));
    EXPECT_GT(band, 0) << "no limit above the loader's need left the start without memory";
    EXPECT_EQ(through, 8) << "runs under a limit of " << high + 512 << " KiB still fail";
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, AddressSpace, ::testing::Values("pwtune", "pwboot"));

}  // namespace
