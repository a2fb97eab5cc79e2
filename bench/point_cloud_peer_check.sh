#!/usr/bin/env bash
# Sets the surface of MeshRasterizer_RenderPointCloud against gdal_grid's linear interpolation of the same points,
# once, outside CI. Needs Debian's gdal-bin. Usage: bench/point_cloud_peer_check.sh [size count] (default 256 3000).
# The points lie in [1, size - 1)^2, so that none moves off the border ring, at the heights of a fractal terrain;
# both sides triangulate them (Delaunay) and interpolate linearly inside each triangle at the cell centres
# (c + 0.5, r + 0.5). Ours takes its weights against the triangle enlarged by 1.005 about its centroid, so inside
# the hull, away from its edge, the two may differ by 0.5 % of the triangle's height range: the script prints the
# largest share and fails past it. Cell centres in the thin band that a neighbour's enlargement reaches across a
# shared edge take that neighbour's plane and are left out. gdal_grid may put row 0 at either end of y: its
# geotransform says which.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
size="${1:-256}" count="${2:-3000}"
[ $# -eq 0 ] || [ $# -eq 2 ] || { echo "usage: bench/point_cloud_peer_check.sh [size count]" >&2; exit 2; }
source "$root/bench/peer_check_support.sh"
needs_command gdal_grid gdal-bin
build_peer_check_tool point_cloud_peer_check

"$tool" render "$size" "$count" 7 "$work"
cat >"$work/points.vrt" <<VRT
<OGRVRTDataSource>
  <OGRVRTLayer name="points">
    <SrcDataSource>$work/points.csv</SrcDataSource>
    <GeometryType>wkbPoint</GeometryType>
    <GeometryField encoding="PointFromColumns" x="x" y="y" z="z"/>
  </OGRVRTLayer>
</OGRVRTDataSource>
VRT
gdal_grid -q -a linear:radius=0:nodata=1e30 -txe 0 "$size" -tye 0 "$size" -outsize "$size" "$size" -ot Float32 \
  -of ENVI -l points "$work/points.vrt" "$work/theirs.f32"
# A negative pixel height puts row 0 at the largest y.
flip=0
if gdalinfo "$work/theirs.f32" | grep -q 'Pixel Size = ([^,]*,-'; then flip=1; fi
echo "gdal_grid -a linear on $count points over $size x $size (row 0 at $([ "$flip" = 1 ] && echo "y = $size" || echo "y = 0")):"
"$tool" compare "$size" "$work" "$flip"
