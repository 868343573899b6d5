// Command-line arguments made of chosen bytes, for the tests of tails of every byte value, and
// the way a failing row names them.
#pragma once

#include <string>
#include <vector>

namespace pw::testing {

// Bytes from..to as one argument.
inline std::string byte_run(int from, int to) {
    std::string bytes;
    for (int b = from; b <= to; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
}

// The arguments as a row's trace shows them: a run by its first and last byte, a short one
// byte by byte.
inline std::string trace_of(const std::vector<std::string>& arguments) {
    std::string text;
    for (const auto& argument : arguments) {
        if (!text.empty()) text += " | ";
        if (argument.size() > 3)
            text += "bytes " + std::to_string(static_cast<unsigned char>(argument.front())) + ".." +
                    std::to_string(static_cast<unsigned char>(argument.back()));
        else
            for (char c : argument) text += "\\x" + std::to_string(static_cast<unsigned char>(c));
    }
    return text;
}

}  // namespace pw::testing
