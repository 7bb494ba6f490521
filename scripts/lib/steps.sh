# What scripts/run and scripts/test say as they go: a line for each step, and a progress line
# while a build runs (on a terminal); the whole output of a step only when it fails. Source this.
#
# plyra_step TITLE COMMAND...: says TITLE, runs COMMAND with its output kept aside, and shows
#   that output when COMMAND fails (returning its status).
# plyra_build_step TITLE COMMAND...: the same for a build (cmake --build): on a terminal one line
#   shows how far it is ([done/all] and the file at hand), and the end says how long it took.

plyra_step() {
  local title=$1 log rc=0
  shift
  echo "== $title"
  log=$(mktemp /tmp/plyra-step.XXXXXX)
  "$@" >"$log" 2>&1 </dev/null || rc=$?
  [ $rc -eq 0 ] || cat "$log"
  rm -f "$log"
  return $rc
}

plyra_build_step() {
  local title=$1 log rc=0 start pid line
  shift
  start=$SECONDS
  log=$(mktemp /tmp/plyra-step.XXXXXX)
  echo "== $title"
  "$@" >"$log" 2>&1 </dev/null &
  pid=$!
  if [ -t 1 ]; then
    # Ninja's last "[3/120] Building CXX object …" line, written over, until the build ends.
    while kill -0 "$pid" 2>/dev/null; do
      line=$(grep -a '^\[[0-9]*/[0-9]*\]' "$log" | tail -n 1) || line=""
      [ -n "$line" ] && printf '\r\033[K   %s %s' "${line%%]*}]" "${line##*[ /]}"
      sleep 0.3
    done
    printf '\r\033[K'
  fi
  wait "$pid" || rc=$?
  if [ $rc -eq 0 ]; then
    echo "   done in $((SECONDS - start)) s"
  else
    cat "$log"
    echo "== $title: failed"
  fi
  rm -f "$log"
  return $rc
}
