#!/usr/bin/env bash
# How faithful the speed change sounds, beside the peers: log-spectral distance on speech and on
# music, the clicks of a click train kept once and how sharp, stereo crosstalk, pitch and length,
# for outputs 1.33 and 0.8 times as long. Prints a Markdown table (quality.py says how each figure
# is measured). Installs the peers and what the measures need from Debian when they are missing,
# builds plyra-stretch (see plyra_bench_build: PLYRA_BENCH_DIR, PLYRA_JOBS), and passes further
# arguments to quality.py (for instance --only player,soundstretch or --factors 1.33).
set -euo pipefail
source "$(dirname "$0")/../../lib/bench.sh"

# The bench's own packages; the build's and the tests' are in scripts/lib/packages.txt.
plyra_bench_packages python3 python3-numpy sox espeak-ng ffmpeg soundstretch rubberband-cli

plyra_bench_build plyra-stretch >/dev/null

work=$(mktemp -d /tmp/plyra-bench-quality.XXXXXX)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
/usr/bin/python3 bench/stretch/quality/quality.py "$PLYRA_BENCH_DIR/tools/plyra-stretch" "$work" "$@"
