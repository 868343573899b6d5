// Text as the file services write it: each line followed by CR LF.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace pw::testing {

template <typename Lines>
std::string dos_lines(const Lines& lines) {
    std::string text;
    for (const auto& line : lines) text += std::string(line) + "\r\n";
    return text;
}

inline std::string dos_lines(std::initializer_list<std::string_view> lines) {
    return dos_lines<std::initializer_list<std::string_view>>(lines);
}

}  // namespace pw::testing
