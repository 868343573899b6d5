// pwboot's rewriting of a boot file of 10 MB of short lines that mention neither PWTUNE nor
// PATH (three passes, each reading and writing it whole) on the in-memory file system: the
// cost of the line services and the passes without that of the system's own calls. And one
// pass of the line services alone: the end test, line read, word test and line write of
// every line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include "host/files/memory_file_system.h"
#include "installer/pwboot.h"
#include "runtime/files.h"
#include "runtime/text.h"
#include "tests/support/test_host.h"

namespace {

constexpr std::size_t boot_file_bytes = std::size_t{10} * 1024 * 1024;
constexpr std::uint32_t seed = 1;
// No line mentions PWTUNE or PATH: the passes go on to the second-line pass, which places the
// command.
constexpr std::size_t passes = 3;

// Lines like "ECHO 123456", with CR LF ends.
const std::string& boot_file() {
    static const std::string bytes = [] {
        static const char* const words[] = {"ECHO", "SET", "REM", "CALL", "LH",
                                            "MODE", "CLS", "VER", "CD",   "DIR"};
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> word(0, 9);
        std::uniform_int_distribution<int> number(0, 999999);
        std::string text;
        while (text.size() < boot_file_bytes)
            text +=
                std::string(words[word(random)]) + " " + std::to_string(number(random)) + "\r\n";
        return text;
    }();
    return bytes;
}

// A fresh in-memory disk holding the boot file, as the current host's drives.
void use_disk_with_boot_file(pw::testing::TestHost& test_host) {
    auto disk = std::make_unique<host::MemoryFileSystem>();
    disk->put_file("C:\\AUTOEXEC.BAT", boot_file());
    test_host.host().files = std::move(disk);
}

void count_lines(benchmark::State& state, std::size_t lines) {
    state.counters["line"] = benchmark::Counter(
        static_cast<double>(lines), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Rewrite(benchmark::State& state) {
    pw::testing::TestHost test_host;
    const auto boot_lines =
        static_cast<std::size_t>(std::count(boot_file().begin(), boot_file().end(), '\n'));
    std::size_t lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        use_disk_with_boot_file(test_host);
        pwboot::Installer installer;
        installer.boot_directory = "C:\\";
        installer.boot_file_name = "AUTOEXEC.BAT";
        installer.programmer_command = "PWTUNE 5";
        state.ResumeTiming();
        installer.rewrite_boot_file();
        lines += passes * boot_lines;
    }
    count_lines(state, lines);
}
BENCHMARK(BM_Rewrite)->Unit(benchmark::kMillisecond);

void BM_CopyPass(benchmark::State& state) {
    pw::testing::TestHost test_host;
    use_disk_with_boot_file(test_host);
    pw::String line;
    std::size_t lines = 0;
    for (auto _ : state) {
        pw::open_file("I", 1, "AUTOEXEC.BAT");
        pw::open_file("O", 2, "COPY.BAT");
        while (pw::at_end(1) == 0) {
            pw::read_line_into(1, line);
            if (!pw::upper_text_contains(line, "PATH")) pw::write_line(2, line);
            ++lines;
        }
        pw::close_all();
    }
    count_lines(state, lines);
}
BENCHMARK(BM_CopyPass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
