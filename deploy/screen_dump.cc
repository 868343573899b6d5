/*
 * Works out how a run of pwboot ended from the text it left behind. A screen dump goes through
 * parse_screen_dump to ending_of; output that went to a file or pipe goes to ending_of_printed.
 * Both look for an error report first, then the usage, cancellation and completion texts, and
 * otherwise keep one line to show the user. ending_of reads the first row unchecked, so it needs a
 * Screen with at least one row, which parse_screen_dump ensures.
 */
#include "deploy/screen_dump.h"

#include <charconv>

#include "host/utf8.h"

namespace deploy {

namespace {
// The texts of pwboot's screens that tell them apart.
constexpr std::string_view report_start = "Unexpected error number ";
constexpr std::string_view long_report_line = "Can not copy your Autoexec.BAT file to the A: drive";
constexpr std::string_view usage_line = "you must run PWDEPLOY";
constexpr std::string_view cancellation_line = "The normal installation has been terminated.";
constexpr std::string_view final_prompt = "Press any key to continue";
constexpr std::string_view confirmation_end = " is added to C:\\AUTOEXEC.BAT";

// A byte that does not decode counts as one character and is stepped over, so bad UTF-8 cannot
// stall the loop.
int characters_in(std::string_view utf8) {
    int count = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        if (!host::decode_utf8(utf8, i)) ++i;
        ++count;
    }
    return count;
}

std::string_view without_end_blanks(std::string_view row) {
    std::size_t end = row.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : row.substr(0, end + 1);
}

// `rest` is set only on a match and points into `text`, which must outlive it.
bool starts_with_word(std::string_view text, std::string_view word, std::string_view& rest) {
    if (text.substr(0, word.size()) != word) return false;
    rest = text.substr(word.size());
    return true;
}
}  // namespace

std::optional<Screen> parse_screen_dump(std::string_view dump) {
    std::vector<std::string_view> lines;
    while (!dump.empty()) {
        std::size_t end = dump.find('\n');
        if (end == std::string_view::npos) return std::nullopt;  // every line ends with LF
        lines.push_back(dump.substr(0, end));
        dump.remove_prefix(end + 1);
    }
    // Three lines are one row and the two closing lines. The size is tested first because size() -
    // 2 would wrap on a shorter list.
    if (lines.size() < 3 || lines[lines.size() - 2].substr(0, 7) != "cursor " ||
        lines.back().substr(0, 6) != "bells ")
        return std::nullopt;
    Screen screen;
    lines.resize(lines.size() - 2);
    // The rows are copied, so the Screen does not depend on the dump's buffer.
    for (std::string_view row : lines) screen.rows.emplace_back(row);
    screen.columns = characters_in(screen.rows.front());
    return screen;
}

bool shows_anything(const Screen& screen) {
    for (const std::string& row : screen.rows)
        if (row.find_first_not_of(' ') != std::string::npos) return true;
    return false;
}

Ending ending_of_printed(std::string_view printed) {
    Ending ending;
    // The output holds the screens one after the other, so the last report is the one that counts.
    if (std::size_t report = printed.rfind(report_start); report != std::string_view::npos) {
        std::string_view rest = printed.substr(report + report_start.size());
        // With nothing but blanks left the search gives npos, and substr would throw; the minimum
        // turns that into an empty text.
        rest = rest.substr(std::min(rest.find_first_not_of(' '), rest.size()));
        int code = 0;
        auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), code);
        // For " 5 " the code is 5, as parsing stops at the blank. Without a number that fits an
        // int, the text is tried against the other endings.
        if (error == std::errc() && end != rest.data()) {
            ending.kind = rest.find(long_report_line) != std::string_view::npos
                              ? Ending::Kind::long_report
                              : Ending::Kind::short_report;
            ending.code = code;
            return ending;
        }
    }
    if (printed.find(usage_line) != std::string_view::npos) {
        ending.kind = Ending::Kind::usage;
    } else if (printed.find(cancellation_line) != std::string_view::npos) {
        ending.kind = Ending::Kind::cancellation;
    } else if (printed.find(final_prompt) != std::string_view::npos &&
               printed.find(confirmation_end) != std::string_view::npos) {
        // Both texts are required: the prompt alone does not prove that the command was added.
        ending.kind = Ending::Kind::completion;
    } else {
        // For a text of blanks and line ends only, npos + 1 wraps to 0 and the line stays empty.
        // "A\r\nB \r\n" is cut to "A\r\nB", which gives "B".
        std::string_view text = printed.substr(0, printed.find_last_not_of(" \r\n") + 1);
        std::size_t start = text.find_last_of("\r\n");
        ending.line = std::string(text.substr(start == std::string_view::npos ? 0 : start + 1));
    }
    return ending;
}

Ending ending_of(const Screen& screen) {
    // The screens' lines wrap onto the next row on a narrow screen: the rows read on as one text.
    std::string all;
    // Joined with no separator, so "Press any key to con" at the end of a full row and "tinue" on
    // the next are found as one text.
    for (const std::string& row : screen.rows) all += row;
    Ending ending;
    std::string_view rest;
    // Unlike printed output, a report counts only at the start of the top row. Its 24 characters
    // leave 8 for the number on a screen of 32 columns.
    if (starts_with_word(screen.rows.front(), report_start, rest)) {
        rest = rest.substr(std::min(rest.find_first_not_of(' '), rest.size()));
        int code = 0;
        auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), code);
        if (error == std::errc() && end != rest.data()) {
            // Searched in the joined rows, since this line of 51 characters wraps on a narrow
            // screen.
            ending.kind = all.find(long_report_line) != std::string::npos
                              ? Ending::Kind::long_report
                              : Ending::Kind::short_report;
            ending.code = code;
            return ending;
        }
    }
    if (screen.rows.front().substr(0, usage_line.size()) == usage_line) {
        ending.kind = Ending::Kind::usage;
    } else if (all.find(cancellation_line) != std::string::npos) {
        ending.kind = Ending::Kind::cancellation;
    } else if (all.find(final_prompt) != std::string::npos &&
               all.find(confirmation_end) != std::string::npos) {
        ending.kind = Ending::Kind::completion;
    } else {
        for (const std::string& row : screen.rows) {
            std::string_view shown = without_end_blanks(row);
            // Skipping blank rows also ensures that the search below finds a character. If all
            // rows are blank, `line` stays empty.
            if (shown.find_first_not_of(' ') == std::string_view::npos) continue;
            ending.line = std::string(shown.substr(shown.find_first_not_of(' ')));
            break;
        }
    }
    return ending;
}

}  // namespace deploy
