#!/usr/bin/env bash
# bench/long/run.sh: builds the long-sound benchmark (see plyra_bench_build: PLYRA_BENCH_DIR,
# PLYRA_JOBS), makes an hour of 44.1 kHz stereo MP3 and WAV (ffmpeg) in a temporary folder,
# starts the test bed's PulseAudio, measures (about a minute: a 3-hour file of 1.9 GB is written
# there and plays 30 s) and stops the test bed.
set -euo pipefail
source "$(dirname "$0")/../lib/bench.sh"

plyra_bench_build bench_long_sound

dir=$(mktemp -d /tmp/plyra-bench-long.XXXXXX)
trap 'rm -rf "$dir"' EXIT
ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=440:duration=3600:sample_rate=44100" \
  -ac 2 -b:a 128k "$dir/hour.mp3"
ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=440:duration=3600:sample_rate=44100" \
  -ac 2 -c:a pcm_s16le "$dir/hour.wav"

plyra_bench_on_pulse "$PLYRA_BENCH_DIR"/bench/long/bench_long_sound "$dir"
