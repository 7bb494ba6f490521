#!/usr/bin/env bash
# The test bed (scripts/lib/testbed.sh) in a desktop's terminal: a session bus where the desktop's
# own sound server already owns org.PulseAudio1. The test bed's servers start beside it, on
# PulseAudio and on PipeWire (unpacked from its packages where it is not installed), each with its
# sink, its sine and its address; none of their daemons joins that bus; one killed starts again.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib/testbed.sh"

work=$(mktemp -d /tmp/plyra-testbed-test.XXXXXX)
bus_pid="" owner_pid=""
cleanup() {
  plyra_pulse_stop_servers
  [ -n "$owner_pid" ] && kill "$owner_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
source "$root/tests/scripts/check.sh"

# The desktop's session bus, and its sound server's name on it.
{
  read -r address
  read -r bus_pid
} < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$address
/usr/bin/python3 -c '
import sys
from gi.repository import Gio, GLib
loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, "org.PulseAudio1", Gio.BusNameOwnerFlags.NONE,
                 None, lambda *a: (print("owned", flush=True)), lambda *a: loop.quit())
loop.run()
' >"$work/owner.out" 2>&1 &
owner_pid=$!
bus() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "org.freedesktop.DBus.$@"
}
for _ in $(seq 1 100); do grep -q owned "$work/owner.out" && break; sleep 0.05; done
bus NameHasOwner string:org.PulseAudio1 | grep -q "boolean true" || {
  echo "the desktop's stand-in did not take org.PulseAudio1: $(cat "$work/owner.out")"
  exit 1
}
# The connections on the bus: the owner's and that of the dbus-send that asks.
connections() { bus ListNames | grep -c '":'; }

# answers DIR: the server of DIR plays to its default sink and records its sine.
answers() {
  local dir=$1 line env=()
  while IFS= read -r line; do env+=("$line"); done <"$dir/client.env"
  env "${env[@]}" pactl info >"$work/info" 2>&1
  grep -q "^Default Sink: ci_sink$" "$work/info" || { cat "$work/info"; return 1; }
  env "${env[@]}" timeout -s INT 2 parec --device=@DEFAULT_SOURCE@ --rate=48000 --channels=1 --format=s16le \
    --raw --latency-msec=20 >"$work/sine.raw"
  sox -t raw -r 48000 -e signed -b 16 -c 1 "$work/sine.raw" -n stat >"$work/sine.stat" 2>&1
  grep -qE "Rough +frequency: +4(3[5-9]|4[0-5])$" "$work/sine.stat" || { grep -E "Length|Rough|RMS +amp" "$work/sine.stat"; return 1; }
}

kinds=()
command -v pulseaudio >/dev/null && kinds+=(pulseaudio)
kinds+=(pipewire)
for kind in "${kinds[@]}"; do
  export PLYRA_TESTBED_SERVER=$kind
  check "$kind: two servers start under a bus where org.PulseAudio1 is taken" plyra_pulse_start_servers 2
  for dir in "$PLYRA_SOUND_SERVERS"/s*; do
    check "$kind: $(basename "$dir") plays and records" answers "$dir"
  done
  check "$kind: none of their daemons is on the session bus" test "$(connections)" = 2
  s0=$PLYRA_SOUND_SERVERS/s0
  check "$kind: a server killed is gone" plyra_testbed_stop_server_at "$s0" KILL
  check "  its clients lose it" fails answers "$s0"
  check "  it starts again, as it was" plyra_testbed_start_server_at "$s0"
  check "  and answers" answers "$s0"
  plyra_pulse_stop_servers
done
check "the desktop's server still owns its name" bash -c "$(declare -f bus); bus NameHasOwner string:org.PulseAudio1 | grep -q 'boolean true'"

[ $failures -eq 0 ] || exit 1
