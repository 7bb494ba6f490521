#!/usr/bin/env bash
# bench/sound/cost.sh [ROUNDS]: builds the cost benchmark (see plyra_bench_build: PLYRA_BENCH_DIR,
# PLYRA_JOBS), starts the test bed's PulseAudio, compares raw PCM play-back and a recording with
# aplay and arecord (about 5 minutes for the default three rounds), and stops the test bed.
set -euo pipefail
source "$(dirname "$0")/../lib/bench.sh"

plyra_bench_build bench_sound_cost

plyra_bench_on_pulse "$PLYRA_BENCH_DIR"/bench/sound/bench_sound_cost "$@"
