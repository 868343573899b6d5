#!/usr/bin/env bash
# Lists the sources that differ from the repository's .clang-format, JOBS checks at a time;
# exits 1 if there are any.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/jobs.sh
differing=$(git ls-files -z '*.cc' '*.h' |
    xargs -0 -n 16 -P "$jobs" sh -c 'for f; do clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh |
    sort)
[[ -z $differing ]] || { echo "$differing"; exit 1; }
