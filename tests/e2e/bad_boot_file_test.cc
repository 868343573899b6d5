// pwboot answered with Y on boot files that no editor writes: huge lines, binary bytes, and a
// boot directory whose name is too long for DOS.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "fuzz/boot_file_model.h"
#include "tests/support/pwboot_run.h"
#include "tests/support/pwboot_screens.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr std::size_t longest_string = 32767;

// Y, then the key for the final prompt.
PwbootRun install(const TempDirectory& directory, std::vector<std::string> tail) {
    return run_pwboot(directory.path(),
                      {.tail = std::move(tail), .keys = "yy", .settings = {{"PW_CARD", "sim"}}});
}

struct LongLineRow {
    const char* name;
    std::string boot_file;
    std::string old_temporary;  // "" for none
    std::string temporary;      // PWTEMP.BAT after the run
    bool fails;                 // the short report with error 5
};

TEST(BadBootFile, LinesLongerThanTheLongestStringFailWithError5) {
    const std::string longest(longest_string, 'x');
    const LongLineRow rows[] = {
        // 32767 bytes is the longest string: read whole, and the second-line pass cannot
        // place the command (one line only), so the append pass writes it after the line.
        {"32767 bytes", longest + "\r\n", "", longest + "\r\nPWTUNE 5\r\n", false},
        // One byte more fails in the first pass (stage 99): PWTEMP.BAT, created at its open,
        // is closed at the end with nothing written.
        {"32768 bytes", longest + "x\r\n", "", "", true},
        {"40000 bytes", std::string(40000, 'x') + "\r\n", "", "", true},
        {"40000 bytes without a line end", std::string(40000, 'x'), "", "", true},
        // An old PWTEMP.BAT is cut to empty at that close all the same.
        {"40000 bytes over an old file", std::string(40000, 'x'), "OLD\r\n", "", true},
        // The line before it was copied; the close at the end writes it out.
        {"40000 bytes after a line", "PATH C:\\DOS\r\n" + std::string(40000, 'x') + "\r\n", "",
         "PATH C:\\DOS\r\n", true},
        // Lines read end only at a CR: 4000 lines with LF ends are one line of 40000 bytes.
        {"40000 bytes of lines with LF ends",
         [] {
             std::string lines;
             for (int i = 0; i < 4000; ++i) lines += "REM 12345\n";
             return lines;
         }(),
         "", "", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDirectory directory;
        write_file(directory / "AUTOEXEC.BAT", row.boot_file);
        if (!row.old_temporary.empty()) write_file(directory / "PWTEMP.BAT", row.old_temporary);
        PwbootRun installed = install(directory, {"C:", "5"});
        EXPECT_EQ(installed.exit_status, 0);
        EXPECT_EQ(installed.temporary, row.temporary);
        EXPECT_EQ(read_file(directory / "AUTOEXEC.BAT"), row.boot_file);
        if (row.fails)
            EXPECT_EQ(installed.screen, short_report(5).dump());
        else
            EXPECT_NE(installed.screen.find("Press any key to continue   "), std::string::npos);
    }
}

// --- Binary boot files ---------------------------------------------------------------------

constexpr char ctrl_z = '\x1A';

// PWTEMP.BAT that the model of the passes makes of the boot file's lines.
std::string rewritten(const std::string& boot_file, const std::string& command) {
    const auto boot_lines = fuzz_model::boot_lines_of(fuzz_model::lines_of(boot_file).lines);
    return fuzz_model::as_file(fuzz_model::model_passes(boot_lines, command));
}

struct BinaryRow {
    const char* name;
    std::string boot_file;
    std::string temporary;
};

TEST(BadBootFile, BinaryBytesFollowTheLineRules) {
    const BinaryRow rows[] = {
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
        EXPECT_EQ(rewritten(row.boot_file, "PWTUNE 5"), row.temporary);
        TempDirectory directory;
        write_file(directory / "AUTOEXEC.BAT", row.boot_file);
        PwbootRun installed = install(directory, {"C:", "5"});
        EXPECT_EQ(installed.exit_status, 0);
        EXPECT_EQ(installed.temporary, row.temporary);
        EXPECT_EQ(read_file(directory / "AUTOEXEC.BAT"), row.boot_file);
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

TEST(BadBootFile, RandomBinaryFilesAreRewrittenByTheRules) {
    constexpr int files = 40;
    std::mt19937 random(20240611);  // fixed: the same files every run
    TempDirectory directory;
    for (int i = 0; i < files; ++i) {
        std::string boot_file = random_boot_file(random);
        SCOPED_TRACE("file " + std::to_string(i) + " of " + std::to_string(boot_file.size()) +
                     " bytes");
        write_file(directory / "AUTOEXEC.BAT", boot_file);
        fs::remove(directory / "PWTEMP.BAT");
        PwbootRun installed = install(directory, {"C:", "5"});
        EXPECT_EQ(installed.exit_status, 0);
        EXPECT_EQ(installed.temporary, rewritten(boot_file, "PWTUNE 5"));
        EXPECT_EQ(read_file(directory / "AUTOEXEC.BAT"), boot_file);
        EXPECT_NE(installed.screen.find("Press any key to continue   "), std::string::npos);
    }
}

// --- A long boot directory ---------------------------------------------------------------

// A DOS directory name of the given length, of components of at most 8 letters, so that the
// DOS name keeps its length: C:\ABCDEFG\ABCDEFG\...\XX
std::string long_directory(std::size_t length) {
    std::string name = "C:";
    while (name.size() + 8 + 2 <= length) name += "\\ABCDEFG";
    const std::size_t last_component = length - name.size() - 1;  // after its "\"
    name += '\\';
    name.append(last_component, 'X');
    return name;
}

std::filesystem::path host_directory(const TempDirectory& directory, const std::string& dos) {
    std::filesystem::path path = directory.path();
    std::string rest = dos.substr(3);  // after C:\ (C: is the working directory)
    for (std::size_t at = 0; at <= rest.size();) {
        std::size_t end = rest.find('\\', at);
        if (end == std::string::npos) end = rest.size();
        path /= rest.substr(at, end - at);
        at = end + 1;
    }
    return path;
}

TEST(BadBootFile, ABootFileNameOfMoreThan129CharactersIsTakenAsAbsent) {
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
        TempDirectory directory;
        std::string dos = long_directory(row.directory_length);
        ASSERT_EQ(dos.size(), row.directory_length);
        fs::create_directories(host_directory(directory, dos));
        write_file(host_directory(directory, dos) / "AUTOEXEC.BAT", boot_file);
        PwbootRun installed = install(directory, {dos, "5"});
        EXPECT_EQ(installed.exit_status, 0);
        EXPECT_EQ(installed.temporary, row.found ? "ECHO OFF\r\nPWTUNE 5\r\n" : "PWTUNE 5\r\n");
    }
}

TEST(BadBootFile, ALongBootDirectoryWrapsOnTheConfirmationScreen) {
    const std::string dos = long_directory(120);
    TempDirectory directory;
    PwbootRun installed = install(directory, {dos, "5"});
    ScreenGrid expected;
    expected.frame(5, 13, 55, 8);
    expected.text(7, 15, "Any old reference to PWTUNE is removed and the ");
    // Row 8 from column 15: "command ", "PWTUNE 5", " is added to " (to column 43); the boot
    // file name (120 + 1 + 12 = 133 characters) does not fit the 37 cells left, so it starts
    // on row 9: 80 characters there, 53 on row 10. Its line end leaves row 10.
    expected.text(8, 15, "command PWTUNE 5 is added to ");
    const std::string file_name = dos + "\\AUTOEXEC.BAT";
    expected.text(9, 1, file_name.substr(0, 80)).text(10, 1, file_name.substr(80));
    // Row 10 from column 15: the text of 44 characters over it (to column 58), then the boot
    // directory (121 characters) does not fit the 22 cells left: row 11, then 41 on row 12.
    expected.text(10, 15, "   The program PWTUNE.EXE will be copied to ");
    const std::string boot_directory = dos + "\\";
    expected.text(11, 1, boot_directory.substr(0, 80)).text(12, 1, boot_directory.substr(80));
    expected.text(23, 1, "Press any key to continue   ").cursor(23, 29);
    EXPECT_EQ(installed.screen, expected.dump());
    EXPECT_EQ(installed.temporary, "PWTUNE 5\r\n");
}

}  // namespace
