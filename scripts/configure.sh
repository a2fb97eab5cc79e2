#!/usr/bin/env bash
# Installs what the build needs and configures a build folder: configure.sh <folder> [CMake arguments...]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
folder="$1"
shift
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$folder" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "$@" >/dev/null
