#!/usr/bin/env bash
# Times pwboot's rewriting of a large boot file against dd bs=512 on the same file, in the same
# hyperfine run, dd once for each pass of pwboot, and prints the medians and their ratio:
#   bash tools/bench_rewrite.sh        # 10 MB of short lines that mention neither PWTUNE nor
#                                      # PATH: three passes each read and write it whole and
#                                      # put it on the medium at their close, against dd bs=512
#                                      # conv=fsync copying it
#   bash tools/bench_rewrite.sh nul    # boot files that are mostly NUL bytes, which the line
#                                      # reading drops: a 1 GiB sparse file (one empty line,
#                                      # four passes) and 256 MiB of lines behind 64 KiB runs
#                                      # of NUL (three passes), against dd reading it
# RUNS sets the number of timed runs (10 unless set), BENCH_DIR the file system it runs on
# (the directory of mktemp by default), PWBOOT another build of pwboot.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pwboot=${PWBOOT:-$root/build/bin/pwboot}
[ -x "$pwboot" ] || { echo "build first: bash tools/test.sh" >&2; exit 1; }
case=${1:-lines}
work=$(mktemp -d ${BENCH_DIR:+-p "$BENCH_DIR"})
trap 'rm -rf "$work"' EXIT
printf y > "$work/keys"

# bench NAME PASSES DD_PASS: pwboot on NAME/AUTOEXEC.BAT against the dd command DD_PASS run
# PASSES times, in NAME.
bench() {
    local name=$1 passes=$2 json=$work/$1.json
    (cd "$work/$name" &&
        hyperfine --warmup 2 --runs "${RUNS:-10}" --export-json "$json" \
            -n pwboot "PW_SCREEN=headless PW_CARD=sim $pwboot C: 5 < ../keys" \
            -n dd "for i in \$(seq $passes); do $3; done" >/dev/null)
    python3 - "$json" "$name" "$passes" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
pwboot, dd = r["pwboot"]["median"], r["dd"]["median"]
print(f"{sys.argv[2]}: pwboot median {pwboot*1e3:.1f} ms ({sys.argv[3]} passes), "
      f"{sys.argv[3]} x dd bs=512 median {dd*1e3:.1f} ms, ratio {pwboot/dd:.2f}")
PY
}

case $case in
lines)
    mkdir "$work/lines"
    python3 - "$work/lines/AUTOEXEC.BAT" <<'PY'
import random, sys
random.seed(1)
words = ["ECHO", "SET", "REM", "CALL", "LH", "MODE", "CLS", "VER", "CD", "DIR"]
with open(sys.argv[1], "wb") as out:
    size = 0
    while size < 10 * 1024 * 1024:
        line = f"{random.choice(words)} {random.randrange(10**6)}\r\n".encode()
        out.write(line)
        size += len(line)
PY
    # One pass of pwboot reads and writes the file once and syncs it, as one dd copy does.
    bench lines 3 "dd if=AUTOEXEC.BAT of=COPY.BAT bs=512 conv=fsync status=none"
    ;;
nul)
    mkdir "$work/sparse" "$work/runs"
    truncate -s 1G "$work/sparse/AUTOEXEC.BAT"
    python3 - "$work/runs/AUTOEXEC.BAT" <<'PY'
import sys
with open(sys.argv[1], "wb") as out:
    for n in range(256 * 16):
        out.write(f"ECHO {n}\r\n".encode() + bytes(64 * 1024 - 16))
PY
    # Each pass reads the file once, and writes next to nothing.
    bench sparse 4 "dd if=AUTOEXEC.BAT of=/dev/null bs=512 status=none"
    bench runs 3 "dd if=AUTOEXEC.BAT of=/dev/null bs=512 status=none"
    ;;
*)
    echo "usage: bash tools/bench_rewrite.sh [lines|nul]" >&2
    exit 2
    ;;
esac
