// pwboot run whole on the in-memory disk and the test console, answered with Y: PWTEMP.BAT
// byte for byte, AUTOEXEC.BAT unchanged. The worked examples and edge cases of the passes,
// boot files with LF line ends, and boot files that no editor writes: huge lines, binary
// bytes, and a boot directory whose name is too long for DOS.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "fuzz/boot_file_model.h"
#include "tests/support/dos_lines.h"
#include "tests/support/installer_host.h"
#include "tests/support/pwboot_screens.h"

namespace pwboot {
namespace {

using namespace pw::testing;
using namespace std::string_literals;

constexpr const char* boot_file_name = "C:\\AUTOEXEC.BAT";
constexpr const char* final_prompt = "Press any key to continue   ";

// What a run answered with Y leaves, and the boot file after it.
struct Installed {
    InstallerRun run;
    std::string boot_file;
};

// pwboot answered with Y (and a key for the final prompt) on a disk whose root holds the boot
// file, if any, and the old PWTEMP.BAT, if any.
Installed install(const std::optional<std::string>& boot_file,
                  const std::vector<std::string>& arguments = {"C:", "5"},
                  const std::optional<std::string>& old_temporary = std::nullopt) {
    InstallerHost host;
    if (boot_file) host.disk().put_file(boot_file_name, *boot_file);
    if (old_temporary) host.disk().put_file("C:\\PWTEMP.BAT", *old_temporary);
    InstallerRun run = host.run(arguments, "yy");
    return {run, host.file(boot_file_name)};
}

struct RewriteRow {
    const char* name;
    std::string boot_file;
    std::string expected;
};

TEST(BootFileRewriting, WorkedExamplesAndEdgeCases) {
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
        Installed installed = install(row.boot_file);
        EXPECT_EQ(installed.run.exit_status, 0);
        EXPECT_EQ(installed.run.temporary, row.expected);
        EXPECT_EQ(installed.boot_file, row.boot_file);
    }
}

// A boot file written with LF line ends, or with CR LF and LF mixed, keeps every line, and the
// command lands where it does in the same file with CR LF ends.
TEST(BootFileRewriting, LfLineEndsKeepEveryLine) {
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
        Installed installed = install(row.boot_file);
        EXPECT_EQ(installed.run.temporary, row.expected);
        EXPECT_EQ(installed.boot_file, row.boot_file);
        EXPECT_NE(installed.run.screen.find(final_prompt), std::string::npos);
        EXPECT_EQ(install(fuzz_model::with_crlf_ends(row.boot_file)).run.temporary, row.expected);
    }
}

// A boot file that cannot be opened is no failure: the command stands alone, and only the
// final prompt follows the confirmation screen.
TEST(BootFileRewriting, WithoutABootFileTheCommandStandsAlone) {
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        const char* temporary;
        const char* boot_directory;  // as the confirmation screen names it
    };
    const Row rows[] = {
        {"none in the root", {"C:"}, "PWTUNE\r\n", "C:\\"},
        {"a boot directory that does not exist", {"C:\\NOWHERE"}, "PWTUNE\r\n", "C:\\NOWHERE\\"},
        {"a boot directory that does not exist, a setting",
         {"C:\\NOWHERE", "5"},
         "PWTUNE 5\r\n",
         "C:\\NOWHERE\\"},
        {"a drive that does not exist", {"Q:", "7"}, "PWTUNE 7\r\n", "Q:\\"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Installed installed = install(std::nullopt, row.arguments);
        EXPECT_EQ(installed.run.exit_status, 0);
        EXPECT_EQ(installed.run.temporary, row.temporary);
        const std::string command =
            row.arguments.size() > 1 ? "PWTUNE " + row.arguments[1] : "PWTUNE";
        EXPECT_EQ(installed.run.screen, confirmation_screen(command, row.boot_directory).dump());
    }
}

