#!/usr/bin/env bash
# Builds the library and the example host, then runs the host on a generated terrain: demo.sh <output-folder>
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -ge 1 ] || { echo "usage: scripts/demo.sh <output-folder> [--size N] [--seed S]" >&2; exit 2; }
"$root/scripts/configure.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" --target terrain_demo
"$root/build/examples/terrain_demo" "$@"
