#!/usr/bin/env bash
# The Debian package built as Debian's build machines build it: in a clean chroot of a Debian
# release, as an ordinary user (or as root with --root), with its build dependencies and
# nothing else installed, no network and no home directory; lintian of that release on the
# .changes; and with --cycle the package installed, removed and purged there, with what the
# purge leaves behind listed.
#
#   bash tests/packaging/chroot.sh [--root] [--options 'noopt parallel=1'] [--cycle]
#                                  [--source DIR] RELEASE...
#       (bookworm, trixie; needs the superuser, for debootstrap and the mounts)
#
# Each release's base system (debootstrap's buildd variant, lintian, and the user builder) is
# made once and kept in PW_CHROOT_CACHE (/var/cache/portwise-tri-selftuner/chroots unless
# set), outside the checkout, with the packages it has fetched; the apt lists are brought up
# to date at each run. Every build runs in a throwaway overlay of that base, in a private mount
# namespace, so that it starts from the same clean system and changes nothing of it.
# The source is the checkout's tree as it stands, uncommitted changes included, or the tree
# DIR (an unpacked source package, say) with --source. The packages
# and logs land in PW_CHROOT_OUT (a new directory under /tmp unless set), one directory per
# release. Exits non-zero if a build, lintian (an E: or W:) or the cycle fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
cache=${PW_CHROOT_CACHE:-/var/cache/portwise-tri-selftuner/chroots}
mirror=${PW_CHROOT_MIRROR:-http://deb.debian.org/debian}
as=builder
tree=
options=
cycle=
while (($#)); do
    case $1 in
    --root) as=root ;;
    --options) options=$2; shift ;;
    --cycle) cycle=yes ;;
    --source) tree=$(cd "$2" && pwd); shift ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) break ;;
    esac
    shift
