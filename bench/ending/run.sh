#!/usr/bin/env bash
# Builds the ending benchmark (see plyra_bench_build: PLYRA_BENCH_DIR, PLYRA_JOBS), starts the
# test bed's PulseAudio, and prints how long the player takes to end after SIGTERM, Escape and
# Enter while a take records (median and slowest of 5 rounds each). Goal: within 500 ms.
set -euo pipefail
source "$(dirname "$0")/../lib/bench.sh"

plyra_bench_build bench_ending >/dev/null

unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export XDG_RUNTIME_DIR
XDG_RUNTIME_DIR=$(mktemp -d /tmp/plyra-xdg.XXXXXX)
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
plyra_bench_on_pulse "$PLYRA_BENCH_DIR"/bench/ending/bench_ending "${1:-5}"
echo "goal: the program ends within 500 ms, the take finished"
