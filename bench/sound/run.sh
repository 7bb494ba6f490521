#!/usr/bin/env bash
# Builds the recording benchmark (PLYRA_BUILD_DIR, default build-bench, with PLYRA_BENCH=ON),
# starts the test bed's PulseAudio, records for PLYRA_RECORD_SECONDS (default 60) with every
# core busy, and stops the test bed. PLYRA_JOBS sets the build's parallel jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
source scripts/lib/testbed.sh
build=${PLYRA_BUILD_DIR:-build-bench}

cmake -S "$root" -B "$build" -G Ninja -DPLYRA_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"${PLYRA_JOBS:-$(nproc)}" --target bench_record

plyra_pulse_start
status=0
"$build"/bench/sound/bench_record "${PLYRA_RECORD_SECONDS:-60}" || status=$?
plyra_pulse_stop
exit $status
