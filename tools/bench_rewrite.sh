#!/usr/bin/env bash
# Times pwboot's rewriting of a 10 MB boot file of short lines that mention neither PWTUNE
# nor PATH (so three passes each read and write it whole, each putting it on the medium at its
# close) against dd bs=512 conv=fsync copying the same file three times, in the same hyperfine
# run. Prints the median ratio. BENCH_DIR chooses the file system it runs on (the directory
# of mktemp by default), PWBOOT another build of pwboot.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pwboot=${PWBOOT:-$root/build/bin/pwboot}
[ -x "$pwboot" ] || { echo "build first: bash tools/test.sh" >&2; exit 1; }
work=$(mktemp -d ${BENCH_DIR:+-p "$BENCH_DIR"})
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 - <<'PY'
import random
random.seed(1)
words = ["ECHO", "SET", "REM", "CALL", "LH", "MODE", "CLS", "VER", "CD", "DIR"]
with open("AUTOEXEC.BAT", "wb") as out:
    size = 0
    while size < 10 * 1024 * 1024:
        line = f"{random.choice(words)} {random.randrange(10**6)}\r\n".encode()
        out.write(line)
        size += len(line)
PY
printf y > keys
json=$work/result.json
hyperfine --warmup 2 --runs "${RUNS:-10}" --export-json "$json" \
    -n pwboot "PW_SCREEN=headless $pwboot C: 5 < keys" \
    -n dd "for i in 1 2 3; do dd if=AUTOEXEC.BAT of=COPY.BAT bs=512 conv=fsync status=none; done" \
    >/dev/null
python3 - "$json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
print(f"pwboot median {r['pwboot']['median']*1e3:.1f} ms, 3 x dd bs=512 conv=fsync median "
      f"{r['dd']['median']*1e3:.1f} ms, ratio {r['pwboot']['median']/r['dd']['median']:.2f}")
PY
