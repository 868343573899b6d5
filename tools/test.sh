#!/usr/bin/env bash
# Installs what is missing, checks the layout of the sources, builds, and runs every test: once
# in the release build, and once more with AddressSanitizer and UndefinedBehaviorSanitizer;
# then proves that the commit's Debian package builds reproducibly.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)

# Layout first, so that a source that differs from .clang-format fails before any build.
if ! differing=$(bash tools/check_format.sh); then
    echo "these sources differ from .clang-format (clang-format -i FILE lays them out):" >&2
    echo "$differing" >&2
    exit 1
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPW_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

bash tools/check_reproducible.sh
