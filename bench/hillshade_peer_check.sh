#!/usr/bin/env bash
# Sets the diffuse light of Shade against gdaldem hillshade (Horn gradient) on generated DEMs, once, outside CI.
# Needs Debian's gdal-bin (gdaldem, gdal_translate); nothing else uses it. Usage: bench/hillshade_peer_check.sh
# For each DEM and light (azimuth A, altitude E) it runs Shade with the direct light alone, L = (sin A cos E,
# -cos A cos E, sin E), and prints the largest and the mean difference between diffuse and (B - 1) / 254, B the
# hillshade's byte, in grey levels over all cells but the outer rows and columns (no data in the hillshade).
# Limits: half a grey level on the tilted plane, one on the smooth waves (features of 64 cells or more); the
# fractal terrain is shown unjudged, since its cell-scale roughness differs by design (Scharr weights 3-10-3 against
# Horn's 1-2-1). Last, the two tools' times on one thread over the terrain of bench/lighting_bench.cpp.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -eq 0 ] || { echo "usage: bench/hillshade_peer_check.sh" >&2; exit 2; }
source "$root/bench/peer_check_support.sh"
needs_command gdaldem gdal-bin
build_peer_check_tool hillshade_peer_check

# The lighting benchmark's world: 4096 units across, a stored height of 1 standing 600 units high.
extent=4096 height_scale=600
# Azimuth and altitude in degrees, one light from each quadrant and the default, none on a diagonal, so that a
# swap of the axes or of a sign shows.
lights=("20 45" "110 30" "200 60" "290 20" "315 45")

# dem <kind> <size>: writes <kind>-<size>.bil, raw little-endian float32 with row 0 north, and its EHdr header
# (cell centres from cell / 2 to extent - cell / 2 both ways).
dem() {
  local file="$work/$1-$2.bil" cell
  cell="$(awk -v e="$extent" -v n="$2" 'BEGIN { printf "%.17g", e / n }')"
  "$tool" dem "$1" "$2" "$file"
  ehdr_header "${file%.bil}.hdr" "$2" "$cell" "$(awk -v c="$cell" 'BEGIN { printf "%.17g", c / 2 }')" \
    "$(awk -v e="$extent" -v c="$cell" 'BEGIN { printf "%.17g", e - c / 2 }')"
}

# check <kind> <size> <limit in grey levels, or - for none>
check() {
  local name="$1-$2" arguments=() light azimuth altitude
  dem "$1" "$2"
  for light in "${lights[@]}"; do
    read -r azimuth altitude <<<"$light"
    gdaldem hillshade -q "$work/$name.bil" "$work/$name-$azimuth.tif" -az "$azimuth" -alt "$altitude" \
      -z "$height_scale" -s 1
    gdal_translate -q -of ENVI "$work/$name-$azimuth.tif" "$work/$name-$azimuth.raw"
    arguments+=("$azimuth" "$altitude" "$work/$name-$azimuth.raw")
  done
  if [ "$3" = - ]; then echo "$1, $2 x $2 (not judged):"; else echo "$1, $2 x $2 (limit: $3 grey levels):"; fi
  "$tool" compare "$work/$name.bil" "$2" "$extent" "$height_scale" "$3" "${arguments[@]}"
}

status=0
check plane 512 0.5 || status=1
check waves 512 1 || status=1
check fractal 512 - || status=1
check fractal 4096 - || status=1

# Speed on one thread over the lighting benchmark's terrain, at two sizes: gdaldem hillshade, best of three
# (wall-clock and processor time: their ratio is the number of cores it kept busy), against the median of three
# runs of Shade with the direct light alone (BM_DirectShade of bench/lighting_bench.cpp, OMP_NUM_THREADS=1),
# which also gives Shade's time as a multiple of copying the 20 bytes per cell it must read and write.
cmake --build "$root/build" --target lighting_bench >/dev/null
dem fractal 2048
echo "one thread (load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores):"
TIMEFORMAT="%R %U %S"
for size in 2048 4096; do
  best=""
  for _ in 1 2 3; do
    times="$({ time gdaldem hillshade -q "$work/fractal-$size.bil" "$work/timed.tif" -z "$height_scale" -s 1; } 2>&1)"
    read -r real user system <<<"$times"
    if [ -z "$best" ] || awk -v a="$real" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best="$real" best_cpu="$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')"
    fi
  done
  read -r shade bound < <(OMP_NUM_THREADS=1 "$root/build/bench/lighting_bench" \
    --benchmark_filter="^BM_DirectShade/1/$size/real_time\$" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i ~ /^"?times_copy_bound"?$/) column = i }
             $1 ~ /_median"?$/ { printf "%.4f %.2f\n", $3 / 1000, $column }')
  echo "  $size x $size: Shade, direct light alone, $shade s (${bound}x the copy bound); gdaldem hillshade" \
    "${best} s wall-clock, ${best_cpu} s of processor time;" \
    "Shade $(awk -v s="$shade" -v g="$best" 'BEGIN { printf "%.1fx", g / s }') as fast"
done
exit "$status"
