/*
 * Checks check_result, which compares a boot file with the result written for it and a command
 * line, and tells whether the result fits. The first test runs a table of boot files and results,
 * among them damaged or foreign ones, and compares the verdict, then either the reported changes
 * or the line number at fault. The second looks at the count of empty lines left out and at the
 * text a change carries. Both build their files as strings in memory, so no disk is touched.
 */
#include "deploy/boot_check.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace deploy {
namespace {

using Kind = LineChange::Kind;
using Verdict = ResultCheck::Verdict;

// Ends each line with CR LF, the last one too; an empty list gives an empty text.
std::string crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// The parts of a LineChange that the table compares, without its text; the defaulted comparison
// lets EXPECT_EQ work on whole vectors.
struct Change {
    Kind kind;
    std::size_t line_number;
    bool needs_consent;
    friend bool operator==(const Change&, const Change&) = default;
};

// Keeps the order of check.changes, so a row must list its changes in the order they are reported.
std::vector<Change> changes_of(const ResultCheck& check) {
    std::vector<Change> out;
    for (const LineChange& change : check.changes)
        out.push_back({change.kind, change.line_number, change.needs_consent});
    return out;
}

// pwboot's results for boot files of each of its passes, and results that are not its own.
TEST(ResultCheck, PwbootsResultsFitAndOthersDoNot) {
    struct Row {
        const char* name;
        // No value means that there is no boot file, which is a different case from an empty one.
        std::optional<std::string> boot;
        std::string result;
        Verdict verdict;
        std::size_t line_number;  // of a verdict other than fit
        std::vector<Change> changes;
        bool needs_consent;
    };
    const std::string boot = crlf({"ECHO OFF", "PROMPT $P$G", "", "PATH C:\\DOS;C:\\UTIL",
                                   "C:\\OLD\\pwtune 12", "SET TEMP=C:\\TEMP", "REM PWTUNE 3"});
    // Line numbers refer to different files: line_missing and the changes count in the boot file,
    // line_extra in the result. For command_added the number is that of the boot line the command
    // follows, 0 when there is no boot file. In these rows consent is needed where a PATH or SET
    // line that names PWTUNE is lost, not for an old command or a remark.
    const Row rows[] = {
        {"an old reference replaced",
         boot,
         crlf(
             {"ECHO OFF", "PROMPT $P$G", "PATH C:\\DOS;C:\\UTIL", "PWTUNE 5", "SET TEMP=C:\\TEMP"}),
         Verdict::fit,
         0,
         {{Kind::replaced, 5, false}, {Kind::left_out, 7, false}},
         false},
        {"after the PATH line",
         crlf({"ECHO OFF", "PATH C:\\DOS", "SET TEMP=C:\\TEMP"}),
         crlf({"ECHO OFF", "PATH C:\\DOS", "PWTUNE 5", "SET TEMP=C:\\TEMP"}),
         Verdict::fit,
         0,
         {{Kind::command_added, 2, false}},
         false},
        {"after each of two PATH lines",
         crlf({"SET PATH=C:\\DOS", "PATH %PATH%;C:\\UTIL"}),
         crlf({"SET PATH=C:\\DOS", "PWTUNE 5", "PATH %PATH%;C:\\UTIL", "PWTUNE 5"}),
         Verdict::fit,
         0,
         {{Kind::command_added, 1, false}, {Kind::command_added, 2, false}},
         false},
        {"after an empty second line",
         crlf({"ECHO OFF", "", "PROMPT $P$G"}),
         crlf({"ECHO OFF", "", "PWTUNE 5", "PROMPT $P$G"}),
         Verdict::fit,
         0,
         {{Kind::command_added, 2, false}},
         false},
        // The line that the command follows is one that the result holds, not the empty line
        // that pwboot leaves out between them.
        {"after the PATH line, before an empty line left out",
         crlf({"ECHO OFF", "PATH C:\\DOS", "", "SET TEMP=C:\\TEMP"}),
         crlf({"ECHO OFF", "PATH C:\\DOS", "PWTUNE 5", "SET TEMP=C:\\TEMP"}),
         Verdict::fit,
         0,
         {{Kind::command_added, 2, false}},
         false},
        {"appended to one line",
         crlf({"ECHO OFF"}),
         crlf({"ECHO OFF", "PWTUNE 5"}),
         Verdict::fit,
         0,
         {{Kind::command_added, 1, false}},
         false},
        {"no boot file",
         std::nullopt,
         crlf({"PWTUNE 5"}),
         Verdict::fit,
         0,
         {{Kind::command_added, 0, false}},
         false},
        {"a PATH that names PWTUNE is replaced",
         crlf({"ECHO OFF", "PATH C:\\DOS;C:\\PWTUNE", "SET X=1"}),
         crlf({"ECHO OFF", "PWTUNE 5", "SET X=1"}),
         Verdict::fit,
         0,
         {{Kind::replaced, 2, true}},
         true},
        {"a SET that names PWTUNE is left out",
         crlf({"PWTUNE 3", "SET DIR=C:\\PWTUNE"}),
         crlf({"PWTUNE 5"}),
         Verdict::fit,
         0,
         {{Kind::replaced, 1, false}, {Kind::left_out, 2, true}},
         true},
        {"LF line ends rewritten with CR LF",
         std::string("ECHO OFF\nPATH C:\\DOS\n"),
         crlf({"ECHO OFF", "PATH C:\\DOS", "PWTUNE 5"}),
         Verdict::fit,
         0,
         {{Kind::command_added, 2, false}},
         false},
        // The one-line result of a boot file that pwboot could not open.
        {"a one-line result", boot, crlf({"PWTUNE 5"}), Verdict::line_missing, 1, {}, false},
        // A pass cut short by a failure.
        {"an incomplete result",
         boot,
         crlf({"ECHO OFF", "PROMPT $P$G"}),
         Verdict::line_missing,
         4,
         {},
         false},
        {"an empty result", crlf({"ECHO OFF"}), "", Verdict::line_missing, 1, {}, false},
        {"lines out of order",
         crlf({"A", "B"}),
         crlf({"B", "A", "PWTUNE 5"}),
         Verdict::line_missing,
         1,
         {},
         false},
        {"a line the boot file has not",
         crlf({"ECHO OFF"}),
         crlf({"ECHO OFF", "PWTUNE 5", "DEL *.*"}),
         Verdict::line_extra,
         3,
         {},
         false},
        // The result of an earlier boot file, left by a run that was cut off.
        {"another boot file's result",
         crlf({"ECHO ON"}),
         crlf({"ECHO OFF", "PWTUNE 5"}),
         Verdict::line_missing,
         1,
         {},
         false},
        {"another setting's command",
         crlf({"ECHO OFF"}),
         crlf({"ECHO OFF", "PWTUNE 7"}),
         Verdict::line_extra,
         2,
         {},
         false},
        {"no command", crlf({"ECHO OFF"}), crlf({"ECHO OFF"}), Verdict::no_command, 0, {}, false},
    };
    for (const Row& row : rows) {
        // Names the row in a failure message; the EXPECT checks do not stop the loop, so later
        // rows still run.
        SCOPED_TRACE(row.name);
        std::optional<std::string_view> boot_file;
        // The view points into the row's own string, which outlives the call.
        if (row.boot) boot_file = *row.boot;
        ResultCheck check = check_result(boot_file, row.result, "PWTUNE 5");
        EXPECT_EQ(check.verdict, row.verdict);
        // Changes and consent are compared only for a fit, so the empty lists in the other rows
        // are placeholders and not expectations.
        if (row.verdict == Verdict::fit) {
            EXPECT_EQ(changes_of(check), row.changes);
            EXPECT_EQ(check.needs_consent(), row.needs_consent);
        } else {
            EXPECT_EQ(check.line_number, row.line_number);
        }
    }
}

TEST(ResultCheck, EmptyLinesLeftOutAreCounted) {
    ResultCheck check =
        check_result(crlf({"A", "", "PATH X", "", ""}), crlf({"A", "PATH X", "PWTUNE"}), "PWTUNE");
    EXPECT_EQ(check.verdict, Verdict::fit);
    EXPECT_EQ(check.empty_lines_left_out, 3u);
    // An ASSERT, because the checks after it index the first change and must not run on an empty
    // list.
    ASSERT_EQ(check.changes.size(), 1u);
    EXPECT_EQ(check.changes[0].line_number, 3u);
    // The text of an added command's change is the line it follows, not the command itself.
    EXPECT_EQ(check.changes[0].text, "PATH X");
}

}  // namespace
}  // namespace deploy
