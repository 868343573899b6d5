// PW_SCREEN_DUMP and PW_PORT_LOG pointed into a sticky directory that every user may write
// to, where another user (uid 1234) planted something at the path: a link to a file of root's
// that the user cannot read, a dangling link, a FIFO with or without a reader, a directory, a
// device, a file of the user's own, a hard link to a file of root's that only root may read, or a
// link on the way to the path. root's run refuses each at start (one line, status 255),
// writes nothing through it and waits on nothing; it takes a file of the directory's owner
// and a path with nothing there (created with mode 0644, whatever the umask). A dump path that
// the other user fills while pwboot waits at its question is replaced at the end, by a key or
// by a signal, never followed or waited on. Every file outside the path stays byte-identical.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/file_tree.h"
#include "tests/support/kernel_link_protection.h"
#include "tests/support/live_process.h"
#include "tests/support/other_user.h"
#include "tests/support/process.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;
namespace fs = std::filesystem;

constexpr int refused_setting_status = 255;
const std::string secret = "root's own, mode 0600\n";
const std::string cancellation_first_line =
    "The normal installation has been terminated.  No changes";

// The test's directory: drive C: with a boot file, root's private directory with the file the
// plants aim at, root's file that only root may read in a directory that anyone may search (as
// /etc/sudoers is), and the shared directory (1777) where the setting's path lies.
struct Place {
    TempDirectory directory;
    fs::path shared = directory / "shared";
    fs::path path = shared / "target";
    fs::path victim = directory / "private" / "secret";
    fs::path readable_only_by_root = directory / "etc" / "sudoers";

    Place() {
        ::chmod(directory.path().c_str(), 0755);
        write_file(directory / "AUTOEXEC.BAT", "ECHO OFF\r\n");
        fs::create_directories(victim.parent_path());
        fs::permissions(victim.parent_path(), fs::perms::owner_all);
        write_file(victim, secret);
        fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
        fs::create_directories(readable_only_by_root.parent_path());
        write_file(readable_only_by_root, secret);
        ::chmod(readable_only_by_root.c_str(), 0440);
        fs::create_directories(shared);
        ::chmod(shared.c_str(), 01777);
    }
    // Everything but the setting's path.
    FileTree others() const {
        FileTree tree(directory.path());
        tree.entries.erase(path.lexically_relative(directory.path()).string());
        return tree;
    }
};

struct Setting {
    const char* name;
    const char* program;
    std::vector<std::string> tail;
};

const Setting dump_setting = {"PW_SCREEN_DUMP", "pwboot", {"C:", "5"}};
const Setting log_setting = {"PW_PORT_LOG", "pwtune", {"5"}};

ProcessOptions options_for(const Setting& setting, const Place& place) {
    ProcessOptions options;
    options.arguments = setting.tail;
    options.input = "nx";  // pwboot: N, then a key
    options.working_directory = place.directory.path().string();
    options.settings = {{"PW_CARD", "sim"}, {"PW_SCREEN", "headless"}, {setting.name, place.path}};
    options.before_start = [] { ::umask(0); };  // the mode of a created file is the program's
    return options;
}

struct PlantRow {
    const char* name;
    std::function<bool(const Place&)> plant;  // as the other user unless it says otherwise
    bool refused;
    bool with_reader = false;  // a FIFO that root holds open for reading
};

bool planted_by_other(const std::function<bool()>& act) {
    return as_other_user(act);
}

