#!/usr/bin/env bash
# How faithful the speed change sounds, beside the peers: real recordings cut from Debian's music,
# game-data and voice packages (fetched at run time into a cache, never kept in the tree) and
# made-up fixtures, each re-timed to 0.5, 0.8, 1.33 and 2.0 times its length by every method and
# measured (quality.py and measures.py say how). Prints Markdown tables. About 4 minutes at the
# items' own rates (1 once the peers' results are kept); --full adds every item resampled to 8,
# 22.05, 44.1, 48 and 96 kHz (an hour or more; --rates 8000,96000 picks some). Installs the peers
# and what the measures need from Debian when they are missing, builds plyra-stretch (see
# plyra_bench_build: PLYRA_BENCH_DIR, PLYRA_JOBS), and passes further arguments to quality.py
# (for instance --only player,soundstretch, --factors 2.0, --rates 22050, --items choir,woman or
# --jobs 8). The recordings are kept in PLYRA_QUALITY_CACHE
# (/tmp/plyra-bench-recordings unless set) for the next run.
set -euo pipefail
source "$(dirname "$0")/../../lib/bench.sh"

# The bench's own packages; the build's and the tests' are in scripts/lib/packages.txt.
plyra_bench_packages python3 python3-numpy sox espeak-ng ffmpeg soundstretch rubberband-cli festival \
  festvox-kallpc16k

plyra_bench_build plyra-stretch >/dev/null

cache=${PLYRA_QUALITY_CACHE:-/tmp/plyra-bench-recordings}
mkdir -p "$cache"
work=$(mktemp -d /tmp/plyra-bench-quality.XXXXXX)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
/usr/bin/python3 bench/stretch/quality/quality.py "$PLYRA_BENCH_DIR/tools/plyra-stretch" "$work" "$cache" "$@"
