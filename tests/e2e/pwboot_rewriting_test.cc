// pwboot answered with Y on real files: PWTEMP.BAT byte for byte, AUTOEXEC.BAT unchanged.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/boot_file_model.h"
#include "tests/support/dos_lines.h"
#include "tests/support/pwboot_run.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;

namespace fs = std::filesystem;

// Answered with Y.
PwbootRun install(const TempDirectory& directory, std::vector<std::string> tail) {
    // No keys are named here, so the run takes the default of its options. The tail is taken by
    // value and moved on, so a caller can still read its own copy after the run.
    return run_pwboot(directory.path(),
                      {.tail = std::move(tail), .settings = {{"PW_CARD", "sim"}}});
}

// One boot file and the whole PWTEMP.BAT it must give. The boot file is held as raw bytes, since
// its line ends, a missing last end or a Ctrl-Z can be the point of a row.
struct RewriteRow {
    const char* name;
    std::string boot_file;
    std::string expected;
};

TEST(PwbootRewriting, WorkedExamplesAndEdgeCases) {
    // The rows fix an order of precedence. The first line holding PWTUNE, in either case, becomes
    // the command and later ones go, even when a PATH line stands earlier. Without such a line the
    // command follows each line holding PATH; without that, the second line; with fewer than two
    // lines, it comes last. Empty lines are dropped, except the second when it is the anchor:
    // three empty lines give one empty line, then PWTUNE 5. In "\x1AREM" the escape ends at R; a
    // hex digit there would be read into it.
    const RewriteRow rows[] = {
        {"old reference replaced, later ones left out",
         "ECHO OFF\r\nPROMPT $P$G\r\n\r\nPATH C:\\DOS;C:\\UTIL\r\nC:\\OLD\\pwtune 12\r\n"
         "SET TEMP=C:\\TEMP\r\nREM PWTUNE 3\r\n",
         dos_lines({"ECHO OFF", "PROMPT $P$G", "PATH C:\\DOS;C:\\UTIL", "PWTUNE 5",
                    "SET TEMP=C:\\TEMP"})},
        {"after the PATH line",
         dos_lines({"ECHO OFF", "PROMPT $P$G", "", "PATH C:\\DOS;C:\\UTIL", "SET TEMP=C:\\TEMP"}),
         dos_lines({"ECHO OFF", "PROMPT $P$G", "PATH C:\\DOS;C:\\UTIL", "PWTUNE 5",
                    "SET TEMP=C:\\TEMP"})},
        {"after the second line, written though empty", dos_lines({"ECHO OFF", "", "PROMPT $P$G"}),
         dos_lines({"ECHO OFF", "", "PWTUNE 5", "PROMPT $P$G"})},
        {"one line: appended", dos_lines({"ECHO OFF"}), dos_lines({"ECHO OFF", "PWTUNE 5"})},
        {"empty boot file", "", dos_lines({"PWTUNE 5"})},
        {"three empty lines", "\r\n\r\n\r\n", dos_lines({"", "PWTUNE 5"})},
        {"case and longer words count as a reference",
         dos_lines({"rem pwtune", "CALL XPWTUNEX", "ECHO"}), dos_lines({"PWTUNE 5", "ECHO"})},
        {"every PATH line gets the command",
         dos_lines({"SET PATH=C:\\DOS", "ECHO", "PATH %PATH%;C:\\UTIL"}),
         dos_lines({"SET PATH=C:\\DOS", "PWTUNE 5", "ECHO", "PATH %PATH%;C:\\UTIL", "PWTUNE 5"})},
        {"a comment on the path counts", dos_lines({"ECHO", "REM the path is set later"}),
         dos_lines({"ECHO", "REM the path is set later", "PWTUNE 5"})},
        {"a line of blanks is copied, an empty one left out", dos_lines({"   ", "", "PATH X"}),
         dos_lines({"   ", "PATH X", "PWTUNE 5"})},
        {"last line without its end, Ctrl-Z ends the text", "ECHO\r\nPATH X\x1AREM PWTUNE",
         dos_lines({"ECHO", "PATH X", "PWTUNE 5"})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new directory for each row keeps the PWTEMP.BAT of one row from passing for the result
        // of the next.
        TempDirectory directory;
        write_file(directory / "AUTOEXEC.BAT", row.boot_file);
        PwbootRun installed = install(directory, {"C:", "5"});
        EXPECT_EQ(installed.exit_status, 0);
        EXPECT_EQ(installed.temporary, row.expected);
        // Compared with the raw bytes of the row, so even a change of line ends in the boot file
        // would fail.
        EXPECT_EQ(read_file(directory / "AUTOEXEC.BAT"), row.boot_file);
    }
}

// A boot file written with LF line ends, or with CR LF and LF mixed, keeps every line, and the
// command lands where it does in the same file with CR LF ends.
TEST(PwbootRewriting, LfLineEndsKeepEveryLine) {
    // The expected text has one form whatever ends the input has, so each row can serve for two
    // runs: the bytes as given, and the same text with CR LF ends.
    const RewriteRow rows[] = {
        {"LF ends, an old reference", "ECHO OFF\nPATH C:\\DOS\nREM PWTUNE 3\nSET BLASTER=A220\n",
         dos_lines({"ECHO OFF", "PATH C:\\DOS", "PWTUNE 5", "SET BLASTER=A220"})},
        {"LF ends, after the PATH line", "ECHO OFF\nPATH C:\\DOS\nSET BLASTER=A220\n",
         dos_lines({"ECHO OFF", "PATH C:\\DOS", "PWTUNE 5", "SET BLASTER=A220"})},
        {"LF ends, after the second line, written though empty", "ECHO OFF\n\nPROMPT $P$G\n",
         dos_lines({"ECHO OFF", "", "PWTUNE 5", "PROMPT $P$G"})},
        // The LF that ends the text ends the one line: no empty second line after it.
        {"LF ends, one line: appended", "ECHO OFF\n", dos_lines({"ECHO OFF", "PWTUNE 5"})},
        {"LF ends, last line without its end", "ECHO\nPATH X",
         dos_lines({"ECHO", "PATH X", "PWTUNE 5"})},
        {"mixed, an old reference", "ECHO OFF\r\nPATH C:\\DOS\nREM pwtune\r\nSET X=1\n",
         dos_lines({"ECHO OFF", "PATH C:\\DOS", "PWTUNE 5", "SET X=1"})},
        {"mixed, after the PATH lines", "SET PATH=C:\\DOS\nECHO\r\nPATH %PATH%;C:\\UTIL\n",
         dos_lines({"SET PATH=C:\\DOS", "PWTUNE 5", "ECHO", "PATH %PATH%;C:\\UTIL", "PWTUNE 5"})},
        // LF, then an empty line with CR LF: "ECHO OFF LF CR LF" is one line read.
        {"mixed, an empty second line after an LF end", "ECHO OFF\n\r\nPROMPT $P$G\r\n",
         dos_lines({"ECHO OFF", "", "PWTUNE 5", "PROMPT $P$G"})},
        {"mixed, empty lines left out", "\n\r\n\nPATH A\n\r\n", dos_lines({"PATH A", "PWTUNE 5"})},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDirectory directory;
        write_file(directory / "AUTOEXEC.BAT", row.boot_file);
        PwbootRun installed = install(directory, {"C:", "5"});
        EXPECT_EQ(installed.temporary, row.expected);
        EXPECT_EQ(read_file(directory / "AUTOEXEC.BAT"), row.boot_file);
        // Reaching this prompt shows that the run got past the rewriting and did not stop on an
        // error. The trailing blanks are part of the match.
        EXPECT_NE(installed.screen.find("Press any key to continue   "), std::string::npos);

        // Without this, a second run that wrote nothing could pass on the file left by the first.
        fs::remove(directory / "PWTEMP.BAT");
        write_file(directory / "AUTOEXEC.BAT", fuzz_model::with_crlf_ends(row.boot_file));
        EXPECT_EQ(install(directory, {"C:", "5"}).temporary, row.expected);
    }
}

TEST(PwbootRewriting, WithoutABootFileTheCommandStandsAlone) {
    TempDirectory directory;
    // A drive alone, a directory that was never made, and another drive with a setting: in each
    // case there is no boot file to read.
    for (auto tail : {std::vector<std::string>{"C:"}, std::vector<std::string>{"C:\\NOWHERE"},
                      std::vector<std::string>{"Q:", "7"}}) {
        SCOPED_TRACE(tail[0]);
        PwbootRun installed = install(directory, tail);
        // A tail without a setting gives the bare command, with no blank after it: {"C:"} gives
        // PWTUNE, {"Q:", "7"} gives PWTUNE 7.
        EXPECT_EQ(installed.temporary, dos_lines({tail.size() > 1 ? "PWTUNE 7" : "PWTUNE"}));
        EXPECT_EQ(installed.screen.find("Unexpected error"), std::string::npos);
        // The directory is shared by the three passes, so each must start without the last one's
        // output.
        fs::remove(directory / "PWTEMP.BAT");
    }
}

TEST(PwbootRewriting, ALongerOldTemporaryFileLeavesNoTail) {
    TempDirectory directory;
    write_file(directory / "AUTOEXEC.BAT", dos_lines({"ECHO OFF"}));
    // The new text is only 20 bytes, two lines of 8 characters with CR LF each. Writing over the
    // old file without cutting it would leave 4980 of the x's behind it.
    write_file(directory / "PWTEMP.BAT", std::string(5000, 'x'));
    install(directory, {"C:", "5"});
    EXPECT_EQ(read_file(directory / "PWTEMP.BAT"), dos_lines({"ECHO OFF", "PWTUNE 5"}));
}

TEST(PwbootRewriting, BootFileFoundWithoutRegardToCaseInADirectory) {
    TempDirectory directory;
    fs::create_directories(directory / "boot");
    // PATH A in the result proves that this file was read: had it not been found, the command
    // would stand alone, as in the test without a boot file.
    write_file(directory / "boot" / "autoexec.bat", dos_lines({"PATH A"}));
    PwbootRun installed = install(directory, {"c:\\boot", "150"});
    EXPECT_EQ(installed.temporary, dos_lines({"PATH A", "PWTUNE 150"}));
}

}  // namespace
