#!/usr/bin/env bash
# bench/light/run.sh [ARGS...]: how light the whole player is beside its peers (light.py says
# what is measured). Installs the peers from Debian when they are missing, builds the player
# (see plyra_bench_build: PLYRA_BENCH_DIR, PLYRA_JOBS), starts the test bed's PulseAudio, prints
# Markdown tables and stops the test bed. Further arguments go to light.py (--rounds N,
# --seconds S, --only idle,mp3,flac,raw,record,handover).
set -euo pipefail
source "$(dirname "$0")/../lib/bench.sh"

plyra_bench_packages python3 sox lame audacious mpv gstreamer1.0-tools alsa-utils pulseaudio-utils xdotool

plyra_bench_build plyra bench_bare_window bench_light_layout_point >/dev/null

work=$(mktemp -d /tmp/plyra-bench-light.XXXXXX)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
plyra_bench_on_pulse /usr/bin/python3 bench/light/light.py "$PLYRA_BENCH_DIR/shell/plyra" \
  "$PLYRA_BENCH_DIR/bench/startup/bench_bare_window" "$PLYRA_BENCH_DIR/bench/light/bench_light_layout_point" \
  "$work" "$@"
