#!/usr/bin/env bash
# The guest's initramfs: busybox-static (its applets installed by the guest's init), the
# kernel modules asked for with every module they depend on, each program with the shared
# libraries that ldd names, and the files of a staging directory (the init, the cases).
#
#   bash tests/guest/initramfs.sh KERNEL_ROOT STAGE_DIR OUT "MODULE..." PROGRAM...
# KERNEL_ROOT is the unpacked kernel package; the modules land in /modules with their load
# order in /modules/order, the programs in /usr/bin, and a library given as a program (a name
# ending in .so, one to preload) in /usr/lib.
set -euo pipefail
kernel_root=${1:?usage: initramfs.sh KERNEL_ROOT STAGE_DIR OUT "MODULE..." PROGRAM...}
stage=${2:?} out=${3:?} modules=${4:?}
shift 4

busybox=/bin/busybox
if ! file -L "$busybox" 2>/dev/null | grep -q 'statically linked'; then
    echo "no static busybox at $busybox (Debian busybox-static)" >&2
    exit 1
fi
mkdir -p "$stage"/{bin,dev,proc,sys,tmp,mnt,usr/bin,usr/lib,modules}
cp "$busybox" "$stage/bin/busybox"

# Modules by name ('-' and '_' are one), each after what its .modinfo says it depends on.
module_tree=$(find "$kernel_root/lib/modules" -mindepth 1 -maxdepth 1 -type d | head -n 1)
declare -A module_file=() loaded=()
while IFS= read -r -d '' file; do
    name=${file##*/}
    name=${name%%.ko*}
    module_file[${name//-/_}]=$file
done < <(find "$module_tree/kernel" -name '*.ko' -print0 -o -name '*.ko.xz' -print0)
module_text() {
    case $1 in
    *.xz) xz -dc "$1" ;;
    *) cat "$1" ;;
    esac
}
add_module() {
    local name=${1//-/_} file dependency
    [ -z "${loaded[$name]:-}" ] || return 0
    loaded[$name]=1
    file=${module_file[$name]:-}
    [ -n "$file" ] || { echo "the kernel package has no module $1" >&2; exit 1; }
    for dependency in $(module_text "$file" | tr '\0' '\n' | sed -n 's/^depends=//p' | tr ',' ' '); do
        add_module "$dependency"
    done
    module_text "$file" >"$stage/modules/$name.ko"
    echo "$name.ko" >>"$stage/modules/order"
}
: >"$stage/modules/order"
for name in $modules; do add_module "$name"; done

# Programs and the libraries their loader would load, at the same paths.
for program in "$@"; do
    case $program in
    *.so) cp "$program" "$stage/usr/lib/" ;;
    *) cp "$program" "$stage/usr/bin/" ;;
    esac
    for library in $(ldd "$program" | awk '/=> \// { print $3 } /^\t\// { print $1 }'); do
        mkdir -p "$stage$(dirname "$library")"
        cp -L "$library" "$stage$library"
    done
done

(cd "$stage" && find . | LC_ALL=C sort | cpio -o -H newc --quiet -R 0:0) | gzip -1 >"$out"
