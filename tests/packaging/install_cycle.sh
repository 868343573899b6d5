#!/usr/bin/env bash
# The package's life on a system, in a throwaway overlay of this machine's root (a private
# mount namespace; nothing reaches the real system): from a root without the package (what
# this machine has of it, installed, enabled or left over, is purged and taken away in the
# overlay first), install, enable by hand, an edit of /etc/default/pwtune, remove (which keeps
# the edit and the enablement), install again, and purge (which takes both away). Needs the
# superuser and overlay mounts; where they cannot be had it fails and says why, unless
# PW_ALLOW_SKIP is set, when it says why and exits 77 (a skip).
#
#   bash tests/packaging/install_cycle.sh PACKAGE.deb [SMOKE_TEST]
# SMOKE_TEST (debian/tests/smoke) runs once the package is first installed, as autopkgtest
# runs it.
set -euo pipefail
deb=$(realpath "${1:?usage: install_cycle.sh PACKAGE.deb [SMOKE_TEST]}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

unavailable() {
    if [ -n "${PW_ALLOW_SKIP:-}" ]; then echo "SKIPPED: the install cycle: $*"; exit 77; fi
    echo "FAIL: cannot install the package in an overlay of the system: $* (PW_ALLOW_SKIP=1 skips)"
    exit 1
}
[ "$(id -u)" = 0 ] || unavailable "needs the superuser"

mkdir -p "$work/upper" "$work/work" "$work/root"
package=$(dpkg-deb -f "$deb" Package)
cp "$deb" "$work/upper/package.deb"
if [ -n "${2:-}" ]; then cp "$2" "$work/upper/smoke"; fi
cat >"$work/upper/cycle.sh" <<'CYCLE'
set -eu
package=$1
failures=0
check() { if ! eval "$2"; then echo "FAIL: $1"; failures=$((failures + 1)); fi; }
# dpkg's talk is shown only when it fails.
quiet_dpkg() { dpkg "$@" </dev/null >/tmp/dpkg.log 2>&1 || { cat /tmp/dpkg.log; exit 100; }; }
link=/etc/systemd/system/multi-user.target.wants/pwtune.service
export DEBIAN_FRONTEND=noninteractive
rm -f /var/lib/man-db/auto-update  # no index of the manual pages at each step

# A root without the package, whatever this machine has: purged if dpkg knows it, and every
# other copy of the unit, its enablement and settings taken away.
if dpkg-query -W "$package" >/dev/null 2>&1; then quiet_dpkg -P "$package"; fi
for units in /etc/systemd/system /usr/local/lib/systemd/system /lib/systemd/system \
    /usr/lib/systemd/system; do
    find "$units" -name pwtune.service \( -type l -o -type f \) -delete 2>/dev/null || true
done
rm -rf /usr/bin/pwtune /usr/bin/pwboot /etc/default/pwtune \
    /var/lib/systemd/deb-systemd-helper-enabled/pwtune.service.dsh-also \
    /var/lib/systemd/deb-systemd-helper-enabled/*/pwtune.service \
    /var/lib/systemd/deb-systemd-helper-masked/pwtune.service
check "the overlay starts without the package" \
    '[ ! -e /usr/bin/pwtune ] && [ ! -e /etc/default/pwtune ] && [ ! -L "$link" ] &&
     [ "$(systemctl is-enabled pwtune.service 2>/dev/null)" != enabled ]'

quiet_dpkg -i /package.deb
check "installed programs run" 'PW_CARD=sim /usr/bin/pwtune 5 | grep -q "Force Set is 5"'
if [ -f /smoke ]; then
    mkdir /tmp/smoke
    check "the smoke test" 'AUTOPKGTEST_TMP=/tmp/smoke sh /smoke >/tmp/smoke.log 2>&1 ||
        { cat /tmp/smoke.log; false; }'
fi
check "the unit is installed disabled" '[ "$(systemctl is-enabled pwtune.service)" = disabled ]'
systemctl enable pwtune.service 2>/dev/null
echo 'PWTUNE_ARGS=7' >>/etc/default/pwtune
# What the unit's first start makes (its LogsDirectory), with a port log in it.
mkdir -p /var/log/pwtune && echo 'OUT 0200 0B' >/var/log/pwtune/ports.log
quiet_dpkg -r "$package"
check "remove takes the programs and the unit" '[ ! -e /usr/bin/pwtune ] &&
    ! systemd-analyze unit-paths | while read -r dir; do ls "$dir/pwtune.service"; done 2>/dev/null |
        grep -q .'
check "remove keeps the edited settings" 'grep -qx "PWTUNE_ARGS=7" /etc/default/pwtune'
check "remove keeps the unit enabled" '[ -L "$link" ]'
quiet_dpkg -i /package.deb
check "a new install keeps the edit" 'grep -qx "PWTUNE_ARGS=7" /etc/default/pwtune'
check "a new install finds the unit enabled" '[ "$(systemctl is-enabled pwtune.service)" = enabled ]'
quiet_dpkg -P "$package"
check "purge takes the settings" '[ ! -e /etc/default/pwtune ]'
check "purge takes the log directory" '[ ! -e /var/log/pwtune ]'
check "purge takes the enablement" '[ ! -e "$link" ] && [ ! -L "$link" ]'
check "purge leaves no package behind" '! dpkg -s "$package" >/dev/null 2>&1'
exit $failures
CYCLE

status=0
unshare -m bash -c '
    set -e
    mount --make-rprivate /
    mount -t overlay overlay -o "lowerdir=/,upperdir=$1/upper,workdir=$1/work" "$1/root" ||
        exit 77
    mount -t proc proc "$1/root/proc"
    mount --bind /dev "$1/root/dev"
    mount -t tmpfs tmpfs "$1/root/tmp"
    chroot "$1/root" /bin/sh /cycle.sh "$2"
' cycle "$work" "$package" || status=$?
if ((status == 77)); then unavailable "overlay mount refused"; fi
if ((status == 100)); then echo "FAIL: dpkg failed"; exit 1; fi
if ((status)); then echo "$status check(s) of the install cycle failed"; exit 1; fi
echo "install, remove, install and purge behave"
