#!/usr/bin/env bash
# Builds the start-up benchmark (see plyra_bench_build: PLYRA_BENCH_DIR, PLYRA_JOBS), runs it 5
# times, each time with a fresh X server, and prints the medians: launch to first paint, launch
# to the window's mapping, and the resident memory after 2 s idle, of the player and of a bare
# Qt window.
set -euo pipefail
source "$(dirname "$0")/../lib/bench.sh"
runs=5

plyra_bench_build bench_startup >/dev/null

# The benchmark measures its windows' layout offscreen; the programs get the private server.
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96
export XDG_RUNTIME_DIR
XDG_RUNTIME_DIR=$(mktemp -d /tmp/plyra-xdg.XXXXXX)
results=$(mktemp /tmp/plyra-bench-startup.XXXXXX)
trap 'rm -rf "$results" "$XDG_RUNTIME_DIR"' EXIT
for i in $(seq 1 $runs); do
  order=()
  [ $((i % 2)) -eq 0 ] && order=(--plyra-first)
  "$PLYRA_BENCH_DIR/bench/startup/bench_startup" "${order[@]}" | tee -a "$results"
done

median() {  # median NAME FIELD
  grep "^RESULT $1 " "$results" | tr ' ' '\n' | sed -n "s/^$2=//p" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo
echo "medians of $runs runs       first paint   mapped    idle RSS"
for name in plyra bare_qt_window; do
  printf '%-24s %8s ms %7s ms %8s MB\n' "$name" "$(median $name paint_ms)" "$(median $name map_ms)" "$(median $name rss_mb)"
done
echo "goal for plyra: first paint within 150 ms, idle RSS under 60 MB"
