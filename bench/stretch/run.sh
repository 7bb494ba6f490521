#!/usr/bin/env bash
# Builds the speed-change benchmark (build-bench, PLYRA_BENCH=ON, Release) and runs it. PLYRA_JOBS
# sets the build's parallel jobs (8 by default); further arguments go to the benchmark
# (for instance --benchmark_filter=1.33).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"

cmake -S "$root" -B build-bench -G Ninja -DPLYRA_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j"${PLYRA_JOBS:-8}" --target bench_stretch
build-bench/bench/stretch/bench_stretch "$@"
