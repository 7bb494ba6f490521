# plyra_configure DIR [cmake options...]: configures DIR once (Ninja).
# plyra_build DIR [cmake options...]: configures, then builds everything in DIR.
plyra_configure() {
  local dir=$1; shift
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  fi
}

plyra_build() {
  plyra_configure "$@"
  cmake --build "$1" -j"$(nproc)"
}