// A drive with no disk in it is not ready: at stage 1 that too is only a missing boot file.
TEST(BootFileRewriting, ABootDriveThatIsNotReadyIsAMissingBootFile) {
    InstallerHost host;
    host.disk().add_drive('D');
    host.disk().put_file("D:\\AUTOEXEC.BAT", "PATH D:\\\r\n");
    host.disk().set_disk_present('D', false);
    InstallerRun run = host.run({"D:", "5"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.screen, confirmation_screen("PWTUNE 5", "D:\\").dump());
    EXPECT_EQ(run.temporary, "PWTUNE 5\r\n");
}

TEST(BootFileRewriting, ALongerOldTemporaryFileLeavesNoTail) {
    Installed installed = install(dos_lines({"ECHO OFF"}), {"C:", "5"}, std::string(5000, 'x'));
    EXPECT_EQ(installed.run.temporary, dos_lines({"ECHO OFF", "PWTUNE 5"}));
}

// --- Huge lines ------------------------------------------------------------------------------

constexpr std::size_t longest_string = 32767;

struct LongLineRow {
    const char* name;
    std::string boot_file;
    std::optional<std::string> old_temporary;
    std::string temporary;  // PWTEMP.BAT after the run
    bool fails;             // the short report with error 5
};

TEST(BootFileRewriting, LinesLongerThanTheLongestStringFailWithError5) {
    const std::string longest(longest_string, 'x');
    const LongLineRow rows[] = {
        // 32767 bytes is the longest string: read whole, and the second-line pass cannot
        // place the command (one line only), so the append pass writes it after the line.
        {"32767 bytes", longest + "\r\n", std::nullopt, longest + "\r\nPWTUNE 5\r\n", false},
        // One byte more fails in the first pass (stage 99): PWTEMP.BAT, created at its open,
        // is closed at the end with nothing written.
        {"32768 bytes", longest + "x\r\n", std::nullopt, "", true},
        {"40000 bytes", std::string(40000, 'x') + "\r\n", std::nullopt, "", true},
        {"40000 bytes without a line end", std::string(40000, 'x'), std::nullopt, "", true},
        // An old PWTEMP.BAT is cut to empty at that close all the same.
        {"40000 bytes over an old file", std::string(40000, 'x'), "OLD\r\n", "", true},
        // The line before it was copied; the close at the end writes it out.
        {"40000 bytes after a line", "PATH C:\\DOS\r\n" + std::string(40000, 'x') + "\r\n",
         std::nullopt, "PATH C:\\DOS\r\n", true},
        // Lines read end only at a CR: 4000 lines with LF ends are one line of 40000 bytes.
        {"40000 bytes of lines with LF ends",
         [] {
             std::string lines;
             for (int i = 0; i < 4000; ++i) lines += "REM 12345\n";
             return lines;
         }(),
         std::nullopt, "", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Installed installed = install(row.boot_file, {"C:", "5"}, row.old_temporary);
        EXPECT_EQ(installed.run.exit_status, 0);
        EXPECT_EQ(installed.run.temporary, row.temporary);
        EXPECT_EQ(installed.boot_file, row.boot_file);
        if (row.fails)
            EXPECT_EQ(installed.run.screen, short_report(5).dump());
        else
            EXPECT_NE(installed.run.screen.find(final_prompt), std::string::npos);
    }
}

// --- Binary boot files -----------------------------------------------------------------------

constexpr char ctrl_z = '\x1A';

// PWTEMP.BAT that the model of the passes makes of the boot file's lines.
std::string rewritten(const std::string& boot_file, const std::string& command) {
    const auto boot_lines = fuzz_model::boot_lines_of(fuzz_model::lines_of(boot_file).lines);
    return fuzz_model::as_file(fuzz_model::model_passes(boot_lines, command));
}

TEST(BootFileRewriting, BinaryBytesFollowTheLineRules) {
    const RewriteRow rows[] = {
        {"NUL bytes vanish", "EC\0HO\0\r\n\0\0\r\nPATH\0 X\r\n"s, "ECHO\r\nPATH X\r\nPWTUNE 5\r\n"},
        // Two lines are left, with no reference: the command comes after the second.
        {"Ctrl-Z ends the text", "ECHO\r\nPA\x1ATH\r\nREM PWTUNE\r\n"s,
         "ECHO\r\nPA\r\nPWTUNE 5\r\n"},
        {"Ctrl-Z first", "\x1APATH\r\n"s, "PWTUNE 5\r\n"},
        {"LF alone ends a line", "A\nB\nPATH\r\nC\r\n"s, "A\r\nB\r\nPATH\r\nPWTUNE 5\r\nC\r\n"},
        // LF CR does not end the line read; the CR after that CR does: "A LF CR" and "B", whose
        // boot lines are A, an empty line (ended by the CR after the LF) and B.
        {"LF CR CR", "A\n\r\rB\r\n"s, "A\r\n\r\nPWTUNE 5\r\nB\r\n"},
        {"lone CRs", "\r\r\r"s, "\r\nPWTUNE 5\r\n"},  // three empty lines
        // A CR at byte 512 (the end of the first buffer) and its LF in the next.
        {"line end across the buffer", std::string(511, 'a') + "\r\nPATH\r\n",
         std::string(511, 'a') + "\r\nPATH\r\nPWTUNE 5\r\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(rewritten(row.boot_file, "PWTUNE 5"), row.expected);
        Installed installed = install(row.boot_file);
        EXPECT_EQ(installed.run.exit_status, 0);
        EXPECT_EQ(installed.run.temporary, row.expected);
        EXPECT_EQ(installed.boot_file, row.boot_file);
    }
}

// Random boot files from bytes weighted towards those that matter: line ends, NUL, the
// letters of PATH and PWTUNE (both cases), Ctrl-Z rarely, and any byte at all.
std::string random_boot_file(std::mt19937& random) {
    const std::string weighted = "\r\r\r\n\n\n\0\0PATHWUNEpathwune  X"s;
    std::uniform_int_distribution<std::size_t> length(0, 3000), pick(0, weighted.size() + 1);
    std::uniform_int_distribution<int> any_byte(0, 255), ctrl_z_chance(0, 999);
    std::string file;
    for (std::size_t n = length(random); file.size() < n;) {
        std::size_t choice = pick(random);
        if (ctrl_z_chance(random) == 0)
            file += ctrl_z;
        else if (choice < weighted.size())
            file += weighted[choice];
        else
            file += static_cast<char>(any_byte(random));
    }
    return file;
}

TEST(BootFileRewriting, RandomBinaryFilesAreRewrittenByTheRules) {
    constexpr int files = 40;
    std::mt19937 random(20240611);  // fixed: the same files every run
    for (int i = 0; i < files; ++i) {
        std::string boot_file = random_boot_file(random);
        SCOPED_TRACE("file " + std::to_string(i) + " of " + std::to_string(boot_file.size()) +
                     " bytes");
        Installed installed = install(boot_file);
        EXPECT_EQ(installed.run.exit_status, 0);
        EXPECT_EQ(installed.run.temporary, rewritten(boot_file, "PWTUNE 5"));
        EXPECT_EQ(installed.boot_file, boot_file);
        EXPECT_NE(installed.run.screen.find(final_prompt), std::string::npos);
    }
}

// --- A long boot directory -------------------------------------------------------------------

TEST(BootFileRewriting, ABootFileNameOfMoreThan129CharactersIsTakenAsAbsent) {
    struct Row {
        std::size_t directory_length;
        bool found;
    };
    // The boot file name is the directory, "\" and "AUTOEXEC.BAT": 116 + 1 + 12 = 129
    // characters is the longest DOS name; at 130 the open fails with error 64, which stage 1
    // swallows, although the file is there.
    const Row rows[] = {{116, true}, {117, false}, {120, false}};
    const std::string boot_file = "ECHO OFF\r\n";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.directory_length);
        const std::string dos = long_directory(row.directory_length);
        ASSERT_EQ(dos.size(), row.directory_length);
        InstallerHost host;
        host.disk().put_file(dos + "\\AUTOEXEC.BAT", boot_file);
        ASSERT_EQ(host.file(dos + "\\AUTOEXEC.BAT"), boot_file);
        InstallerRun installed = host.run({dos, "5"}, "yy");
        EXPECT_EQ(installed.exit_status, 0);
        EXPECT_EQ(installed.temporary, row.found ? "ECHO OFF\r\nPWTUNE 5\r\n" : "PWTUNE 5\r\n");
    }
}

}  // namespace
}  // namespace pwboot
