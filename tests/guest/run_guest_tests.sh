#!/usr/bin/env bash
# The programs on a real kernel: a guest booting Debian's own kernel (linux-image-amd64) under
# QEMU's TCG, with an initramfs of busybox-static and the built programs, runs each case of
# cases.txt and powers off; the host then checks every medium with fsck.fat -n and mtools and
# prints the table of what each case came to.
#
#   bash tests/guest/run_guest_tests.sh BIN_DIR [FAULT_INJECTOR]
# BIN_DIR holds the built pwboot, pwtune and pwdeploy; FAULT_INJECTOR is the built fault
# injector (tests/support/fault_injector), by default the one of BIN_DIR's build. The kernel is
# kept in
# ${PW_GUEST_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/portwise-guest}. Exits 0 when every case
# holds, 1 when one does not or the guest could not be made, and 77 (a skip) only where QEMU
# cannot run. PW_GUEST_KEEP=1 keeps the media, the results and the guest's console log in the
# working directory, which it names at the end.
set -euo pipefail
bin_dir=$(cd "${1:?usage: run_guest_tests.sh BIN_DIR [FAULT_INJECTOR]}" && pwd)
fault_injector=${2:-$bin_dir/../tests/libpw_fault_injector.so}
here=$(cd "$(dirname "$0")" && pwd)
home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
cache=${PW_GUEST_CACHE:-${XDG_CACHE_HOME:-$home/.cache}/portwise-guest}
readonly qemu=qemu-system-x86_64 guest_seconds=300
source "$here/media.sh"
source "$here/host_cases.sh"
source "$here/host_deploy_cases.sh"

skip() { echo "SKIPPED: $*"; exit 77; }
command -v "$qemu" >/dev/null || skip "no $qemu (Debian qemu-system-x86)"
"$qemu" -accel help 2>/dev/null | grep -qx tcg || skip "$qemu has no TCG accelerator"
for tool in mkfs.fat fsck.fat mcopy mdir mtype mattrib cpio gzip apt-get dpkg-deb flock; do
    command -v "$tool" >/dev/null || { echo "FAIL: no $tool (tools/setup.sh installs it)"; exit 1; }
done
[ -f "$fault_injector" ] || { echo "FAIL: no fault injector at $fault_injector (it is built with the tests)"; exit 1; }

kernel_root=$(bash "$here/kernel.sh" "$cache") || { echo "FAIL: no kernel for the guest"; exit 1; }
kernel=$(find "$kernel_root/boot" -name 'vmlinuz-*' | head -n 1)
work=$(mktemp -d)
if [ -n "${PW_GUEST_KEEP:-}" ]; then trap 'echo "kept: $work"' EXIT; else trap 'rm -rf "$work"' EXIT; fi
mkdir -p "$work/media" "$work/expect" "$work/stage/guest" "$work/results"

