#!/usr/bin/env bash
# For scale only, outside CI: FastNoiseLite's 3D cellular noise (npm fastnoise-lite, in Node) beside the cellular
# top surface, both on one thread, over as many samples with the same cell size. A different function (the nearest
# of 27 jittered points, without clipping, levels or terrain), so no oracle and no target.
# Usage: bench/fastnoise_cellular.sh [build folder, default build]; needs node and npm, and the built benchmark.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
folder="${1:-$root/build}"
npm install --prefix "$folder/fastnoise" --no-save --no-audit --no-fund fastnoise-lite >/dev/null
node "$root/bench/fastnoise_cellular.mjs" "$folder/fastnoise/node_modules/fastnoise-lite/FastNoiseLite.js"
"$folder/bench/cellular3d_bench" --benchmark_filter='BM_TopSurface/1/'
