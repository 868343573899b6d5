#!/usr/bin/env bash
# Times the whole pwtune run against /bin/true and against a C program that only makes and
# runs a libx86emu engine (bench/emulator_floor.c, the floor of any run on the emulator), and
# measures peak memory. All are timed in the same hyperfine run, in several rounds, since this
# kind of machine drifts from one second to the next: each round gives ratios of medians, and
# the median round counts.
#
#   bash tools/bench_pwtune.sh [PWTUNE...]
#
# Several builds of pwtune (build-nopie/bin/pwtune, say) are timed side by side in each round,
# so that their figures share the machine's state; build/bin/pwtune unless one is named.
set -euo pipefail
cd "$(dirname "$0")/.."
programs=("$@")
((${#programs[@]})) || programs=(build/bin/pwtune)
for pwtune in "${programs[@]}"; do
    [ -x "$pwtune" ] || { echo "build first: bash tools/test.sh ($pwtune)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PW_CARD=sim
floor=$work/emulator_floor
cc -O2 bench/emulator_floor.c -o "$floor" -lx86emu
rounds=${ROUNDS:-7}
commands=()
for pwtune in "${programs[@]}"; do commands+=("$pwtune 5"); done
for round in $(seq 1 "$rounds"); do
    hyperfine -N --warmup 30 --runs "${RUNS:-300}" --export-json "$work/$round.json" \
        "${commands[@]}" "/bin/true" "$floor" >/dev/null 2>&1
done
python3 - "$work" "$rounds" "${programs[@]}" <<'PY'
import json, statistics, sys
work, rounds, programs = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
medians = []  # per round: the programs' medians, then /bin/true's, then the floor's
for n in range(1, rounds + 1):
    medians.append([r["median"] for r in json.load(open(f"{work}/{n}.json"))["results"]])
for i, program in enumerate(programs):
    print(f"{program}:")
    rows = []
    for n, round_ in enumerate(medians, 1):
        tune, true, floor = round_[i], round_[-2], round_[-1]
        rows.append((tune / floor, tune, true, floor))
        print(f"  round {n}: pwtune {tune*1e6:.0f} us, /bin/true {true*1e6:.0f} us, "
              f"engine floor {floor*1e6:.0f} us: {tune/floor:.2f}x the floor, "
              f"{tune/true:.2f}x /bin/true")
    ratio, tune, true, floor = sorted(rows)[len(rows) // 2]
    print(f"  median round: {ratio:.2f}x the floor (pwtune {tune*1e6:.0f} us, "
          f"floor {floor*1e6:.0f} us), {tune/true:.2f}x /bin/true")
PY
for pwtune in "${programs[@]}"; do
    peak=$(/usr/bin/time -v "$pwtune" 5 2>&1 >/dev/null | awk -F: '/Maximum resident/ {print $2}')
    echo "$pwtune peak resident set: ${peak// /} KiB"
done
