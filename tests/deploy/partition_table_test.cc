/*
 * Checks how the FAT volume is found on an image or a device from its first sector. The helpers
 * build that sector in memory, either as a master boot record with chosen entries or as the boot
 * sector of a FAT file system, and find_volume answers with a Volume or a NoVolume. Both kinds end
 * in 55AA, so that mark cannot tell them apart.
 */
#include "deploy/partition_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace deploy {
namespace {

struct Entry {
    std::uint8_t type;
    std::uint32_t first_sector;
};

// Writes the value with its low byte first, as the partition table stores it: 2048 (0x800) becomes
// 00 08 00 00.
void put32(std::string& sector, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) sector[at + i] = static_cast<char>(value >> (8 * i));
}

// A master boot record: boot code that begins as such code does, the four entries, 55AA.
std::string master_boot_record(const std::vector<Entry>& entries) {
    std::string sector(boot_sector_size, '\0');
    sector[0] = static_cast<char>(0xFA);  // cli
    sector[1] = 0x33;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The table begins at byte 446 and an entry takes 16 bytes, so the second is at 462 with
        // its type at 466 and its first sector at 470. Four entries end at 510, where the mark
        // begins, so a caller may give no more than four.
        const std::size_t entry = 446 + 16 * i;
        sector[entry + 4] = static_cast<char>(entries[i].type);
        put32(sector, entry + 8, entries[i].first_sector);
        // A sector count other than zero, so that the entry describes a partition with some
        // length.
        put32(sector, entry + 12, 1000);
    }
    sector[510] = 0x55;
    sector[511] = static_cast<char>(0xAA);
    return sector;
}

// The boot sector mkfs.fat writes: EB 3C 90, 512 bytes a sector, 4 a cluster, 4 reserved,
// two FATs; then 55AA, as in a master boot record.
std::string fat_boot_sector() {
    std::string sector(boot_sector_size, '\0');
    sector[0] = static_cast<char>(0xEB);
    sector[1] = 0x3C;
    sector[2] = static_cast<char>(0x90);
    // The sector size, low byte first: 00 02 is 0x0200, or 512.
    sector[11] = 0x00;
    sector[12] = 0x02;
    sector[13] = 4;
    sector[14] = 4;
    sector[16] = 2;
    sector[510] = 0x55;
    sector[511] = static_cast<char>(0xAA);
    return sector;
}

TEST(PartitionTable, TheVolumeToUse) {
    struct Row {
        const char* name;
        std::string sector;
        int wanted;
        std::uint64_t offset;  // of a volume found
        int partition;         // -1: none found
    };
    // A wanted partition of 0 leaves the choice to find_volume, which takes the first FAT entry,
    // and 0 in the result means the whole image. Partitions count from 1. A named partition is
    // used or refused, never exchanged for another FAT one.
    const Row rows[] = {
        {"a file system on the whole image", fat_boot_sector(), 0, 0, 0},
        {"the first partition", master_boot_record({{0x06, 2048}}), 0, 2048 * 512ull, 1},
        {"the first FAT one", master_boot_record({{0x83, 2048}, {0x0C, 10000}}), 0, 10000 * 512ull,
         2},
        {"a named one", master_boot_record({{0x0E, 63}, {0x0B, 5000}}), 2, 5000 * 512ull, 2},
        {"a named one that is not FAT", master_boot_record({{0x06, 63}, {0x83, 5000}}), 2, 0, -1},
        {"a named one that is empty", master_boot_record({{0x06, 63}}), 3, 0, -1},
        {"no FAT partition", master_boot_record({{0x83, 2048}, {0x05, 9000}}), 0, 0, -1},
        {"a GUID partition table", master_boot_record({{0xEE, 1}}), 0, 0, -1},
        {"no partition table", std::string(boot_sector_size, '\0'), 0, 0, -1},
        {"a partition named on a whole image", fat_boot_sector(), 1, 0, -1},
        {"shorter than a sector", std::string(100, '\0'), 0, 0, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto found = find_volume(row.sector, row.wanted, 512);
        // These rows must end here, since std::get<Volume> on a NoVolume would throw.
        if (row.partition < 0) {
            EXPECT_TRUE(std::holds_alternative<NoVolume>(found));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<Volume>(found)) << std::get<NoVolume>(found).reason;
        EXPECT_EQ(std::get<Volume>(found).offset, row.offset);
        EXPECT_EQ(std::get<Volume>(found).partition, row.partition);
    }
}

TEST(PartitionTable, SectorsOfTheDevicesSize) {
    // The table counts in sectors of the device, so the same entry gives another offset on another
    // device: 256 * 4096 is 1048576 bytes, where 512-byte sectors would give 131072.
    auto found = find_volume(master_boot_record({{0x0C, 256}}), 0, 4096);
    ASSERT_TRUE(std::holds_alternative<Volume>(found));
    EXPECT_EQ(std::get<Volume>(found).offset, 256u * 4096);
}

TEST(PartitionTable, FatTypes) {
    // The FAT types are no unbroken range: 0x05 lies between 0x04 and 0x06 and is refused. The
    // loop variable is an int so that a failure prints a number and not a character.
    for (int type : {0x01, 0x04, 0x06, 0x0B, 0x0C, 0x0E})
        EXPECT_TRUE(is_fat_partition_type(static_cast<std::uint8_t>(type))) << type;
    for (int type : {0x00, 0x05, 0x07, 0x0F, 0x83, 0xEE, 0xEF})
        EXPECT_FALSE(is_fat_partition_type(static_cast<std::uint8_t>(type))) << type;
}

}  // namespace
}  // namespace deploy
