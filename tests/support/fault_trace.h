// A program run with the fault injector preloaded (tests/support/fault_injector): the settings
// that load it, keys from a file so that every run reads them in the same calls, and the trace
// of the calls a run made (PW_FAULT_TRACE), one a line: kind, index within the kind, and what
// the call was made on.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace pw::testing {

struct TracedCall {
    std::string kind;
    long index = 0;
    std::string on;  // the path, or the descriptor and what it was opened on
};

inline std::vector<TracedCall> read_fault_trace(const std::filesystem::path& trace) {
    std::vector<TracedCall> calls;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        TracedCall call;
        words >> call.kind >> call.index;
        std::getline(words >> std::ws, call.on);
        calls.push_back(call);
    }
    return calls;
}

// The settings that preload the injector; the sanitizers' runtime need not be loaded first.
inline std::map<std::string, std::string> fault_injector_settings() {
    return {{"LD_PRELOAD", PW_FAULT_INJECTOR},
            {"ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0"}};
}

// For ProcessOptions::before_start: standard input read from the file.
inline std::function<void()> input_from_file(const std::filesystem::path& keys) {
    return [keys] {
        int fd = ::open(keys.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::dup2(fd, STDIN_FILENO) < 0) ::_exit(126);
    };
}

}  // namespace pw::testing
