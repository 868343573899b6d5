#!/usr/bin/env bash
# Times the whole pwtune run in a real terminal (tmux, 80 x 25), where it asks the terminal for
# its cursor position at start and tmux answers at once, against the same run with standard
# output redirected (no question asked), in the same hyperfine run. Usage:
# bash tools/bench_terminal_start.sh [PWTUNE]   (build/bin/pwtune unless given)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pwtune=$(realpath "${1:-$root/build/bin/pwtune}")
[ -x "$pwtune" ] || { echo "build first: bash tools/test.sh" >&2; exit 1; }
work=$(mktemp -d)
socket=pw-start-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
json=$work/result.json
# hyperfine and the programs it runs write to the terminal; the figures go to a file.
tmux -L "$socket" -f /dev/null new-session -d -s bench -x 80 -y 25 \
    "PW_CARD=sim hyperfine -N --style none --output=inherit --warmup 20 --runs ${RUNS:-300} \
     --export-json $json -n terminal '$pwtune 5' \
     -n redirected 'sh -c \"exec $pwtune 5 >/dev/null\"' 2>$work/log; touch $work/done"
for _ in $(seq 1 1200); do
    [ -e "$work/done" ] && break
    sleep 0.1
done
[ -s "$json" ] || { cat "$work/log" >&2; exit 1; }
python3 - "$json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
t, d = r["terminal"], r["redirected"]
print(f"pwtune in tmux: median {t['median']*1e3:.2f} ms (mean {t['mean']*1e3:.2f}, "
      f"max {t['max']*1e3:.2f}); redirected through sh: median {d['median']*1e3:.2f} ms")
PY