const PlantRow plant_rows[] = {
    {"a link to root's private file",
     [](const Place& p) {
         return planted_by_other([&] { return ::symlink(p.victim.c_str(), p.path.c_str()) == 0; });
     },
     true},
    {"a link to a file not there yet",
     [](const Place& p) {
         auto target = p.victim.parent_path() / "made";
         return planted_by_other([&] { return ::symlink(target.c_str(), p.path.c_str()) == 0; });
     },
     true},
    {"a FIFO",
     [](const Place& p) {
         return planted_by_other([&] { return ::mkfifo(p.path.c_str(), 0666) == 0; });
     },
     true},
    {"a FIFO with a reader",
     [](const Place& p) {
         return planted_by_other([&] { return ::mkfifo(p.path.c_str(), 0666) == 0; });
     },
     true, true},
    {"a directory",
     [](const Place& p) {
         return planted_by_other([&] { return ::mkdir(p.path.c_str(), 0777) == 0; });
     },
     true},
    {"a device (root's, as /dev/null)",
     [](const Place& p) { return ::mknod(p.path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
     true},
    {"a file of the other user",
     [](const Place& p) {
         return planted_by_other([&] {
             int fd = ::open(p.path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
             return fd >= 0 && ::write(fd, "theirs\n", 7) == 7 && ::close(fd) == 0;
         });
     },
     true},
    {"a hard link to root's file that only root may read",
     [](const Place& p) {
         return planted_by_other(
             [&] { return ::link(p.readable_only_by_root.c_str(), p.path.c_str()) == 0; });
     },
     true},
    {"a file of the directory's owner with a second name",
     [](const Place& p) {
         write_file(p.path, "root's old file\n");
         return ::link(p.path.c_str(), (p.shared / "second").c_str()) == 0;
     },
     true},
    {"a file of the directory's owner",
     [](const Place& p) {
         write_file(p.path, "root's old file\n");
         return true;
     },
     false},
    {"nothing", [](const Place&) { return true; }, false},
};

// What the path holds after an accepted run: the dump, or the log after what was there.
void expect_written(const Setting& setting, const std::string& before, const std::string& after) {
    if (setting.name == dump_setting.name) {
        EXPECT_EQ(after.rfind(cancellation_first_line, 0), 0u) << after;
    } else {
        EXPECT_EQ(after.rfind(before, 0), 0u);
        EXPECT_EQ(after.substr(before.size(), 9), "OUT 0200 ");
    }
}

TEST(SettingFilePlants, RefusedAtStartOrTakenAsTheUsersOwn) {
    if (!running_as_root()) GTEST_SKIP() << "needs root, to be the user another one plants for";
    KernelLinkProtectionOff unprotected;  // the other user may link root's files
    for (const Setting& setting : {dump_setting, log_setting}) {
        for (const PlantRow& row : plant_rows) {
            SCOPED_TRACE(std::string(setting.name) + ": " + row.name);
            Place place;
            ASSERT_TRUE(row.plant(place)) << "the plant failed";
            int reader = -1;
            if (row.with_reader) reader = ::open(place.path.c_str(), O_RDONLY | O_NONBLOCK);
            const FileTree before(place.directory.path());
            const FileTree others = place.others();
            std::string old_bytes =
                fs::is_regular_file(fs::symlink_status(place.path)) ? read_file(place.path) : "";

            ProcessResult result =
                run_process(built_program(setting.program), options_for(setting, place));

            if (row.refused) {
                EXPECT_EQ(result.exit_status, refused_setting_status);
                EXPECT_EQ(result.err.rfind(std::string(setting.program) + ": host setting " +
                                               setting.name + ": cannot write '" +
                                               place.path.string() + "': ",
                                           0),
                          0u)
                    << result.err;
                EXPECT_EQ(FileTree(place.directory.path()), before);
            } else {
                EXPECT_EQ(result.exit_status, 0) << result.err;
                EXPECT_EQ(place.others(), others);
                ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(place.path)));
                expect_written(setting, old_bytes, read_file(place.path));
                struct stat info {};
                ASSERT_EQ(::lstat(place.path.c_str(), &info), 0);
                if (old_bytes.empty()) {
                    EXPECT_EQ(info.st_mode & 07777, 0644u);
                }
            }
            EXPECT_EQ(read_file(place.victim), secret);
            EXPECT_EQ(read_file(place.readable_only_by_root), secret);
            EXPECT_FALSE(fs::exists(place.victim.parent_path() / "made"));
            if (reader >= 0) {
                char byte;
                EXPECT_LE(::read(reader, &byte, 1), 0);  // nothing came down the FIFO
                ::close(reader);
            }
        }
    }
}

// The path's directory reached through a link: the other user's link to root's private directory
// is refused at start, and nothing is made there; root's own link is followed.
TEST(SettingFilePlants, ALinkOnTheWayIsFollowedOnlyByTheLinkRule) {
    if (!running_as_root()) GTEST_SKIP() << "needs root, to be the user another one plants for";
    KernelLinkProtectionOff unprotected;
    for (const Setting& setting : {dump_setting, log_setting}) {
        for (bool theirs : {true, false}) {
            SCOPED_TRACE(std::string(setting.name) + (theirs ? ": their link" : ": root's link"));
            Place place;
            const fs::path link = place.shared / "pwrun";
            auto plant = [&] {
                return ::symlink(place.victim.parent_path().c_str(), link.c_str()) == 0;
            };
            ASSERT_TRUE(theirs ? planted_by_other(plant) : plant());
            place.path = link / "target";
            const FileTree before(place.directory.path());
            ProcessResult result =
                run_process(built_program(setting.program), options_for(setting, place));
            const fs::path made = place.victim.parent_path() / "target";
            if (theirs) {
                EXPECT_EQ(result.exit_status, refused_setting_status);
                EXPECT_EQ(result.err, std::string(setting.program) + ": host setting " +
                                          setting.name + ": cannot write '" + place.path.string() +
                                          "': its way crosses a link of another user\n");
                EXPECT_EQ(FileTree(place.directory.path()), before);
            } else {
                EXPECT_EQ(result.exit_status, 0) << result.err;
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(made)));
            }
            EXPECT_EQ(read_file(place.victim), secret);
        }
    }
}