# The plan: one line for each case on each of its media, a drive for each medium.
drive_arguments=(-device virtio-scsi-pci,id=scsi)
add_drive() {  # add_drive IMAGE TARGET
    drive_arguments+=(-drive "file=$1,format=raw,if=none,id=drive$2,cache=unsafe"
                      -device "scsi-hd,drive=drive$2,bus=scsi.0,scsi-id=$2,lun=0")
}
tags=() plan=$work/stage/guest/plan target=0
truncate -s 64M "$work/results.img"
add_drive "$work/results.img" 0
declare -A medium_of=() check_of=()
while read -r name media fixture step check; do
    [[ -z $name || $name == \#* ]] && continue
    if [ "$media" = none ]; then
        tags+=("$name")
        check_of[$name]=$check
        echo "$name $step - - -" >>"$plan"
        continue
    fi
    for medium_kind in "${medium_kinds[@]}"; do
        read -r kind mount family <<<"$medium_kind"
        [[ ,$media, == *,$family,* ]] || continue
        tag=$name.$kind.$mount
        target=$((target + 1))
        tags+=("$tag")
        check_of[$tag]=$check
        medium_of[$tag]=$(make_medium "$kind" "$work/media/$tag.img")
        mkdir -p "$work/expect/$tag"
        "fixture_$fixture" "${medium_of[$tag]}" "$work/expect/$tag" "$mount"
        pack_medium "${medium_of[$tag]}"
        add_drive "$work/media/$tag.img" $target
        echo "$tag $step $target $(medium_offset "${medium_of[$tag]}") $mount" >>"$plan"
    done
done <"$here/cases.txt"

# The sanitizers' settings of the test run (a sanitizer build's programs read them).
for setting in ASAN_OPTIONS UBSAN_OPTIONS; do
    [ -z "${!setting:-}" ] || printf "export %s='%s'\n" "$setting" "${!setting}" >>"$work/stage/guest/environment"
done
cp "$here/guest_init.sh" "$work/stage/init"
chmod 755 "$work/stage/init"
cp "$here/guest_steps.sh" "$work/stage/guest/steps.sh"
stage_programmer "$work/stage/guest/PWTUNE.EXE"
# The drivers of the drives (virtio SCSI disks), loop devices, the FAT file systems and the
# character sets their names are read in.
modules="virtio_pci virtio_scsi sd_mod loop vfat msdos nls_cp437 nls_ascii"
bash "$here/initramfs.sh" "$kernel_root" "$work/stage" "$work/initramfs.gz" "$modules" \
    "$bin_dir/pwboot" "$bin_dir/pwtune" "$bin_dir/pwdeploy" "$fault_injector"

# TCG, not KVM: the guest needs nothing of the host's processor, and a broken /dev/kvm cannot
# hang it. The console goes to a log shown when the guest fails.
start=$(date +%s.%N)
status=0
timeout "$guest_seconds" "$qemu" -accel tcg -m 512 -smp 1 -nodefaults -no-reboot -display none \
    -monitor none -serial "file:$work/console.log" -kernel "$kernel" -initrd "$work/initramfs.gz" \
    -append "console=ttyS0 panic=-1 quiet" "${drive_arguments[@]}" </dev/null || status=$?
end=$(date +%s.%N)
guest_time=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", e - s }')
if ((status)) || ! grep -q '^guest: done' "$work/console.log"; then
    cat "$work/console.log"
    # A guest under TCG has been seen to stall in its I/O now and then (a kernel worker blocked,
    # QEMU idle) with nothing of the programs at fault: one that hangs is booted once more, on
    # media made anew.
    if ((status == 124)) && [ -z "${PW_GUEST_BOOTED_AGAIN:-}" ]; then
        echo "the guest hung (no power-off after $guest_time s): booting it once more"
        [ -n "${PW_GUEST_KEEP:-}" ] || rm -rf "$work"
        PW_GUEST_BOOTED_AGAIN=1 exec bash "$0" "$@"
    fi
    echo "FAIL: the guest did not finish (QEMU status $status after $guest_time s)"
    exit 1
fi
tar -xf "$work/results.img" -C "$work/results"

# The checks, and a line of the table for each case.
failures=0 passes=0
problems=()
problem() { problems+=("$*"); }
table=$(printf '%-42s %-22s %-40s %s' case screen PWTEMP.BAT fsck.fat)
killed_listings=() deploy_notes=()
for tag in "${tags[@]}"; do
    problems=() screen_seen=- pwtemp_seen=- fsck_seen=- left_by_kill= deploy_note=
    results=$work/results/$tag
    medium=${medium_of[$tag]:-}
    for error in mount_error umount_error; do
        [ -s "$results/$error" ] && problem "$error: $(cat "$results/$error")"
    done
    [ -n "$medium" ] && unpack_medium "$medium"
    if [ -n "$medium" ] && ! is_directory_medium "$medium"; then
        if fsck_medium "$medium" "$work/fsck.txt"; then
            fsck_seen=clean
        else
            fsck_seen="errors"
            problem "fsck.fat -n: $(grep -v '^fsck.fat ' "$work/fsck.txt" | head -n 6 | tr '\n' ' ')"
        fi
    fi
    # A check goes through every expectation: a command that fails in it does not end the run.
    "check_${check_of[$tag]}" "$medium" "$work/expect/$tag" "$results" || true
    if [ -n "$left_by_kill" ]; then killed_listings+=("$tag:"$'\n'"$left_by_kill"); fi
    if [ -n "$deploy_note" ]; then deploy_notes+=("$tag (fsck.fat: $fsck_seen)"$'\n'"$deploy_note"); fi
    table+=$'\n'$(printf '%-42s %-22s %-40s %s' "$tag" "$screen_seen" "$pwtemp_seen" "$fsck_seen")
    if ((${#problems[@]})); then
        failures=$((failures + 1))
        echo "FAIL: $tag"
        printf '    %s\n' "${problems[@]}"
        [ -f "$results/step.log" ] && [ -s "$results/step.log" ] && sed 's/^/    guest: /' "$results/step.log"
    else
        passes=$((passes + 1))
    fi
done

echo
echo "$table"
echo
echo "What a killed run leaves, as DOS shows it (mdir):"
for listing in "${killed_listings[@]}"; do echo "$listing" | sed 's/^/    /'; done
echo
echo "pwdeploy's runs: exit status, the line on standard error, and the names left, as DOS"
echo "shows them (mdir -b) or ls:"
for note in "${deploy_notes[@]}"; do printf '%s' "$note" | sed '1s/^/    /;2,$s/^/        /'; done
echo
echo "guest: $guest_time s from boot to power-off, ${#tags[@]} cases on $target media"
echo "$passes passed, $failures failed"
((failures == 0))
