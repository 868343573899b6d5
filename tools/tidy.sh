#!/usr/bin/env bash
# Runs clang-tidy with the repository's .clang-tidy over every source of the build, tests,
# fuzz targets and benchmarks, from the compile_commands.json of a clang configuration in
# build-tidy/ (configured here, nothing is compiled). Exits 1 on any finding. Extra
# arguments go to run-clang-tidy, e.g. a regular expression of the files to check:
#   bash tools/tidy.sh 'runtime/'
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
CC=clang CXX=clang++ cmake -S . -B build-tidy -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DPW_BENCHMARKS=ON >/dev/null
# The count of warnings from system headers that clang-tidy leaves out is dropped too.
run-clang-tidy -p build-tidy -quiet -j8 "$@" 2>&1 | { grep -v ' warnings generated\.$' || true; }
exit "${PIPESTATUS[0]}"
