#!/bin/sh
# Rebuilds the skin: builds the generator (its own CMake project, the same target the program's
# build makes) in a temporary folder, runs it, and leaves the bitmaps and the icon beside this
# script. Needs only CMake and g++.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
cmake -S "$here/generator" -B "$work" --log-level=WARNING -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
cmake --build "$work"
"$work/plyra_skin_generator" "$here"
