// The README's commands for the card and for DOS media, run as written: every shell block of
// the sections from "Programming the real card" to "The terminal" carries a tag
// (`<!-- readme-test: KIND -->`), and the blocks of a kind are run by one bash -e, as a user
// pastes them into one shell, in the order a user follows them, in a private mount namespace
// where /mnt, /media and /tmp are the test's own. The DOS media are a directory (a partition
// already mounted, an emulator's drive folder), a disk image made with mkfs.fat and mtools,
// the image's partition as the device /dev/sdb1 (a loop device), and, where the kernel has
// vfat, that partition mounted as the README mounts it. Where vfat is missing, only the lines
// that need it (mount, umount) are skipped, and the test says so; the directory then stands at
// /mnt/dos.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/private_mounts.h"
#include "tests/support/process.h"
#include "tests/support/shell.h"
#include "tests/support/source_dir.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;
namespace fs = std::filesystem;

constexpr const char* first_section = "## Programming the real card";
constexpr const char* after_last_section = "## What the programs show";
constexpr const char* tag_start = "<!-- readme-test: ";
constexpr const char* tag_end = " -->";
constexpr std::size_t block_indent = 4;

// The image the README's examples use: one FAT16 partition from sector 2048 (1 MiB) on.
constexpr std::size_t image_mib = 34;
constexpr std::size_t sector = 512;
constexpr std::size_t partition_start = 2048;

struct Block {
    std::string kind;
    std::vector<std::string> lines;
};

// The tagged shell blocks of the sections, in order; an untagged block is a failure.
std::vector<Block> readme_blocks() {
    std::ifstream readme(source_dir() / "README.md");
    std::vector<Block> blocks;
    bool inside = false;
    std::string pending_kind;
    bool in_block = false;
    for (std::string line; std::getline(readme, line);) {
        if (line == first_section) inside = true;
        if (line == after_last_section) break;
        if (!inside) continue;
        bool indented = line.rfind(std::string(block_indent, ' '), 0) == 0;
        if (indented) {
            if (!in_block) {
                EXPECT_FALSE(pending_kind.empty()) << "a shell block without a tag: " << line;
                blocks.push_back({pending_kind, {}});
                pending_kind.clear();
                in_block = true;
            }
            blocks.back().lines.push_back(line.substr(block_indent));
            continue;
        }
        if (!line.empty()) in_block = false;
        if (line.rfind(tag_start, 0) == 0) {
            std::size_t end = line.find(tag_end);
            pending_kind =
                line.substr(std::string(tag_start).size(), end - std::string(tag_start).size());
        }
    }
    return blocks;
}

std::string lf_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}
std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// The boot file as it was written on Linux, and what the README's steps make of it.
const std::vector<std::string> boot_lines = {"ECHO OFF", "PATH C:\\DOS", "REM PWTUNE 3",
                                             "SET BLASTER=A220"};
const std::vector<std::string> finished_lines = {"ECHO OFF", "PATH C:\\DOS", "PWTUNE 5",
                                                 "SET BLASTER=A220"};
const std::string earlier_backup = "an AUTOEXEC.OLD of an earlier run\r\n";
const std::string programmer_bytes = "MZ the card's programmer";

// Why there is no loop device for the image's partition here, empty when there is one.
std::string loop_missing_reason() {
    if (!fs::exists("/dev/loop-control")) return "there are no loop devices (/dev/loop-control)";
    return "";
}

// Why the kernel cannot mount a FAT partition here, empty when it can.
std::string vfat_missing_reason() {
    std::ifstream filesystems("/proc/filesystems");
    bool vfat = false;
    for (std::string line; std::getline(filesystems, line);)
        vfat = vfat || (line.size() >= 4 && line.substr(line.size() - 4) == "vfat");
    if (!vfat) return "the kernel has no vfat file system (not in /proc/filesystems)";
    return loop_missing_reason();
}

bool needs_vfat(const std::string& line) {
    return line.rfind("mount ", 0) == 0 || line.rfind("umount ", 0) == 0;
}

