#!/usr/bin/env bash
# Compares the drainage pattern of FlowSimulation with GRASS GIS r.watershed's flow accumulation on the example
# host's terrain, once, outside CI: compare-drainage.sh [--size N] [--seed S] [--path-raise P]
# Prints, against the multiple (MFD) and the single (SFD, D8) flow direction accumulation, the Spearman rank
# correlation over all cells but a thin border and the share of the flow map's top 5 % cells that are among the
# accumulation's top 5 %. Patterns only: the flow map saturates, the accumulation counts upslope cells.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
size=512 seed=1 path_raise=1  # the example host's terrain and flow record
usage() { echo "usage: scripts/compare-drainage.sh [--size N] [--seed S] [--path-raise P]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case "$1" in
    --size) size="$2" ;;
    --seed) seed="$2" ;;
    --path-raise) path_raise="$2" ;;
    *) usage ;;
  esac
  shift 2
done

# GRASS is needed by this check alone, never by the build or the tests.
if ! command -v grass >/dev/null; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq grass-core
fi

"$root/scripts/configure.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" --target drainage_comparison
tool="$root/build/tools/drainage_comparison"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$tool" terrain "$size" "$seed" "$work/terrain.f32"

# In a throw-away GRASS location, the demo's world: 4000 m across, 600 m from the lowest to the highest cell.
# -a: absolute accumulation, also where flow may come in from beyond the edge.
cat >"$work/grass-steps.sh" <<STEPS
set -euo pipefail
r.in.bin -f input=terrain.f32 output=terrain bytes=4 order=native \
  north=4000 south=0 east=4000 west=0 rows=$size cols=$size
g.region raster=terrain
r.mapcalc expression="elevation = double(terrain) * 600"
r.watershed -a elevation=elevation accumulation=mfd
r.watershed -a -s elevation=elevation accumulation=sfd
r.out.bin -f input=mfd output=accumulation-mfd.f32 bytes=4
r.out.bin -f input=sfd output=accumulation-sfd.f32 bytes=4
STEPS
cd "$work"
GRASS_VERBOSE=0 grass --tmp-location XY --exec bash grass-steps.sh
"$tool" compare "$size" "$seed" "$path_raise" accumulation-mfd.f32 accumulation-sfd.f32
