#!/usr/bin/env bash
# Proves that a commit builds reproducibly: clones it into two directories of different names
# and depths, builds the Debian package in each, one after the other (so at two different
# times) and under a different umask, time zone and locale, with no SOURCE_DATE_EPOCH from the
# caller, and compares the two .deb files byte for byte.
#
#   bash tools/check_reproducible.sh [COMMIT]     (HEAD unless named; uncommitted changes
#                                                  do not take part)
set -euo pipefail
cd "$(dirname "$0")/.."
commit=$(git rev-parse --verify "${1:-HEAD}^{commit}")
repository=$(pwd)
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
unset SOURCE_DATE_EPOCH

# build DIRECTORY UMASK TZ LOCALE: clones the commit there and builds its package.
build() {
    local source=$1
    git clone --quiet --no-checkout "$repository" "$source"
    git -C "$source" -c advice.detachedHead=false checkout --quiet "$commit"
    (
        umask "$2"
        export TZ=$3 LC_ALL=$4
        cmake -S "$source" -B "$source/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DBUILD_TESTING=OFF >"$source.log" 2>&1
        cmake --build "$source/build" -j"${JOBS:-8}" >>"$source.log" 2>&1
        cd "$source/build" && cpack >>"$source.log" 2>&1
    ) || { cat "$source.log" >&2; exit 1; }
    ls "$source"/build/*.deb
}

first=$(build "$work/one/portwise" 022 UTC C.UTF-8)
sleep 2
second=$(build "$work/two/deeper/other-checkout" 002 America/New_York C)

sha256sum "$first" "$second" | sed "s|$work/||"
if cmp -s "$first" "$second"; then
    echo "reproducible: the two packages of ${commit:0:12} are byte-identical"
    exit 0
fi
# Where they differ: the archive members, then the files inside.
echo "NOT reproducible: the two packages of ${commit:0:12} differ"
for side in one two; do mkdir -p "$work/ar-$side"; done
(cd "$work/ar-one" && ar x "$first") && (cd "$work/ar-two" && ar x "$second")
for member in "$work"/ar-one/*; do
    name=$(basename "$member")
    cmp -s "$member" "$work/ar-two/$name" || echo "  member $name differs"
done
for side in one two; do
    mkdir -p "$work/files-$side"
    dpkg-deb -R "$([ $side = one ] && echo "$first" || echo "$second")" "$work/files-$side"
    tar -tvf "$work"/ar-$side/data.tar.* >"$work/list-$side"
done
diff "$work/list-one" "$work/list-two" | sed 's/^/  /' || true
diff -rq "$work/files-one" "$work/files-two" | sed "s|$work/||; s/^/  /" || true
exit 1
