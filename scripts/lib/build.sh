# plyra_configure DIR [cmake options...]: configures DIR (Ninja), once: again only when one of
#   the project's own options given (-DPLYRA_...=VALUE, -DBUILD_TESTING=VALUE) differs from what
#   DIR was configured with.
# plyra_build DIR [cmake options...]: configures, then builds everything in DIR.
plyra_configure() {
  local dir=$1; shift
  local root opt name value line
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  if [ -f "$dir/build.ninja" ]; then
    # Only those options again: the compiler of a build folder stays the one it was made with.
    local own=() changed=0
    for opt in "$@"; do
      case $opt in -DPLYRA_*=* | -DBUILD_TESTING=*) own+=("$opt") ;; *) continue ;; esac
      name=${opt#-D} value=${opt#*=}
      name=${name%%=*} name=${name%%:*}
      line=$(grep -m1 "^$name:" "$dir/CMakeCache.txt" 2>/dev/null) || line=""
      [ "${line#*=}" = "$value" ] || changed=1
    done
    [ $changed -eq 0 ] || cmake -S "$root" -B "$dir" "${own[@]}" >/dev/null
    return
  fi
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
}

plyra_build() {
  plyra_configure "$@"
  cmake --build "$1" -j"$(nproc)"
}

# plyra_bench_build TARGET...: configures the benchmarks' build (PLYRA_BENCH_DIR, default
# build-bench: PLYRA_BENCH=ON, Release) and builds TARGETs with PLYRA_JOBS jobs (default: every
# core). Leaves PLYRA_BENCH_DIR set for the caller. The bench/*/run.sh scripts use it.
plyra_bench_build() {
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  PLYRA_BENCH_DIR=${PLYRA_BENCH_DIR:-build-bench}
  cmake -S "$root" -B "$PLYRA_BENCH_DIR" -G Ninja -DPLYRA_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$PLYRA_BENCH_DIR" -j"${PLYRA_JOBS:-$(nproc)}" --target "$@"
}