class Readme : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string reason = unavailable_reason(directory.path());
        if (!reason.empty()) GTEST_SKIP() << "no private mounts: " << reason;
        for (const Block& block : readme_blocks()) blocks[block.kind].push_back(block);
        vfat_missing = vfat_missing_reason();
        fs::create_directories(work);
        fs::create_directories(dos);
    }

    // A FAT16 image whose partition starts at sector 2048 and holds `files`.
    void make_image(const std::map<std::string, std::string>& files) {
        const fs::path image = work / "disk.img";
        {
            std::ofstream out(image, std::ios::binary);
            out.seekp(static_cast<std::streamoff>(image_mib << 20) - 1);
            out.put('\0');
        }
        // The partition table: one entry of type 06h (FAT16), its first sector and size.
        std::fstream table(image, std::ios::in | std::ios::out | std::ios::binary);
        unsigned char entry[16] = {};
        entry[4] = 0x06;
        auto put32 = [&](int at, std::uint32_t value) {
            for (int i = 0; i < 4; ++i) entry[at + i] = static_cast<unsigned char>(value >> 8 * i);
        };
        const std::size_t sectors = (image_mib << 20) / sector;
        put32(8, partition_start);
        put32(12, static_cast<std::uint32_t>(sectors - partition_start));
        table.seekp(446);
        table.write(reinterpret_cast<const char*>(entry), sizeof entry);
        table.seekp(510);
        table.write("\x55\xAA", 2);
        table.close();
        const std::size_t kib = (sectors - partition_start) * sector / 1024;
        ASSERT_EQ(run_shell("mkfs.fat -F 16 --offset " + std::to_string(partition_start) + " " +
                            shell_quote(image.string()) + " " + std::to_string(kib) + " >/dev/null")
                      .exit_status,
                  0);
        for (const auto& [name, bytes] : files) {
            write_file(work / "file", bytes);
            ASSERT_EQ(run_shell("mcopy -i " + shell_quote(image.string()) + "@@1M " +
                                shell_quote((work / "file").string()) + " ::" + name)
                          .exit_status,
                      0);
        }
        fs::remove(work / "file");
    }

    // A file of the image's partition, through mtools.
    std::string image_file(const std::string& name) {
        return shell_output("mtype -i " + shell_quote((work / "disk.img").string()) +
                            "@@1M ::" + name + " 2>/dev/null");
    }

    // fsck.fat -n on the image's partition: clean when its exit status is 0.
    ShellResult file_system_check() {
        return run_shell("dd if=" + shell_quote((work / "disk.img").string()) +
                         " of=" + shell_quote((work / "partition.img").string()) + " bs=512 skip=" +
                         std::to_string(partition_start) + " status=none && fsck.fat -n " +
                         shell_quote((work / "partition.img").string()) + " 2>&1");
    }

    // Runs the blocks of the kinds, in order, each kind's by one bash -e from /mnt/work, in a
    // namespace where /mnt/work is `work` (HOME is /mnt/work/home), /mnt/dos is `dos` (with
    // `image_at_sdb1` the image's partition is /dev/sdb1, and where vfat is there, /mnt/dos
    // is left for the README to mount it on), /media/floppy holds PWTUNE.EXE and /tmp is
    // empty. Gives the exit status of the first kind that failed, 0 when none did.
    int run_blocks(const std::vector<std::string>& kinds, bool image_at_sdb1 = false) {
        std::string script;
        for (const std::string& kind : kinds) {
            EXPECT_FALSE(blocks[kind].empty()) << "no block of kind " << kind;
            std::string text;
            for (const Block& block : blocks[kind]) {
                for (const std::string& line : block.lines) {
                    if (!vfat_missing.empty() && needs_vfat(line)) {
                        std::cout << "[ skipped  ] " << line << ": " << vfat_missing << "\n";
                        continue;
                    }
                    text += line + "\n";
                }
            }
            // Each kind reads the keys from their start: pwboot reads ahead all that waits.
            script += "(cd /mnt/work && bash -e -c " + shell_quote(text) +
                      ") </mnt/test/keys || exit $?\n";
        }
        // The child sees the test's directory at /mnt/test: its /tmp is a new one.
        const fs::path log = directory / "log.txt", keys = directory / "keys";
        write_file(keys, std::string(16, 'y'));
        PrivateMounts mounts(directory / "refused.txt");
        PrivateRun child = mounts.run([&](PrivateMounts& m) {
            std::string loop;
            if (image_at_sdb1) loop = attach_partition(m);
            m.mount_tmpfs("/mnt", 1 << 20);
            for (const char* made : {"/mnt/test", "/mnt/work", "/mnt/dos", "/mnt/bin"})
                fs::create_directory(made);
            m.bind_mount(directory.path(), "/mnt/test");
            m.bind_mount(work, "/mnt/work");
            // The built programs, wherever the checkout is (under /tmp, say, which is the
            // child's own from here on).
            m.bind_mount(fs::path(built_program("pwboot")).parent_path(), "/mnt/bin");
            if (!image_at_sdb1 || !vfat_missing.empty()) m.bind_mount(dos, "/mnt/dos");
            fs::create_directories(work / "home");
            m.mount_tmpfs("/media", 1 << 20);
            fs::create_directory("/media/floppy");
            write_file("/media/floppy/PWTUNE.EXE", programmer_bytes);
            m.mount_tmpfs("/tmp", 1 << 20);
            std::string path =
                "/mnt/bin:/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";
            int status = std::system(
                ("env -i PATH=" + shell_quote(path) + " LANG=C.UTF-8 HOME=/mnt/work/home bash -c " +
                 shell_quote(script) + " </mnt/test/keys >/mnt/test/log.txt 2>&1")
                    .c_str());
            if (!loop.empty()) run_shell("losetup -d " + loop);
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        });
        EXPECT_FALSE(child.refused) << child.reason;
        last_log = read_file(log);
        return child.exit_status;
    }

    // In the child: the image's partition on a loop device, standing as /dev/sdb1 in a /dev
    // of the child's own beside the devices that the commands use.
    std::string attach_partition(PrivateMounts& m) {
        ShellResult attached =
            run_shell("losetup --find --show --offset " + std::to_string(partition_start * sector) +
                      " " + shell_quote((work / "disk.img").string()));
        std::string loop = attached.output.substr(0, attached.output.find('\n'));
        if (attached.exit_status != 0 || loop.empty()) m.refuse_because("losetup failed");
        const fs::path stage = directory / "dev";
        fs::create_directories(stage);
        m.mount_tmpfs(stage, 1 << 20);
        std::vector<std::pair<std::string, std::string>> nodes = {
            {"/dev/null", "null"},
            {"/dev/zero", "zero"},
            {"/dev/loop-control", "loop-control"},
            {loop, "sdb1"}};
        for (const auto& entry : fs::directory_iterator("/dev"))
            if (entry.path().filename().string().rfind("loop", 0) == 0 &&
                entry.path().filename() != "loop-control")
                nodes.push_back({entry.path().string(), entry.path().filename().string()});
        for (const auto& [node, name] : nodes) {
            write_file(stage / name, "");
            m.bind_mount(node, stage / name);
        }
        if (::mount(stage.c_str(), "/dev", nullptr, MS_MOVE, nullptr) != 0)
            m.refuse("moving the child's /dev in place");
        return loop;
    }

    TempDirectory directory;
    fs::path work = directory / "work";
    fs::path dos = directory / "dos";
    std::map<std::string, std::vector<Block>> blocks;
    std::string vfat_missing;
    std::string last_log;
};

