# The real-sound test bed: private sound servers, each on a folder of its own, with
#   ci_sink  null sink, the default sink; its monitor ci_sink.monitor hears what the tests play
#   a 440 Hz sine, paced, as the default source
# on PulseAudio, or on private PipeWire instances where PulseAudio is not installed (a desktop
# whose PipeWire it would replace: scripts/lib/testbed_pipewire.sh). PLYRA_TESTBED_SERVER
# (pulseaudio or pipewire) chooses; by default PulseAudio when it is installed.
# Clients reach either the same way, through what DIR/client.env lists (PULSE_SERVER and the
# rest); DIR/pid is the PID of the process they talk to. No daemon of the test bed sees the
# user's session bus (a desktop's own sound server holds its names there): their
# DBUS_SESSION_BUS_ADDRESS names a socket in DIR where no bus listens.
# Source this file, then call
#   plyra_pulse_start / plyra_pulse_stop: one server, its address exported (client.env, and
#     PLYRA_PULSE_DIR) for whatever runs next;
#   plyra_pulse_start_servers N / plyra_pulse_stop_servers: N servers, one for each real test
#     that runs at a time, in PLYRA_SOUND_SERVERS/s0 ... s<N-1>, and CTest's file of resources
#     (PLYRA_SOUND_SERVERS/resources.json, resource "pulse") that hands each test one of them;
#     the tests' main (tests/support/test_main.cpp) takes the one it was given;
#   plyra_testbed_stop_server_at DIR SIGNAL / plyra_testbed_start_server_at DIR: the server
#     that clients talk to (PulseAudio; all of a PipeWire instance) ends, by SIGNAL (TERM, or KILL
#     as in a crash), and starts again with its sink and source (tests/support/sound_server.h).
# Kept as functions: see the bash pitfall about sourcing inside subshells.

source "$(dirname "${BASH_SOURCE[0]}")/testbed_pipewire.sh"

# plyra_testbed_server: the kind of server the test bed runs.
plyra_testbed_server() {
  if [ -n "${PLYRA_TESTBED_SERVER:-}" ]; then
    echo "$PLYRA_TESTBED_SERVER"
  elif command -v pulseaudio >/dev/null; then
    echo pulseaudio
  else
    echo pipewire
  fi
}

# plyra_testbed_no_bus DIR: a session bus address where no bus listens.
plyra_testbed_no_bus() {
  echo "unix:path=$1/no-session-bus"
}

# plyra_testbed_alive PID: whether that process runs (one that ended, not yet reaped, has not).
plyra_testbed_alive() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}

# plyra_testbed_end PIDFILE [SIGNAL]: ends the process PIDFILE names (TERM by default) and waits up
# to 5 s for it to go.
plyra_testbed_end() {
  local pid i
  pid=$(cat "$1" 2>/dev/null) || return 0
  kill -"${2:-TERM}" "$pid" 2>/dev/null || return 0
  for i in $(seq 1 100); do
    plyra_testbed_alive "$pid" || return 0
    sleep 0.05
  done
  echo "test bed: process $pid ($1) did not end" >&2
  return 1
}

# plyra_pulseaudio_at DIR: the PulseAudio daemon of DIR (its configuration written before).
plyra_pulseaudio_at() {
  local dir=$1
  if ! PULSE_RUNTIME_PATH=$dir PULSE_STATE_PATH=$dir/state PULSE_SERVER=unix:$dir/native PULSE_COOKIE=$dir/cookie \
    DBUS_SESSION_BUS_ADDRESS=$(plyra_testbed_no_bus "$dir") \
    pulseaudio -n -F "$dir/ci.pa" --daemonize=yes --use-pid-file=yes \
    --exit-idle-time=-1 --log-target=file:"$dir/pulse.log" </dev/null; then
    echo "test bed: PulseAudio did not start" >&2
    cat "$dir/pulse.log" >&2 || true
    return 1
  fi
}

# plyra_pulse_start_at DIR: starts a server whose every file is in DIR (a new folder).
plyra_pulse_start_at() {
  local dir=$1 server
  server=$(plyra_testbed_server)
  mkdir -p "$dir/state"
  echo "$server" >"$dir/server"
  {
    echo "PULSE_RUNTIME_PATH=$dir"
    echo "PULSE_STATE_PATH=$dir/state"
    echo "PULSE_SERVER=unix:$dir/native"
    echo "PULSE_COOKIE=$dir/cookie"
    # PipeWire's own clients (its ALSA plugin on a PipeWire desktop) find its graph here.
    [ "$server" = pipewire ] && echo "PIPEWIRE_RUNTIME_DIR=$dir"
  } >"$dir/client.env"
  case $server in
    pulseaudio)
      cat >"$dir/ci.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0
load-module module-null-sink sink_name=ci_sink norewinds=1 rate=48000
load-module module-null-sink sink_name=ci_mic norewinds=1 rate=48000
load-module module-sine sink=ci_mic frequency=440
set-default-sink ci_sink
set-default-source ci_mic.monitor
PA
      plyra_pulseaudio_at "$dir"
      ;;
    pipewire)
      if ! plyra_pipewire_start_at "$dir"; then
        echo "test bed: PipeWire did not start" >&2
        cat "$dir"/*.log >&2 2>/dev/null || true
        return 1
      fi
      ;;
    *)
      echo "test bed: no such server as PLYRA_TESTBED_SERVER=$server (pulseaudio or pipewire)" >&2
      return 1
      ;;
  esac
}

# plyra_testbed_stop_server_at DIR [SIGNAL]: see above.
plyra_testbed_stop_server_at() {
  local dir=$1
  case $(cat "$dir/server" 2>/dev/null) in
    pulseaudio)
      # Killed, it leaves its pid file, which would stop its next start.
      plyra_testbed_end "$dir/pid" "${2:-TERM}" && rm -f "$dir/pid"
      ;;
    # All of the instance: ALSA's PipeWire plugin (a PipeWire desktop's default) talks to pipewire
    # itself, the PulseAudio clients to pipewire-pulse.
    pipewire) plyra_pipewire_stop_at "$dir" "${2:-TERM}" ;;
    *) return 1 ;;
  esac
}

plyra_testbed_start_server_at() {
  local dir=$1
  case $(cat "$dir/server" 2>/dev/null) in
    pulseaudio) plyra_pulseaudio_at "$dir" ;;
    pipewire) plyra_pipewire_start_at "$dir" ;;
    *) return 1 ;;
  esac
}

# plyra_pulse_stop_at DIR: stops the server of DIR, if one runs, and removes DIR.
plyra_pulse_stop_at() {
  # A test may have stopped the server and started it again: the pid files name those running.
  plyra_testbed_stop_server_at "$1" || true
  rm -rf "$1"
}

plyra_pulse_start() {
  PLYRA_PULSE_DIR=$(mktemp -d /tmp/plyra-pulse.XXXXXX)
  export PLYRA_PULSE_DIR
  if ! plyra_pulse_start_at "$PLYRA_PULSE_DIR"; then
    rm -rf "$PLYRA_PULSE_DIR"
    return 1
  fi
  local line
  while IFS= read -r line; do export "${line?}"; done <"$PLYRA_PULSE_DIR/client.env"
  PLYRA_PULSE_PID=$(cat "$PLYRA_PULSE_DIR/pid")
  export PLYRA_PULSE_PID
  echo "test bed: $(cat "$PLYRA_PULSE_DIR/server") $PLYRA_PULSE_PID at $PLYRA_PULSE_DIR"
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
  echo "test bed: $count $(plyra_testbed_server) servers at $PLYRA_SOUND_SERVERS"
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
