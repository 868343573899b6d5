/*
 * Builds the command tail in one pass over the arguments and recognises the host's options
 * separately, without changing either input.
 */
#include "host/command_line.h"

#include <string_view>

#include "host/cp437.h"

namespace host {

std::string command_tail_from_arguments(int argc, const char* const* argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail.push_back(' ');
        std::string_view argument(argv[i]);
        if (auto converted = cp437_from_utf8(argument))
            tail += *converted;
        else
            tail += argument;
        // Further arguments could not survive the cut. The cut ignores argument borders: a tail of
        // 125 bytes followed by another argument ends in the separating blank.
        if (tail.size() >= max_command_tail) break;
    }
    if (tail.size() > max_command_tail) tail.resize(max_command_tail);
    return tail;
}

HostOption host_option(int argc, const char* const* argv) {
    if (argc != 2) return HostOption::none;
    std::string_view argument = argv[1];
    if (argument == "--help") return HostOption::help;
    if (argument == "--version") return HostOption::version;
    return HostOption::none;
}

}  // namespace host
