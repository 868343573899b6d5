// pwdeploy's --help and --version, wherever they stand, and a command line it refuses: each ends
// before anything is read or started on the medium.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/pwdeploy_media.h"
#include "tests/support/changelog.h"
#include "tests/support/file_tree.h"
#include "tests/support/source_dir.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;
namespace fs = std::filesystem;

// The fixture lays out a directory as the medium, with one boot file in it. Both tests take a
// FileTree of it first and compare it with a second one after their last run, so one comparison
// covers all the runs. Help and version must go to standard output with status 0, a refusal to
// standard error with status 2.
struct PwdeployOptions : ::testing::Test {
    TempDirectory directory;
    fs::path medium = directory / "c";
    void SetUp() override {
        fs::create_directories(medium);
        write_file(medium / "AUTOEXEC.BAT", "ECHO OFF\r\n");
    }
};

TEST_F(PwdeployOptions, HelpAndVersionTouchNothing) {
    const FileTree before(medium);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {medium.string(), "5", "--help"}}) {
        ProcessResult help = run_pwdeploy(arguments);
        EXPECT_EQ(help.exit_status, 0);
        EXPECT_EQ(help.err, "");
        // A search with rfind from position 0 can match only at the very start of the text.
        EXPECT_EQ(help.out.rfind("Usage: pwdeploy [OPTIONS] MEDIUM [SETTING]\n", 0), 0u)
            << help.out;
        EXPECT_NE(help.out.find("Manual: man pwdeploy\n"), std::string::npos);
    }
    ProcessResult version = run_pwdeploy({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.out, "pwdeploy " + changelog_version() + "\n");
    EXPECT_EQ(FileTree(medium), before);
}

TEST_F(PwdeployOptions, ACommandLineItRefusesIsOneLine) {
    const FileTree before(medium);
    // In order: no medium, one operand too many, an unknown option, and 31.5 as the setting.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{},
                                                      {medium.string(), "5", "extra"},
                                                      {"--frob", medium.string()},
                                                      {medium.string(), "31.5"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        ProcessResult refused = run_pwdeploy(arguments);
        EXPECT_EQ(refused.exit_status, 2);
        EXPECT_EQ(refused.out, "");
        const std::string end = "(pwdeploy --help shows the usage)\n";
        EXPECT_EQ(refused.err.rfind("pwdeploy: ", 0), 0u) << refused.err;
        // Since find gives the first match, the closing hint must end the text and occur nowhere
        // earlier.
        EXPECT_EQ(refused.err.find(end), refused.err.size() - end.size()) << refused.err;
        EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1);
    }
    EXPECT_EQ(FileTree(medium), before);
}

}  // namespace
