/*
 * Checks the report a user reads before a boot file is changed. check_result compares the old boot
 * file with the wanted text, and its ResultCheck goes with a ChangeSummary to needs_consent and
 * describe_changes. Where a test expects a line marked ! in the report, it expects needs_consent
 * to be true as well.
 */
#include "deploy/change_list.h"

#include <gtest/gtest.h>

#include <string>

namespace deploy {
namespace {

TEST(ChangeList, EachChangeOnALineAndThoseThatNeedConsentMarked) {
    const std::string boot =
        "ECHO OFF\r\nPATH C:\\DOS;C:\\PWTUNE\r\n\r\nREM PWTUNE 3\r\nSET BLASTER=A220\r\n";
    ResultCheck check =
        check_result(boot, "ECHO OFF\r\nPWTUNE 5\r\nSET BLASTER=A220\r\n", "PWTUNE 5");
    ASSERT_EQ(check.verdict, ResultCheck::Verdict::fit);
    ChangeSummary summary{"PWTUNE 5"};
    EXPECT_TRUE(needs_consent(check, summary));
    EXPECT_EQ(describe_changes(check, summary, "/mnt/dos/AUTOEXEC.BAT"),
              "Changes to /mnt/dos/AUTOEXEC.BAT:\n"
              "  ! line 2 (PATH C:\\DOS;C:\\PWTUNE) becomes PWTUNE 5: it mentions PWTUNE but does "
              "not run it; what it does is lost\n"
              "    line 4 (REM PWTUNE 3) is left out\n"
              "    1 empty line is left out\n");
}

TEST(ChangeList, TheCommandsPlaceAndAnOldCommandOfTheSameText) {
    ResultCheck added = check_result("ECHO OFF\r\nPATH C:\\DOS\r\n",
                                     "ECHO OFF\r\nPATH C:\\DOS\r\nPWTUNE\r\n", "PWTUNE");
    EXPECT_EQ(describe_changes(added, {"PWTUNE"}, "A"),
              "Changes to A:\n    PWTUNE is added after line 2 (PATH C:\\DOS)\n");
    EXPECT_FALSE(needs_consent(added, {"PWTUNE"}));
    // The old file ends its lines with LF, the result with CR LF. The command has the same text in
    // the same place, so the heading stands alone.
    ResultCheck same = check_result("PWTUNE 5\nECHO OFF\n", "PWTUNE 5\r\nECHO OFF\r\n", "PWTUNE 5");
    EXPECT_EQ(describe_changes(same, {"PWTUNE 5"}, "A"), "Changes to A:\n");
}

TEST(ChangeList, NoBootFileAndTextAfterTheEndMarkNeedConsent) {
    ResultCheck alone = check_result(std::nullopt, "PWTUNE 5\r\n", "PWTUNE 5");
    ChangeSummary absent{"PWTUNE 5", true, false};
    EXPECT_TRUE(needs_consent(alone, absent));
    EXPECT_EQ(describe_changes(alone, absent, "d/AUTOEXEC.BAT"),
              "Changes to d/AUTOEXEC.BAT:\n  ! there is no boot file: a new one holds PWTUNE 5 "
              "alone\n");
    // The literal is split after \x1A because a hex escape takes in the hex digits that follow it,
    // and ECHO begins with E and C.
    ResultCheck cut = check_result(
        "ECHO OFF\r\n\x1A"
        "ECHO LOST\r\n",
        "ECHO OFF\r\nPWTUNE 5\r\n", "PWTUNE 5");
    ChangeSummary after_mark{"PWTUNE 5", false, true};
    EXPECT_TRUE(needs_consent(cut, after_mark));
    EXPECT_NE(describe_changes(cut, after_mark, "A").find("  ! what follows the end-of-file"),
              std::string::npos);
}

}  // namespace
}  // namespace deploy
