#!/bin/sh
# Builds the README's minimal host as the README does, with the compiler and pkg-config alone (no CMake, no
# LD_LIBRARY_PATH, so the rpath in the .pc file must find the library), and runs it: its run must finish and its
# refused run must bring an error text through the error slot.
# Usage: minimal_host.sh <C compiler> <source> <binary> [extra link flags...]
set -eu
compiler="$1" source="$2" binary="$3"
shift 3
# shellcheck disable=SC2046 # pkg-config's flags are several words
"$compiler" "$source" $(pkg-config --cflags --libs pelorin_terrain) "$@" -o "$binary"
output="$("$binary" 2>&1)" || { echo "$output"; exit 1; }
echo "$output"
echo "$output" | grep -q "^library: Error: " || { echo "no error text for the refused run" >&2; exit 1; }
