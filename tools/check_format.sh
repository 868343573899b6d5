#!/usr/bin/env bash
# Lists the sources that differ from the repository's .clang-format; exits 1 if there are any.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
for file in $(git ls-files '*.cc' '*.h'); do
    clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || { echo "$file"; status=1; }
done
exit $status
