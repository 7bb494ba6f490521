#!/usr/bin/env bash
# Builds the media benchmark (see plyra_bench_build: PLYRA_BENCH_DIR, PLYRA_JOBS), starts the
# test bed's PulseAudio, runs the benchmark and stops the test bed.
set -euo pipefail
source "$(dirname "$0")/../lib/bench.sh"

plyra_bench_build bench_media

# Headless, so the reference's video sink is the same silent one on every machine.
unset DISPLAY WAYLAND_DISPLAY
plyra_bench_on_pulse "$PLYRA_BENCH_DIR"/bench/media/bench_media
