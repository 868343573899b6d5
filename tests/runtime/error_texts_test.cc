// The text that the default error report gives each trappable code: every code of the message
// table, and "Unprintable error" for the codes between them and around them.
#include <gtest/gtest.h>

#include <string>

#include "runtime/errors.h"
#include "runtime/program.h"
#include "tests/support/test_host.h"

namespace pw {
namespace {

// The name is padded with two blanks, which the report prints as they are. With the blank before
// "at address" the expected text therefore has three in a row.
constexpr ProgramInfo tune{.module_name = "PWTUNE  ", .keeps_statement_table = false};

struct TextRow {
    int code;
    const char* text;
};

// Raises each code untrapped inside a program of its own and compares the start of the report.
// Codes in the gaps, such as 8 between 7 and 9, and 77 just after the last text, must fall back to
// the general text, as 255 does.
TEST(ErrorTexts, EveryTrappableCodeInTheReport) {
    const TextRow rows[] = {
        {2, "Syntax error"},
        {3, "RETURN without GOSUB"},
        {4, "Out of DATA"},
        {5, "Illegal function call"},
        {6, "Overflow"},
        {7, "Out of memory"},
        {9, "Subscript out of range"},
        {10, "Duplicate definition"},
        {11, "Division by zero"},
        {13, "Type mismatch"},
        {14, "Out of string space"},
        {16, "String formula too complex"},
        {19, "No RESUME"},
        {20, "RESUME without error"},
        {24, "Device timeout"},
        {25, "Device fault"},
        {27, "Out of paper"},
        {39, "CASE ELSE expected"},
        {40, "Variable required"},
        {50, "FIELD overflow"},
        {51, "Internal error"},
        {52, "Bad file name or number"},
        {53, "File not found"},
        {54, "Bad file mode"},
        {55, "File already open"},
        {56, "FIELD statement active"},
        {57, "Device I/O error"},
        {58, "File already exists"},
        {59, "Bad record length"},
        {61, "Disk full"},
        {62, "Input past end of file"},
        {63, "Bad record number"},
        {64, "Bad file name"},
        {67, "Too many files"},
        {68, "Device unavailable"},
        {69, "Communication-buffer overflow"},
        {70, "Permission denied"},
        {71, "Disk not ready"},
        {72, "Disk-media error"},
        {73, "Advanced feature unavailable"},
        {74, "Rename across disks"},
        {75, "Path/File access error"},
        {76, "Path not found"},
        {255, "Unprintable error"},
        // codes without a text of their own
        {1, "Unprintable error"},
        {8, "Unprintable error"},
        {12, "Unprintable error"},
        {60, "Unprintable error"},
        {65, "Unprintable error"},
        {66, "Unprintable error"},
        {77, "Unprintable error"},
        {254, "Unprintable error"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        // A new host for each row, so that its output begins with this row's report and not with
        // that of an earlier one.
        testing::TestHost host;
        run_program(tune, [&] { raise_error(row.code); });
        // Ends at "at address " because the address itself is not part of the check.
        const std::string start =
            std::string("\r\n") + row.text + " in module PWTUNE   at address ";
        // Searching backwards from position 0 can match only at the very start, so 0 means that
        // the output begins with the expected text, and a text found further on does not count.
        EXPECT_EQ(host.output().rfind(start, 0), 0u) << host.output();
    }
}

}  // namespace
}  // namespace pw
