/*
 * Finds the byte at which a FAT file system starts, using only the first 512 bytes of an image or
 * device. find_volume first tries the sector as a FAT boot sector and reads it as a partition
 * table only when that fails, since a FAT boot sector commonly carries the same 55h AAh signature.
 * The result is either a Volume or a NoVolume, whose reason is a clause starting with "it" or
 * "none" for the caller to build into a message.
 */
#include "deploy/partition_table.h"

namespace deploy {

namespace {
constexpr std::size_t table_offset = 446;
constexpr std::size_t entry_size = 16;
constexpr std::size_t type_offset = 4;
constexpr std::size_t first_sector_offset = 8;
constexpr std::size_t signature_offset = 510;
constexpr std::uint8_t protective_gpt_type = 0xEE;

// Reads `count` bytes, least significant first: 00 08 00 00 gives 800h, or 2048. `count` may be at
// most 4, and the caller must have checked the length, as the indexing does not.
std::uint32_t little_endian(std::string_view bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = count; i-- > 0;)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Zero needs its own test: 0 & (0 - 1) is 0 as well.
bool is_power_of_two(std::uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

std::string hex_byte(std::uint8_t value) {
    constexpr char digits[] = "0123456789ABCDEF";
    return {digits[value >> 4], digits[value & 0xF], 'h'};
}
}  // namespace

bool is_fat_boot_sector(std::string_view sector) {
    if (sector.size() < boot_sector_size) return false;
    // Where char is signed, EBh would read as a negative number and never equal 0xEB without the
    // cast.
    const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(sector[at]); };
    const bool jumps = (byte(0) == 0xEB && byte(2) == 0x90) || byte(0) == 0xE9;
    const std::uint32_t bytes_per_sector = little_endian(sector, 11, 2);
    const std::uint32_t sectors_per_cluster = byte(13);
    const std::uint32_t reserved_sectors = little_endian(sector, 14, 2);
    const std::uint32_t fats = byte(16);
    return jumps && is_power_of_two(bytes_per_sector) && bytes_per_sector >= 512 &&
           bytes_per_sector <= 4096 && is_power_of_two(sectors_per_cluster) &&
           reserved_sectors >= 1 && (fats == 1 || fats == 2);
}

bool is_fat_partition_type(std::uint8_t type) {
    switch (type) {
        case 0x01:  // FAT12
        case 0x04:  // FAT16 below 32 MiB
        case 0x06:  // FAT16
        case 0x0B:  // FAT32
        case 0x0C:  // FAT32, reached by LBA
        case 0x0E:  // FAT16, reached by LBA
            return true;
        default:
            return false;
    }
}

std::variant<Volume, NoVolume> find_volume(std::string_view first_sector, int wanted,
                                           std::uint32_t sector_size) {
    // The fixed offsets used below rely on this check: the fourth entry starts at 494 and the
    // signature ends at 511.
    if (first_sector.size() < boot_sector_size) return NoVolume{"it is shorter than one sector"};
    const bool whole = is_fat_boot_sector(first_sector);
    const bool has_table = !whole &&
                           static_cast<std::uint8_t>(first_sector[signature_offset]) == 0x55 &&
                           static_cast<std::uint8_t>(first_sector[signature_offset + 1]) == 0xAA;
    if (whole) {
        if (wanted != 0)
            return NoVolume{
                "it has no partition table: its FAT file system fills it (leave out "
                "--partition)"};
        return Volume{0, 0};
    }
    if (!has_table) return NoVolume{"it holds neither a FAT file system nor a partition table"};
    for (int number = 1; number <= primary_partitions; ++number) {
        const std::size_t entry = table_offset + entry_size * (number - 1);
        const auto type = static_cast<std::uint8_t>(first_sector[entry + type_offset]);
        // Tested before the filter on `wanted`, so a protective entry ahead of the wanted one is
        // reported too.
        if (type == protective_gpt_type)
            return NoVolume{
                "it has a GUID partition table, which pwdeploy does not read: mount "
                "the partition and give pwdeploy its directory"};
        if (wanted != 0 && number != wanted) continue;
        // Held in 64 bits so that the product below does not wrap: 8388608 sectors of 512 bytes
        // are already 4 GiB.
        const std::uint64_t start = little_endian(first_sector, entry + first_sector_offset, 4);
        if (is_fat_partition_type(type) && start != 0) return Volume{start * sector_size, number};
        if (wanted != 0)
            return NoVolume{"its partition " + std::to_string(number) +
                            (type == 0 ? " is empty" : " is of type " + hex_byte(type)) +
                            ", not FAT"};
    }
    return NoVolume{"none of its primary partitions is a FAT one"};
}

}  // namespace deploy
