#!/usr/bin/env bash
# Builds and runs the whole test suite; with --sanitize, under AddressSanitizer and UndefinedBehaviorSanitizer.
# Warnings fail the build, here as in CI.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
if [ "${1:-}" = "--sanitize" ]; then
  folder="$root/build-sanitize"
  options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORIN_SANITIZE=ON -DPELORIN_BENCHMARKS=OFF)
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
else
  folder="$root/build"
  options=(-DCMAKE_BUILD_TYPE=Release)
fi
"$root/scripts/configure.sh" "$folder" "${options[@]}" -DPELORIN_WARNINGS_AS_ERRORS=ON
cmake --build "$folder"
ctest --test-dir "$folder" --output-on-failure -j "$(nproc)"