struct LaterPlantRow {
    const char* name;
    bool fifo;  // else a link to root's private file
    bool with_reader;
    int signal;  // 0: ended by N and a key
};

const LaterPlantRow later_plant_rows[] = {
    {"a link, then N and a key", false, false, 0},
    {"a FIFO with a reader, then TERM", true, true, SIGTERM},
    {"a FIFO, then INT", true, false, SIGINT},
    {"a FIFO with a reader, then HUP", true, true, SIGHUP},
    {"a link, then QUIT", false, false, SIGQUIT},
};

TEST(SettingFilePlants, DumpPathFilledWhilePwbootWaitsIsReplacedAtTheEnd) {
    if (!running_as_root()) GTEST_SKIP() << "needs root, to be the user another one plants for";
    for (const LaterPlantRow& row : later_plant_rows) {
        SCOPED_TRACE(row.name);
        Place place;
        ProcessOptions options = options_for(dump_setting, place);
        options.input.clear();
        options.settings.erase("PW_SCREEN");  // the screen on standard output: the question shows
        LiveProcess pwboot(built_program("pwboot"), options);
        ASSERT_TRUE(pwboot.wait_for_output("Press  Y   or  N  "));
        ASSERT_TRUE(as_other_user([&] {
            return row.fifo ? ::mkfifo(place.path.c_str(), 0666) == 0
                            : ::symlink(place.victim.c_str(), place.path.c_str()) == 0;
        }));
        int reader = row.with_reader ? ::open(place.path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        const FileTree others = place.others();
        if (row.signal != 0)
            pwboot.send_signal(row.signal);
        else
            pwboot.type("nx");
        ProcessResult result = pwboot.finish(std::chrono::seconds(30));  // nothing may wait

        EXPECT_EQ(result.exit_status, row.signal == 0 ? 0 : 128 + row.signal) << result.err;
        // The dump of the display (the text itself went to standard output): 25 rows, the
        // cursor and the bells.
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(place.path)));
        std::string dump = read_file(place.path);
        EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 27) << dump;
        EXPECT_NE(dump.find("\nbells 0\n"), std::string::npos) << dump;
        EXPECT_EQ(place.others(), others);
        EXPECT_EQ(read_file(place.victim), secret);
        if (reader >= 0) {
            char byte;
            EXPECT_LE(::read(reader, &byte, 1), 0);
            ::close(reader);
        }
    }
}

}  // namespace
