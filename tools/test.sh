#!/usr/bin/env bash
# Installs what is missing, checks the layout of the sources and runs clang-tidy over them,
# builds, and runs every test: once in the release build, and once more with AddressSanitizer
# and UndefinedBehaviorSanitizer; then proves that the commit's Debian package builds
# reproducibly. JOBS sets how many jobs run at once (one for each processor unless set).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/jobs.sh
bash tools/setup.sh

# Layout first, so that a source that differs from .clang-format fails before any build.
if ! differing=$(bash tools/check_format.sh); then
    echo "these sources differ from .clang-format (clang-format -i FILE lays them out):" >&2
    echo "$differing" >&2
    exit 1
fi

# Then clang-tidy: any finding fails the run, before any build.
if ! findings=$(bash tools/tidy.sh 2>&1); then
    echo "$findings" >&2
    echo "clang-tidy has findings (bash tools/tidy.sh lists them)" >&2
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
