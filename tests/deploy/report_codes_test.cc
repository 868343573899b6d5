/*
 * Checks the explanations given for pwboot's error numbers. explain_error takes the number and a
 * ReportContext with the medium's path and the terminal's columns and rows. The tests look for
 * telling words, so the rest of the wording may change freely.
 */
#include "deploy/report_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace deploy {
namespace {

// Error 5 is a screen too small for pwboot (fewer than 32 columns or 23 rows), or else a boot
// file line longer than the longest string.
TEST(ReportCodes, ErrorFiveTellsTheTerminalFromTheLine) {
    struct Row {
        int columns;
        int rows;
        bool terminal;
    };
    // 32 x 23 is the smallest screen that suffices, and 31 columns or 22 rows fall just short. The
    // two searches below make sure that one cause is named and the other is not.
    for (const Row& row : {Row{80, 25, false}, Row{32, 23, false}, Row{31, 25, true},
                           Row{80, 22, true}, Row{80, 9, true}}) {
        SCOPED_TRACE(std::to_string(row.columns) + "x" + std::to_string(row.rows));
        std::string text = explain_error(5, {"/mnt/dos", row.columns, row.rows});
        EXPECT_EQ(text.find("terminal") != std::string::npos, row.terminal) << text;
        EXPECT_EQ(text.find("32767") != std::string::npos, !row.terminal) << text;
    }
}

TEST(ReportCodes, TheMediumsConditionsInLinuxTerms) {
    const ReportContext context{"/mnt/dos", 80, 25};
    EXPECT_NE(explain_error(70, context).find("read-only"), std::string::npos);
    EXPECT_NE(explain_error(75, context).find("no permission to write in /mnt/dos"),
              std::string::npos);
    EXPECT_NE(explain_error(61, context).find("full"), std::string::npos);
    EXPECT_NE(explain_error(57, context).find("I/O error"), std::string::npos);
    EXPECT_NE(explain_error(67, context).find("directory is full"), std::string::npos);
    EXPECT_NE(explain_error(71, context).find("went away"), std::string::npos);
    // For this code the test asks just that the number itself is in the text.
    EXPECT_NE(explain_error(52, context).find("error 52"), std::string::npos);
}

}  // namespace
}  // namespace deploy
