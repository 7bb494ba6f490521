# The real-sound test bed: private PulseAudio daemons, each with
#   ci_sink  null sink, the default sink; its monitor hears what the tests play
#   ci_mic   null sink fed by a 440 Hz sine; its monitor is the default source
# Source this file, then call
#   plyra_pulse_start / plyra_pulse_stop: one daemon, its address exported (PULSE_SERVER and
#     the rest, PLYRA_PULSE_DIR) for whatever runs next;
#   plyra_pulse_start_servers N / plyra_pulse_stop_servers: N daemons, one for each real test
#     that runs at a time, in PLYRA_SOUND_SERVERS/s0 ... s<N-1>, and CTest's file of resources
#     (PLYRA_SOUND_SERVERS/resources.json, resource "pulse") that hands each test one of them;
#     the tests' main (tests/support/test_main.cpp) takes the one it was given.
# Kept as functions: see the bash pitfall about sourcing inside subshells.

# plyra_pulse_start_at DIR: starts a daemon whose every file is in DIR (a new folder).
plyra_pulse_start_at() {
  local dir=$1
  mkdir -p "$dir/state"
  cat >"$dir/ci.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0
load-module module-null-sink sink_name=ci_sink norewinds=1 rate=48000
load-module module-null-sink sink_name=ci_mic norewinds=1 rate=48000
load-module module-sine sink=ci_mic frequency=440
set-default-sink ci_sink
set-default-source ci_mic.monitor
PA
  if ! PULSE_RUNTIME_PATH=$dir PULSE_STATE_PATH=$dir/state PULSE_SERVER=unix:$dir/native PULSE_COOKIE=$dir/cookie \
    pulseaudio -n -F "$dir/ci.pa" --daemonize=yes --use-pid-file=yes \
    --exit-idle-time=-1 --log-target=file:"$dir/pulse.log" </dev/null; then
    echo "test bed: PulseAudio did not start" >&2
    cat "$dir/pulse.log" >&2 || true
    return 1
  fi
}

# plyra_pulse_stop_at DIR: stops the daemon of DIR, if one runs, and removes DIR.
plyra_pulse_stop_at() {
  local dir=$1 pid i
  # A test may have stopped the daemon and started it again: the pid file names the one running.
  if pid=$(cat "$dir/pid" 2>/dev/null); then
    kill -TERM "$pid" 2>/dev/null || true
    for i in $(seq 1 50); do
      [ -e "$dir/pid" ] || break
      sleep 0.1
    done
  fi
  rm -rf "$dir"
}

plyra_pulse_start() {
  PLYRA_PULSE_DIR=$(mktemp -d /tmp/plyra-pulse.XXXXXX)
  export PLYRA_PULSE_DIR
  export PULSE_RUNTIME_PATH=$PLYRA_PULSE_DIR
  export PULSE_STATE_PATH=$PLYRA_PULSE_DIR/state
  export PULSE_SERVER=unix:$PLYRA_PULSE_DIR/native
  export PULSE_COOKIE=$PLYRA_PULSE_DIR/cookie
  if ! plyra_pulse_start_at "$PLYRA_PULSE_DIR"; then
    rm -rf "$PLYRA_PULSE_DIR"
    return 1
  fi
  PLYRA_PULSE_PID=$(cat "$PLYRA_PULSE_DIR/pid")
  export PLYRA_PULSE_PID
  echo "test bed: PulseAudio $PLYRA_PULSE_PID at $PLYRA_PULSE_DIR"
}

plyra_pulse_stop() {
  [ -n "${PLYRA_PULSE_PID:-}" ] || return 0
  plyra_pulse_stop_at "$PLYRA_PULSE_DIR"
  unset PLYRA_PULSE_PID
}

plyra_pulse_start_servers() {
  local count=$1 i resources=""
  PLYRA_SOUND_SERVERS=$(mktemp -d /tmp/plyra-pulse.XXXXXX)
  export PLYRA_SOUND_SERVERS
  for ((i = 0; i < count; i++)); do
    plyra_pulse_start_at "$PLYRA_SOUND_SERVERS/s$i" || return 1
    resources+="${resources:+, }{ \"id\": \"s$i\", \"slots\": 1 }"
  done
  cat >"$PLYRA_SOUND_SERVERS/resources.json" <<JSON
{ "version": { "major": 1, "minor": 0 }, "local": [ { "pulse": [ $resources ] } ] }
JSON
  echo "test bed: $count PulseAudio servers at $PLYRA_SOUND_SERVERS"
}

plyra_pulse_stop_servers() {
  [ -n "${PLYRA_SOUND_SERVERS:-}" ] || return 0
  local dir
  for dir in "$PLYRA_SOUND_SERVERS"/s*; do
    [ -d "$dir" ] && plyra_pulse_stop_at "$dir"
  done
  rm -rf "$PLYRA_SOUND_SERVERS"
  unset PLYRA_SOUND_SERVERS
}

# plyra_fetch_pipewire_alsa: PipeWire's ALSA plugin for the tests of a PipeWire desktop whose
# server is not running. Its package, pipewire-alsa, cannot be installed beside PulseAudio (apt
# would remove pulseaudio), so it is downloaded once (the version of the installed libpipewire)
# into build-testbed/ and the tests unpack it (tests/support/pipewire_alsa.h); the file is
# exported as PLYRA_PIPEWIRE_ALSA_DEB. Without it those tests skip (on CI they fail).
plyra_fetch_pipewire_alsa() {
  local root dir version deb
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  dir=$root/build-testbed
  version=$(dpkg-query -W -f='${Version}' libpipewire-0.3-0 2>/dev/null) || version=""
  [ -n "$version" ] || { echo "test bed: no libpipewire-0.3-0, so no PipeWire plugin" >&2; return 0; }
  deb=$(ls "$dir"/pipewire-alsa_"${version//:/%3a}"_*.deb 2>/dev/null | head -n 1) || true
  if [ -z "$deb" ]; then
    mkdir -p "$dir"
    # apt-get download runs as its own user where it can; the folder is ours, so it says so.
    (cd "$dir" && apt-get download -qq "pipewire-alsa=$version" >/dev/null 2>&1) ||
      echo "test bed: pipewire-alsa $version cannot be downloaded" >&2
    deb=$(ls "$dir"/pipewire-alsa_"${version//:/%3a}"_*.deb 2>/dev/null | head -n 1) || true
  fi
  [ -n "$deb" ] && export PLYRA_PIPEWIRE_ALSA_DEB=$deb
  return 0
}
