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
    char* start = nullptr;
    char* end = nullptr;
};

// An address that /proc/self/maps gives.
char* mapped_address(const std::string& hex) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the address is the kernel's, read as text
    return reinterpret_cast<char*>(std::stoull(hex, nullptr, 16));
}

// The writable memory of the test program's own data and bss, where the restore state is.
std::vector<Range> writable_program_memory() {
    char executable[4096];
    ssize_t length = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
    if (length <= 0) return {};
    const std::string program(executable, static_cast<std::size_t>(length));
    std::vector<Range> ranges;
    std::ifstream maps("/proc/self/maps");
    char* program_end = nullptr;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string addresses, permissions, offset, device, inode, path;
        fields >> addresses >> permissions >> offset >> device >> inode >> path;
        const std::size_t dash = addresses.find('-');
        Range range{mapped_address(addresses.substr(0, dash)),
                    mapped_address(addresses.substr(dash + 1))};
        const bool of_program = path == program;
        const bool bss_after_it = path.empty() && range.start == program_end;
        if (of_program) program_end = range.end;
        if (permissions.rfind("rw", 0) == 0 && (of_program || bss_after_it))
            ranges.push_back(range);
    }
    return ranges;
}

// Where the text is, in the program's writable memory; null unless it is there exactly once.
// Read byte by byte past what the sanitizer would let a program read.
__attribute__((no_sanitize("address"))) const char* only_place_of(std::string_view text) {
    const char* found = nullptr;
    int places = 0;
    for (const Range& range : writable_program_memory()) {
        const volatile char* bytes = range.start;
        const auto size = static_cast<std::size_t>(range.end - range.start);
        for (std::size_t at = 0; at + text.size() <= size; ++at) {
            std::size_t same = 0;
            while (same < text.size() && bytes[at + same] == text[same]) ++same;
            if (same == text.size()) {
                found = range.start + at;
                ++places;
            }
        }
    }
    return places == 1 ? found : nullptr;
}

// The pages around the published text, read-only until the first store into them, whose
// address the handler keeps.
char* g_guarded_start = nullptr;
std::size_t g_guarded_size = 0;
void* volatile g_first_store = nullptr;

void on_store(int, siginfo_t* info, void*) {
    ::mprotect(g_guarded_start, g_guarded_size, PROT_READ | PROT_WRITE);
    g_first_store = info->si_addr;
}

// Where remembering the text first stores, with the page of `near` and those beside it guarded
// (as far as the program's writable memory goes).
const void* first_store_of(std::string_view text, const char* near) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    char* start = nullptr;
    char* end = nullptr;
    for (const Range& range : writable_program_memory()) {
        if (near < range.start || near >= range.end) continue;
        char* page_start = range.start + (near - range.start) / page * page;
        start = std::max(page_start - page, range.start);
        end = std::min(page_start + 2 * page, range.end);
    }
    g_guarded_start = start;
    g_guarded_size = static_cast<std::size_t>(end - start);
    g_first_store = nullptr;
    struct sigaction guard {};
    struct sigaction before {};
    guard.sa_sigaction = on_store;
    guard.sa_flags = SA_SIGINFO;
    ::sigaction(SIGSEGV, &guard, &before);
    ::mprotect(g_guarded_start, g_guarded_size, PROT_READ);
    remember_terminal_reset(text);
    ::sigaction(SIGSEGV, &before, nullptr);
    return g_first_store;
}

TEST(TerminalReset, ANewTextNeverGoesWhereThePublishedOneIs) {
    const std::string published = "\x1b[?7h\x1b[r published reset, found by the test";
    remember_terminal_reset(published);
    const char* place = only_place_of(published);
    ASSERT_NE(place, nullptr) << "the published text is not in the program's memory once";

    const void* second = first_store_of("\x1b[?25h second", place);
    const void* third = first_store_of("\x1b[?25h third", place);
    ASSERT_NE(second, nullptr) << "no store near the published text";
    ASSERT_NE(third, nullptr) << "no store near the published text";
    EXPECT_NE(second, third);  // the third went where the second was published

    remember_terminal_reset("");  // a later restore in this process writes nothing
}

}  // namespace
}  // namespace host