done
(($#)) || { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "chroot.sh needs the superuser (debootstrap, mounts)" >&2; exit 1; }
out=${PW_CHROOT_OUT:-$(mktemp -d /tmp/pw-chroot.XXXXXX)}
mkdir -p "$out"

# base RELEASE: the cached base system of RELEASE, made if missing.
base() {
    local release=$1 dir=$cache/$1
    if [ ! -e "$dir/base/.complete" ]; then
        echo "making the $release base system in $dir/base (once)"
        rm -rf "$dir/base"
        mkdir -p "$dir/base" "$dir/debs"
        debootstrap --variant=buildd --cache-dir="$dir/debs" "$release" "$dir/base" "$mirror" \
            >"$dir/debootstrap.log" 2>&1 ||
            { tail -n 30 "$dir/debootstrap.log" >&2; echo "debootstrap of $release failed" >&2; exit 1; }
        printf 'deb %s %s main\n' "$mirror" "$release" >"$dir/base/etc/apt/sources.list"
        cp /etc/resolv.conf "$dir/base/etc/resolv.conf"
        unshare -m --propagation private bash -c '
            mount -t proc proc "$1/proc" && mount --bind "$2" "$1/var/cache/apt/archives" &&
            chroot "$1" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
                DEBIAN_FRONTEND=noninteractive sh -c "apt-get update -qq &&
                apt-get install -y -qq --no-install-recommends lintian >/dev/null &&
                useradd --uid 2000 --user-group --no-create-home builder"
        ' base "$dir/base" "$dir/debs" >>"$dir/debootstrap.log" 2>&1 ||
            { tail -n 30 "$dir/debootstrap.log" >&2; echo "lintian in $release failed" >&2; exit 1; }
        touch "$dir/base/.complete"
    fi
}

# run_in RELEASE SCRIPT ARGS...: SCRIPT (a file) run by bash as root in a throwaway overlay of
# RELEASE's base, with the checkout's source tree at /source, the package cache shared with
# the base's, and the results directory at /out.
run_in() {
    local release=$1 script=$2 dir=$cache/$1
    shift 2
    local scratch
    scratch=$(mktemp -d /var/tmp/pw-chroot-run.XXXXXX)
    mkdir -p "$scratch/upper/source" "$scratch/upper/out" "$scratch/work" "$scratch/root"
    if [ -n "$tree" ]; then
        tar -cf - -C "$tree" . | tar -xf - -C "$scratch/upper/source"
    else
        git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
            (cd "$source_dir" && xargs -0 tar -cf - --no-recursion) |
            tar -xf - -C "$scratch/upper/source"
    fi
    cp "$script" "$scratch/upper/run.sh"
    cp /etc/resolv.conf "$scratch/upper/resolv.conf"
    local status=0
    unshare -m --propagation private bash -c '
        set -e
        scratch=$1 base=$2 debs=$3 out=$4
        shift 4
        mount -t overlay overlay \
            -o "lowerdir=$base,upperdir=$scratch/upper,workdir=$scratch/work" "$scratch/root"
        root=$scratch/root
        mount -t proc proc "$root/proc"
        mount --rbind /dev "$root/dev"
        mount -t tmpfs tmpfs "$root/tmp"
        mount --bind "$debs" "$root/var/cache/apt/archives"
        mount --bind "$out" "$root/out"
        cp "$root/resolv.conf" "$root/etc/resolv.conf"
        chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
            bash /run.sh "$@"
    ' run_in "$scratch" "$dir/base" "$dir/debs" "$out/$release" "$@" || status=$?
    rm -rf "$scratch"
    return "$status"
}

build_script=$(mktemp)
trap 'rm -f "$build_script"' EXIT
cat >"$build_script" <<'BUILD'
set -euo pipefail
as=$1 options=$2 cycle=$3
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
apt-get update -qq >/dev/null
# The build dependencies, as the build's profiles have them.
profiles=$([[ " $options " == *" nocheck "* ]] && echo nocheck || true)
apt-get build-dep -y -qq --no-install-recommends ${profiles:+-P $profiles} /source \
    >/tmp/deps.log 2>&1 || { cat /tmp/deps.log; exit 1; }
(cd /source && dpkg-checkbuilddeps ${profiles:+-P$profiles})
# As Debian's build machines build: the source package first, and the binary packages from
# that source package unpacked, as the builder, without a home or network.
mkdir -p /build
cp -a /source /build/portwise-tri-selftuner
chown -R builder: /build
as_builder=(setpriv --reuid=builder --regid=builder --init-groups
            env HOME=/sbuild-nonexistent USER=builder LOGNAME=builder)
(cd /build/portwise-tri-selftuner && "${as_builder[@]}" dpkg-buildpackage -us -uc -S -d) \
    >/out/source.log 2>&1 || { cat /out/source.log; echo "SOURCE PACKAGE FAILED"; exit 1; }
mkdir /build/binary && chown builder: /build/binary
(cd /build/binary && "${as_builder[@]}" dpkg-source -x ../portwise-tri-selftuner_*.dsc tree) \
    >>/out/source.log 2>&1 || { cat /out/source.log; echo "UNPACKING FAILED"; exit 1; }
[ "$as" = root ] && as_builder=(env HOME=/sbuild-nonexistent)
set +e
(cd /build/binary/tree && unshare -n "${as_builder[@]}" DEB_BUILD_OPTIONS="$options" \
    dpkg-buildpackage -us -uc -b ${profiles:+-P$profiles}) >/out/build.log 2>&1
status=$?
set -e
grep -E '^skipped ' /out/build.log || true
grep -E '^(100% tests passed|[0-9]+% tests passed|The following tests)' /out/build.log || true
if ((status)); then tail -n 60 /out/build.log; echo "BUILD FAILED"; exit 1; fi
cp /build/*.dsc /build/*.tar.* /build/binary/*.deb /build/binary/*.changes \
    /build/binary/*.buildinfo /out/
# lintian of this release: the binary packages' .changes must show no error or warning; the
# source's tags are shown (Debian 12's lintian knows the policy only up to 4.6.2, and warns of
# the newer Standards-Version).
echo "lintian $(dpkg-query -W -f='${Version}' lintian), binary packages:"
lintian -EvIL +pedantic --color never /build/binary/*.changes >/out/lintian.log 2>&1 || true
grep -v '^N: ' /out/lintian.log | grep -v '^running with root privileges' || true
echo "lintian, source package:"
lintian -EvIL +pedantic --color never /build/*.dsc >/out/lintian-source.log 2>&1 || true
grep -v '^N: ' /out/lintian-source.log | grep -v -e '^running with root privileges' \
    -e 'very-long-line-length-in-source-file' || true
if grep -q '^[EW]: ' /out/lintian.log || grep -q '^E: ' /out/lintian-source.log; then
    echo "LINTIAN FAILED"; exit 1
fi

if [ -n "$cycle" ]; then
    # What the system holds before, and after install, remove and purge.
    snapshot() {
        find / -xdev \( -path /proc -o -path /tmp -o -path /out -o -path /build -o -path /source \
            -o -path /var/cache/apt -o -path /var/lib/apt/lists -o -path /var/log/apt \
            -o -path /var/lib/dpkg \) -prune -o -print | sort
    }
    deb=$(ls /build/binary/portwise-tri-selftuner_*.deb)
    apt-get install -y -qq --no-install-recommends systemd >/dev/null 2>&1
    # man-db's own cache, which its trigger brings up to date after any install of manual
    # pages, made before, so that only what the package leaves counts.
    if command -v mandb >/dev/null; then mandb -q; fi
    snapshot >/tmp/before
    apt-get install -y -qq "$deb" >/out/cycle.log 2>&1
    systemctl enable pwtune.service >>/out/cycle.log 2>&1
    # What the unit's first start makes (no systemd runs in the chroot): its LogsDirectory,
    # with a port log in it.
    mkdir -p /var/log/pwtune && echo 'OUT 0200 0B' >/var/log/pwtune/ports.log
    echo 'PWTUNE_ARGS=7' >>/etc/default/pwtune
    apt-get remove -y -qq portwise-tri-selftuner >>/out/cycle.log 2>&1
    echo "after remove, beyond the system before install:"
    snapshot | comm -13 /tmp/before - | sed 's/^/  /'
    apt-get purge -y -qq portwise-tri-selftuner >>/out/cycle.log 2>&1
    echo "after purge, beyond the system before install (empty: nothing left):"
    snapshot | comm -13 /tmp/before - | sed 's/^/  /' | tee /tmp/left
    echo "after purge, missing from the system before install:"
    snapshot | comm -23 /tmp/before - | sed 's/^/  /' | tee -a /tmp/left
    if [ -s /tmp/left ]; then echo "CYCLE LEFT SOMETHING"; exit 1; fi
fi
echo "PASSED"
BUILD

failed=0
for release in "$@"; do
    base "$release"
    mkdir -p "$out/$release"
    echo "== $release, as $as, DEB_BUILD_OPTIONS='$options'${cycle:+, with the install cycle}"
    start=$SECONDS
    run_in "$release" "$build_script" "$as" "$options" "$cycle" || failed=1
    echo "   $release took $((SECONDS - start)) s; logs and packages in $out/$release"
done
exit "$failed"
