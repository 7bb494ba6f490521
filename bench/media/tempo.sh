#!/usr/bin/env bash
# The live tempo and pitch's benchmark, all of it heard on the test bed's PulseAudio:
#  1. Cost: the process CPU (user + system, from /usr/bin/time) of playing 20 s of a real
#     recording (the re-timing bench's orchestra, as an MP3) to its end at rates 0.5, 0.83, 1.21
#     and 2.0, ours (bench_tempo_play) and mpv's (--no-video --speed=RATE) in paired runs whose
#     order alternates from round to round; each round's ratio, and the goal (ours at most 0.7 ×
#     mpv's) judged on the median of the rounds' ratios.
#  2. Quality: the re-timing bench's real recordings played by ours, mpv and scaletempo (the
#     pipeline of gst-play-1.0) at those rates, and pitched by ours and Rubber Band's command line,
#     recorded from the sink's monitor and measured with the re-timing bench's measures
#     (tempo_quality.py says how).
#  3. Latency: how soon a change of tempo or pitch is heard, and whether the sound stops
#     (tempo_latency.cpp).
# Installs what it needs from Debian when it is missing (mpv and Rubber Band are the bench's own,
# not the program's), fetches the recordings into PLYRA_QUALITY_CACHE (/tmp/plyra-bench-recordings
# unless set; PLYRA_QUALITY_DIR names the re-timing bench's folder), builds the bench programs (see plyra_bench_build: PLYRA_BENCH_DIR, PLYRA_JOBS).
# PLYRA_BENCH_RUNS sets the rounds of the cost (3); --cost, --quality or --latency runs one part;
# further arguments go to tempo_quality.py (--items, --rates, --shifts). About 25 minutes in all.
set -euo pipefail
source "$(dirname "$0")/../lib/bench.sh"

parts=${1:-all}
[ $# -gt 0 ] && shift
plyra_bench_packages mpv rubberband-cli python3 python3-numpy sox ffmpeg lame festival festvox-kallpc16k \
  pulseaudio-utils time

plyra_bench_build bench_tempo_play bench_tempo_latency >/dev/null
player=$PLYRA_BENCH_DIR/bench/media/bench_tempo_play
runs=${PLYRA_BENCH_RUNS:-3}
rates="0.5 0.83 1.21 2.0"
cache=${PLYRA_QUALITY_CACHE:-/tmp/plyra-bench-recordings}
mkdir -p "$cache"
# The re-timing bench's recordings and measures.
quality_dir=${PLYRA_QUALITY_DIR:-bench/stretch/quality}
need_recordings() {
  [ -f "$quality_dir/recordings.py" ] && [ -f "$quality_dir/measures.py" ] && return 0
  echo "tempo.sh: no recordings.py and measures.py of the re-timing bench in $quality_dir" \
    "(PLYRA_QUALITY_DIR names that folder)" >&2
  exit 1
}

work=$(mktemp -d /tmp/plyra-bench-tempo.XXXXXX)
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  plyra_pulse_stop
  plyra_pulse_stop_servers
  rm -rf "$work"
}
trap cleanup EXIT

mpv_args=(--no-config --no-video --no-terminal --ao=pulse)

median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

# Runs a command, prints its "CPU-seconds wall-seconds".
measure() {
  /usr/bin/time -f "%U %S %e" -o "$work/time" "$@" >/dev/null 2>"$work/err" || {
    echo "failed: $* ($(tail -n 3 "$work/err"))" >&2
    return 1
  }
  awk '{ printf "%.2f %.2f\n", $1 + $2, $3 }' "$work/time"
}

# The orchestra of the re-timing bench, 20 s (its 15 s and the first 5 again), as a 44.1 kHz MP3.
cost_file() {
  /usr/bin/python3 - "$cache" "$quality_dir" <<'PY'
import os, sys
sys.path.insert(0, sys.argv[2])
import recordings
recordings.make_items(sys.argv[1], os.path.join(sys.argv[1], "items"))
PY
  sox "$cache/items/orchestra.wav" "$cache/items/orchestra.wav" "$work/20s.wav" trim 0 20
  lame --quiet -b 192 "$work/20s.wav" "$work/20s.mp3"
}

cost() {
  need_recordings
  plyra_pulse_start >/dev/null
  cost_file
  echo "CPU of playing 20 s of an orchestra (MP3, 44.1 kHz stereo) to its end; $runs rounds, order alternating"
  printf '%-5s %-6s %-14s %-14s %s\n' rate round "ours s (wall)" "mpv s (wall)" ratio
  for rate in $rates; do
    : >"$work/ratios"
    for round in $(seq "$runs"); do
      ours='' theirs=''
      if [ $((round % 2)) -eq 1 ]; then
        read -r ours oursWall < <(measure "$player" "$work/20s.mp3" "$rate")
        read -r theirs theirsWall < <(measure mpv "${mpv_args[@]}" --speed="$rate" "$work/20s.mp3")
      else
        read -r theirs theirsWall < <(measure mpv "${mpv_args[@]}" --speed="$rate" "$work/20s.mp3")
        read -r ours oursWall < <(measure "$player" "$work/20s.mp3" "$rate")
      fi
      if [ -z "${ours:-}" ] || [ -z "${theirs:-}" ]; then
        echo "round $round at rate $rate did not play to its end" >&2
        exit 1
      fi
      ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')
      echo "$ratio" >>"$work/ratios"
      printf '%-5s %-6s %-14s %-14s %s\n' "$rate" "$round" "$ours ($oursWall)" "$theirs ($theirsWall)" "$ratio"
    done
    med=$(median <"$work/ratios")
    met=$(awk '$1 <= 0.7' "$work/ratios" | wc -l)
    if [ "$met" -eq "$runs" ]; then
      verdict=met
    elif [ "$met" -eq 0 ]; then
      verdict=missed
    else
      verdict="within the noise ($met of $runs rounds met it)"
    fi
    echo "rate $rate: median ratio $med (goal at most 0.70): $verdict"
  done
  plyra_pulse_stop
}

quality() {
  need_recordings
  echo
  plyra_pulse_start_servers 4 >/dev/null
  /usr/bin/python3 bench/media/tempo_quality.py "$player" "$work/quality" "$cache" "$PLYRA_SOUND_SERVERS" \
    --quality-dir "$quality_dir" "$@"
  plyra_pulse_stop_servers
}

latency() {
  echo
  echo "How soon a change is heard on the sink's monitor (tempo_latency.cpp)"
  plyra_pulse_start >/dev/null
  "$PLYRA_BENCH_DIR/bench/media/bench_tempo_latency" "$work" 8 2>/dev/null | grep -v '^    '
  plyra_pulse_stop
}

case $parts in
--cost) cost ;;
--quality) quality "$@" ;;
--latency) latency ;;
*)
  cost
  quality "$@"
  latency
  ;;
esac
