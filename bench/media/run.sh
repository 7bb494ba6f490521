#!/usr/bin/env bash
# Builds the media benchmark (build-bench, PLYRA_BENCH=ON), starts the test bed's PulseAudio,
# runs the benchmark and stops the test bed. PLYRA_JOBS sets the build's parallel jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
source scripts/lib/testbed.sh

cmake -S "$root" -B build-bench -G Ninja -DPLYRA_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j"${PLYRA_JOBS:-$(nproc)}" --target bench_media

# Headless, so the reference's video sink is the same silent one on every machine.
unset DISPLAY WAYLAND_DISPLAY
plyra_pulse_start
status=0
build-bench/bench/media/bench_media || status=$?
plyra_pulse_stop
exit $status
