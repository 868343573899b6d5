#!/usr/bin/env bash
# Times the whole pwtune run in a real terminal (tmux, 80 x 25), where it asks the terminal for
# its cursor position at start and tmux answers at once. Several builds given are timed in
# the same hyperfine run, in turn, so that they meet the same machine (copy them into one
# directory first: the file system a program is started from shows in its start):
#   bash tools/bench_terminal_start.sh [PWTUNE...]   (build/bin/pwtune unless given)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
programs=("$@")
((${#programs[@]})) || programs=("$root/build/bin/pwtune")
commands=()
for program in "${programs[@]}"; do
    [ -x "$program" ] || { echo "no program $program (build first: bash tools/test.sh)" >&2; exit 1; }
    commands+=("'$(realpath "$program") 5'")
done
work=$(mktemp -d)
socket=pw-start-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
json=$work/result.json
# hyperfine and the programs it runs write to the terminal; the figures go to a file.
tmux -L "$socket" -f /dev/null new-session -d -s bench -x 80 -y 25 \
    "PW_CARD=sim hyperfine -N --style none --output=inherit --warmup 50 --runs ${RUNS:-1000} \
     --export-json $json ${commands[*]} 2>$work/log; touch $work/done"
for _ in $(seq 1 3000); do
    [ -e "$work/done" ] && break
    sleep 0.1
done
[ -s "$json" ] || { cat "$work/log" >&2; exit 1; }
python3 - "$json" <<'PY'
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print(f"{r['command']}: median {r['median']*1e3:.3f} ms, mean {r['mean']*1e3:.3f} ms, "
          f"stddev {r['stddev']*1e3:.3f} ms (in tmux, the cursor asked and answered)")
PY
