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
    bool command_seen = false;

    bool at(std::string_view text) const { return next < result.size() && result[next] == text; }

    // The commands (and empty lines) that come before the boot file's next line, once
    // `passed` of its lines are behind.
    void take_commands(std::size_t passed) {
        while (next < result.size() && (result[next] == command || result[next].empty())) {
            if (result[next] == command) {
                command_seen = true;
                check.changes.push_back({LineChange::Kind::command_added, passed,
                                         passed > 0 ? boot[passed - 1] : std::string(), false});
            }
            ++next;
        }
    }

    void run() {
        for (std::size_t i = 0; i < boot.size(); ++i) {
            const std::string& line = boot[i];
            if (line.empty()) {
                if (at(""))
                    ++next;
                else
                    ++check.empty_lines_left_out;
                continue;
            }
            if (mentions_programmer(line)) {
                bool replaced = at(command);
                if (replaced) {
                    command_seen = true;
                    ++next;
                }
                check.changes.push_back(
                    {replaced ? LineChange::Kind::replaced : LineChange::Kind::left_out, i + 1,
                     line, !is_programmer_command(line) && !is_comment(line)});
                continue;
            }
            take_commands(i);
            if (!at(line)) {
                check.verdict = ResultCheck::Verdict::line_missing;
                check.line_number = i + 1;
                check.line = line;
                return;
            }
            ++next;
        }
        take_commands(boot.size());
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
