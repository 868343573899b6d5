#!/usr/bin/env bash
# The package's life on a system, in a throwaway overlay of this machine's root (a private
# mount namespace; nothing reaches the real system): install, enable by hand, an edit of
# /etc/default/pwtune, remove (which keeps the edit and the enablement), install again, and
# purge (which takes both away). Needs the superuser and overlay mounts; where they cannot be
# had it fails and says why, unless PW_ALLOW_SKIP is set.
#
#   bash tests/packaging/install_cycle.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "${1:?usage: install_cycle.sh PACKAGE.deb}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

unavailable() {
    if [ -n "${PW_ALLOW_SKIP:-}" ]; then echo "SKIPPED: $*"; exit 0; fi
    echo "FAIL: cannot install the package in an overlay of the system: $* (PW_ALLOW_SKIP=1 skips)"
    exit 1
}
[ "$(id -u)" = 0 ] || unavailable "needs the superuser"

mkdir -p "$work/upper" "$work/work" "$work/root"
cp "$deb" "$work/upper/package.deb"
cat >"$work/upper/cycle.sh" <<'CYCLE'
set -eu
failures=0
check() { if ! eval "$2"; then echo "FAIL: $1"; failures=$((failures + 1)); fi; }
# dpkg's talk is shown only when it fails.
quiet_dpkg() { dpkg "$@" </dev/null >/tmp/dpkg.log 2>&1 || { cat /tmp/dpkg.log; exit 100; }; }
link=/etc/systemd/system/multi-user.target.wants/pwtune.service
export DEBIAN_FRONTEND=noninteractive
rm -f /var/lib/man-db/auto-update  # no index of the manual pages at each step
quiet_dpkg -i /package.deb
check "installed programs run" 'PW_CARD=sim pwtune 5 | grep -q "Force Set is 5"'
check "the unit is installed disabled" '[ "$(systemctl is-enabled pwtune.service)" = disabled ]'
systemctl enable pwtune.service 2>/dev/null
echo 'PWTUNE_ARGS=7' >>/etc/default/pwtune
quiet_dpkg -r portwise-tri-selftuner
check "remove takes the programs" '[ ! -e /usr/bin/pwtune ] && [ ! -e /lib/systemd/system/pwtune.service ]'
check "remove keeps the edited settings" 'grep -qx "PWTUNE_ARGS=7" /etc/default/pwtune'
check "remove keeps the unit enabled" '[ -L "$link" ]'
quiet_dpkg -i /package.deb
check "a new install keeps the edit" 'grep -qx "PWTUNE_ARGS=7" /etc/default/pwtune'
check "a new install finds the unit enabled" '[ "$(systemctl is-enabled pwtune.service)" = enabled ]'
quiet_dpkg -P portwise-tri-selftuner
check "purge takes the settings" '[ ! -e /etc/default/pwtune ]'
check "purge takes the enablement" '[ ! -e "$link" ] && [ ! -L "$link" ]'
check "purge leaves no package behind" '! dpkg -s portwise-tri-selftuner >/dev/null 2>&1'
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
    chroot "$1/root" /bin/sh /cycle.sh
' cycle "$work" || status=$?
if ((status == 77)); then unavailable "overlay mount refused"; fi
if ((status == 100)); then echo "FAIL: dpkg failed"; exit 1; fi
if ((status)); then echo "$status check(s) of the install cycle failed"; exit 1; fi
echo "install, remove, install and purge behave"
