#!/usr/bin/env bash
# Times a whole pwdeploy run against pwboot alone, in one hyperfine run, and prints the medians
# and their ratios: pwdeploy on a FAT16 disk image with a partition table (through mtools: the
# boot file read, pwboot, the checks, the backup, the new boot file, each read back), pwdeploy on
# a directory (each file synced), and pwboot on that directory, each answered Y and a key. Every
# run starts from the same image and boot file. RUNS sets the number of timed runs (30 unless
# set), BENCH_DIR the file system (the directory of mktemp by default), BIN another build's bin.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${BIN:-$root/build/bin}
[ -x "$bin/pwdeploy" ] || { echo "build first: bash tools/test.sh" >&2; exit 1; }
work=$(mktemp -d ${BENCH_DIR:+-p "$BENCH_DIR"})
trap 'rm -rf "$work"' EXIT
cd "$work"
printf yy > keys
printf 'ECHO OFF\r\nPROMPT $P$G\r\nPATH C:\\DOS;C:\\UTIL\r\nSET BLASTER=A220 I5 D1\r\n' > boot
# A 40 MiB image, one FAT16 partition (type 06h) from sector 2048 on.
truncate -s 40M base.img
python3 - <<'PY'
import struct
with open("base.img", "r+b") as image:
    entry = bytearray(16)
    entry[4] = 0x06
    entry[8:16] = struct.pack("<II", 2048, 40 * 2048 - 2048)
    image.seek(446)
    image.write(entry)
    image.seek(510)
    image.write(b"\x55\xaa")
PY
mkfs.fat -F 16 --offset 2048 base.img $(((40 * 2048 - 2048) / 2)) >/dev/null
mcopy -i base.img@@1M boot ::AUTOEXEC.BAT
mkdir c
export PW_SCREEN=headless
hyperfine --warmup 3 --runs "${RUNS:-30}" --export-json times.json \
    -n image --prepare 'cp base.img disk.img' "$bin/pwdeploy disk.img 5 < keys > /dev/null" \
    -n directory --prepare 'rm -f c/*; cp boot c/AUTOEXEC.BAT' "$bin/pwdeploy c 5 < keys > /dev/null" \
    -n pwboot --prepare 'rm -f c/*; cp boot c/AUTOEXEC.BAT' \
    "PW_DRIVE_C=c $bin/pwboot C: 5 < keys > /dev/null" >/dev/null
python3 - <<'PY'
import json
r = {x["command"]: x["median"] for x in json.load(open("times.json"))["results"]}
for name in ("image", "directory"):
    print(f"pwdeploy on the {name}: median {r[name]*1e3:.1f} ms, "
          f"{r[name]/r['pwboot']:.1f} x pwboot alone ({r['pwboot']*1e3:.1f} ms)")
PY
