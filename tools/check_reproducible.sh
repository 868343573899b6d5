#!/usr/bin/env bash
# Proves that a commit builds reproducibly: builds its Debian source and binary packages
# (dpkg-buildpackage, without the tests) four times, one after the other, each from a source
# tree of its own and under other conditions, with no SOURCE_DATE_EPOCH from the caller, and
# compares every .deb (the package and its -dbgsym) with the first build's, byte for byte, and
# the source tarball's members, their modes and bytes (the files take their modes from the
# checkout, which the umask of each clone makes other; the top directory's name is the
# checkout's):
#
#   build      source                        user     umask  TZ                locale   jobs
#   reference  clone, one path               caller   022    UTC               C.UTF-8  JOBS
#   elsewhere  clone, a deeper other path    caller   077    America/New_York  C        1
#   other      clone owned by another user   nobody   027    Asia/Kolkata      POSIX    2
#   archive    `git archive` export, no .git caller   002    Pacific/Auckland  C.UTF-8  3
#
# The build as another user needs the superuser; without it that build is skipped, and said.
#
#   bash tools/check_reproducible.sh [COMMIT]     (HEAD unless named; uncommitted changes
#                                                  do not take part)
#
# JOBS is the reference build's number of jobs (one for each processor unless set).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/jobs.sh
commit=$(git rev-parse --verify "${1:-HEAD}^{commit}")
repository=$(pwd)
work=$(mktemp -d)
chmod 755 "$work"
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
unset SOURCE_DATE_EPOCH
other_user=nobody

# source NAME PATH clone|archive: the commit's tree at $work/NAME/PATH.
source_tree() {
    local tree=$work/$1/$2
    mkdir -p "$(dirname "$tree")"
    if [ "$3" = archive ]; then
        mkdir "$tree"
        git -C "$repository" archive "$commit" | tar -xf - -C "$tree"
    else
        git clone --quiet --no-checkout "$repository" "$tree"
        git -C "$tree" -c advice.detachedHead=false checkout --quiet "$commit"
    fi
    echo "$tree"
}

# build NAME PATH clone|archive USER UMASK TZ LOCALE JOBS: checks out the source tree and
# builds the packages there, both under UMASK; the .deb files and the source tarball land in
# $work/NAME.
build() {
    local name=$1 tree user=$4 log=$work/$1.log
    tree=$(umask "$5" && source_tree "$1" "$2" "$3")
    local as=()
    if [ "$user" != caller ]; then
        chown -R "$user:" "$work/$name"
        as=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups
            env HOME="$work/$name")
    fi
    (
        cd "$tree"
        umask "$5"
        export TZ=$6 LC_ALL=$7 DEB_BUILD_OPTIONS="nocheck parallel=$8"
        "${as[@]}" dpkg-buildpackage -us -uc
    ) >"$log" 2>&1 || { cat "$log" >&2; echo "the $name build failed" >&2; exit 1; }
    mv "$(dirname "$tree")"/*.deb "$(dirname "$tree")"/*.tar.* "$work/$name/"
}

builds=(reference)
build reference one/portwise clone caller 022 UTC C.UTF-8 "$jobs"
build elsewhere two/deeper/other-checkout clone caller 077 America/New_York C 1
builds+=(elsewhere)
if [ "$(id -u)" = 0 ]; then
    build other three/theirs clone "$other_user" 027 Asia/Kolkata POSIX 2
    builds+=(other)
else
    echo "the build as another user skipped: it needs the superuser"
fi
build archive four/portwise-tri-selftuner archive caller 002 Pacific/Auckland C.UTF-8 3
builds+=(archive)

# A source tarball's members (modes, owners, sizes, times and names, less the top directory,
# which dpkg-source names after the checkout's own) and their bytes.
members() {
    tar -tvf "$1" | awk '{ sub(/^[^\/]*\/?/, "", $6); print }'
    tar -xOf "$1" | sha256sum
}

(cd "$work/reference" && sha256sum ./*.deb ./*.tar.*)
different=0
for name in "${builds[@]:1}"; do
    for tarball in "$work"/reference/*.tar.*; do
        other=$work/$name/$(basename "$tarball")
        if [ ! -f "$other" ]; then
            echo "the $name build made no $(basename "$tarball")"
            different=1
        elif ! cmp -s <(members "$tarball") <(members "$other"); then
            echo "$(basename "$tarball") of the $name build differs from the reference:"
            diff <(members "$tarball") <(members "$other") | head -n 40 | sed 's/^/  /' || true
            different=1
        fi
    done
    for deb in "$work"/reference/*.deb; do
        other=$work/$name/$(basename "$deb")
        if [ ! -f "$other" ]; then
            echo "the $name build made no $(basename "$deb")"
            different=1
        elif ! cmp -s "$deb" "$other"; then
            echo "$(basename "$deb") of the $name build differs from the reference:"
            for side in reference "$name"; do
                mkdir -p "$work/files-$side"
                dpkg-deb -R "$work/$side/$(basename "$deb")" "$work/files-$side/$(basename "$deb")"
            done
            diff -r "$work/files-reference" "$work/files-$name" | head -n 40 | sed 's/^/  /' || true
            different=1
        fi
    done
done
if ((different)); then
    echo "NOT reproducible: the packages of ${commit:0:12} differ"
    exit 1
fi
echo "reproducible: the packages of ${commit:0:12} are byte-identical, and the source tarballs hold the same, in the builds: ${builds[*]}"