TEST_F(Readme, EveryBlockOfTheSectionsIsTaggedAndEveryTagIsRun) {
    const std::set<std::string> run_kinds = {"anywhere", "partition", "unplug", "device",
                                             "image",    "folder",    "script", "by-hand"};
    for (const auto& [kind, of_kind] : blocks) EXPECT_TRUE(run_kinds.count(kind)) << kind;
    EXPECT_EQ(blocks.size(), run_kinds.size());
}

TEST_F(Readme, TheCardsCommandsRunAsWritten) {
    EXPECT_EQ(run_blocks({"anywhere"}), 0) << last_log;
    EXPECT_NE(last_log.find("Setting is 5"), std::string::npos) << last_log;
    EXPECT_NE(last_log.find("OUT 0200 0B"), std::string::npos) << last_log;
    EXPECT_NE(last_log.find("a card answered"), std::string::npos) << last_log;
}

// A partition (a directory where vfat is missing), its boot file written on Linux: pwdeploy
// installs the new one with CR LF ends, keeps the old one beside an earlier backup of the
// user's, and copies PWTUNE.EXE; then the medium is synced and unmounted.
TEST_F(Readme, APartitionIsInstalledAndUnplugged) {
    bool on_image = vfat_missing.empty();
    std::map<std::string, std::string> files = {{"AUTOEXEC.BAT", lf_lines(boot_lines)},
                                                {"AUTOEXEC.OLD", earlier_backup}};
    if (on_image) {
        make_image(files);
    } else {
        for (const auto& [name, bytes] : files) write_file(dos / name, bytes);
    }
    ASSERT_EQ(run_blocks({"partition", "unplug"}, on_image), 0) << last_log;
    auto file = [&](const std::string& name) {
        return on_image ? image_file(name) : read_file(dos / name);
    };
    EXPECT_EQ(file("AUTOEXEC.BAT"), crlf_lines(finished_lines));
    EXPECT_EQ(file("AUTOEXEC.001"), lf_lines(boot_lines));
    EXPECT_EQ(file("AUTOEXEC.OLD"), earlier_backup);
    EXPECT_EQ(file("PWTUNE.EXE"), programmer_bytes);
    if (!on_image) {
        EXPECT_FALSE(fs::exists(dos / "PWTEMP.BAT"));
    }
}

