# The real-sound test bed: a private PulseAudio daemon with
#   ci_sink  null sink, the default sink; its monitor hears what the tests play
#   ci_mic   null sink fed by a 440 Hz sine; its monitor is the default source
# Source this file, then call plyra_pulse_start / plyra_pulse_stop.
# Kept as functions: see the bash pitfall about sourcing inside subshells.

plyra_pulse_start() {
  PLYRA_PULSE_DIR=$(mktemp -d /tmp/plyra-pulse.XXXXXX)
  export PULSE_RUNTIME_PATH=$PLYRA_PULSE_DIR
  export PULSE_STATE_PATH=$PLYRA_PULSE_DIR/state
  export PULSE_SERVER=unix:$PLYRA_PULSE_DIR/native
  export PULSE_COOKIE=$PLYRA_PULSE_DIR/cookie
  export PLYRA_PULSE_DIR
  mkdir -p "$PULSE_STATE_PATH"
  cat > "$PLYRA_PULSE_DIR/ci.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0
load-module module-null-sink sink_name=ci_sink norewinds=1 rate=48000
load-module module-null-sink sink_name=ci_mic norewinds=1 rate=48000
load-module module-sine sink=ci_mic frequency=440
set-default-sink ci_sink
set-default-source ci_mic.monitor
PA
  if ! pulseaudio -n -F "$PLYRA_PULSE_DIR/ci.pa" --daemonize=yes --use-pid-file=yes \
      --exit-idle-time=-1 --log-target=file:"$PLYRA_PULSE_DIR/pulse.log" </dev/null; then
    echo "test bed: PulseAudio did not start" >&2
    cat "$PLYRA_PULSE_DIR/pulse.log" >&2 || true
    return 1
  fi
  PLYRA_PULSE_PID=$(cat "$PLYRA_PULSE_DIR/pid")
  export PLYRA_PULSE_PID
  echo "test bed: PulseAudio $PLYRA_PULSE_PID at $PLYRA_PULSE_DIR"
}

plyra_pulse_stop() {
  [ -n "${PLYRA_PULSE_PID:-}" ] || return 0
  # A test may have stopped the daemon and started it again: the pid file names the one running.
  local pid
  pid=$(cat "$PLYRA_PULSE_DIR/pid" 2>/dev/null || echo "$PLYRA_PULSE_PID")
  kill -TERM "$pid" 2>/dev/null || true
  local i
  for i in $(seq 1 50); do
    [ -e "$PLYRA_PULSE_DIR/pid" ] || break
    sleep 0.1
  done
  rm -rf "$PLYRA_PULSE_DIR"
  unset PLYRA_PULSE_PID
}
