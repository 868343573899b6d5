#!/usr/bin/env bash
# Times the whole pwtune run against /bin/true (and against a C program that only makes and
# runs a libx86emu engine, the floor of any run on the emulator), and measures peak memory. The two are
# timed in the same hyperfine run, in several rounds, since this kind of machine drifts from
# one second to the next: each round gives a ratio of medians, and the median round counts.
set -euo pipefail
cd "$(dirname "$0")/.."
pwtune=build/bin/pwtune
[ -x "$pwtune" ] || { echo "build first: bash tools/test.sh" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PW_CARD=sim
floor=$work/emulator_floor
cc -O2 bench/emulator_floor.c -o "$floor" -lx86emu
rounds=${ROUNDS:-7}
for round in $(seq 1 "$rounds"); do
    hyperfine -N --warmup 30 --runs "${RUNS:-300}" --export-json "$work/$round.json" \
        "$pwtune 5" "/bin/true" "$floor" >/dev/null 2>&1
done
python3 - "$work" "$rounds" <<'PY'
import json, statistics, sys
rows = []
for n in range(1, int(sys.argv[2]) + 1):
    results = json.load(open(f"{sys.argv[1]}/{n}.json"))["results"]
    tune, true, floor = (r["median"] for r in results)
    rows.append((tune / true, tune, true, floor))
    print(f"round {n}: pwtune {tune*1e6:.0f} us, /bin/true {true*1e6:.0f} us, ratio {tune/true:.2f}"
          f" (a bare libx86emu engine: {floor/true:.2f})")
ratio, tune, true, floor = sorted(rows)[len(rows) // 2]
print(f"median round: pwtune {tune*1e6:.0f} us, /bin/true {true*1e6:.0f} us, ratio {ratio:.2f}"
      f" (a bare libx86emu engine: {floor/true:.2f})")
PY
peak=$(/usr/bin/time -v "$pwtune" 5 2>&1 >/dev/null | awk -F: '/Maximum resident/ {print $2}')
echo "pwtune peak resident set: ${peak// /} KiB"