// The image's partition as a device, without a FAT driver: pwdeploy reaches it through mtools,
// and the file system stays whole.
TEST_F(Readme, ADeviceIsInstalledWithoutMountingIt) {
    const std::string reason = loop_missing_reason();
    if (!reason.empty()) GTEST_SKIP() << reason;
    make_image({{"AUTOEXEC.BAT", crlf_lines(boot_lines)}});
    ASSERT_EQ(run_blocks({"device"}, true), 0) << last_log;
    EXPECT_EQ(image_file("AUTOEXEC.BAT"), crlf_lines(finished_lines));
    EXPECT_EQ(image_file("AUTOEXEC.001"), crlf_lines(boot_lines));
    EXPECT_EQ(image_file("PWTUNE.EXE"), programmer_bytes);
    EXPECT_EQ(file_system_check().exit_status, 0) << file_system_check().output;
}

// A disk image as an ordinary user would have it, and an emulator's drive folder whose boot
// file is named in small letters: each keeps its name.
TEST_F(Readme, AnImageAndAnEmulatorsFolder) {
    make_image({{"AUTOEXEC.BAT", crlf_lines(boot_lines)}});
    const fs::path folder = work / "home" / "dosbox" / "c";
    fs::create_directories(folder);
    write_file(folder / "autoexec.bat", crlf_lines(boot_lines));
    ASSERT_EQ(run_blocks({"image", "folder"}), 0) << last_log;
    EXPECT_EQ(image_file("AUTOEXEC.BAT"), crlf_lines(finished_lines));
    EXPECT_EQ(image_file("AUTOEXEC.001"), crlf_lines(boot_lines));
    EXPECT_EQ(file_system_check().exit_status, 0) << file_system_check().output;
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"autoexec.bat", "autoexec.001"}));
    EXPECT_EQ(read_file(folder / "autoexec.bat"), crlf_lines(finished_lines));
}

// The script's line installs even a change that needs consent (a PATH that names PWTUNE).
TEST_F(Readme, TheScriptsLineGivesConsent) {
    const std::vector<std::string> path_with_pwtune = {"ECHO OFF", "PATH C:\\DOS;C:\\PWTUNE"};
    make_image({{"AUTOEXEC.BAT", crlf_lines(path_with_pwtune)}});
    ASSERT_EQ(run_blocks({"script"}), 0) << last_log;
    EXPECT_NE(last_log.find("installed"), std::string::npos) << last_log;
    EXPECT_EQ(image_file("AUTOEXEC.BAT"), crlf_lines({"ECHO OFF", "PWTUNE 5"}));
    EXPECT_EQ(image_file("AUTOEXEC.001"), crlf_lines(path_with_pwtune));
}

// By hand, on a directory: the boot file keeps its name, every old one is kept, and the diff
// shows what changes.
TEST_F(Readme, ByHandTheBootFileIsKept) {
    write_file(dos / "autoexec.bat", crlf_lines(boot_lines));
    write_file(dos / "AUTOEXEC.OLD", earlier_backup);
    ASSERT_EQ(run_blocks({"by-hand"}), 0) << last_log;
    EXPECT_NE(last_log.find("< REM PWTUNE 3"), std::string::npos) << last_log;
    EXPECT_EQ(read_file(dos / "autoexec.bat"), crlf_lines(finished_lines));
    EXPECT_EQ(read_file(dos / "AUTOEXEC.OLD"), crlf_lines(boot_lines));
    EXPECT_EQ(read_file(dos / "AUTOEXEC.OLD.~1~"), earlier_backup);
    EXPECT_EQ(read_file(dos / "PWTUNE.EXE"), programmer_bytes);
    EXPECT_FALSE(fs::exists(dos / "PWTEMP.BAT"));
}

}  // namespace
