// Where a point of a cloud lands before the triangulation: points in or beyond the grid's outermost ring of cells
// move well outside it, so that the triangles of a cloud that reaches its border cells span the whole grid.
#pragma once

#include <cmath>

namespace mesh_rasterizer {

inline constexpr float moved_below = -10.0f;  // where a coordinate below 1 goes
inline constexpr float moved_past = 9.0f;     // how far past the size a coordinate at size - 1 or more goes

// The coordinate v of a grid side of size cells, moved off the border ring. A coordinate that is not finite
// stays, so that the triangulation leaves its point out.
inline float moved_off_border(float v, float size) {
  if (!std::isfinite(v)) return v;
  if (v < 1.0f) v = moved_below;
  if (!(v < size - 1.0f)) v = size + moved_past;
  return v;
}

}  // namespace mesh_rasterizer
