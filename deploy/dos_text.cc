/*
 * Cuts the bytes of a DOS text file into lines and judges single lines by their characters alone,
 * keeping no state between calls. Whether a line is a comment or runs the programmer depends
 * mainly on its first word, which command_word cuts out for both tests; a mention is looked for at
 * every position in the line.
 */
#include "deploy/dos_text.h"

#include <algorithm>

#include "host/character_types.h"
#include "host/cp437.h"

namespace deploy {

namespace {
using host::carriage_return;
using host::end_of_file_mark;
using host::line_feed;
using host::null_byte;

bool is_blank(char c) {
    return c == ' ' || c == host::tab;
}

// Where a DOS command's first word ends: at a blank, or at a character that DOS takes as the
// start of the arguments or of a redirection.
bool ends_command_word(char c) {
    return is_blank(c) || c == '/' || c == ',' || c == ';' || c == '=' || c == '<' || c == '>' ||
           c == '|';
}

// The first word of a command line, after blanks and an @.
std::string_view command_word(std::string_view line) {
    // "@ C:\PWTUNE.EXE/3" gives "C:\PWTUNE.EXE"; a line of blanks gives an empty word.
    std::size_t start = 0;
    while (start < line.size() && (is_blank(line[start]) || line[start] == '@')) ++start;
    std::size_t end = start;
    while (end < line.size() && !ends_command_word(line[end])) ++end;
    return line.substr(start, end - start);
}
}  // namespace

std::vector<std::string> dos_lines(std::string_view bytes) {
    // Without a Ctrl-Z, find gives npos, which min turns into the whole length.
    bytes = bytes.substr(0, std::min(bytes.find(end_of_file_mark), bytes.size()));
    std::vector<std::string> lines;
    std::string line;
    bool open = false;  // a line has begun that no line end has ended yet
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // Skipped before `open` is set, so NUL padding after the last line end makes no extra
        // line.
        if (c == null_byte) continue;
        if (c == carriage_return || c == line_feed) {
            lines.push_back(std::move(line));
            line.clear();
            open = false;
            // The LF of a pair is consumed with its CR: "a\r\n\nb" gives "a", "" and "b".
            if (c == carriage_return && i + 1 < bytes.size() && bytes[i + 1] == line_feed) ++i;
            continue;
        }
        line.push_back(c);
        open = true;
    }
    if (open) lines.push_back(std::move(line));
    return lines;
}

bool has_text_after_end_mark(std::string_view bytes) {
    const std::size_t mark = bytes.find(end_of_file_mark);
    if (mark == std::string_view::npos) return false;
    // The rest begins with the mark itself, so Ctrl-Z has to be among the bytes passed over.
    for (char c : bytes.substr(mark))
        if (c != end_of_file_mark && c != carriage_return && c != line_feed && c != null_byte &&
            !is_blank(c))
            return true;
    return false;
}

bool mentions_programmer(std::string_view line) {
    if (line.size() < programmer_name.size()) return false;
    for (std::size_t at = 0; at + programmer_name.size() <= line.size(); ++at)
        if (host::equal_ignoring_ascii_case(line.substr(at, programmer_name.size()),
                                            programmer_name))
            return true;
    return false;
}

bool is_programmer_command(std::string_view line) {
    std::string_view word = command_word(line);
    // Both "C:PWTUNE" and "\OLD\PWTUNE" leave "PWTUNE".
    if (std::size_t last = word.find_last_of("\\:"); last != std::string_view::npos)
        word.remove_prefix(last + 1);
    return host::equal_ignoring_ascii_case(word, programmer_name) ||
           host::equal_ignoring_ascii_case(word, "PWTUNE.EXE");
}

bool is_comment(std::string_view line) {
    // `::` counts only after blanks, not after an @. REM must be the whole word, so "REMARK" is no
    // comment.
    std::size_t start = line.find_first_not_of(" \t");
    if (start != std::string_view::npos && line.substr(start, 2) == "::") return true;
    return host::equal_ignoring_ascii_case(command_word(line), "REM");
}

std::string shown_line(std::string_view line) {
    return host::cp437_to_utf8(line);
}

}  // namespace deploy
