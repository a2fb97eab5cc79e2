#!/usr/bin/env bash
# Sets the sun exposure of SunLightIntegral against GRASS GIS's r.sun on one generated DEM, once, outside CI.
# Needs Debian's grass-core (with GDAL); nothing else uses it. Usage: bench/sun_peer_check.sh [first-day last-day]
# (default 152 181, June; r.sun takes 3 to 20 s a day). The DEM is the lighting benchmark's fractal terrain,
# 256 x 256 cells over 4000 m with heights up to 600 m, row 0 north, imported with r.in.gdal into a GRASS location
# made from it; r.sun takes the slope and aspect of r.slope.aspect (the aspect convention it reads), latitude 45
# everywhere (and a longitude, which it needs beside the latitude and which solar time leaves without effect), a
# step of a quarter hour and terrain shadowing, once per day of the range, and r.series sums the beam irradiance.
# Our exposure runs over the same days at latitude 45 with azimuth offset 0 and no extinction. The atmospheres
# differ (Linke turbidity against extinction), so only the pattern of lit and shaded slopes is judged: the script
# prints the rank correlation over interior cells and writes the two pictures side by side (ours left).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
first_day="${1:-152}" last_day="${2:-181}"
[ $# -eq 0 ] || [ $# -eq 2 ] || { echo "usage: bench/sun_peer_check.sh [first-day last-day]" >&2; exit 2; }
source "$root/bench/peer_check_support.sh"
needs_command grass grass-core
build_peer_check_tool sun_peer_check
picture="$root/build/sun_peer_check.png"

size=256 extent=4000 height_scale=600 margin=8
cell="$(awk -v e="$extent" -v n="$size" 'BEGIN { printf "%.17g", e / n }')"

# The DEM as raw float32 with an EHdr header (cell centres from cell / 2 to extent - cell / 2 both ways), then
# as a GeoTIFF in a metric projection at about 45 degrees north, from which GRASS makes its location.
"$tool" dem "$size" "$height_scale" "$work/dem.bil"
ehdr_header "$work/dem.hdr" "$size" "$cell" "$(awk -v c="$cell" 'BEGIN { printf "%.17g", 500000 + c / 2 }')" \
  "$(awk -v e="$extent" -v c="$cell" 'BEGIN { printf "%.17g", 4985000 + e - c / 2 }')"
gdal_translate -q -a_srs EPSG:32633 "$work/dem.bil" "$work/dem.tif"

grass -c "$work/dem.tif" -e "$work/grassdata/sun"
in_grass() { grass "$work/grassdata/sun/PERMANENT" --exec "$@" >/dev/null 2>&1; }
in_grass r.in.gdal input="$work/dem.tif" output=dem
in_grass g.region raster=dem
in_grass r.slope.aspect elevation=dem slope=slope aspect=aspect
in_grass r.mapcalc "lat = 45"
in_grass r.mapcalc "long = 15"

days=()
day="$first_day"
while :; do
  days+=("$day")
  [ "$day" -eq "$last_day" ] && break
  day=$((day % 365 + 1))
done
echo "r.sun over ${#days[@]} days ($first_day to $last_day), $size x $size cells"
start=$SECONDS
for day in "${days[@]}"; do
  in_grass r.sun elevation=dem slope=slope aspect=aspect lat=lat long=long day="$day" step=0.25 beam_rad="beam_$day"
done
echo "  r.sun took $((SECONDS - start)) s"
in_grass r.series input="$(printf 'beam_%s,' "${days[@]}" | sed 's/,$//')" output=beam_sum method=sum
# Float32 loses digits of the double sums, which the ranks do not need (-f allows the loss).
in_grass r.out.gdal -f input=beam_sum output="$work/beam.tif" format=GTiff type=Float32 nodata=nan
gdal_translate -q -of ENVI "$work/beam.tif" "$work/beam.raw"

"$tool" exposure "$work/dem.bil" "$size" "$extent" "$first_day" "$last_day" "$work/exposure.raw"
echo "SunLightIntegral against r.sun, days $first_day to $last_day at 45 degrees north:"
"$tool" compare "$work/exposure.raw" "$work/beam.raw" "$size" "$margin" "$picture"
echo "  pictures side by side (ours left, r.sun right): $picture"
