#!/bin/busybox sh
# The guest's init (busybox ash): loads the modules, finds the drives, and for each line of
# /guest/plan mounts its medium, runs the case's step from /guest/steps.sh with the results
# going to /results/TAG, and unmounts; then writes /results as a tar archive onto the results
# drive and powers the machine off.
#
# A plan line: TAG STEP DRIVE OFFSET MOUNT, DRIVE the SCSI target of the case's drive. A FAT
# medium (MOUNT vfat or msdos) is mounted through a loop device at OFFSET, the byte offset of
# its file system on the drive; a directory of Linux (MOUNT tmpfs) is a tmpfs that the tar
# archive on the drive is unpacked into and that is packed onto it again afterwards. A case
# without a medium has "-" for the last three.
/bin/busybox --install -s /bin
export PATH=/bin:/usr/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp
mkdir -p /results
umask 022
if [ -f /guest/environment ]; then . /guest/environment; fi

say() { echo "guest: $*"; }

while read -r module; do
    insmod "/modules/$module" || say "insmod $module failed"
done </modules/order

# The block device of SCSI target $1, e.g. /dev/sdc for .../0:0:3:0.
drive_device() {
    for block in /sys/block/sd*; do
        case $(readlink "$block/device") in
        */0:0:$1:0) echo "/dev/${block##*/}"; return 0 ;;
        esac
    done
    return 1
}

# The drives come up as the SCSI scan finds them: wait for all (the results drive is target 0).
drives=$(awk '$3 != "-" { n++ } END { print n + 1 }' /guest/plan)
waited=0
while [ "$(ls -d /sys/block/sd* 2>/dev/null | wc -l)" -lt "$drives" ] && [ $waited -lt 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
done

. /guest/steps.sh

while read -r tag step drive offset mount; do
    out=/results/$tag
    mkdir -p "$out"
    say "$tag"
    if [ "$drive" = - ]; then
        "step_$step" - "$out" </dev/null >"$out/step.log" 2>&1
        continue
    fi
    device=$(drive_device "$drive") || { echo "no drive at SCSI target $drive" >"$out/mount_error"; continue; }
    dir=/mnt/$tag
    mkdir -p "$dir"
    if [ "$mount" = tmpfs ]; then
        if ! { mount -t tmpfs tmpfs "$dir" && tar -xpf "$device" -C "$dir"; } 2>"$out/mount_error"; then
            continue
        fi
    else
        loop=$(losetup -f)
        if ! losetup -o "$offset" "$loop" "$device" 2>"$out/mount_error" ||
            ! mount -t "$mount" "$loop" "$dir" 2>"$out/mount_error"; then
            losetup -d "$loop" 2>/dev/null
            continue
        fi
    fi
    rm -f "$out/mount_error"
    "step_$step" "$dir" "$out" </dev/null >"$out/step.log" 2>&1
    [ "$mount" = tmpfs ] && tar -cf "$device" -C "$dir" .
    sync
    umount "$dir" 2>"$out/umount_error" || say "$tag: umount failed"
    [ -s "$out/umount_error" ] || rm -f "$out/umount_error"
    [ "$mount" = tmpfs ] || losetup -d "$loop"
done </guest/plan

dmesg >/results/dmesg
results=$(drive_device 0) && tar -cf "$results" -C /results . && sync
say "done"
poweroff -f
