#!/bin/sh
# Rebuilds the skin: compiles the generator in a temporary folder, runs it, and leaves the
# bitmaps and the icon beside this script. Needs only g++.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
g++ -std=c++20 -O2 -Wall -Wextra -Werror -o "$work/generator" "$here"/generator/*.cpp
"$work/generator" "$here"
