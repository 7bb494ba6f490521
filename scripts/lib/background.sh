# Work that runs beside the tests; source this file.
#
# plyra_background COMMAND...: runs COMMAND in the background in a process group of its own
# (stopped with kill -- -PID), at idle priority (SCHED_IDLE: a test that wakes takes the core
# from it at once). Its PID is left in PLYRA_BACKGROUND_PID.
# build_step NAME COMMAND...: runs COMMAND into $build_logs/NAME.log, then writes its exit status
# to $build_logs/NAME.status.
# wait_for_build NAME PID: waits for that build of the background work PID and returns 1, its
# output shown, when it failed, or when the background work ended without saying how NAME went.

plyra_background() {
  set -m
  (
    chrt --idle -p 0 "$BASHPID"
    "$@"
  ) &
  PLYRA_BACKGROUND_PID=$!
  set +m
}

build_step() {
  local name=$1
  shift
  local rc=0
  "$@" >"$build_logs/$name.log" 2>&1 || rc=$?
  echo "$rc" >"$build_logs/$name.status.new"
  mv "$build_logs/$name.status.new" "$build_logs/$name.status"
}

wait_for_build() {
  local name=$1 pid=$2
  local status_file=$build_logs/$name.status
  while [ ! -f "$status_file" ]; do
    # The status is written before the work ends: look once more after seeing it gone.
    if ! plyra_alive "$pid" && [ ! -f "$status_file" ]; then
      echo "== build $name: the background builder ended before it finished"
      [ -f "$build_logs/$name.log" ] && cat "$build_logs/$name.log"
      return 1
    fi
    sleep 1
  done
  if [ "$(cat "$status_file")" = 0 ]; then
    echo "== build $name (in the background): done"
    return 0
  fi
  echo "== build $name (in the background) failed: its tests do not run"
  cat "$build_logs/$name.log"
  return 1
}

# plyra_alive PID: whether that process still runs (a process that ended but is not reaped yet
# counts as ended).
plyra_alive() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  # The name in parentheses may hold spaces; the state follows it.
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}
