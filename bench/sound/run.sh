#!/usr/bin/env bash
# Builds the recording benchmark (see plyra_bench_build: PLYRA_BENCH_DIR, PLYRA_JOBS), starts
# the test bed's PulseAudio, records for PLYRA_RECORD_SECONDS (default 60) with every core busy,
# and stops the test bed.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
source scripts/lib/build.sh
source scripts/lib/testbed.sh

plyra_bench_build bench_record

plyra_pulse_start
status=0
"$PLYRA_BENCH_DIR"/bench/sound/bench_record "${PLYRA_RECORD_SECONDS:-60}" || status=$?
plyra_pulse_stop
exit $status
