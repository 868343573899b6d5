#!/usr/bin/env bash
# The Debian package as a packager would check it: built from the source tree as the archive
# builds it (dpkg-buildpackage, binary only, its tests left to the test suite that runs this),
# lintian on the .changes without an error or a warning (the whole of its pedantic output is
# shown), the files, conffiles, changelog and debug symbols it must carry, hardened programs
# that load only what they use, pwtune.service as systemd reads it and rates its exposure,
# and the package installed, removed and purged in a throwaway overlay of the system.
#
#   bash tests/packaging/check_package.sh SOURCE_DIR
# Exits 77 (a skip) when all passed but the install cycle, which needs the superuser, could
# not run and PW_ALLOW_SKIP is set.
set -euo pipefail
source_dir=$(cd "${1:?usage: check_package.sh SOURCE_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
readonly most_exposure=2.0

# The source tree as it stands, uncommitted changes included, without build directories.
mkdir "$work/src"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
        (cd "$source_dir" && xargs -0 tar -cf - --no-recursion) | tar -xf - -C "$work/src"
else
    tar -cf - -C "$source_dir" --exclude='./build*' --exclude=./debian/build . |
        tar -xf - -C "$work/src"
fi
if ! (cd "$work/src" &&
    DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -us -uc -b) \
    >"$work/build.log" 2>&1; then
    cat "$work/build.log"
    echo "FAIL: dpkg-buildpackage"
    exit 1
fi
package=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -SSource)
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -SVersion)
arch=$(dpkg --print-architecture)
changes=$work/${package}_${version}_${arch}.changes
deb=$work/${package}_${version}_${arch}.deb
dbgsym=$work/${package}-dbgsym_${version}_${arch}.deb
echo "built: $(cd "$work" && ls ./*.deb ./*.changes | tr '\n' ' ')"
for file in "$changes" "$deb" "$dbgsym"; do
    [ -f "$file" ] || { fail "dpkg-buildpackage made no $(basename "$file")"; exit 1; }
done
# A warning of the build (dpkg-shlibdeps' useless dependency, say) is a fault of the package.
if grep -E '^dpkg-[a-z]+: warning: ' "$work/build.log"; then fail "warnings while building"; fi

# lintian: every tag is shown; errors and warnings fail, and so does a lintian that could
# not check the package.
status=0
lintian -EvIL +pedantic --show-overrides --color never --fail-on error,warning "$changes" \
    >"$work/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
if grep -q '^[EW]: ' "$work/lintian.log" || ((status)); then
    fail "lintian: errors, warnings or no check (exit status $status)"
fi

# What the package holds: each program of packaging/programs with its manual page, the unit in
# systemd's directory of system units (as systemd's pkg-config file names it), its settings,
# the copyright and the changelog.
root=$work/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$work/control"
doc=$root/usr/share/doc/$package
mapfile -t programs < <(grep '^[a-z]' "$source_dir/packaging/programs")
unit_dir=$(pkg-config --variable=systemdsystemunitdir systemd)
[ -n "$unit_dir" ] || fail "systemd's pkg-config file names no systemdsystemunitdir"
for file in "${programs[@]/#/usr/bin/}" "${programs[@]/%/.1.gz}" \
    "${unit_dir#/}/pwtune.service" etc/default/pwtune \
    "usr/share/doc/$package/copyright" "usr/share/doc/$package/changelog.gz"; do
    [[ $file == *.1.gz ]] && file=usr/share/man/man1/$file
    [ -f "$root/$file" ] || fail "missing /$file"
done
# Debian 13's systemd reads no unit from /lib, and a merged /usr has nothing of its own there.
if [ -d "$root/lib" ] && [ "$unit_dir" != /lib/systemd/system ]; then
    fail "files in /lib: $(cd "$root" && find lib -type f | tr '\n' ' ')"
