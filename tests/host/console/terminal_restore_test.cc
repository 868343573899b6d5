// The reset text that a signal handler writes at any moment is never one half written: a new
// text goes into the other of two places while the published one stays untouched. The test
// finds where the published text lies, makes the memory around it read-only, and catches the
// first store of each new text there: two texts in a row must go to two places, since the one
// written first is the one published while the second is written.
#include "host/console/terminal_restore.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace host {
namespace {

struct Range {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
};

// The writable memory of the test program's own data and bss, where the restore state is.
std::vector<Range> writable_program_memory() {
    char executable[4096];
    ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length <= 0) return {};
    const std::string program(executable, static_cast<std::size_t>(length));
    std::vector<Range> ranges;
    std::ifstream maps("/proc/self/maps");
    std::uintptr_t program_end = 0;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string addresses, permissions, offset, device, inode, path;
        fields >> addresses >> permissions >> offset >> device >> inode >> path;
        const std::size_t dash = addresses.find('-');
        Range range{std::stoull(addresses.substr(0, dash), nullptr, 16),
                    std::stoull(addresses.substr(dash + 1), nullptr, 16)};
        const bool of_program = path == program;
        const bool bss_after_it = path.empty() && range.start == program_end;
        if (of_program) program_end = range.end;
        if (permissions.rfind("rw", 0) == 0 && (of_program || bss_after_it))
            ranges.push_back(range);
    }
    return ranges;
}

// Where the text is, in the program's writable memory; 0 unless it is there exactly once.
// Read byte by byte past what the sanitizer would let a program read.
__attribute__((no_sanitize("address"))) std::uintptr_t only_place_of(std::string_view text) {
    std::uintptr_t found = 0;
    int places = 0;
    for (const Range& range : writable_program_memory()) {
        const auto* bytes = reinterpret_cast<const volatile char*>(range.start);
        const std::size_t size = range.end - range.start;
        for (std::size_t at = 0; at + text.size() <= size; ++at) {
            std::size_t same = 0;
            while (same < text.size() && bytes[at + same] == text[same]) ++same;
            if (same == text.size()) {
                found = range.start + at;
                ++places;
            }
        }
    }
    return places == 1 ? found : 0;
}

// The pages around the published text, read-only until the first store into them, whose
// address the handler keeps.
std::uintptr_t g_guarded_start = 0;
std::size_t g_guarded_size = 0;
volatile std::uintptr_t g_first_store = 0;

void on_store(int, siginfo_t* info, void*) {
    ::mprotect(reinterpret_cast<void*>(g_guarded_start), g_guarded_size, PROT_READ | PROT_WRITE);
    g_first_store = reinterpret_cast<std::uintptr_t>(info->si_addr);
}

// Where remembering the text first stores, with the page of `near` and those beside it guarded
// (as far as the program's writable memory goes).
std::uintptr_t first_store_of(std::string_view text, std::uintptr_t near) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t page_start = near & ~(page - 1);
    std::uintptr_t start = page_start - page, end = page_start + 2 * page;
    for (const Range& range : writable_program_memory()) {
        if (near < range.start || near >= range.end) continue;
        start = std::max(start, range.start);
        end = std::min(end, range.end);
    }
    g_guarded_start = start;
    g_guarded_size = end - start;
    g_first_store = 0;
    struct sigaction guard {};
    struct sigaction before {};
    guard.sa_sigaction = on_store;
    guard.sa_flags = SA_SIGINFO;
    ::sigaction(SIGSEGV, &guard, &before);
    ::mprotect(reinterpret_cast<void*>(g_guarded_start), g_guarded_size, PROT_READ);
    remember_terminal_reset(text);
    ::sigaction(SIGSEGV, &before, nullptr);
    return g_first_store;
}

TEST(TerminalReset, ANewTextNeverGoesWhereThePublishedOneIs) {
    const std::string published = "\x1b[?7h\x1b[r published reset, found by the test";
    remember_terminal_reset(published);
    const std::uintptr_t place = only_place_of(published);
    ASSERT_NE(place, 0u) << "the published text is not in the program's memory once";

    const std::uintptr_t second = first_store_of("\x1b[?25h second", place);
    const std::uintptr_t third = first_store_of("\x1b[?25h third", place);
    ASSERT_NE(second, 0u) << "no store near the published text";
    ASSERT_NE(third, 0u) << "no store near the published text";
    EXPECT_NE(second, third);  // the third went where the second was published

    remember_terminal_reset("");  // a later restore in this process writes nothing
}

}  // namespace
}  // namespace host
