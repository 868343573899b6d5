#!/usr/bin/env bash
# Times the whole pwtune run against /bin/true and against a C++ program that only makes and
# runs a libx86emu engine (bench/emulator_floor.cc, the floor of any run on the emulator, built
# as the programs are: hardened, with the shared C++ runtime and the same link options, in
# build-bench/), and measures peak memory. All are timed in the same hyperfine run, in several
# rounds, since this kind of machine drifts from one second to the next: each round gives
# ratios of medians, and the median round counts. pwtune is to stay within GOAL (1.1) times
# the floor; the script exits 1 when the median round of a build named is above it.
#
#   bash tools/bench_pwtune.sh [PWTUNE...]
#
# Several builds of pwtune (build-nopie/bin/pwtune, say) are timed side by side in each round,
# so that their figures share the machine's state; build/bin/pwtune unless one is named.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/jobs.sh
programs=("$@")
((${#programs[@]})) || programs=(build/bin/pwtune)
for pwtune in "${programs[@]}"; do
    [ -x "$pwtune" ] || { echo "build first: bash tools/test.sh ($pwtune)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPW_BENCHMARKS=ON >/dev/null
cmake --build build-bench -j"$jobs" --target emulator_floor >/dev/null
floor=build-bench/bin/emulator_floor
export PW_CARD=sim
rounds=${ROUNDS:-7}
commands=()
for pwtune in "${programs[@]}"; do commands+=("$pwtune 5"); done
for round in $(seq 1 "$rounds"); do
    hyperfine -N --warmup 30 --runs "${RUNS:-300}" --export-json "$work/$round.json" \
        "${commands[@]}" "/bin/true" "$floor" >/dev/null 2>&1
done
status=0
python3 - "$work" "$rounds" "${GOAL:-1.1}" "${programs[@]}" <<'PY' || status=$?
import json, statistics, sys
work, rounds, goal, programs = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4:]
over = False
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
    verdict = "within" if ratio <= goal else "ABOVE"
    over = over or ratio > goal
    print(f"  median round: {ratio:.2f}x the floor (pwtune {tune*1e6:.0f} us, "
          f"floor {floor*1e6:.0f} us), {tune/true:.2f}x /bin/true: {verdict} {goal}x")
sys.exit(1 if over else 0)
PY
for pwtune in "${programs[@]}"; do
    peak=$(/usr/bin/time -v "$pwtune" 5 2>&1 >/dev/null | awk -F: '/Maximum resident/ {print $2}')
    echo "$pwtune peak resident set: ${peak// /} KiB"
done
exit "$status"
