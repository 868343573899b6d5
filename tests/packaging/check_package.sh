#!/usr/bin/env bash
# The Debian package as a packager would check it: built by cpack from the build directory,
# lintian without an error or a warning (the whole of its pedantic output is shown), the
# files, conffiles and changelog it must carry, pwtune.service as systemd reads it, and the
# package installed, removed and purged in a throwaway overlay of the system.
#
#   bash tests/packaging/check_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: check_package.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)
echo "package: $(basename "$deb")"

# lintian: every tag is shown; errors and warnings fail, and so does a lintian that could
# not check the package.
status=0
lintian --pedantic --display-info --display-experimental --show-overrides --color never \
    --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || status=$?
grep -v '^running with root privileges' "$work/lintian.log" || true
if grep -q '^[EW]: ' "$work/lintian.log" || ((status)); then
    fail "lintian: errors, warnings or no check (exit status $status)"
fi

# What the package holds.
root=$work/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$work/control"
doc=$root/usr/share/doc/portwise-tri-selftuner
for file in usr/bin/pwtune usr/bin/pwboot usr/share/man/man1/pwtune.1.gz \
    usr/share/man/man1/pwboot.1.gz lib/systemd/system/pwtune.service etc/default/pwtune \
    usr/share/doc/portwise-tri-selftuner/copyright usr/share/doc/portwise-tri-selftuner/changelog.gz; do
    [ -f "$root/$file" ] || fail "missing /$file"
done
[ "$(cat "$work/control/conffiles")" = "/etc/default/pwtune" ] || fail "conffiles: $(cat "$work/control/conffiles")"
# Installed, not enabled: no link in a .wants directory.
if find "$root" -path '*.wants*' | grep -q .; then fail "the package enables a unit"; fi
head -n 1 "$doc/copyright" | grep -q '^Format: .*copyright-format/1.0/' || fail "copyright is not machine-readable"
gzip -dc "$doc/changelog.gz" >"$work/changelog"
changelog_version=$(dpkg-parsechangelog -l "$work/changelog" -SVersion)
package_version=$(dpkg-deb -f "$deb" Version)
[ "$changelog_version" = "$package_version" ] ||
    fail "changelog version $changelog_version, package version $package_version"
# Hardened programs: the linker's flags are what lintian cannot see on every point.
for program in pwtune pwboot; do
    flags=$(readelf -d "$root/usr/bin/$program" | grep FLAGS_1 || true)
    [[ $flags == *NOW* ]] || fail "$program is not bound at start (BIND_NOW)"
    readelf -lW "$root/usr/bin/$program" | grep -q GNU_RELRO || fail "$program has no RELRO"
    if readelf -SW "$root/usr/bin/$program" | grep -q '\.comment'; then
        fail "$program has a .comment section"
    fi
done

# pwtune.service as systemd reads it: on a copy of this machine's system units with the
# package's files beside them, so that the programs and manual page it names are found.
units=$root/lib/systemd/system
cp -rn /lib/systemd/system/. "$units/"
if ! MANPATH=$root/usr/share/man systemd-analyze verify --root="$root" pwtune.service \
    >"$work/verify.log" 2>&1; then
    cat "$work/verify.log"
    fail "systemd-analyze verify pwtune.service"
fi
# What the unit must say.
for line in Type=oneshot After=local-fs.target EnvironmentFile=-/etc/default/pwtune \
    'ExecStart=/usr/bin/pwtune $PWTUNE_ARGS'; do
    grep -qxF "$line" "$units/pwtune.service" || fail "pwtune.service lacks $line"
done

# Its life on a system: install, remove, install again, purge.
bash "$(dirname "$0")/install_cycle.sh" "$deb" || fail "the install cycle"

if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
fi
echo "package checks passed"
