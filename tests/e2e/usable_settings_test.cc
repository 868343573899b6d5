// Host settings that can be used, given through the environment as a user gives them: the DOS
// version that the start-up checks see, and current directories whose names are UTF-8 or hold
// a blank.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/dos_lines.h"
#include "tests/support/process.h"
#include "tests/support/pwboot_run.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;

namespace fs = std::filesystem;

// What pwtune on the simulated card does under a DOS version.
enum class Start { silent_end, refused, runs };

struct VersionRow {
    const char* version;
    Start start;
};

TEST(UsableSettings, DosVersionDecidesTheStartUpChecks) {
    const VersionRow rows[] = {
        {"0.00", Start::silent_end}, {"1.99", Start::silent_end}, {"2.00", Start::refused},
        {"2.09", Start::refused},    {"2.10", Start::runs},       {"3.30", Start::runs},
        {"6.22", Start::runs},       {"10.00", Start::runs},  // two digits before the point
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.version);
        ProcessOptions options;
        options.arguments = {"5"};
        options.settings = {{"PW_CARD", "sim"}, {"PW_DOS_VERSION", row.version}};
        auto result = run_process(built_program("pwtune"), options);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.err, "");
        switch (row.start) {
            case Start::silent_end:
                EXPECT_EQ(result.out, "");
                break;
            case Start::refused:
                EXPECT_EQ(result.out, "\r\nRequires DOS 2.10 or later\r\n");
                break;
            case Start::runs:
                EXPECT_NE(result.out.find("     Force Set is 5 "), std::string::npos) << result.out;
                break;
        }
    }
}

struct CurrentDirectoryRow {
    const char* name;
    std::string setting;    // PW_CWD as the environment holds it
    std::string directory;  // the host directory it must name, under drive C:
};

// pwboot writes PWTEMP.BAT into the current directory; the boot file stays at C:\.
TEST(UsableSettings, CurrentDirectoryNamesTheHostDirectory) {
    const CurrentDirectoryRow rows[] = {
        {"a 2-byte character (E acute, code 90h)", "C:\\CAF\u00C9", "CAF\u00C9"},
        {"3-byte characters (light shade, code B0h)", "C:\\\u2591\u2591", "\u2591\u2591"},
        {"ASCII and both kinds mixed", "C:\\A\u2591\u00C9.X", "A\u2591\u00C9.X"},
        {"two levels", "C:\\\u00C9\\\u2591", "\u00C9/\u2591"},
        // Not UTF-8: the bytes are code page 437 as they stand (E2h is a gamma, 96h u circumflex).
        {"a character cut short at the end", "C:\\AB\xE2\x96", "AB\u0393\u00FB"},
        {"a blank", "C:\\MY DIR", "MY DIR"},
        // Codes from 80h on are code page 437 on the host too; those below stay bytes.
        {"the first code above ASCII (C cedilla, 80h)", "C:\\\u00C7", "\u00C7"},
        {"the last ASCII code (DEL, 7Fh)", "C:\\A\x7F", "A\x7F"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDirectory drive;
        write_file(drive / "AUTOEXEC.BAT", dos_lines({"ECHO OFF"}));
        fs::create_directories(drive / row.directory);
        PwbootRun installed =
            run_pwboot(drive.path(), {.tail = {"C:", "5"}, .settings = {{"PW_CWD", row.setting}}});
        EXPECT_EQ(installed.exit_status, 0);
        EXPECT_EQ(installed.err, "");
        EXPECT_EQ(read_file(drive / row.directory / "PWTEMP.BAT"),
                  dos_lines({"ECHO OFF", "PWTUNE 5"}));
        EXPECT_FALSE(fs::exists(drive / "PWTEMP.BAT"));
    }
}

// A setting set to the empty string counts as unset, in every setting: the run is the one
// without it. (PW_CARD, whose unset value is the real ports, is the ports tests' to try.)
TEST(UsableSettings, AnEmptySettingIsAnUnsetOne) {
    for (const char* name :
         {"PW_DOS_VERSION", "PW_PORT_LOG", "PW_DRIVE_C", "PW_DRIVE_D", "PW_CWD", "PW_SCREEN",
          "PW_SCREEN_SIZE", "PW_SCREEN_CURSOR", "PW_SCREEN_DUMP", "PW_OUTPUT"}) {
        SCOPED_TRACE(name);
        for (const char* program : {"pwtune", "pwboot"}) {
            SCOPED_TRACE(program);
            ProcessResult runs[2];
            std::string temporary[2];
            for (int empty = 0; empty < 2; ++empty) {
                TempDirectory drive;
                write_file(drive / "AUTOEXEC.BAT", dos_lines({"ECHO OFF"}));
                ProcessOptions options;
                options.arguments = {"C:", "5"};
                options.input = "yy";
                options.working_directory = drive.path().string();
                options.settings = {{"PW_CARD", "sim"}};
                if (empty) options.settings[name] = "";
                runs[empty] = run_process(built_program(program), options);
                temporary[empty] = read_file(drive / "PWTEMP.BAT");
            }
            EXPECT_EQ(runs[1].exit_status, runs[0].exit_status);
            EXPECT_EQ(runs[1].err, runs[0].err);
            EXPECT_EQ(runs[1].out, runs[0].out);
            EXPECT_EQ(temporary[1], temporary[0]);
        }
    }
}

}  // namespace
