# Sourced first by the bench/*/ scripts: moves to the repository's root, where their paths start,
# and brings in the benchmarks' build (plyra_bench_build), the test bed (plyra_pulse_start,
# plyra_pulse_stop) and the two helpers below.
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
source scripts/lib/build.sh
source scripts/lib/testbed.sh

# plyra_bench_packages PACKAGE...: installs from Debian those of a benchmark's own packages
# (peers to compare with, tools its measures need) that are not installed yet, with sudo when
# not root. The build's and the tests' packages are in scripts/lib/packages-run.txt and packages.txt.
plyra_bench_packages() {
  local p missing=() sudo=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "installing: ${missing[*]}"
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  # Never removes a package to make room: apt-get stops and says what it would remove.
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends --no-remove "${missing[@]}"
}

# plyra_bench_on_pulse COMMAND...: runs a benchmark on the test bed's PulseAudio, started for it
# and stopped after it however it ends; returns the benchmark's status.
plyra_bench_on_pulse() {
  local status=0
  plyra_pulse_start
  "$@" || status=$?
  plyra_pulse_stop
  return $status
}
