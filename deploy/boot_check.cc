#include "deploy/boot_check.h"

#include <algorithm>

#include "deploy/dos_text.h"

namespace deploy {

bool ResultCheck::needs_consent() const {
    return std::any_of(changes.begin(), changes.end(),
                       [](const LineChange& change) { return change.needs_consent; });
}

namespace {
// The walk through both files side by side.
struct Walk {
    const std::vector<std::string>& boot;
    const std::vector<std::string>& result;
    std::string_view command;
    ResultCheck check;
    std::size_t next = 0;  // the next line of the result
    // The boot file's lines up to the last one that has its place in the result (kept, or
    // replaced by the command): what an added command comes after. A line left out is not one.
    std::size_t placed = 0;
    bool command_seen = false;

    bool at(std::string_view text) const { return next < result.size() && result[next] == text; }

    // The commands (and empty lines) that come before the boot file's next line.
    void take_commands() {
        while (next < result.size() && (result[next] == command || result[next].empty())) {
            if (result[next] == command) {
                command_seen = true;
                check.changes.push_back({LineChange::Kind::command_added, placed,
                                         placed > 0 ? boot[placed - 1] : std::string(), false});
            }
            ++next;
        }
    }

    void run() {
        for (std::size_t i = 0; i < boot.size(); ++i) {
            const std::string& line = boot[i];
            if (line.empty()) {
                if (at("")) {
                    ++next;
                    placed = i + 1;
                } else {
                    ++check.empty_lines_left_out;
                }
                continue;
            }
            if (mentions_programmer(line)) {
                bool replaced = at(command);
                if (replaced) {
                    command_seen = true;
                    ++next;
                    placed = i + 1;
                }
                check.changes.push_back(
                    {replaced ? LineChange::Kind::replaced : LineChange::Kind::left_out, i + 1,
                     line, !is_programmer_command(line) && !is_comment(line)});
                continue;
            }
            take_commands();
            if (!at(line)) {
                check.verdict = ResultCheck::Verdict::line_missing;
                check.line_number = i + 1;
                check.line = line;
                return;
            }
            ++next;
            placed = i + 1;
        }
        take_commands();
        if (next < result.size()) {
            check.verdict = ResultCheck::Verdict::line_extra;
            check.line_number = next + 1;
            check.line = result[next];
        } else if (!command_seen) {
            check.verdict = ResultCheck::Verdict::no_command;
        }
    }
};
}  // namespace

ResultCheck check_result(std::optional<std::string_view> boot_file, std::string_view result,
                         std::string_view command) {
    const std::vector<std::string> boot_lines =
        boot_file ? dos_lines(*boot_file) : std::vector<std::string>();
    const std::vector<std::string> result_lines = dos_lines(result);
    Walk walk{boot_lines, result_lines, command, {}};
    walk.run();
    return std::move(walk.check);
}

}  // namespace deploy
