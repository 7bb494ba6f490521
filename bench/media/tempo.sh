#!/usr/bin/env bash
# The live tempo's benchmark: our media window at rate 1.25 and 0.8 against mpv's
# `--no-video --speed=RATE` (its pitch-keeping filter) in the same run.
#  1. Cost: the process CPU (user + system, from /usr/bin/time) of playing a 60 s MP3 to its end,
#     ours and mpv's in paired runs whose order alternates from round to round; each round's ratio,
#     and the goal (ours at most mpv's) judged on the median of the rounds' ratios.
#  2. Quality of what is heard: each side plays the re-timing bench's speech, music and 440 Hz
#     tone, the sink's monitor is recorded, and the re-timing bench's measures (log-spectral
#     distance, pitch in cents) are taken on the recording (tempo_quality.py).
# Installs what it needs from Debian when it is missing (mpv is the bench's own, not the
# program's), builds bench_tempo_play (see plyra_bench_build: PLYRA_BENCH_DIR, PLYRA_JOBS) and
# runs on the test bed's PulseAudio. PLYRA_BENCH_RUNS sets the rounds (3); --cost or --quality
# runs one part only.
set -euo pipefail
source "$(dirname "$0")/../lib/bench.sh"

parts=${1:-all}
plyra_bench_packages mpv python3 python3-numpy sox lame espeak-ng pulseaudio-utils time

plyra_bench_build bench_tempo_play >/dev/null
player=$PLYRA_BENCH_DIR/bench/media/bench_tempo_play
runs=${PLYRA_BENCH_RUNS:-3}

work=$(mktemp -d /tmp/plyra-bench-tempo.XXXXXX)
unset DISPLAY WAYLAND_DISPLAY
plyra_pulse_start >/dev/null
cleanup() {
  plyra_pulse_stop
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

cost() {
  # A minute of music-like sound: plucked chords over a little noise, 44.1 kHz stereo MP3.
  sox -n -r 44100 -c 2 -b 16 "$work/60s.wav" synth 60 pluck C3 pluck E3 pluck G3 pinknoise \
    remix 1,2v0.3 3,4v0.3 gain -n -3
  lame --quiet "$work/60s.wav" "$work/60s.mp3"
  echo "CPU of playing a 60 s MP3 to its end (44.1 kHz stereo); $runs rounds, order alternating"
  printf '%-5s %-6s %-14s %-14s %s\n' rate round "ours s (wall)" "mpv s (wall)" ratio
  for rate in 1.25 0.8; do
    : >"$work/ratios"
    for round in $(seq "$runs"); do
      ours='' theirs=''
      if [ $((round % 2)) -eq 1 ]; then
        read -r ours oursWall < <(measure "$player" "$work/60s.mp3" "$rate")
        read -r theirs theirsWall < <(measure mpv "${mpv_args[@]}" --speed="$rate" "$work/60s.mp3")
      else
        read -r theirs theirsWall < <(measure mpv "${mpv_args[@]}" --speed="$rate" "$work/60s.mp3")
        read -r ours oursWall < <(measure "$player" "$work/60s.mp3" "$rate")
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
    met=$(awk '$1 <= 1.0' "$work/ratios" | wc -l)
    if [ "$met" -eq "$runs" ]; then
      verdict=met
    elif [ "$met" -eq 0 ]; then
      verdict=missed
    else
      verdict="within the noise ($met of $runs rounds met it)"
    fi
    echo "rate $rate: median ratio $med (goal at most 1.00): $verdict"
  done
}

quality() {
  echo
  echo "What the sink's monitor hears at rates 1.25 / 0.8"
  /usr/bin/python3 bench/media/tempo_quality.py "$player" "$work"
}

case $parts in
--cost) cost ;;
--quality) quality ;;
*)
  cost
  quality
  ;;
esac
