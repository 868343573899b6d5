// A small model of pwboot's rewriting, written apart from the installer so that the fuzz
// target and the tests of bad boot files can hold PWTEMP.BAT against it: the boot lines
// that pwboot takes from the lines the file services read, and the four passes over them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fuzz/dos_text_model.h"

namespace fuzz_model {

inline constexpr std::string_view crlf = "\r\n";

// The boot lines of the lines read: an LF inside a line read ends a boot line, and so does a
// CR there (it stands only after an LF) with the LF right after it; a line read that ends in
// one of these gives no empty boot line after it.
inline std::vector<std::string> boot_lines_of(const std::vector<std::string>& lines_read) {
    std::vector<std::string> boot_lines;
    for (const std::string& read : lines_read) {
        std::string line;
        bool ended = false;  // the last byte looked at ended a boot line
        for (std::size_t at = 0; at < read.size(); ++at) {
            ended = read[at] == line_feed || read[at] == carriage_return;
            if (!ended) {
                line += read[at];
                continue;
            }
            if (read[at] == carriage_return && at + 1 < read.size() && read[at + 1] == line_feed)
                ++at;
            boot_lines.push_back(line);
            line.clear();
        }
        if (!ended) boot_lines.push_back(line);
    }
    return boot_lines;
}

// The same text with every LF that does not follow a CR made CR LF: for a text of CR LF and
// LF line ends alone (see below), its lines are the boot lines of the text itself.
inline std::string with_crlf_ends(std::string_view text) {
    std::string converted;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == line_feed && (at == 0 || text[at - 1] != carriage_return))
            converted += carriage_return;
        converted += text[at];
    }
    return converted;
}

// Whether the text (up to a Ctrl-Z) holds no NUL and every CR of it has an LF right after
// it. (A NUL after the last line end makes a line of its own once that end is CR LF, and
// none after an LF, which is part of the line read.)
inline bool has_crlf_and_lf_ends_only(std::string_view bytes) {
    std::string_view text = bytes.substr(0, bytes.find(end_of_text));
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\0') return false;
        if (text[at] == carriage_return && (at + 1 == text.size() || text[at + 1] != line_feed))
            return false;
    }
    return true;
}

inline bool mentions(std::string line, std::string_view word) {
    for (char& c : line)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return line.find(word) != std::string::npos;
}

inline bool any_mentions(const std::vector<std::string>& lines, std::string_view word) {
    for (const auto& line : lines)
        if (mentions(line, word)) return true;
    return false;
}

// The lines of PWTEMP.BAT after the passes over the boot lines: the first that places the
// command wins.
inline std::vector<std::string> model_passes(const std::vector<std::string>& lines,
                                             const std::string& command) {
    std::vector<std::string> out;
    auto copy_unless_empty = [&](const std::string& line) {
        if (!line.empty()) out.push_back(line);
    };
    if (any_mentions(lines, "PWTUNE")) {
        bool placed = false;
        for (const auto& line : lines) {
            if (!mentions(line, "PWTUNE")) {
                copy_unless_empty(line);
            } else if (!placed) {
                out.push_back(command);
                placed = true;
            }
        }
    } else if (any_mentions(lines, "PATH")) {
        for (const auto& line : lines) {
            if (mentions(line, "PATH")) {
                out.push_back(line);
                out.push_back(command);
            } else {
                copy_unless_empty(line);
            }
        }
    } else if (lines.size() >= 2) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i == 1) {
                out.push_back(lines[i]);
                out.push_back(command);
            } else {
                copy_unless_empty(lines[i]);
            }
        }
    } else {
        for (const auto& line : lines) copy_unless_empty(line);
        out.push_back(command);
    }
    return out;
}

inline std::string as_file(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines) bytes += line + std::string(crlf);
    return bytes;
}

}  // namespace fuzz_model
