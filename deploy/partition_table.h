// Where the FAT file system of a disk image or a block device begins: the image's first
// sector is either a FAT boot sector (a file system on the whole image, as mkfs.fat makes it
// on a file) or a master boot record, whose four entries name the primary partitions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace deploy {

inline constexpr std::size_t boot_sector_size = 512;
inline constexpr int primary_partitions = 4;

struct Volume {
    std::uint64_t offset = 0;  // in bytes
    int partition = 0;         // 1 to 4; 0: the whole image
};

struct NoVolume {
    std::string reason;  // "it has no FAT partition", say
};

// Whether the sector is the boot sector of a FAT file system: a jump, then a BIOS parameter
// block whose sizes are ones that FAT allows.
bool is_fat_boot_sector(std::string_view sector);

// Whether the partition type is one of FAT12, FAT16 or FAT32 (01h, 04h, 06h, 0Bh, 0Ch, 0Eh).
bool is_fat_partition_type(std::uint8_t type);

// The file system to use: partition `wanted` (1 to 4) when it is given (0: none), else the
// first FAT partition, else the whole image when its first sector is a FAT boot sector.
// `sector_size` is the size of the sectors the partition table counts in.
std::variant<Volume, NoVolume> find_volume(std::string_view first_sector, int wanted,
                                           std::uint32_t sector_size);

}  // namespace deploy
