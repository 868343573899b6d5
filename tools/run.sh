#!/usr/bin/env bash
# Installs what is missing, builds, and runs pwtune on the simulated card.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/jobs.sh
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs" --target pwtune pwboot >/dev/null
PW_CARD="${PW_CARD:-sim}" exec build/bin/pwtune "$@"
