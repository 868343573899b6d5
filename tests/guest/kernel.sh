#!/usr/bin/env bash
# The guest's kernel: the package that Debian's linux-image-amd64 depends on, fetched with
# apt-get download and unpacked with dpkg-deb, never installed. It is kept in a cache outside
# the checkout, one unpacked package (about 400 MiB) under the name of its package and version,
# so that the next run takes it from there. Each use marks it; when a newer package comes, an
# older one that no run has used for a week is removed (a run at the same time may still be
# reading one that has just been replaced).
#
#   bash tests/guest/kernel.sh CACHE_DIR
# Prints the unpacked package's directory, which holds boot/vmlinuz-* and lib/modules/*/.
set -euo pipefail
cache=${1:?usage: kernel.sh CACHE_DIR}
mkdir -p "$cache"

package=$(apt-cache depends linux-image-amd64 2>/dev/null |
    awk '$1 == "Depends:" && $2 ~ /^linux-image-/ { print $2; exit }')
version=$(apt-cache show --no-all-versions "$package" 2>/dev/null | awk '$1 == "Version:" { print $2; exit }')
if [ -z "$package" ] || [ -z "$version" ]; then
    echo "apt knows no linux-image-amd64 (apt-get update first)" >&2
    exit 1
fi
unpacked=$cache/${package}_${version}
if [ -f "$unpacked/.complete" ]; then
    touch "$unpacked/.complete"
    echo "$unpacked"
    exit 0
fi

# Test runs at the same time (other checkouts of the same user) fetch it once.
exec 9>"$cache/.lock"
flock 9
if [ ! -f "$unpacked/.complete" ]; then
    work=$(mktemp -d "$cache/.fetch.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    # As root, apt's download user cannot write into the private directory, and apt warns.
    (cd "$work" && apt-get download -qq "$package=$version" 2>&1 |
        grep -v '^W: Download is performed unsandboxed' >&2) || true
    deb=$(find "$work" -maxdepth 1 -name '*.deb' | head -n 1)
    [ -n "$deb" ] || { echo "apt-get download $package=$version fetched nothing" >&2; exit 1; }
    dpkg-deb -x "$deb" "$work/root"
    touch "$work/root/.complete"
    for old in "$cache"/linux-image-*; do
        if [ -n "$(find "$old/.complete" -mtime +7 2>/dev/null)" ]; then rm -rf "$old"; fi
    done
    mv "$work/root" "$unpacked"
fi
echo "$unpacked"
