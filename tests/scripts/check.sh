# The checks of the scripts' own tests; source this file.
# check WHAT COMMAND...: runs COMMAND, says "ok: WHAT" or "FAILED: WHAT", and counts the failures
# in `failures`. fails COMMAND...: true when COMMAND fails.
failures=0
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}
fails() { ! "$@"; }
