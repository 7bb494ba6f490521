#!/usr/bin/env bash
# Builds the recording benchmark (see plyra_bench_build: PLYRA_BENCH_DIR, PLYRA_JOBS), starts
# the test bed's PulseAudio, records for PLYRA_RECORD_SECONDS (default 60) with every core busy,
# and stops the test bed.
set -euo pipefail
source "$(dirname "$0")/../lib/bench.sh"

plyra_bench_build bench_record

plyra_bench_on_pulse "$PLYRA_BENCH_DIR"/bench/sound/bench_record "${PLYRA_RECORD_SECONDS:-60}"
