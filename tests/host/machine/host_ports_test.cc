// The real ports through /dev/port, opened at the first access and used only when it is the
// port device: a link, a regular file or another device standing at its path is refused, and
// nothing is written to it.
#include "host/machine/host_ports.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_directory.h"

namespace host {
namespace {

using pw::testing::read_file;
using pw::testing::TempDirectory;
using pw::testing::write_file;

struct NodeRow {
    const char* name;
    mode_t kind;
    unsigned major_number, minor_number;
    bool port_device;
};

TEST(HostPorts, OnlyCharacterDeviceOneFourIsThePortDevice) {
    const NodeRow rows[] = {
        {"/dev/port", S_IFCHR, 1, 4, true},
        {"/dev/null", S_IFCHR, 1, 3, false},
        {"/dev/tty1", S_IFCHR, 4, 1, false},
        {"a block device 1, 4 (/dev/ram4)", S_IFBLK, 1, 4, false},
        {"a regular file", S_IFREG, 0, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        struct stat file {};
        file.st_mode = row.kind | 0600;
        file.st_rdev = makedev(row.major_number, row.minor_number);
        EXPECT_EQ(is_port_device(file), row.port_device);
    }
}

class RefusedDevice : public ::testing::Test {
  protected:
    // What an access to the ports at `path` was refused with, once per access.
    std::vector<std::string> refusals_of_an_access(const std::string& path) {
        std::vector<std::string> refusals;
        HostPorts ports(path, [&](const std::string& reason) { refusals.push_back(reason); });
        EXPECT_EQ(ports.in(0x201), floating_bus);
        ports.out(0x200, 0x0B);
        return refusals;
    }
    TempDirectory directory;
};

TEST_F(RefusedDevice, WhatStandsThereIsNamed) {
    const std::string file = (directory / "port").string(), link = (directory / "link").string();
    write_file(file, std::string(0x203, '\xFE'));
    std::filesystem::create_symlink(file, link);
    struct Row {
        std::string path;
        const char* reason;
    } rows[] = {
        {(directory / "missing").string(), "No such file or directory"},
        {file, "it is not the port device (character device 1, 4)"},
        {"/dev/null", "it is not the port device (character device 1, 4)"},
        {link, "it is a symbolic link"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(refusals_of_an_access(row.path), std::vector<std::string>{row.reason});
    }
    EXPECT_EQ(read_file(file), std::string(0x203, '\xFE'));  // nothing written through
    EXPECT_FALSE(std::filesystem::exists(directory / "missing"));
}

TEST_F(RefusedDevice, TheDeviceIsLookedAtAtTheFirstAccessNotBefore) {
    const auto path = directory / "port";
    std::vector<std::string> refusals;
    HostPorts ports(path.string(), [&](const std::string& reason) { refusals.push_back(reason); });
    // Made only after the bus: a bus that looked at its device at once would have found none.
    write_file(path, "");
    ports.out(0x200, 0x0B);
    EXPECT_EQ(refusals,
              std::vector<std::string>{"it is not the port device (character device 1, 4)"});
}

}  // namespace
}  // namespace host
