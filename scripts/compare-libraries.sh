#!/usr/bin/env bash
# Shows whether the working tree's library gives the same output bits as a git revision's, or as a library
# already built: builds what is needed and runs every export on the same inputs in each (tools/compare_libraries):
# compare-libraries.sh <git-revision | reference-library-file>.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -eq 1 ] || { echo "usage: scripts/compare-libraries.sh <git-revision | reference-library-file>" >&2; exit 2; }

# The library file wherever the build puts it.
library_in() {
  local found
  found="$(find "$1" -name libpelorin_terrain.so -print -quit)"
  [ -n "$found" ] || { echo "no libpelorin_terrain.so in $1" >&2; exit 1; }
  echo "$found"
}

if [ -f "$1" ]; then
  reference="$(realpath "$1")"
else
  revision="$(git -C "$root" rev-parse --verify --quiet "$1^{commit}")" ||
    { echo "neither a library file nor a git revision: $1" >&2; exit 2; }
  # The revision is checked out into a temporary worktree and built there with its own configure script.
  mkdir -p "$root/build-compare"
  scratch="$(mktemp -d "$root/build-compare/${revision:0:12}.XXXXXX")"
  remove_scratch() {
    git -C "$root" worktree remove --force "$scratch/source" 2>/dev/null || true
    git -C "$root" worktree prune
    rm -rf "$scratch"
    rmdir --ignore-fail-on-non-empty "$root/build-compare"
  }
  trap remove_scratch EXIT
  git -C "$root" worktree add --quiet --detach "$scratch/source" "$revision"
  "$scratch/source/scripts/configure.sh" "$scratch/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DPELORIN_BENCHMARKS=OFF
  cmake --build "$scratch/build" --target pelorin_terrain
  reference="$(library_in "$scratch/build")"
fi

"$root/scripts/configure.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" --target pelorin_terrain compare_libraries
candidate="$(library_in "$root/build")"
"$root/build/tools/compare_libraries" "$reference" "$candidate"
