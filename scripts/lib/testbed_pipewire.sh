# The test bed's sound server on PipeWire (sourced by scripts/lib/testbed.sh): for a machine where
# PulseAudio cannot be installed without removing PipeWire (a desktop with pipewire-audio). Each
# server is three daemons of its own on a folder of its own: pipewire (the graph, driven by its
# dummy driver), wireplumber (the session manager, which links streams; it looks at no device of
# the machine: ALSA, cameras and Bluetooth are off) and pipewire-pulse (the PulseAudio protocol at
# DIR/native). Through pipewire-pulse, with pactl: the null sink ci_sink (the default sink; its
# monitor ci_sink.monitor hears what is played) and the pipe source ci_mic (the default source), fed
# a 440 Hz sine by sox, which its reads pace. DIR/pid is pipewire-pulse's PID: what clients talk to.
#
# The daemons come from the machine when installed; otherwise they are unpacked from their Debian
# packages (apt-get download, dpkg-deb -x) into build-testbed/pipewire/, at the version of the
# installed libpipewire, and run from there (only the daemons see that copy): nothing is
# installed or removed.

# Where an unpacked copy is (its usr/), empty when the machine's own programs run.
plyra_pipewire_root=""

# plyra_pipewire_programs: finds pipewire, pipewire-pulse and wireplumber, or unpacks them; returns
# 1 with a message when they cannot be had.
plyra_pipewire_programs() {
  plyra_pipewire_root=""
  if command -v pipewire >/dev/null && command -v pipewire-pulse >/dev/null && command -v wireplumber >/dev/null; then
    return 0
  fi
  local root dir
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  dir=$root/build-testbed/pipewire
  mkdir -p "$root/build-testbed"
  # One unpacks at a time; the others find it done.
  (
    flock 9
    [ -x "$dir/usr/bin/wireplumber" ] || plyra_pipewire_unpack "$dir"
  ) 9>"$dir.lock" || return 1
  plyra_pipewire_root=$dir
}