fi
[ "$(cat "$work/control/conffiles")" = "/etc/default/pwtune" ] || fail "conffiles: $(cat "$work/control/conffiles")"
# Installed, not enabled: no link in a .wants directory, and no script that enables or starts.
if find "$root" -path '*.wants*' | grep -q .; then fail "the package enables a unit"; fi
if grep -qE 'deb-systemd-invoke (start|restart)|systemctl .*(start|enable)' "$work"/control/*inst 2>/dev/null; then
    fail "a maintainer script starts or enables the unit"
fi
cmp -s "$doc/copyright" "$source_dir/debian/copyright" || fail "copyright is not debian/copyright"
gzip -dc "$doc/changelog.gz" | cmp -s - "$source_dir/debian/changelog" ||
    fail "changelog.gz is not debian/changelog"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), changelog $version"

# Hardened programs, and each loading only the libraries it calls; their debug symbols in the
# -dbgsym package.
dpkg-deb -x "$dbgsym" "$work/dbgsym"
for program in "${programs[@]}"; do
    binary=$root/usr/bin/$program
    flags=$(readelf -d "$binary" | grep FLAGS_1 || true)
    [[ $flags == *NOW* ]] || fail "$program is not bound at start (BIND_NOW)"
    [[ $flags == *PIE* ]] || fail "$program is not position-independent (PIE)"
    readelf -lW "$binary" | grep -q GNU_RELRO || fail "$program has no RELRO"
    if readelf -SW "$binary" | grep -q '\.comment'; then fail "$program has a .comment section"; fi
    build_id=$(readelf -n "$binary" | sed -n 's/.*Build ID: \([0-9a-f]*\)/\1/p')
    [ -f "$work/dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" ] ||
        fail "no debug symbols of $program (build id $build_id) in the -dbgsym package"
done
needed() { readelf -d "$root/usr/bin/$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' '; }
[[ $(needed pwtune) == *libx86emu* ]] || fail "pwtune does not load the emulator: $(needed pwtune)"
[[ $(needed pwboot) != *libx86emu* ]] || fail "pwboot loads the emulator it never runs: $(needed pwboot)"
# The C++ runtime is the system's, so that a fix to it reaches the programs.
for program in "${programs[@]}"; do
    [[ $(needed "$program") == *libstdc++.so* ]] ||
        fail "$program carries the C++ runtime in itself: $(needed "$program")"
done
dpkg-deb -f "$deb" Depends | grep -q 'libstdc++6' || fail "no dependency on libstdc++6"

# pwtune.service as systemd reads it: on a copy of this machine's system units with the
# package's files beside them, so that the programs and manual page it names are found; and
# its exposure as systemd rates it.
units=$root$unit_dir
unit=$units/pwtune.service
cp -rn "$unit_dir/." "$units/"
if ! MAN_DISABLE_SECCOMP=1 MANPATH=$root/usr/share/man systemd-analyze verify --root="$root" pwtune.service \
    >"$work/verify.log" 2>&1; then
    cat "$work/verify.log"
    fail "systemd-analyze verify pwtune.service"
fi
systemd-analyze security --offline=yes "$unit" >"$work/security.log" 2>&1 || true
exposure=$(sed -n 's/.*Overall exposure level for pwtune.service: \([0-9.]*\).*/\1/p' "$work/security.log")
echo "exposure of pwtune.service: ${exposure:-none}"
if ! awk -v e="$exposure" -v most="$most_exposure" 'BEGIN { exit !(e != "" && e + 0 <= most + 0) }'; then
    cat "$work/security.log"
    fail "pwtune.service's exposure is ${exposure:-not rated}, more than $most_exposure"
fi
for line in Type=oneshot After=local-fs.target EnvironmentFile=-/etc/default/pwtune \
    'ExecStart=/usr/bin/pwtune $PWTUNE_ARGS' LogsDirectory=pwtune; do
    grep -qxF "$line" "$unit" || fail "pwtune.service lacks $line"
done

# The README's install commands name this version's package.
grep -qF "${package}_${version}_${arch}.deb" "$source_dir/README.md" ||
    fail "README.md does not name ${package}_${version}_${arch}.deb"

# Its life on a system: install, remove, install again, purge.
cycle=0
bash "$here/install_cycle.sh" "$deb" "$source_dir/debian/tests/smoke" || cycle=$?
if ((cycle == 77)); then
    skipped=yes
elif ((cycle)); then
    fail "the install cycle"
fi

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
if [ -n "${skipped:-}" ]; then
    echo "package checks passed; the install cycle skipped"
    exit 77
fi
echo "package checks passed"
