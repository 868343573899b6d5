#!/usr/bin/env bash
# Installs what the build and the tests need and is missing (Debian, as root).
set -euo pipefail
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libx86emu-dev
          tmux hyperfine clang libclang-rt-dev clang-format clang-tidy dpkg-dev file groff-base
          man-db gzip git python3 lintian systemd libfuse3-dev fuse3 pkgconf debhelper
          libseccomp-dev autopkgtest dosfstools mtools strace qemu-system-x86 busybox-static cpio
          xz-utils debootstrap)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}" >/dev/null
fi
# The guest tests fetch Debian's kernel package with apt-get download: apt must know it.
if ! apt-cache show linux-image-amd64 >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
fi
# Everything debian/control asks for the package's build and tests is here too.
dpkg-checkbuilddeps "$(dirname "$0")/../debian/control"
