#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs one for a given time:
#   bash tools/fuzz.sh number_text 600
# (seconds). New inputs go to build-fuzz/corpus/NAME; the seeds in fuzz/corpus/NAME are read.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/jobs.sh
name=${1:?"which target: $(ls fuzz/*_fuzz.cc | sed 's|fuzz/||;s|_fuzz.cc||' | tr '\n' ' ')"}
seconds=${2:-60}
bash tools/setup.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPW_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target "${name}_fuzz"
mkdir -p "build-fuzz/corpus/$name"
build-fuzz/bin/"${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "build-fuzz/corpus/$name" "fuzz/corpus/$name" "${@:3}"
