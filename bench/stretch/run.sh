#!/usr/bin/env bash
# The speed change's benchmarks, in one run:
#  1. plyra-stretch against soundstretch and ffmpeg's atempo on 3 and 60 minutes of 44.1 kHz
#     stereo, factors 0.5, 0.8, 1.33 and 2.0 from the start, all pinned to one core (taskset) in
#     rounds that take the three in turn, each round in another order: the median processor time
#     (user + system: what the run costs, whatever else the machine does meanwhile), its system
#     part, wall time and peak memory, and the ratio to the faster peer; --classic on 3 minutes;
#  2. bench_stretch: the kernels against each form's reference kernel on 60 s, bit for bit.
# bench/stretch/quality/run.sh measures how the forms sound.
# Builds the benchmarks first (see plyra_bench_build: PLYRA_BENCH_DIR, PLYRA_JOBS);
# PLYRA_BENCH_RUNS sets the rounds on 3 minutes (5; 60 minutes take 3), PLYRA_BENCH_CORE the core
# (2), PLYRA_BENCH_LENGTHS the lengths in minutes ("3 60"). Further arguments go to bench_stretch
# (for instance --benchmark_filter=1.33). Needs sox for the fixture and /usr/bin/time.
set -euo pipefail
source "$(dirname "$0")/../lib/bench.sh"

plyra_bench_packages soundstretch ffmpeg sox time linux-perf
plyra_bench_build bench_stretch plyra-stretch
tool=$PLYRA_BENCH_DIR/tools/plyra-stretch
runs=${PLYRA_BENCH_RUNS:-5}
core=${PLYRA_BENCH_CORE:-2}
lengths=${PLYRA_BENCH_LENGTHS:-3 60}

work=$(mktemp -d /tmp/plyra-bench-stretch.XXXXXX)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT

# Three minutes of music-like sound: a chord whose notes move, with a little noise; longer
# lengths are it again and again.
sox -n -r 44100 -c 2 -b 16 "$work/3min.wav" synth 180 pluck C3 pluck E3 pluck G3 pinknoise \
  remix 1,2v0.3 3,4v0.3 gain -n -3 2>/dev/null ||
  sox -n -r 44100 -c 2 -b 16 "$work/3min.wav" synth 180 sine 220-880 pinknoise vol 0.4

# Runs a command pinned to the core, appends "cpu-seconds system-seconds wall-seconds peak-KiB"
# to the file $1: the processor time from perf's task clock (to the microsecond, where
# /usr/bin/time counts hundredths), the rest from /usr/bin/time (the peak is the tool's own:
# taskset becomes it). The output is removed first, so
# that no run pays for replacing another's.
measure() {
  local into=$1 out=$2
  shift 2
  rm -f "$out"
  perf stat -x, -e task-clock -o "$work/clock" \
    /usr/bin/time -f "%S %e %M" -o "$work/time" taskset -c "$core" "$@" >/dev/null 2>&1
  local ms
  ms=$(awk -F, '/task-clock/ { print $1 }' "$work/clock")
  awk -v ms="$ms" '{ printf "%.3f %.2f %.2f %d\n", ms / 1000, $1, $2, $3 }' "$work/time" >>"$into"
  rm -f "$out"
}

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
column_median() { cut -d' ' -f"$2" "$1" | median; }

# One tool's run on $input at $factor into its own output: plyra, soundstretch, ffmpeg, classic.
run_tool() {
  local tool_name=$1 into=$2
  case $tool_name in
  plyra) measure "$into" "$work/out.pcm" "$tool" "$input" "$work/out.pcm" "$factor" 0 "$seconds" ;;
  classic) measure "$into" "$work/out.pcm" "$tool" --classic "$input" "$work/out.pcm" "$factor" 0 "$seconds" ;;
  soundstretch)
    # soundstretch's tempo change in per cent for an output factor times as long.
    measure "$into" "$work/ss.wav" soundstretch "$input" "$work/ss.wav" \
      -tempo="$(awk -v f="$factor" 'BEGIN { printf "%.4f", (1 / f - 1) * 100 }')"
    ;;
  ffmpeg)
    measure "$into" "$work/ff.wav" ffmpeg -nostdin -v error -y -i "$input" \
      -filter:a "atempo=$(awk -v f="$factor" 'BEGIN { printf "%.6f", 1 / f }')" -c:a pcm_s16le "$work/ff.wav"
    ;;
  esac
}

echo
echo "One core ($core), medians of paired rounds; processor seconds (user + system), system, wall, peak"
printf '%-5s %-6s %-13s %8s %8s %8s %9s %8s\n' min factor tool "cpu s" "sys s" "wall s" "peak KiB" "ratio"
for minutes in $lengths; do
  seconds=$((minutes * 60))
  input="$work/3min.wav"
  if [ "$minutes" != 3 ]; then
    input="$work/${minutes}min.wav"
    copies=()
    for _ in $(seq $((minutes / 3))); do copies+=("$work/3min.wav"); done
    sox "${copies[@]}" "$input"
  fi
  rounds=$runs
  [ "$minutes" -gt 3 ] && rounds=3
  tools=(plyra soundstretch ffmpeg)
  [ "$minutes" = 3 ] && tools+=(classic)
  for factor in 0.5 0.8 1.33 2.0; do
    for t in "${tools[@]}"; do : >"$work/$t.times"; done
    for round in $(seq "$rounds"); do
      # Each round starts with another tool, so that none always runs on a cache the other left.
      n=${#tools[@]}
      for i in $(seq 0 $((n - 1))); do
        t=${tools[$(((i + round) % n))]}
        run_tool "$t" "$work/$t.times"
      done
    done
    best=$(for t in soundstretch ffmpeg; do column_median "$work/$t.times" 1; done | sort -n | head -1)
    for t in "${tools[@]}"; do
      cpu=$(column_median "$work/$t.times" 1)
      ratio=$(awk -v a="$cpu" -v b="$best" 'BEGIN { printf "%.2f", a / b }')
      printf '%-5s %-6s %-13s %8s %8s %8s %9s %8s\n' "$minutes" "$factor" "$t" "$cpu" \
        "$(column_median "$work/$t.times" 2)" "$(column_median "$work/$t.times" 3)" \
        "$(column_median "$work/$t.times" 4)" "$ratio"
    done
  done
  [ "$minutes" != 3 ] && rm -f "$input"
done

echo
"$PLYRA_BENCH_DIR"/bench/stretch/bench_stretch "$@"
