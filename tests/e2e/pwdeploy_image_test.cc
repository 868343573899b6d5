// pwdeploy on disk images through mtools: FAT16 and FAT32, with a partition table and without
// one. After every run the file system is clean (fsck.fat -n), and a run that installs nothing
// leaves the image as it was, byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/pwdeploy_media.h"
#include "tests/support/dos_lines.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;
namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

// Each test builds a fresh image in a temporary directory, runs pwdeploy on it and judges the
// result from outside, either by reading files back or by comparing the raw bytes with a copy
// taken before the run. The parameterized tests go through the four kinds below, and a test passes
// the same kind to each image helper, since it decides at which offset the volume is looked for.
// The plain tests at the end use FAT16 in partition 1.
const ImageKind kinds[] = {
    {"FAT16 without a partition table", 16, false},
    {"FAT16 in partition 1", 16, true},
    {"FAT32 without a partition table", 32, false},
    {"FAT32 in partition 1", 32, true},
};

// A run with setting 7 changes only the last line: the REM line gives way to PWTUNE 7.
const std::string boot = dos_lines({"ECHO OFF", "PATH C:\\DOS", "REM PWTUNE 3"});
const std::string finished = dos_lines({"ECHO OFF", "PATH C:\\DOS", "PWTUNE 7"});
const std::string programmer = "MZ the card's programmer";

class PwdeployOnImages : public ::testing::TestWithParam<ImageKind> {
  protected:
    // Declared before image, whose initializer uses it; members are initialized in declaration
    // order.
    TempDirectory directory;
    fs::path image = directory / "disk.img";

    void expect_clean() {
        ShellResult checked = check_file_system(image, GetParam());
        EXPECT_EQ(checked.exit_status, 0) << checked.output;
    }
};

// The boot file under its lower-case name, an earlier backup, PWTUNE.EXE from --program: the
// name keeps its case, the backup takes the next number, and every file reads back whole.
TEST_P(PwdeployOnImages, InstallsAndKeepsTheOldBootFile) {
    make_image(image, GetParam(), {{"autoexec.bat", boot}, {"AUTOEXEC.001", "earlier\r\n"}});
    write_file(directory / "PWTUNE.EXE", programmer);
    ProcessResult result =
        run_pwdeploy({"--program", (directory / "PWTUNE.EXE").string(), image.string(), "7"});
    EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    // Comparing the whole map also catches a stray file left in the root, and its keys are
    // case-sensitive, so AUTOEXEC.002 in place of autoexec.002 would fail.
    EXPECT_EQ(image_files(image, GetParam()), (Files{{"autoexec.bat", finished},
                                                     {"AUTOEXEC.001", "earlier\r\n"},
                                                     {"autoexec.002", boot},
                                                     {"PWTUNE.EXE", programmer}}));
    expect_clean();
    // Once more with the same setting: nothing to change, no further backup.
    result = run_pwdeploy({image.string(), "7"});
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_NE(result.out.find("already holds PWTUNE 7"), std::string::npos) << result.out;
    EXPECT_EQ(image_files(image, GetParam()).size(), 4u);
    expect_clean();
}

TEST_P(PwdeployOnImages, WhatInstallsNothingLeavesTheImageAsItWas) {
    // A PATH line that names C:\PWTUNE is changed only with consent, which the keys on standard
    // input do not give: pwboot uses up both of them.
    make_image(image, GetParam(), {{"AUTOEXEC.BAT", dos_lines({"PATH C:\\PWTUNE"})}});
    const std::string before = read_file(image);
    struct Row {
        const char* name;
        std::vector<std::string> options;
        std::string keys;
        int status;
    };
    // With --check the run ends with 0 although nothing is written, and --yes beside it does not
    // turn it into an installation.
    for (const Row& row : {Row{"N answered", {}, "nn", 1}, Row{"consent not given", {}, "yy", 1},
                           Row{"--check", {"--check", "--yes"}, "yy", 0}}) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments = row.options;
        arguments.push_back(image.string());
        arguments.push_back("5");
        ProcessResult result = run_pwdeploy(arguments, row.keys);
        EXPECT_EQ(result.exit_status, row.status) << result.out << result.err;
        // EXPECT_TRUE on the comparison keeps a failure short, where EXPECT_EQ would print both 40
        // MiB strings.
        EXPECT_TRUE(read_file(image) == before) << "the image changed";
    }
}

