/*
 * Turns the outcome of the boot file's check into the text the user reads and into the decision
 * whether to ask. The lines that describe_changes marks with consent_mark stand for the same three
 * causes that needs_consent tests, so a new cause has to go into both, or the question would speak
 * of a mark that the list does not show.
 */
#include "deploy/change_list.h"

#include "deploy/dos_text.h"

namespace deploy {

namespace {
constexpr std::string_view consent_mark = "  ! ";
constexpr std::string_view plain_mark = "    ";

std::string line_text(std::size_t number, std::string_view text) {
    return "line " + std::to_string(number) + " (" + shown_line(text) + ")";
}
}  // namespace

bool needs_consent(const ResultCheck& check, const ChangeSummary& summary) {
    return check.needs_consent() || summary.boot_file_absent || summary.text_after_end_mark;
}

std::string describe_changes(const ResultCheck& check, const ChangeSummary& summary,
                             std::string_view file) {
    const std::string command(summary.command);
    std::string text = "Changes to " + std::string(file) + ":\n";
    if (summary.boot_file_absent)
        text += std::string(consent_mark) + "there is no boot file: a new one holds " + command +
                " alone\n";
    for (const LineChange& change : check.changes) {
        std::string_view mark = change.needs_consent ? consent_mark : plain_mark;
        switch (change.kind) {
            case LineChange::Kind::replaced:
                // This continue goes on with the next change and so skips the line end added below
                // the switch; a break would print an empty line here.
                if (change.text == command) continue;  // the same command: no change
                text += std::string(mark) + line_text(change.line_number, change.text) +
                        " becomes " + command;
                break;
            case LineChange::Kind::left_out:
                text +=
                    std::string(mark) + line_text(change.line_number, change.text) + " is left out";
                break;
            case LineChange::Kind::command_added:
                // The opening line has already said that the new file holds the command alone.
                if (summary.boot_file_absent) continue;
                // Number 0 comes with an empty text, as no line stands before the command. A
                // command placed behind the second of two kept lines has number 2 and that line's
                // text.
                text += std::string(mark) + command + " is added " +
                        (change.line_number == 0
                             ? std::string("before line 1")
                             : "after " + line_text(change.line_number, change.text));
                break;
        }
        if (change.needs_consent)
            text += ": it mentions PWTUNE but does not run it; what it does is lost";
        text += "\n";
    }
    if (check.empty_lines_left_out > 0)
        text += std::string(plain_mark) + std::to_string(check.empty_lines_left_out) +
                (check.empty_lines_left_out == 1 ? " empty line is" : " empty lines are") +
                " left out\n";
    if (summary.text_after_end_mark)
        text +=
            std::string(consent_mark) + "what follows the end-of-file mark (Ctrl-Z) is left out\n";
    return text;
}

}  // namespace deploy
