#!/usr/bin/env bash
# The speed change's benchmarks, in one run:
#  1. plyra-stretch against soundstretch (when installed) on a 3-minute 44.1 kHz stereo file,
#     factors 1.33 and 0.8 from the start, the player's form and --classic, each pinned to one core and to two (taskset), in paired runs: wall time, peak
#     memory, and the ratio to soundstretch;
#  2. plyra-stretch's peak memory on a 60-minute file of the same sound;
#  3. bench_stretch: the kernels against each form's reference kernel on 60 s, bit for bit.
# bench/stretch/quality/run.sh measures how the forms sound.
# Builds the benchmarks first (see plyra_bench_build: PLYRA_BENCH_DIR, PLYRA_JOBS);
# PLYRA_BENCH_RUNS sets the paired runs (5). Further arguments go to bench_stretch
# (for instance --benchmark_filter=1.33). Needs sox for the fixture and /usr/bin/time.
set -euo pipefail
source "$(dirname "$0")/../lib/bench.sh"

plyra_bench_build bench_stretch plyra-stretch
tool=$PLYRA_BENCH_DIR/tools/plyra-stretch
runs=${PLYRA_BENCH_RUNS:-5}

work=$(mktemp -d /tmp/plyra-bench-stretch.XXXXXX)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT

# Three minutes of music-like sound: a chord whose notes move, with a little noise.
sox -n -r 44100 -c 2 -b 16 "$work/3min.wav" synth 180 pluck C3 pluck E3 pluck G3 pinknoise \
  remix 1,2v0.3 3,4v0.3 gain -n -3 2>/dev/null ||
  sox -n -r 44100 -c 2 -b 16 "$work/3min.wav" synth 180 sine 220-880 pinknoise vol 0.4

# Runs a command, prints "wall-seconds peak-KiB".
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1
  cat "$work/time"
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

have_soundstretch=0
command -v soundstretch >/dev/null && have_soundstretch=1
[ $have_soundstretch -eq 1 ] || echo "soundstretch is not installed: plyra-stretch's own figures only"

echo
echo "3-minute 44.1 kHz stereo from the start; medians of $runs paired runs"
printf '%-6s %-6s %-8s %10s %10s %12s %10s\n' factor cores form "plyra s" "KiB" "soundstretch" ratio
for factor in 1.33 0.8; do
  # soundstretch's tempo change in per cent for an output factor times as long.
  tempo=$(awk -v f=$factor 'BEGIN { printf "%.4f", (1 / f - 1) * 100 }')
  for cores in 0 0,1; do
    for form in player classic; do
      flags=()
      [ $form = classic ] && flags=(--classic)
      : >"$work/ours"
      : >"$work/theirs"
      for _ in $(seq "$runs"); do
        measure taskset -c $cores "$tool" "${flags[@]}" "$work/3min.wav" "$work/out.pcm" $factor 0 180 >>"$work/ours"
        if [ $have_soundstretch -eq 1 ]; then
          measure taskset -c $cores soundstretch "$work/3min.wav" "$work/ss.wav" -tempo=$tempo >>"$work/theirs"
        fi
      done
      ours=$(cut -d' ' -f1 "$work/ours" | median)
      kib=$(cut -d' ' -f2 "$work/ours" | median)
      if [ $have_soundstretch -eq 1 ]; then
        theirs=$(cut -d' ' -f1 "$work/theirs" | median)
        ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')
      else
        theirs=-
        ratio=-
      fi
      printf '%-6s %-6s %-8s %10s %10s %12s %10s\n' $factor "$cores" $form "$ours" "$kib" "$theirs" "$ratio"
    done
  done
done

# Sixty minutes: the three minutes' samples twenty times over, as raw stereo.
echo
sox "$work/3min.wav" -t raw "$work/3min.raw"
for _ in $(seq 20); do cat "$work/3min.raw"; done >"$work/60min.raw"
rm -f "$work/3min.raw"
read -r wall kib < <(measure "$tool" --channels 2 "$work/60min.raw" "$work/out.pcm" 1.33 0 3600)
echo "60-minute 44.1 kHz stereo, factor 1.33, player's form: $wall s, peak $kib KiB"
rm -f "$work/60min.raw" "$work/out.pcm"

echo
"$PLYRA_BENCH_DIR"/bench/stretch/bench_stretch "$@"
