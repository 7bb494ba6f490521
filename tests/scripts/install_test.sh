#!/usr/bin/env bash
# The install step of scripts/run and scripts/test (scripts/lib/install.sh) and what they say as
# they go (scripts/lib/steps.sh), against stand-ins for dpkg-query and apt-get that play a
# machine's package state: a desktop that runs PipeWire, where installing PulseAudio would remove
# pipewire-alsa. Nothing is ever removed: a choice takes the way that removes nothing, and where
# every way would remove something nothing is installed and the message says what apt-get would
# remove. And a step is quiet when it works and shows its whole output when it fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/scripts/check.sh"

work=$(mktemp -d /tmp/plyra-install-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/lists"
# INSTALLED: the packages there. REMOVES: "package:what-it-removes" pairs. Each real apt-get
# install is written to $work/installs, one call a line.
cat >"$work/bin/dpkg-query" <<'SH'
#!/bin/sh
for p in $INSTALLED; do [ "$p" = "$3" ] && { printf 'install ok installed'; exit 0; }; done
exit 1
SH
cat >"$work/bin/apt-get" <<'SH'
#!/bin/sh
case " $* " in
  *" update "*) exit 0 ;;
  *" -s "*)
    for a in "$@"; do
      for pair in $REMOVES; do [ "${pair%%:*}" = "$a" ] && echo "Remv ${pair#*:} [1.0]"; done
    done
    exit 0 ;;
  *" install "*) echo "$*" >>"$WORK/installs"; exit 0 ;;
esac
exit 1
SH
chmod +x "$work/bin/dpkg-query" "$work/bin/apt-get"
export PATH=$work/bin:$PATH WORK=$work
# install.sh runs apt-get as root, or through sudo.
[ "$(id -u)" -eq 0 ] || { echo "skipped: needs root (apt-get is run through sudo otherwise)"; exit 0; }

# install LIST-LINES...: plyra_install_missing on a list of these lines, in a shell of its own.
install() {
  printf '%s\n' "$@" >"$work/lists/test.txt"
  rm -f "$work/installs"
  bash -c "plyra_install_here='$work/lists'; source '$root/scripts/lib/install.sh'; plyra_install_here='$work/lists'
           plyra_install_missing test.txt" >"$work/out" 2>&1
}
installed() { [ "$(cat "$work/installs" 2>/dev/null)" = "$1" ]; }
said() { grep -q "$1" "$work/out"; }

export INSTALLED="pipewire pipewire-pulse wireplumber pipewire-alsa" REMOVES="pulseaudio:pipewire-alsa"
check "on a PipeWire desktop the test bed's choice installs nothing: PipeWire's server is there" \
  install "pulseaudio | pipewire pipewire-pulse wireplumber" "sox"
check "  only what is missing is installed, with --no-remove" \
  installed "-o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends --no-remove sox"
export INSTALLED="pipewire-alsa"
check "without PipeWire's server either, the choice takes it, as PulseAudio would remove something" \
  install "pulseaudio | pipewire pipewire-pulse wireplumber"
check "  pipewire, pipewire-pulse and wireplumber" \
  installed "-o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends --no-remove pipewire pipewire-pulse wireplumber"
check "a package that would remove another is not installed" fails install "pulseaudio" "sox"
check "  nor anything else" installed ""
check "  and the message names what apt-get would remove" said "apt-get would remove pipewire-alsa"
export INSTALLED="" REMOVES=""
check "where nothing is in the way, the first of a choice is installed" install "pulseaudio | pipewire"
check "  with --no-remove" installed "-o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends --no-remove pulseaudio"
export INSTALLED="pulseaudio"
check "with everything there, apt-get is not asked" install "pulseaudio | pipewire"
check "  at all" installed ""
check "  and nothing is said" test ! -s "$work/out"

source "$root/scripts/lib/steps.sh"
check "a step that works says only what it does" test "$(plyra_step "doing it" sh -c 'echo detail')" = "== doing it"
out=$(plyra_step "doing it" sh -c 'echo detail; exit 3')
check "one that fails shows its output" test "$out" = $'== doing it\ndetail'
plyra_step "doing it" sh -c 'exit 3' >/dev/null
check "  and fails with its status" test $? -eq 3
out=$(plyra_build_step "building" sh -c 'echo "[1/2] Building CXX object a.o"')
check "a build that works says so and how long it took" \
  bash -c '[[ $1 =~ ^"== building"$'"'\n'"'"   done in "[0-9]+" s"$ ]]' _ "$out"
out=$(plyra_build_step "building" sh -c 'echo "a.cpp:1: error: no"; exit 1')
check "one that fails shows its output" grep -q "a.cpp:1: error: no" <<<"$out"

[ $failures -eq 0 ] || exit 1
