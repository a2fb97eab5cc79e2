#!/usr/bin/env bash
# Installs what the build needs and configures a build folder: configure.sh <folder> [CMake arguments...]
# Configured without tests and benchmarks (-DBUILD_TESTING=OFF -DPELORIN_BENCHMARKS=OFF) and without the sanitizers,
# it installs only what the library needs.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
folder="$1"
shift
arguments=" $* "
if [[ "$arguments" == *" -DBUILD_TESTING=OFF "* && "$arguments" == *" -DPELORIN_BENCHMARKS=OFF "* &&
      "$arguments" != *" -DPELORIN_SANITIZE=ON "* ]]; then
  "$root/scripts/install-deps.sh" --library
else
  "$root/scripts/install-deps.sh"
fi
cmake -S "$root" -B "$folder" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "$@" >/dev/null