# plyra_pipewire_unpack DIR: the daemons' packages unpacked into DIR.
plyra_pipewire_unpack() {
  local dir=$1 version packages=() p deb
  version=$(dpkg-query -W -f='${Version}' libpipewire-0.3-0 2>/dev/null) || version=""
  if [ -z "$version" ]; then
    echo "test bed: neither PulseAudio nor PipeWire (libpipewire-0.3-0) is installed" >&2
    return 1
  fi
  for p in pipewire-bin pipewire-pulse libpipewire-0.3-modules; do packages+=("$p=$version"); done
  packages+=(wireplumber libwireplumber-0.4-0 liblua5.3-0)
  rm -rf "$dir.debs" "$dir.new"
  mkdir -p "$dir.debs"
  # apt-get download runs as its own user where it can; the folder is ours, so it says so.
  if ! (cd "$dir.debs" && apt-get download -qq "${packages[@]}" >/dev/null 2>&1); then
    echo "test bed: cannot download ${packages[*]}" >&2
    return 1
  fi
  for deb in "$dir.debs"/*.deb; do dpkg-deb -x "$deb" "$dir.new" || return 1; done
  rm -rf "$dir" "$dir.debs"
  mv "$dir.new" "$dir"
}

# plyra_pipewire_write_config DIR: the daemons' configurations in DIR.
plyra_pipewire_write_config() {
  local dir=$1 data
  # The parts both daemons load: the native protocol, clients' nodes, the format converter.
  local common='context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.*       = support/libspa-support
}'
  cat >"$dir/pipewire.conf" <<CONF
context.properties = {
    core.daemon = true
    core.name = pipewire-0
    default.clock.rate = 48000
    support.dbus = false
}
$common
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-access }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
    { name = libpipewire-module-session-manager }
]
context.objects = [
    { factory = spa-node-factory
      args = { factory.name = support.node.driver node.name = Dummy-Driver node.group = pipewire.dummy
               priority.driver = 20000 } }
    { factory = spa-node-factory
      args = { factory.name = support.node.driver node.name = Freewheel-Driver node.group = pipewire.freewheel
               priority.driver = 19000 node.freewheel = true } }
]
CONF
  cat >"$dir/pipewire-pulse.conf" <<CONF
context.properties = {
    support.dbus = false
}
$common
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-protocol-pulse }
]
pulse.properties = {
    server.address = [ "unix:native" ]
}
# Down-mixes keep the level, as PulseAudio's do: a stereo sink's monitor recorded in mono is
# (L + R) / 2, where PipeWire's own matrix would add 3 dB.
stream.properties = {
    channelmix.normalize = true
}
CONF
  # wireplumber's own scripts, with the monitors of the machine's devices off.
  data=/usr/share/wireplumber
  [ -n "$plyra_pipewire_root" ] && data=$plyra_pipewire_root/usr/share/wireplumber
  mkdir -p "$dir/wireplumber"
  cp -r "$data/main.lua.d" "$data/policy.lua.d" "$dir/wireplumber/"
  # Nothing is suspended when idle (as on the PulseAudio test bed): a sink waking up loses the
  # start of what a test plays into it.
  sed -i '/suspend-node.lua/d' "$dir/wireplumber/main.lua.d/90-enable-all.lua"
  cat >"$dir/wireplumber/main.lua.d/60-plyra-test-bed.lua" <<'LUA'
alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
default_access.properties["enable-flatpak-portal"] = false
-- No stream gets the volume an earlier one of its program was left at (PulseAudio's test bed
-- restores none either): a test that played at level 0 would silence the next on this server.
stream_defaults.enabled = false
LUA
  cat >"$dir/wireplumber/wireplumber.conf" <<CONF
context.properties = {
    log.level = 2
    wireplumber.script-engine = lua-scripting
    support.dbus = false
}
$common
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-client-device }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-session-manager }
]
wireplumber.components = [
    { name = libwireplumber-module-lua-scripting, type = module }
    { name = main.lua, type = config/lua }
    { name = policy.lua, type = config/lua }
]
CONF
}

# plyra_pipewire_daemon DIR NAME COMMAND...: starts COMMAND in a session of its own, in DIR's
# environment, its output in DIR/NAME.log, its PID in DIR/NAME.pid.
plyra_pipewire_daemon() {
  local dir=$1 name=$2
  shift 2
  (
    plyra_pipewire_environment "$dir"
    setsid "$@" >"$dir/$name.log" 2>&1 </dev/null &
    echo $! >"$dir/$name.pid"
  )
}

# plyra_pipewire_environment DIR: what the daemons of DIR see (and nothing of the user's session:
# their own runtime, state and configuration folders, no session bus).
plyra_pipewire_environment() {
  local dir=$1
  if [ -n "$plyra_pipewire_root" ]; then
    local lib
    lib=$(dirname "$(find "$plyra_pipewire_root/usr/lib" -name 'libwireplumber-0.4.so.0' | head -n 1)")
    export PATH=$plyra_pipewire_root/usr/bin:$PATH
    export LD_LIBRARY_PATH=$lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
    export PIPEWIRE_MODULE_DIR=$lib/pipewire-0.3 WIREPLUMBER_MODULE_DIR=$lib/wireplumber-0.4
    export WIREPLUMBER_DATA_DIR=$plyra_pipewire_root/usr/share/wireplumber
  fi
  export PIPEWIRE_RUNTIME_DIR=$dir XDG_RUNTIME_DIR=$dir PULSE_RUNTIME_PATH=$dir
  export XDG_STATE_HOME=$dir/state XDG_CONFIG_HOME=$dir/config WIREPLUMBER_CONFIG_DIR=$dir/wireplumber
  export DBUS_SESSION_BUS_ADDRESS=$(plyra_testbed_no_bus "$dir")
  unset PIPEWIRE_REMOTE PULSE_SERVER
}

# plyra_pipewire_until SECONDS COMMAND...: true once COMMAND succeeds, within SECONDS.
plyra_pipewire_until() {
  local tries=$(($1 * 20))
  shift
  while ! "$@" 2>/dev/null; do
    tries=$((tries - 1))
    [ $tries -gt 0 ] || return 1
    sleep 0.05
  done
}

# plyra_pipewire_pulse_at DIR: pipewire-pulse and its sink and source.
plyra_pipewire_pulse_at() {
  local dir=$1
  # A socket left by a killed daemon would pass for the new one's.
  rm -f "$dir/native"
  plyra_pipewire_daemon "$dir" pipewire-pulse pipewire-pulse -c "$dir/pipewire-pulse.conf"
  cp "$dir/pipewire-pulse.pid" "$dir/pid"
  plyra_pipewire_until 10 test -S "$dir/native" || return 1
  rm -f "$dir/mic.fifo"
  mkfifo "$dir/mic.fifo"
  local pactl=(env PULSE_SERVER="unix:$dir/native" pactl)
  "${pactl[@]}" load-module module-null-sink sink_name=ci_sink rate=48000 >/dev/null &&
    "${pactl[@]}" load-module module-pipe-source source_name=ci_mic file="$dir/mic.fifo" format=s16le rate=48000 \
      channels=2 >/dev/null || return 1
  plyra_pipewire_daemon "$dir" sine sox -q -n -t raw -r 48000 -e signed -b 16 -c 2 "$dir/mic.fifo" \
    synth 86400 sine 440 vol 0.5
  # The defaults are kept by the session manager, which may still be starting.
  plyra_pipewire_until 10 plyra_pipewire_defaults "$dir"
}

plyra_pipewire_defaults() {
  local pactl=(env PULSE_SERVER="unix:$1/native" pactl)
  "${pactl[@]}" set-default-sink ci_sink && "${pactl[@]}" set-default-source ci_mic &&
    [ "$("${pactl[@]}" get-default-sink)" = ci_sink ] && [ "$("${pactl[@]}" get-default-source)" = ci_mic ]
}

# plyra_pipewire_start_at DIR: the three daemons on DIR.
plyra_pipewire_start_at() {
  local dir=$1
  plyra_pipewire_programs || return 1
  mkdir -p "$dir/state" "$dir/config"
  plyra_pipewire_write_config "$dir"
  rm -f "$dir/pipewire-0" "$dir/pipewire-0.lock"
  plyra_pipewire_daemon "$dir" pipewire pipewire -c "$dir/pipewire.conf"
  plyra_pipewire_until 10 test -S "$dir/pipewire-0" || return 1
  plyra_pipewire_daemon "$dir" wireplumber wireplumber
  plyra_pipewire_pulse_at "$dir"
}

# plyra_pipewire_stop_at DIR [SIGNAL]: ends the daemons of DIR (by SIGNAL, TERM by default) and
# the sine's writer.
plyra_pipewire_stop_at() {
  local dir=$1 name
  plyra_testbed_end "$dir/sine.pid" KILL
  for name in pipewire-pulse wireplumber pipewire; do plyra_testbed_end "$dir/$name.pid" "${2:-TERM}"; done
}
