// The real ports through a device file, opened at the first access: a regular file stands in
// for /dev/port, its byte at offset N being port N.
#include "host/machine/host_ports.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_directory.h"

namespace host {
namespace {

using pw::testing::read_file;
using pw::testing::TempDirectory;
using pw::testing::write_file;

TEST(HostPorts, TheDeviceIsOpenedAtTheFirstAccessNotBefore) {
    TempDirectory directory;
    const auto device = directory / "port";
    std::vector<int> refusals;
    HostPorts ports(device.string(), [&](int error) { refusals.push_back(error); });
    // Made only after the bus: a bus that opened its device at once would have found none.
    write_file(device, std::string(0x203, '\xFE'));
    ports.out(0x200, 0x0B);
    EXPECT_EQ(ports.in(0x201), 0xFE);
    EXPECT_EQ(read_file(device)[0x200], '\x0B');
    EXPECT_TRUE(refusals.empty());
}

TEST(HostPorts, ADeviceThatCannotBeOpenedIsRefusedOnceAndAnswersNothing) {
    TempDirectory directory;
    std::vector<int> refusals;
    HostPorts ports((directory / "missing").string(),
                    [&](int error) { refusals.push_back(error); });
    EXPECT_EQ(ports.in(0x201), floating_bus);
    ports.out(0x200, 0x0B);
    EXPECT_EQ(refusals, std::vector<int>{ENOENT});
    EXPECT_FALSE(std::filesystem::exists(directory / "missing"));
}

}  // namespace
}  // namespace host
