#!/usr/bin/env bash
# The test gate's own functions (scripts/lib/ctest.sh, scripts/lib/background.sh) on a scratch
# CTest project made here: which first failures a second attempt may pass, which it never may,
# what is listed, that no attempt passes on no tests, that the second attempt gets the sound
# servers too, and a background builder that dies without a word.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib/ctest.sh"
source "$root/scripts/lib/background.sh"

work=$(mktemp -d /tmp/plyra-gate-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
source "$root/tests/scripts/check.sh"

# A test that fails its first run and passes after: flaky_once NAME.
# A test that always fails: broken. One that always passes: fine. real_vanishing fails and is gone
# from the list of tests after its first run (a filter of the second attempt that matches nothing).
# real_resourced records the sound server ctest handed it, each time it runs.
mkdir "$work/project"
cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(Scratch NONE)
enable_testing()
set(marks $ENV{GATE_MARKS})
function(flaky_once name)
  add_test(NAME ${name} COMMAND sh -c "[ -e '${marks}/${name}' ] && exit 0; : >'${marks}/${name}'; exit 1")
endfunction()
add_test(NAME fine COMMAND true)
flaky_once(unit_flaky)
flaky_once(real_flaky)
flaky_once(real_flaky_too)
add_test(NAME real_broken COMMAND false)
add_test(NAME real_resourced COMMAND sh -c "echo \"$CTEST_RESOURCE_GROUP_0_PULSE\" >>'${marks}/resourced'; [ $(wc -l <'${marks}/resourced') -gt 1 ]")
set_tests_properties(real_resourced PROPERTIES RESOURCE_GROUPS pulse:1)
set_tests_properties(real_flaky real_flaky_too real_broken real_resourced PROPERTIES LABELS real)
set_tests_properties(unit_flaky PROPERTIES LABELS sanitized)
add_subdirectory(late)
CMAKE
# The vanishing test comes last, in a folder of its own: after its first run, its number names no
# test. ctest reads the file, so the test is there or not each time ctest runs.
mkdir "$work/project/late"
echo 'set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_SOURCE_DIR}/vanishing.cmake)' \
  >"$work/project/late/CMakeLists.txt"
cat >"$work/project/late/vanishing.cmake" <<'CMAKE'
if(NOT EXISTS "$ENV{GATE_MARKS}/vanished")
  add_test(real_vanishing sh -c ": >'$ENV{GATE_MARKS}/vanished'; exit 1")
  set_tests_properties(real_vanishing PROPERTIES LABELS real)
endif()
CMAKE
export GATE_MARKS=$work/marks
mkdir "$GATE_MARKS"
cmake -S "$work/project" -B "$work/build" >"$work/configure.log" 2>&1 || {
  cat "$work/configure.log"
  exit 1
}
cat >"$work/resources.json" <<'JSON'
{ "version": { "major": 1, "minor": 0 }, "local": [ { "pulse": [ { "id": "s0", "slots": 1 } ] } ] }
JSON

# run_scratch FUNCTION [ctest options...]: fresh marks, a fresh list; the status of FUNCTION
# (plyra_ctest or plyra_ctest_real).
# From $work, with the build folder named relatively, as scripts/test names build/.
run_scratch() {
  rm -f "$GATE_MARKS"/* "$work/second"
  (cd "$work" && PLYRA_SECOND_ATTEMPTS=$work/second "$@") >>"$work/ctest.log" 2>&1
}
listed() { [ "$(cat "$work/second" 2>/dev/null)" = "$1" ]; }
ran() { [ -e "$GATE_MARKS/$1" ]; }

check "the real tests that fail once pass on their second attempt and are listed" \
  run_scratch plyra_ctest_real build -R '^(fine|real_flaky|real_flaky_too)$'
check "  listed: both, one a line" listed $'real_flaky\nreal_flaky_too'
check "the run of the real tests runs no other test" \
  run_scratch plyra_ctest_real build -R '^(fine|unit_flaky|real_flaky)$'
check "  the unit test did not run" fails ran unit_flaky
check "a first failure of a test not labelled real fails the run" \
  fails run_scratch plyra_ctest build -R '^(fine|unit_flaky)$'
check "  nothing listed" listed ""
check "a real test that fails twice fails the run" \
  fails run_scratch plyra_ctest_real build -R '^(real_flaky|real_broken)$'
check "  only the one that passed is listed" listed "real_flaky"
check "without retries (the sanitizer builds) a real test's first failure fails the run" \
  fails run_scratch plyra_ctest build -L real -R '^(fine|real_flaky)$'
check "  nothing listed" listed ""
check "a run where everything passes passes" run_scratch plyra_ctest_real build -R '^real_flaky_too$'
check "a filter that matches no test fails the run" fails run_scratch plyra_ctest build -R '^nothing$'
check "  and so for the real tests" fails run_scratch plyra_ctest_real build -R '^nothing$'
check "a second attempt that finds none of the failed tests fails the run" \
  fails run_scratch plyra_ctest_real build -R '^real_vanishing$'
check "  nothing listed" listed ""
check "a second attempt that runs other tests than the failed ones fails the run" \
  fails run_scratch plyra_ctest_real build -R '^(real_vanishing|real_flaky)$'
check "  only the one that passed is listed" listed "real_flaky"
check "the second attempt hands out the sound servers as the first did" \
  run_scratch plyra_ctest_real build -R '^real_resourced$' --resource-spec-file "$work/resources.json"
check "  both attempts had server s0" test "$(cat "$GATE_MARKS/resourced" 2>/dev/null)" = $'id:s0,slots:1\nid:s0,slots:1'
PLYRA_SECOND_ATTEMPTS=$work/second
printf 'a\nb\n' >"$work/second"
check "the report names each test that needed a second attempt" \
  test "$(plyra_second_attempts_report)" = "passed only on a second attempt: a, b"
: >"$work/second"
check "the report is there, empty, when none did" \
  test "$(plyra_second_attempts_report)" = "passed only on a second attempt: "

# wait_for_build with a background builder that ends before it writes a status (killed, as the
# system's out-of-memory killer would), and with one that finishes.
build_logs=$work/logs
mkdir "$build_logs"
wait_within() {
  local seconds=$1
  shift
  local rc=0
  timeout "$seconds" bash -c "source '$root/scripts/lib/background.sh'; build_logs='$build_logs'; $*" \
    >>"$work/wait.log" 2>&1 || rc=$?
  return $rc
}
plyra_background sleep 1000
dead=$PLYRA_BACKGROUND_PID
kill -KILL -- -"$dead"
wait "$dead" 2>/dev/null
check "waiting for a build whose builder died ends, as a failure" fails wait_within 20 wait_for_build asan "$dead"
grep -q "ended before it finished" "$work/wait.log"
check "  and says so" test $? -eq 0
# The builder's PID must stay a live child of the shell that waits: plyra_background there.
check "waiting for a build that finishes succeeds" wait_within 20 \
  'plyra_background build_step asan true; wait_for_build asan "$PLYRA_BACKGROUND_PID"'
check "waiting for a build that fails fails" fails wait_within 20 \
  'plyra_background build_step tsan false; wait_for_build tsan "$PLYRA_BACKGROUND_PID"'

if [ $failures -ne 0 ]; then
  echo "== ctest output"
  cat "$work/ctest.log"
  echo "== wait output"
  cat "$work/wait.log"
  exit 1
fi