TEST_P(PwdeployOnImages, ANewBootFileWhereThereWasNone) {
    make_image(image, GetParam(), {{"CONFIG.SYS", "FILES=20\r\n"}});
    ProcessResult result = run_pwdeploy({"--yes", image.string(), "5"});
    EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
    EXPECT_EQ(image_files(image, GetParam()),
              (Files{{"CONFIG.SYS", "FILES=20\r\n"}, {"AUTOEXEC.BAT", "PWTUNE 5\r\n"}}));
    expect_clean();
}

INSTANTIATE_TEST_SUITE_P(Kinds, PwdeployOnImages, ::testing::ValuesIn(kinds), [](const auto& info) {
    // GoogleTest accepts only letters, digits and underscores in these names, and they must be
    // unique: "FAT16 in partition 1" becomes "FAT16_in_partition_1". The cast matters because
    // isalnum is undefined for negative char values.
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// What pwdeploy refuses or stops at on an image, before anything changes in it.
TEST(PwdeployOnAnImage, RefusalsLeaveItAsItWas) {
    TempDirectory directory;
    const fs::path image = directory / "disk.img";
    const ImageKind partitioned{"FAT16 in partition 1", 16, true};
    make_image(image, partitioned, {{"AUTOEXEC.BAT", boot}});
    // Setting the attribute rewrites the directory entry, so it has to come before the image is
    // read into before.
    ASSERT_EQ(run_shell("mattrib -i " + mtools_drive(image, partitioned) + " +r ::AUTOEXEC.BAT")
                  .exit_status,
              0);
    const std::string before = read_file(image);
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::string says;
    };
    // The partition table has one entry filled, so -p 2 meets one of zeros. The rows hold only
    // paths, so notes.txt can be written after them, as long as it exists before the loop.
    const Row rows[] = {
        {"a read-only boot file", {image.string(), "5"}, "is read-only"},
        {"a partition that is empty", {"-p", "2", image.string(), "5"}, "partition 2 is empty"},
        {"a boot directory that is not there",
         {"-d", "GAMES", image.string()},
         "there is no directory \\GAMES"},
        {"a file that is no image",
         {(directory / "notes.txt").string()},
         "holds no FAT file system"},
        {"no medium there", {(directory / "none").string()}, "cannot find"},
    };
    write_file(directory / "notes.txt", std::string(4096, 'x'));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ProcessResult result = run_pwdeploy(row.arguments);
        EXPECT_EQ(result.exit_status, 2) << result.out << result.err;
        EXPECT_NE(result.err.find(row.says), std::string::npos) << result.err;
        EXPECT_TRUE(read_file(image) == before) << "the image changed";
    }
}

// A named partition, and a boot directory that is not the root.
TEST(PwdeployOnAnImage, TheNamedPartitionAndBootDirectory) {
    TempDirectory directory;
    const fs::path image = directory / "disk.img";
    const ImageKind partitioned{"FAT16 in partition 1", 16, true};
    make_image(image, partitioned, {});
    // Already quoted for the shell, with the volume's byte offset after the name: 2048 * 512 gives
    // disk.img@@1048576.
    const std::string drive = mtools_drive(image, partitioned);
    ASSERT_EQ(run_shell("mmd -i " + drive + " ::BOOT").exit_status, 0);
    write_file(directory / "boot", boot);
    ASSERT_EQ(run_shell("mcopy -i " + drive + " " + shell_quote((directory / "boot").string()) +
                        " ::BOOT/AUTOEXEC.BAT")
                  .exit_status,
              0);
    // The directory is given in lower case with a leading backslash and still has to find BOOT.
    ProcessResult result = run_pwdeploy({"-p", "1", "--directory", "\\boot", image.string(), "7"});
    EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
    EXPECT_EQ(shell_output("mtype -i " + drive + " ::BOOT/AUTOEXEC.BAT"), finished);
    // The backup lands beside the boot file it saves, and with no earlier one there it starts at
    // 001.
    EXPECT_EQ(shell_output("mtype -i " + drive + " ::BOOT/AUTOEXEC.001"), boot);
    EXPECT_EQ(check_file_system(image, partitioned).exit_status, 0);
}

}  // namespace
