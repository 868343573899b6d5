#!/usr/bin/env bash
# Times the whole pwtune run against /bin/true in the same hyperfine run, and measures its
# peak memory. Prints the median ratio and the peak resident set.
set -euo pipefail
cd "$(dirname "$0")/.."
pwtune=build/bin/pwtune
[ -x "$pwtune" ] || { echo "build first: bash tools/test.sh" >&2; exit 1; }
json=$(mktemp)
trap 'rm -f "$json"' EXIT
export PW_CARD=sim
hyperfine -N --warmup 50 --runs "${RUNS:-1000}" --export-json "$json" \
    "$pwtune 5" "/bin/true" >/dev/null
python3 - "$json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
tune = next(r for c, r in results.items() if "pwtune" in c)
true = results["/bin/true"]
print(f"pwtune median {tune['median']*1e6:.0f} us, /bin/true median {true['median']*1e6:.0f} us, "
      f"ratio {tune['median']/true['median']:.2f}")
PY
peak=$(/usr/bin/time -v "$pwtune" 5 2>&1 >/dev/null | awk -F: '/Maximum resident/ {print $2}')
echo "pwtune peak resident set: ${peak// /} KiB"
