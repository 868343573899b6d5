# The media of the guest tests, on the host (bash, sourced by the runner). A medium is what a
# case's files are on, and the guest gets it as a drive of its own:
#
#   fat16  a disk with a DOS partition table and one FAT16 partition at 1 MiB (16 MiB)
#   fat32  a FAT32 file system over the whole disk (40 MiB), as a card or stick may have it
#   linux  a directory of Linux (an emulator's C: drive, a copy of a medium): its files go to
#          the guest as a tar archive on the drive, which the guest unpacks into a tmpfs and
#          packs again after the step
#
# The FAT media are made with mkfs.fat, filled and read with mtools and checked with
# fsck.fat; their medium is "IMAGE@@OFFSET", as mtools names it. A linux medium is "DIR:IMAGE".
# Each medium kind has its mount kinds in the guest: vfat and msdos for FAT, tmpfs for linux.

export MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null
readonly partition_start_sector=2048 sector_bytes=512 linux_drive_bytes=$((8 << 20))

# "KIND MOUNT FAMILY": the family is what a case's media column names.
readonly medium_kinds=("fat16 vfat fat" "fat16 msdos fat" "fat32 vfat fat" "fat32 msdos fat"
                       "linux tmpfs linux")

# Little-endian bytes of a 32-bit number, as printf escapes.
le32_escapes() {
    printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255))
}

is_directory_medium() { [[ $1 != *@@* ]]; }

# make_medium KIND IMAGE: makes the medium whose drive is IMAGE, prints the medium.
make_medium() {
    local kind=$1 image=$2 sectors
    rm -rf "$image" "$image.d"
    case $kind in
    fat16)
        sectors=$((16 * 2048))
        truncate -s $(((partition_start_sector + sectors) * sector_bytes)) "$image"
        # One partition entry (type 0Eh, FAT16 addressed by LBA) and the boot signature.
        printf "\\x00\\xfe\\xff\\xff\\x0e\\xfe\\xff\\xff$(le32_escapes $partition_start_sector)$(le32_escapes $sectors)" |
            dd of="$image" bs=1 seek=446 conv=notrunc status=none
        printf '\x55\xaa' | dd of="$image" bs=1 seek=510 conv=notrunc status=none
        mkfs.fat -F 16 --offset $partition_start_sector -h $partition_start_sector "$image" \
            $((sectors * sector_bytes / 1024)) >/dev/null
        echo "$image@@$((partition_start_sector * sector_bytes))"
        ;;
    fat32)
        truncate -s 40M "$image"
        mkfs.fat -F 32 -s 1 "$image" >/dev/null
        echo "$image@@0"
        ;;
    linux)
        mkdir "$image.d"
        echo "$image.d:$image"
        ;;
    *)
        echo "no medium kind $kind" >&2
        return 1
        ;;
    esac
}

medium_image() { if is_directory_medium "$1"; then echo "${1#*:}"; else echo "${1%@@*}"; fi; }
# The byte offset of the file system on the drive: "-" for a directory's archive.
medium_offset() { if is_directory_medium "$1"; then echo -; else echo "${1##*@@}"; fi; }
medium_directory() { echo "${1%%:*}"; }

# Before the guest: a directory's files packed onto its drive. After: unpacked again.
pack_medium() {
    is_directory_medium "$1" || return 0
    tar -cf "$(medium_image "$1")" -C "$(medium_directory "$1")" .
    truncate -s $linux_drive_bytes "$(medium_image "$1")"
}
unpack_medium() {
    is_directory_medium "$1" || return 0
    find "$(medium_directory "$1")" -mindepth 1 -delete
    tar -xpf "$(medium_image "$1")" -C "$(medium_directory "$1")"
}

# put_file MEDIUM NAME HOST_FILE: the file on the medium under that name, its case kept.
put_file() {
    if is_directory_medium "$1"; then cp "$3" "$(medium_directory "$1")/$2"; else mcopy -o -i "$1" "$3" "::$2"; fi
}

# set_read_only MEDIUM NAME: DOS's read-only attribute (attrib +r), or no write bits.
set_read_only() {
    if is_directory_medium "$1"; then chmod 0444 "$(medium_directory "$1")/$2"; else mattrib -i "$1" +r "::$2"; fi
}

# Whether the file is read-only: the attribute, or no write bit for its owner.
is_read_only() {
    if is_directory_medium "$1"; then
        [[ $(stat -c %A "$(medium_directory "$1")/$2") != ??w* ]]
    else
        [[ $(mattrib -i "$1" "::$2" | sed 's|::/.*||') == *R* ]]
    fi
}

# The names in the root directory, one a line, sorted: long names where the entry has one,
# hidden and system files included.
names_on() {
    if is_directory_medium "$1"; then
        ls -A "$(medium_directory "$1")" | LC_ALL=C sort
    else
        mdir -a -b -i "$1" :: 2>/dev/null | sed 's|^::/||' | LC_ALL=C sort
    fi
}

# The listing as DOS shows it (8.3 names and their long names, sizes), or as ls does.
listing_of() {
    if is_directory_medium "$1"; then
        ls -lA "$(medium_directory "$1")" | sed 1d
    else
        mdir -a -i "$1" :: 2>&1 | sed -n '/^Directory for/,$p' | sed '1,2d;/^$/d'
    fi
}

# The bytes of a file on the medium, to standard output.
bytes_of() {
    if is_directory_medium "$1"; then cat "$(medium_directory "$1")/$2"; else mtype -i "$1" "::$2"; fi
}

# free_bytes MEDIUM: what a FAT file system has free.
free_bytes() { mdir -i "$1" :: | sed -n 's/ bytes free//p' | tr -d ' '; }

# fsck_medium MEDIUM REPORT: fsck.fat -n on a FAT file system's bytes alone (a partition is
# copied out first); its report goes to REPORT, and its status is the function's.
fsck_medium() {
    local image offset status=0
    image=$(medium_image "$1")
    offset=$(medium_offset "$1")
    if ((offset)); then
        dd if="$image" of="$image.fs" bs=$sector_bytes skip=$((offset / sector_bytes)) status=none
        fsck.fat -n "$image.fs" >"$2" 2>&1 || status=$?
        rm -f "$image.fs"
    else
        fsck.fat -n "$image" >"$2" 2>&1 || status=$?
    fi
    return $status
}
