// pwdeploy run as a script would run it (pwboot's keys from standard input, a headless
// display), and the DOS media it runs on: directories, and FAT16 and FAT32 disk images made
// with mkfs.fat, with a partition table of one partition or without one, read back through
// mtools and checked with fsck.fat -n.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/shell.h"
#include "tests/support/temp_directory.h"

namespace pw::testing {

// Y for pwboot's question, then a key for its final prompt.
inline constexpr const char* pwboot_yes = "yy";

inline ProcessResult run_pwdeploy(const std::vector<std::string>& arguments,
                                  const std::string& keys = pwboot_yes,
                                  const std::map<std::string, std::string>& settings = {}) {
    ProcessOptions options;
    options.arguments = arguments;
    options.input = keys;
    options.settings = {{"PW_SCREEN", "headless"}};
    for (const auto& [name, value] : settings) options.settings[name] = value;
    return run_process(built_program("pwdeploy"), options);
}

inline constexpr std::size_t image_sector = 512;
inline constexpr std::size_t partition_start = 2048;  // sectors: 1 MiB

struct ImageKind {
    const char* name;
    int fat_bits;  // 12, 16 or 32
    bool partitioned;
    std::size_t mib = 40;  // room for FAT32's clusters
};

inline std::uint64_t volume_offset(const ImageKind& kind) {
    return kind.partitioned ? partition_start * image_sector : 0;
}

// mtools' name of the image's volume.
inline std::string mtools_drive(const std::filesystem::path& image, const ImageKind& kind) {
    return shell_quote(image.string() + "@@" + std::to_string(volume_offset(kind)));
}

// Makes the image, its partition table (one entry of type 06h or 0Ch from sector 2048) if it
// has one, its file system, and the files in its root (mcopy keeps each name's case).
inline void make_image(const std::filesystem::path& image, const ImageKind& kind,
                       const std::map<std::string, std::string>& files) {
    const std::size_t sectors = (kind.mib << 20) / image_sector;
    {
        std::ofstream out(image, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(kind.mib << 20) - 1);
        out.put('\0');
    }
    std::size_t volume_sectors = sectors;
    if (kind.partitioned) {
        volume_sectors = sectors - partition_start;
        unsigned char entry[16] = {};
        entry[4] = kind.fat_bits == 32 ? 0x0C : 0x06;
        auto put32 = [&](int at, std::uint32_t value) {
            for (int i = 0; i < 4; ++i) entry[at + i] = static_cast<unsigned char>(value >> 8 * i);
        };
        put32(8, partition_start);
        put32(12, static_cast<std::uint32_t>(volume_sectors));
        std::fstream table(image, std::ios::in | std::ios::out | std::ios::binary);
        table.seekp(446);
        table.write(reinterpret_cast<const char*>(entry), sizeof entry);
        table.seekp(510);
        table.write("\x55\xAA", 2);
    }
    std::string command = "mkfs.fat -F " + std::to_string(kind.fat_bits) +
                          (kind.fat_bits == 32 ? " -s 1" : "") +
                          (kind.partitioned ? " --offset " + std::to_string(partition_start) : "") +
                          " " + shell_quote(image.string()) + " " +
                          std::to_string(volume_sectors * image_sector / 1024) + " >/dev/null 2>&1";
    ASSERT_EQ(run_shell(command).exit_status, 0) << command;
    const std::filesystem::path staged = image.string() + ".file";
    for (const auto& [name, bytes] : files) {
        write_file(staged, bytes);
        ASSERT_EQ(run_shell("mcopy -i " + mtools_drive(image, kind) + " " +
                            shell_quote(staged.string()) + " " + shell_quote("::" + name))
                      .exit_status,
                  0)
            << name;
    }
    std::filesystem::remove(staged);
}

// Every file in the image's root, by its name as mdir shows it.
inline std::map<std::string, std::string> image_files(const std::filesystem::path& image,
                                                      const ImageKind& kind) {
    std::map<std::string, std::string> files;
    std::string listing = shell_output("mdir -a -b -i " + mtools_drive(image, kind) + " ::/");
    for (std::size_t at = 0; at < listing.size();) {
        std::size_t end = listing.find('\n', at);
        std::string line = listing.substr(at, end - at);
        at = end == std::string::npos ? listing.size() : end + 1;
        if (line.empty() || line.back() == '/') continue;
        std::string name = line.substr(line.rfind('/') + 1);
        files[name] =
            shell_output("mtype -i " + mtools_drive(image, kind) + " " + shell_quote("::" + name));
    }
    return files;
}

// fsck.fat -n on the image's file system: its exit status (0: clean) and what it said.
inline ShellResult check_file_system(const std::filesystem::path& image, const ImageKind& kind) {
    std::string volume = image.string();
    if (kind.partitioned) {
        volume += ".volume";
        run_shell("dd if=" + shell_quote(image.string()) + " of=" + shell_quote(volume) +
                  " bs=512 skip=" + std::to_string(partition_start) + " status=none");
    }
    ShellResult checked = run_shell("fsck.fat -n " + shell_quote(volume) + " 2>&1");
    if (kind.partitioned) std::filesystem::remove(volume);
    return checked;
}

}  // namespace pw::testing
