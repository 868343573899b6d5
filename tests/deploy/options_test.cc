/*
 * Checks how the command line becomes an Options or a UsageError, and how a setting becomes the
 * command for the boot file. Accepted lines go through parsed, which unpacks the result, and
 * refused ones are given to parse_options directly.
 */
#include "deploy/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace deploy {
namespace {

using Arguments = std::vector<std::string>;

// The check is an EXPECT because ASSERT cannot be used in a function that returns a value. After a
// failure the caller gets default Options, so its own checks still run. The problem text is
// fetched just when the check fails, as std::get would throw on an Options.
Options parsed(const Arguments& arguments) {
    auto result = parse_options(arguments);
    EXPECT_TRUE(std::holds_alternative<Options>(result)) << std::get<UsageError>(result).problem;
    return std::holds_alternative<Options>(result) ? std::get<Options>(result) : Options{};
}

TEST(Options, MediumSettingAndOptions) {
    Options plain = parsed({"/mnt/dos", "5"});
    EXPECT_EQ(plain.medium, "/mnt/dos");
    EXPECT_EQ(plain.setting, 5);
    EXPECT_FALSE(plain.yes || plain.check_only);

    Options all = parsed({"-y", "--check", "--directory=\\BOOT", "-p", "2", "--program",
                          "/media/floppy/PWTUNE.EXE", "disk.img", "150"});
    EXPECT_TRUE(all.yes);
    EXPECT_TRUE(all.check_only);
    EXPECT_EQ(all.boot_directory, "\\BOOT");
    EXPECT_EQ(all.partition, 2);
    EXPECT_EQ(all.program, "/media/floppy/PWTUNE.EXE");
    EXPECT_EQ(all.medium, "disk.img");
    EXPECT_EQ(all.setting, 150);

    // A short option may carry its value in the same argument, and no setting given is nullopt,
    // which differs from setting 0.
    Options attached = parsed({"disk.img", "-p1", "-dGAMES", "--yes"});  // options after operands
    EXPECT_EQ(attached.partition, 1);
    EXPECT_EQ(attached.boot_directory, "GAMES");
    EXPECT_EQ(attached.setting, std::nullopt);

    // After -- an argument that begins with a dash is an operand. The setting is read as decimal,
    // so leading zeros do not matter.
    EXPECT_EQ(parsed({"--", "-odd-name"}).medium, "-odd-name");
    EXPECT_EQ(parsed({"d", "007"}).setting, 7);
    EXPECT_EQ(parsed({"--help"}).action, Options::Action::help);
    EXPECT_EQ(parsed({"--version"}).action, Options::Action::version);
}

TEST(Options, WhatIsRefused) {
    // The rows sit at the edges of what is taken: 32 is one above 31 and 149 one below 150.
    // Partitions 0 and 5 lie on either side of the four entries of a partition table.
    const Arguments rows[] = {
        {},
        {"a", "5", "6"},
        {"a", "32"},  // 0 to 31 and 150 are the settings that pwtune takes
        {"a", "149"},
        {"a", "-1"},
        {"a", "X"},
        {"a", "5.0"},
        {"a", " 5"},
        {"a", "-p", "5"},
        {"a", "--partition=0"},
        {"a", "-p"},
        {"a", "--program="},
        {"a", "--yes=no"},
        {"a", "--frob"},
        {"a", "-x"},
    };
    for (const Arguments& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row));
        EXPECT_TRUE(std::holds_alternative<UsageError>(parse_options(row)));
    }
}

TEST(Options, TheProgrammerCommand) {
    EXPECT_EQ(programmer_command(5), "PWTUNE 5");
    EXPECT_EQ(programmer_command(150), "PWTUNE 150");
    EXPECT_EQ(programmer_command(std::nullopt), "PWTUNE");
}

}  // namespace
}  // namespace deploy
