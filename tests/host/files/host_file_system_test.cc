#include "host/files/host_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "host/settings.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// A temporary directory that stands for drive C:, and helpers to fill and read it.
class HostDrives : public ::testing::Test {
  protected:
    HostDrives() {
        char pattern[] = "/tmp/pw_drive_XXXXXX";
        root = ::mkdtemp(pattern);
    }
    ~HostDrives() override { fs::remove_all(root); }

    void put(const std::string& relative, const std::string& bytes) {
        fs::create_directories((fs::path(root) / relative).parent_path());
        std::ofstream(root + "/" + relative, std::ios::binary) << bytes;
    }
    std::string get(const std::string& relative) {
        std::ifstream in(root + "/" + relative, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    std::unique_ptr<HostFileSystem> drives(
        const std::map<std::string, std::string>& settings = {}) {
        return make_host_file_system(
            [settings](const std::string& name) -> std::optional<std::string> {
                auto it = settings.find(name);
                if (it == settings.end()) return std::nullopt;
                return it->second;
            },
            root);
    }
    std::string read_all(HostFileSystem& files, const std::string& dos_name) {
        auto opened = files.open(dos_name, OpenAccess::read_only);
        EXPECT_TRUE(opened.ok());
        char buffer[512];
        auto got = files.read(opened.value, buffer, sizeof buffer);
        files.close(opened.value);
        return std::string(buffer, got.value);
    }

    std::string root;
};

TEST_F(HostDrives, LookUpWithoutRegardToCase) {
    put("autoexec.bat", "lower");
    put("Games/Pw.Txt", "mixed");
    auto files = drives();
    EXPECT_EQ(read_all(*files, "C:\\AUTOEXEC.BAT"), "lower");
    EXPECT_EQ(read_all(*files, "C:/GAMES/PW.TXT"), "mixed");
    EXPECT_EQ(files->resolve("C:\\GAMES\\PW.TXT").path, root + "/Games/Pw.Txt");
}

TEST_F(HostDrives, ExactMatchFirstThenFirstInByteOrder) {
    put("abc", "1");
    put("aBc", "2");
    put("Abc", "3");
    auto files = drives();
    EXPECT_EQ(files->resolve("C:\\aBc").path, root + "/aBc");  // exact
    EXPECT_EQ(files->resolve("C:\\ABC").path, root + "/Abc");  // "Abc" < "aBc" < "abc"
    put("ABC", "4");
    EXPECT_EQ(files->resolve("C:\\ABC").path, root + "/ABC");
}

TEST_F(HostDrives, CreatedFilesGetTheirDosName) {
    auto files = drives();
    auto created = files->create("C:\\PWTEMP.BAT");
    ASSERT_TRUE(created.ok());
    files->close(created.value);
    EXPECT_TRUE(fs::exists(root + "/PWTEMP.BAT"));

    put("old.bat", "old contents");  // created again under any case: the same file, emptied
    created = files->create("C:\\OLD.BAT");
    files->close(created.value);
    EXPECT_FALSE(fs::exists(root + "/OLD.BAT"));
    EXPECT_EQ(get("old.bat"), "");
}

TEST_F(HostDrives, Cp437NamesBecomeUtf8) {
    EXPECT_EQ(host_component_name("\x84.TXT"), "\xC3\xA4.TXT");  // 84h: a with diaeresis
    EXPECT_EQ(host_component_name("\xE1\x7F"), "\xC3\x9F\x7F");  // E1h: sharp s; 7Fh stays
    auto files = drives();
    auto created = files->create(
        "C:\\\x8E"
        "BER.TXT");  // 8Eh: A with diaeresis
    ASSERT_TRUE(created.ok());
    files->close(created.value);
    EXPECT_TRUE(fs::exists(root + "/\xC3\x84"
                                  "BER.TXT"));
}

TEST_F(HostDrives, ContentsUntranslated) {
    const std::string bytes("A\r\nB\n\x1A\0\xFF", 8);
    auto files = drives();
    auto created = files->create("C:\\BYTES.BIN");
    auto written = files->write(created.value, bytes);
    EXPECT_EQ(written.value, bytes.size());
    files->close(created.value);
    EXPECT_EQ(get("BYTES.BIN"), bytes);
    EXPECT_EQ(read_all(*files, "C:\\BYTES.BIN"), bytes);
}

TEST_F(HostDrives, TruncateCutsAtTheCurrentPosition) {
    put("OUT.TXT", "old contents");
    auto files = drives();
    auto opened = files->open("C:\\OUT.TXT", OpenAccess::write_only);
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(files->truncate(opened.value).ok());
    EXPECT_EQ(get("OUT.TXT"), "");
    files->write(opened.value, "new");
    files->close(opened.value);
    EXPECT_EQ(get("OUT.TXT"), "new");
}

TEST_F(HostDrives, ConditionsOfTheNames) {
    put("file.txt", "x");
    fs::create_directories(root + "/dir");
    char missing_drive[] = "/tmp/pw_missing_XXXXXX";
    std::string missing = ::mkdtemp(missing_drive);
    fs::remove(missing);
    auto files = drives({{"PW_DRIVE_A", missing}});
    struct Row {
        const char* name;
        FileFailure failure;
    };
    const Row rows[] = {
        {"C:\\NOFILE.TXT", FileFailure::dos(DosError::file_not_found)},
        {"C:\\NODIR\\FILE.TXT", FileFailure::dos(DosError::path_not_found)},
        {"C:\\FILE.TXT\\X", FileFailure::dos(DosError::path_not_found)},   // ENOTDIR
        {"C:\\DIR", FileFailure::dos(DosError::access_denied)},            // a directory
        {"C:\\..\\FILE.TXT", FileFailure::dos(DosError::path_not_found)},  // never above C:
        {"Q:\\FILE.TXT", FileFailure::dos(DosError::path_not_found)},      // no drive Q:
        {"A:\\FILE.TXT", FileFailure::interrupt(CriticalError::drive_not_ready)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto opened = files->open(row.name, OpenAccess::read_only);
        EXPECT_EQ(opened.failure, row.failure);
        if (opened.ok()) files->close(opened.value);
    }
    EXPECT_EQ(files->create("A:\\NEW.TXT").failure,
              FileFailure::interrupt(CriticalError::drive_not_ready));
}

TEST_F(HostDrives, NameEndsAtItsFirstNul) {
    // As DOS reads a name. The host cuts a path at a NUL as well: were the name checked
    // whole, ".." and a NUL would pass as a name and reach the directory above C:'s.
    using namespace std::string_literals;
    put("file.txt", "x");
    auto files = drives();
    EXPECT_EQ(files->resolve("C:\\..\0\\X"s).failure, FileFailure::dos(DosError::path_not_found));
    EXPECT_EQ(files->resolve("C:\\FILE.TXT\0JUNK"s).path, root + "/file.txt");
}

TEST_F(HostDrives, ReadOnlyFileRefusesWriting) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes to read-only files";
    put("locked.bat", "x");
    fs::permissions(root + "/locked.bat", fs::perms::owner_read);
    auto files = drives();
    EXPECT_EQ(files->open("C:\\LOCKED.BAT", OpenAccess::write_only).failure,
              FileFailure::dos(DosError::access_denied));
}

TEST_F(HostDrives, FullDiskIsAShortWrite) {
    fs::create_symlink("/dev/full", root + "/FULL");
    auto files = drives();
    auto opened = files->open("C:\\FULL", OpenAccess::write_only);
    ASSERT_TRUE(opened.ok());
    auto written = files->write(opened.value, "abc");
    EXPECT_TRUE(written.ok());
    EXPECT_EQ(written.value, 0u);  // fewer bytes than asked
    EXPECT_TRUE(files->device_info(opened.value).value.character_device);
    files->close(opened.value);
}

TEST(ErrnoConditions, OneRowEach) {
    struct Row {
        int error_number;
        bool last_component;
        FileFailure failure;
    };
    const Row rows[] = {
        {ENOENT, true, FileFailure::dos(DosError::file_not_found)},
        {ENOENT, false, FileFailure::dos(DosError::path_not_found)},
        {ENOTDIR, true, FileFailure::dos(DosError::path_not_found)},
        {EACCES, true, FileFailure::dos(DosError::access_denied)},
        {EPERM, true, FileFailure::dos(DosError::access_denied)},
        {EISDIR, true, FileFailure::dos(DosError::access_denied)},
        {EROFS, true, FileFailure::interrupt(CriticalError::write_protected)},
        {ENOSPC, true, FileFailure::dos(DosError::no_directory_entry)},
        {EDQUOT, true, FileFailure::dos(DosError::no_directory_entry)},
        {EMFILE, true, FileFailure::dos(DosError::too_many_open_files)},
        {ENFILE, true, FileFailure::dos(DosError::too_many_open_files)},
        {EIO, true, FileFailure::interrupt(CriticalError::general_failure)},
        {EBUSY, true, FileFailure::dos(DosError::other)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.error_number);
        EXPECT_EQ(failure_from_errno(row.error_number, row.last_component), row.failure);
    }
}

TEST_F(HostDrives, CurrentDriveAndDirectory) {
    fs::create_directories(root + "/d/games");
    auto files = drives({{"PW_DRIVE_D", root + "/d"}, {"PW_CWD", "d:\\games"}});
    EXPECT_EQ(files->current_drive(), 'D');
    EXPECT_EQ(files->current_directory('D').value, "GAMES");
    EXPECT_EQ(files->current_directory('c').value, "");  // other drives stand at their roots
    EXPECT_EQ(files->current_directory('E').failure, FileFailure::dos(DosError::invalid_drive));

    auto defaults = drives();
    EXPECT_EQ(defaults->current_drive(), 'C');
    EXPECT_EQ(defaults->current_directory('C').value, "");
}

TEST_F(HostDrives, UnusableCurrentDirectoryNamesTheSetting) {
    put("file.txt", "x");
    fs::create_directories(root + "/longdirectory");
    std::string gone = root + "/gone";
    for (std::map<std::string, std::string> settings :
         std::initializer_list<std::map<std::string, std::string>>{
             {{"PW_CWD", "C:\\NOPE"}},
             {{"PW_CWD", "C:\\FILE.TXT"}},
             {{"PW_CWD", "C"}},
             {{"PW_CWD", "C:GAMES"}},
             {{"PW_CWD", "E:\\"}},
             {{"PW_CWD", "C:\\LONGDIRECTORY"}},  // no 8.3 name
             {{"PW_CWD", "C:\\..\\"}},
             {{"PW_DRIVE_C", gone}},  // C:\ by default, on a drive with no directory
         }) {
        SCOPED_TRACE(settings.begin()->second);
        try {
            drives(settings);
            ADD_FAILURE() << "accepted";
        } catch (const SettingError& error) {
            EXPECT_EQ(error.name(), "PW_CWD");
        }
    }
}

}  // namespace
}  // namespace host
