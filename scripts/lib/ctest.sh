# Runs a build's tests with ctest; source this file.
#
# plyra_ctest DIR RETRY [ctest options...]: runs the tests of DIR once. With RETRY "retry-real",
# the tests labelled "real" that failed (they meet the real sound server or the real X server,
# which a loaded machine can make miss a deadline) run once more, and those that pass then are
# appended, one name a line, to the file PLYRA_SECOND_ATTEMPTS names (when set). Any other failed
# test, and a real test that fails twice, fails the run. RETRY "no-retry": every failure counts
# (the unit tests, and every run under a sanitizer, where a race shows one run in two).
# Returns 0 when every test passed, in the end.
#
# ctest runs in a process group of its own, its PID in PLYRA_CTEST_PID while it runs, so that the
# caller's cleanup can stop it and every test it started: kill -- -"$PLYRA_CTEST_PID".

# plyra_ctest_once ARGS...: one ctest run, in the background (a trapped signal interrupts the
# wait at once, where a foreground command would first run to its end).
plyra_ctest_once() {
  local rc=0
  set -m
  ctest "$@" </dev/null &
  PLYRA_CTEST_PID=$!
  set +m
  wait "$PLYRA_CTEST_PID" || rc=$?
  PLYRA_CTEST_PID=
  return $rc
}

plyra_ctest() {
  local dir=$1 retry=$2
  shift 2
  local failed_log=$dir/Testing/Temporary/LastTestsFailed.log
  local rc=0
  echo "== ctest in $dir $*"
  # ctest leaves the list of the last failures in place after a run without any.
  rm -f "$failed_log"
  plyra_ctest_once --test-dir "$dir" --output-on-failure --no-tests=error "$@" || rc=$?
  [ $rc -eq 0 ] && return 0
  [ "$retry" = retry-real ] || return $rc
  # No list of failed tests: ctest itself failed (no tests, a bad option); nothing to retry.
  [ -s "$failed_log" ] || return $rc

  local real=() line number name
  mapfile -t real < <(ctest --test-dir "$dir" -N -L '^real$' "$@" | sed -n 's/^ *Test *#\([0-9]*\):.*/\1/p')
  local -A is_real=() retried_name=()
  for number in "${real[@]}"; do is_real[$number]=1; done
  local others=0 retried=()
  while IFS= read -r line; do
    number=${line%%:*} name=${line#*:}
    if [ -n "${is_real[$number]:-}" ]; then
      retried+=("$number")
      retried_name[$number]=$name
    else
      others=1
    fi
  done <"$failed_log"
  [ ${#retried[@]} -eq 0 ] && return $rc

  # By name: with a filter (-R, -L) among the options, ctest counts -I's numbers among the
  # tests that the filter leaves. The last -R given is the one ctest uses.
  local pattern="" escaped
  for number in "${retried[@]}"; do
    escaped=$(printf '%s' "${retried_name[$number]}" | sed 's/[][\\.*^$+?(){}|]/\\&/g')
    pattern+="${pattern:+|}$escaped"
  done
  echo "== ctest in $dir: a second attempt of the failed real tests"
  rm -f "$failed_log"
  rc=0
  plyra_ctest_once --test-dir "$dir" --output-on-failure "$@" -R "^($pattern)\$" || rc=$?
  local -A failed_again=()
  if [ $rc -ne 0 ]; then
    # Failed again, or ctest failed before it wrote a list: then every one counts as failed.
    if [ -s "$failed_log" ]; then
      while IFS= read -r line; do failed_again[${line%%:*}]=1; done <"$failed_log"
    else
      for number in "${retried[@]}"; do failed_again[$number]=1; done
    fi
  fi
  for number in "${retried[@]}"; do
    [ -n "${failed_again[$number]:-}" ] && continue
    [ -n "${PLYRA_SECOND_ATTEMPTS:-}" ] && echo "${retried_name[$number]}" >>"$PLYRA_SECOND_ATTEMPTS"
  done
  [ $others -eq 0 ] && [ $rc -eq 0 ] && return 0
  return 1
}

# plyra_second_attempts_report: the line every run ends with, from PLYRA_SECOND_ATTEMPTS.
plyra_second_attempts_report() {
  local names=() name joined=""
  [ -f "${PLYRA_SECOND_ATTEMPTS:-}" ] && mapfile -t names <"$PLYRA_SECOND_ATTEMPTS"
  for name in "${names[@]}"; do joined+="${joined:+, }$name"; done
  echo "passed only on a second attempt: $joined"
}
