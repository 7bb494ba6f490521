#!/usr/bin/env bash
# Installs the Debian packages of package lists (scripts/lib/packages-run.txt: what the program
# needs to build and run; scripts/lib/packages.txt: what the tests need besides) that are missing,
# and never removes one. Quick when everything is there: one dpkg-query, no apt-get.
#
# A list has one package a line; "a | b c" is a choice: a, unless it is not installed and
# installing it would remove something (PulseAudio on a desktop that runs PipeWire), then b and c.
# When what is missing cannot be installed without removing packages, nothing is installed: the
# message names what apt-get would remove and for what.
#
# plyra_install_missing LIST...: the lists' missing packages (the lists by name, in this folder).
# Source this file; it prints what it does on one line, apt-get's output only when it fails.
set -euo pipefail
plyra_install_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

plyra_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# plyra_apt ARGS...: apt-get as root (sudo when not), without questions.
plyra_apt() {
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 "$@"
}

# plyra_removals PACKAGE...: what installing them would remove, one a line (apt-get's simulation).
plyra_removals() {
  apt-get -s -o Debug::NoLocking=1 install --no-install-recommends "$@" 2>/dev/null | sed -n 's/^Remv \([^ ]*\).*/\1/p'
}

plyra_install_missing() {
  local list lines=() line missing=() choices_missing=() group choice words word all_there
  for list in "$@"; do
    mapfile -t -O "${#lines[@]}" lines < <(grep -vE '^\s*(#|$)' "$plyra_install_here/$list")
  done
  local choices=()
  for line in "${lines[@]}"; do
    if [[ $line != *"|"* ]]; then
      plyra_installed "$line" || missing+=("$line")
      continue
    fi
    # A choice: nothing to do when one of its groups is there.
    IFS='|' read -r -a choices <<<"$line"
    choice=""
    for group in "${choices[@]}"; do
      read -r -a words <<<"$group"
      all_there=1
      for word in "${words[@]}"; do plyra_installed "$word" || all_there=0; done
      if [ $all_there -eq 1 ]; then
        choice=there
        break
      fi
    done
    [ "$choice" = there ] && continue
    choices_missing+=("$line")
  done
  [ ${#missing[@]} -eq 0 ] && [ ${#choices_missing[@]} -eq 0 ] && return 0

  local log
  log=$(mktemp /tmp/plyra-install.XXXXXX)
  echo "== installing (apt-get): ${missing[*]} ${choices_missing[*]}"
  if ! plyra_apt update -qq >"$log" 2>&1; then
    cat "$log"
    rm -f "$log"
    return 1
  fi
  # Each choice takes its first group that removes nothing beside the rest.
  for line in "${choices_missing[@]}"; do
    IFS='|' read -r -a choices <<<"$line"
    choice=""
    for group in "${choices[@]}"; do
      read -r -a words <<<"$group"
      if [ -z "$(plyra_removals "${missing[@]}" "${words[@]}")" ]; then
        choice=1
        missing+=("${words[@]}")
        break
      fi
    done
    # None does: the first, so that the message below names what it would remove.
    if [ -z "$choice" ]; then
      read -r -a words <<<"${choices[0]}"
      missing+=("${words[@]}")
    fi
  done
  local removed
  removed=$(plyra_removals "${missing[@]}" | tr '\n' ' ')
  if [ -n "$removed" ]; then
    echo "cannot install ${missing[*]}: apt-get would remove ${removed% } to make room for them."
    echo "Nothing was installed or removed. To go ahead, install them yourself"
    echo "(apt-get install ${missing[*]}), knowing that it removes those packages."
    rm -f "$log"
    return 1
  fi
  if ! plyra_apt install -y -qq --no-install-recommends --no-remove "${missing[@]}" >>"$log" 2>&1; then
    cat "$log"
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  plyra_install_missing packages-run.txt packages.txt
fi
