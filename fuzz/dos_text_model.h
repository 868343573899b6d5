// A small model of how the file services read a DOS text file into lines, written apart from
// the services so that the fuzz targets can hold their results against it: a CR ends a line
// (an LF right after it belongs to that line end), a CR right after an LF does not, NUL bytes
// vanish, and a Ctrl-Z byte ends the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz_model {

inline constexpr char carriage_return = '\r';
inline constexpr char line_feed = '\n';
inline constexpr char end_of_text = '\x1a';
inline constexpr std::size_t longest_line = 32767;  // the longest string

struct Lines {
    std::vector<std::string> lines;
    bool too_long = false;  // the line after the last one holds more than 32767 bytes
};

inline Lines lines_of(std::string_view bytes) {
    std::string_view text = bytes.substr(0, bytes.find(end_of_text));
    Lines result;
    std::size_t at = 0;
    while (at < text.size()) {
        std::string line;
        bool ended = false;
        for (; at < text.size() && !ended; ++at) {
            char c = text[at];
            bool after_line_feed = !line.empty() && line.back() == line_feed;
            if (c == carriage_return && !after_line_feed) {
                ended = true;
                if (at + 1 < text.size() && text[at + 1] == line_feed) ++at;
            } else if (c != '\0') {
                line += c;
            }
        }
        if (line.size() > longest_line) {
            result.too_long = true;
            return result;
        }
        result.lines.push_back(std::move(line));
    }
    return result;
}

}  // namespace fuzz_model
