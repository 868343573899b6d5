// The drives and the current directory that PW_DRIVE_x and PW_CWD describe.
#include "host/attach_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "host/files/host_file_system.h"
#include "host/settings.h"
#include "tests/support/temp_directory.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using pw::testing::TempDirectory;
using pw::testing::write_file;

using SettingTable = std::map<std::string, std::string>;

// Drive C: at root/c, and root/outside beside it, off the drive.
class DriveSettings : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(root);
        fs::create_directories(directory / "outside");
    }

    std::unique_ptr<HostFileSystem> drives(const SettingTable& table = {}) {
        return make_host_file_system(
            Settings([table](const std::string& name) -> std::optional<std::string> {
                auto it = table.find(name);
                if (it == table.end()) return std::nullopt;
                return it->second;
            }),
            root.string());
    }

    TempDirectory directory;
    fs::path root = directory / "c";
};

TEST_F(DriveSettings, CurrentDriveAndDirectory) {
    fs::create_directories(root / "d" / "games");
    auto files = drives({{"PW_DRIVE_D", (root / "d").string()}, {"PW_CWD", "d:\\games"}});
    EXPECT_EQ(files->current_drive(), 'D');
    EXPECT_EQ(files->current_directory('D').value, "GAMES");
    EXPECT_EQ(files->current_directory('c').value, "");  // other drives stand at their roots
    EXPECT_EQ(files->current_directory('E').failure, FileFailure::dos(DosError::invalid_drive));

    auto defaults = drives();
    EXPECT_EQ(defaults->current_drive(), 'C');
    EXPECT_EQ(defaults->current_directory('C').value, "");
}

struct RefusalRow {
    SettingTable settings;
    const char* refused;  // the setting named
};

TEST_F(DriveSettings, TheRefusalNamesTheSettingThatIsWrong) {
    write_file(root / "file.txt", "x");
    write_file(directory / "disk.img", "");
    fs::create_directories(root / "longdirectory");
    fs::create_directories(directory / "outside" / "games");
    fs::create_symlink("../outside/games", root / "GAMES");  // a directory, but off the drive
    const std::string gone = (root / "gone").string(), image = (directory / "disk.img").string();
    const RefusalRow rows[] = {
        {{{"PW_CWD", "C:\\NOPE"}}, "PW_CWD"},
        {{{"PW_CWD", "C:\\FILE.TXT"}}, "PW_CWD"},
        {{{"PW_CWD", "C"}}, "PW_CWD"},
        {{{"PW_CWD", "C:GAMES"}}, "PW_CWD"},
        {{{"PW_CWD", "E:\\"}}, "PW_CWD"},
        {{{"PW_CWD", "C:\\LONGDIRECTORY"}}, "PW_CWD"},  // no 8.3 name
        {{{"PW_CWD", "C:\\..\\"}}, "PW_CWD"},
        {{{"PW_CWD", "C:\\GAMES"}}, "PW_CWD"},
        // C:\ by default, on a drive with no directory: the drive's setting is wrong.
        {{{"PW_DRIVE_C", gone}}, "PW_DRIVE_C"},
        {{{"PW_DRIVE_D", gone}, {"PW_CWD", "D:\\"}}, "PW_DRIVE_D"},
        // A disk image is no drive, current or not.
        {{{"PW_DRIVE_C", image}}, "PW_DRIVE_C"},
        {{{"PW_DRIVE_D", image}}, "PW_DRIVE_D"},
        {{{"PW_DRIVE_D", image}, {"PW_CWD", "C:\\GAMES"}}, "PW_DRIVE_D"},  // the drives first
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.settings.begin()->first + "=" + row.settings.begin()->second);
        try {
            drives(row.settings);
            ADD_FAILURE() << "accepted";
        } catch (const SettingError& error) {
            EXPECT_EQ(error.name(), row.refused);
        }
    }
}

// A drive other than the current one may lack its directory: it has no disk in it.
TEST_F(DriveSettings, AnotherDriveWithoutItsDirectoryIsNotReady) {
    auto files = drives({{"PW_DRIVE_D", (root / "gone").string()}});
    EXPECT_FALSE(files->drive_ready('D'));
    EXPECT_TRUE(files->drive_ready('C'));
}

}  // namespace
}  // namespace host
