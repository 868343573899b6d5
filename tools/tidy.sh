#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every source of the build, tests,
# fuzz targets and benchmarks, from the compile_commands.json of a clang configuration in
# build-tidy/ (configured here, nothing is compiled), JOBS files at a time. Prints only the
# findings, and exits 1 on any. Extra arguments go to run-clang-tidy, e.g. a regular
# expression of the files to check:
#   bash tools/tidy.sh 'runtime/'
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/jobs.sh
bash tools/setup.sh
CC=clang CXX=clang++ cmake -S . -B build-tidy -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DPW_BENCHMARKS=ON >/dev/null
# The command line of each file and the count of warnings from system headers that clang-tidy
# leaves out are dropped.
run-clang-tidy -p build-tidy -quiet -j"$jobs" "$@" 2>&1 |
    { grep -v -e ' warnings generated\.$' -e '^clang-tidy[-0-9]* .* -quiet ' || true; }
exit "${PIPESTATUS[0]}"
