# Runs a build's tests with ctest; source this file.
#
# plyra_ctest DIR [ctest options...]: runs the tests of DIR once; every failure counts (the unit
#   tests, and every run under a sanitizer, where a race shows one run in two).
# plyra_ctest_real DIR [ctest options...]: runs the tests of DIR labelled "real" (they meet the
#   real sound server or the real X server, which a loaded machine can make miss a deadline), then
#   the ones that failed once more with ctest's --rerun-failed, with the same options (the
#   resources, the jobs). Those that pass then are appended, one name a line, to the file
#   PLYRA_SECOND_ATTEMPTS names (when set); a test that fails twice, or that the second attempt
#   does not run, fails the run.
# Both return 0 when every test passed, in the end. Every attempt runs with --no-tests=error: a
# filter that matches nothing is a failure, never a pass.
#
# ctest runs in a process group of its own, its PID in PLYRA_CTEST_PID while it runs, so that the
# caller's cleanup can stop it and every test it started: kill -- -"$PLYRA_CTEST_PID".

# plyra_ctest_once ARGS...: one ctest run, in the background (a trapped signal interrupts the
# wait at once, where a foreground command would first run to its end).
plyra_ctest_once() {
  local rc=0
  set -m
  # --progress: on a terminal one line follows the tests; a failed one is shown whole.
  ctest --progress --output-on-failure --no-tests=error "$@" </dev/null &
  PLYRA_CTEST_PID=$!
  set +m
  wait "$PLYRA_CTEST_PID" || rc=$?
  PLYRA_CTEST_PID=
  return $rc
}

plyra_ctest() {
  local dir=$1
  shift
  echo "== ctest in $dir $*"
  plyra_ctest_once --test-dir "$dir" "$@"
}

plyra_ctest_real() {
  local dir=$1
  shift
  local failed_log=$dir/Testing/Temporary/LastTestsFailed.log
  local rc=0
  echo "== ctest in $dir -L real $*"
  # ctest leaves the list of the last failures in place after a run without any.
  rm -f "$failed_log"
  plyra_ctest_once --test-dir "$dir" -L '^real$' "$@" || rc=$?
  [ $rc -eq 0 ] && return 0
  # No list of failed tests: ctest itself failed (no tests, a bad option); nothing to retry.
  [ -s "$failed_log" ] || return $rc

  # The lines are "number:name". --rerun-failed runs the tests of those numbers again; which
  # ones it ran, and how they went, its JUnit report says by name.
  local first=() passed=() name
  mapfile -t first < <(cut -d: -f2- "$failed_log")
  # An absolute name: ctest takes a relative one as relative to the build folder.
  local junit
  junit=$(cd "$dir" && pwd)/Testing/Temporary/second-attempt.xml
  rm -f "$junit"
  echo "== ctest in $dir: a second attempt of the failed real tests"
  rc=0
  plyra_ctest_once --test-dir "$dir" --rerun-failed --output-junit "$junit" "$@" || rc=$?
  [ -f "$junit" ] && mapfile -t passed < <(sed -n 's/.*<testcase name="\([^"]*\)".* status="run".*/\1/p' "$junit")
  local -A passed_again=()
  for name in "${passed[@]}"; do passed_again[$name]=1; done
  # A test of the first list that the second attempt did not run and pass failed, whatever
  # ctest answered (it ran nothing, or other tests than those).
  for name in "${first[@]}"; do
    if [ -n "${passed_again[$name]:-}" ]; then
      [ -n "${PLYRA_SECOND_ATTEMPTS:-}" ] && echo "$name" >>"$PLYRA_SECOND_ATTEMPTS"
    else
      rc=1
    fi
  done
  return $rc
}

# plyra_second_attempts_report: the line every run ends with, from PLYRA_SECOND_ATTEMPTS.
plyra_second_attempts_report() {
  local names=() name joined=""
  [ -f "${PLYRA_SECOND_ATTEMPTS:-}" ] && mapfile -t names <"$PLYRA_SECOND_ATTEMPTS"
  for name in "${names[@]}"; do joined+="${joined:+, }$name"; done
  echo "passed only on a second attempt: $joined"
}
