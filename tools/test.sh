#!/usr/bin/env bash
# Installs what is missing, checks the layout of the sources, builds, and runs every test: once
# in the release build, and once more with AddressSanitizer and UndefinedBehaviorSanitizer;
# then proves that the commit's Debian package builds reproducibly, with clang-tidy running
# over the sources meanwhile. A source that differs from .clang-format, a failing test, a
# package that differs and a finding of clang-tidy each fail the run. JOBS sets how many jobs
# run at once (one for each processor unless set).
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

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPW_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

# clang-tidy beside the proof, whose builds of one to three jobs leave most processors idle: in
# a process group of its own, taken away whole if the proof fails.
tidy_log=$(mktemp)
setsid bash tools/tidy.sh >"$tidy_log" 2>&1 &
tidy=$!
trap 'kill -- -"$tidy" 2>/dev/null || true; rm -f "$tidy_log"' EXIT
bash tools/check_reproducible.sh
if ! wait "$tidy"; then
    cat "$tidy_log" >&2
    echo "clang-tidy has findings (bash tools/tidy.sh lists them)" >&2
    exit 1
fi
