// The top surface of the filled cells' Voronoi regions over each pixel: from the highest level the 3 x 3 lattice
// columns around the pixel reach, level by level downwards, each filled cell of those columns is clipped by the
// planes towards its neighbours; the highest top that survives is the pixel's height, its cell's value the id.
// The scan of a level ends the pixel's scan when an earlier level already gave a surface.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "clip_planes.hpp"
#include "column_tops.hpp"
#include "pixel_spans.hpp"
#include "simd/lane_vectors.hpp"

namespace cellular3d {

// The lattice column of a block of pixels: its coordinates, and their slots in the cell arrays, beside which lie
// the columns within reach of it.
struct lattice_column {
  std::int32_t x, y;
  std::int32_t slot_x, slot_y;
};

// What the top surface reads of the lattice: the cell arrays, the column maxima and the vertical scale.
struct surface_lattice {
  const float* weights;
  const sycl::float3* points;
  const float* values;
  const std::int32_t* column_top_max;  // cy rows of cx
  std::int32_t cx, cy;                 // slots along x and y
  std::int32_t z_last;                 // the top level, which only clips
  float uz;                            // height units per level

  // The cell (x, y, z) within reach of column c.
  std::int64_t index(const lattice_column& c, std::int32_t x, std::int32_t y, std::int32_t z) const {
    return ((static_cast<std::int64_t>(z) + 2) * cy + (y - c.y + c.slot_y)) * cx + (x - c.x + c.slot_x);
  }
};

// The result grids and where their pixels lie in the lattice: pixel (j, i) at (j x cells_per_pixel_x,
// i x cells_per_pixel_y).
struct surface_grids {
  float* heights;
  float* ids;
  std::int64_t width;
  float cells_per_pixel_x, cells_per_pixel_y;
};

// The first level scanned over lattice column c: the highest top of its 3 x 3 columns, below the top level.
inline std::int32_t start_level(const surface_lattice& l, const lattice_column& c) {
  return std::min(l.column_top_max[static_cast<std::int64_t>(c.slot_y) * l.cx + c.slot_x], l.z_last - 1);
}

inline constexpr int candidates_per_level = 9;
inline constexpr int most_neighbours = 26;

// A candidate cell's planes over one lattice column: upper bounds first, then lower bounds, then vertical planes.
struct candidate_planes {
  bool filled;
  float value;
  std::int32_t uppers, lowers, verticals;
  float at_origin[most_neighbours], du[most_neighbours], dv[most_neighbours];
};

// The candidate (xc, yc, z) over lattice column c. Its neighbours in rows beyond c.y - 1 ... c.y + 1 take no part;
// those in any column do.
inline void fill_candidate(candidate_planes& out, const surface_lattice& l, std::int32_t xc, std::int32_t yc,
                           std::int32_t z, const lattice_column& c) {
  const std::int64_t cell = l.index(c, xc, yc, z);
  const float weight = l.weights[cell];
  out.filled = fills(weight);
  if (!out.filled) return;
  out.value = l.values[cell];
  const float gap = 1.0f - weight;
  const sycl::float3 p = l.points[cell];
  clip_plane planes[most_neighbours];
  int count = 0;
  for (std::int32_t dz = -1; dz <= 1; ++dz)
    for (std::int32_t yn = std::max(yc - 1, c.y - 1); yn <= std::min(yc + 1, c.y + 1); ++yn)
      for (std::int32_t dx = -1; dx <= 1; ++dx) {
        if (dz == 0 && yn == yc && dx == 0) continue;
        const clip_plane plane = clip_plane_of(p, l.points[l.index(c, xc + dx, yn, z + dz)], gap, c.x, c.y, l.uz);
        if (plane.kind != bound_kind::none) planes[count++] = plane;
      }
  std::int32_t* counts[] = {&out.uppers, &out.lowers, &out.verticals};
  const bound_kind kinds[] = {bound_kind::upper, bound_kind::lower, bound_kind::vertical};
  int k = 0;
  for (int group = 0; group < 3; ++group) {
    *counts[group] = 0;
    for (int n = 0; n < count; ++n) {
      if (planes[n].kind != kinds[group]) continue;
      out.at_origin[k] = planes[n].plane.at_origin;
      out.du[k] = planes[n].plane.du;
      out.dv[k] = planes[n].plane.dv;
      ++k;
      ++*counts[group];
    }
  }
}

// The nine candidates of level z over lattice column c, rows c.y - 1 to c.y + 1, columns c.x - 1 to c.x + 1.
struct level_planes {
  candidate_planes candidates[candidates_per_level];
};

inline void fill_level(level_planes& out, const surface_lattice& l, const lattice_column& c, std::int32_t z) {
  int k = 0;
  for (std::int32_t yc = c.y - 1; yc <= c.y + 1; ++yc)
    for (std::int32_t xc = c.x - 1; xc <= c.x + 1; ++xc) fill_candidate(out.candidates[k++], l, xc, yc, z, c);
}

// Eight pixels of one row side by side: which of them a step applies to.
using lane_mask = decltype(simd::float8{} < simd::float8{});

inline simd::float8 lanes_of(float v) { return simd::float8(v); }

// The candidate's cover of the active lanes: where its planes leave it an interval [lo, hi] with hi above the
// lane's best, hi becomes the best and the candidate's value the id.
inline void cover(const candidate_planes& c, const simd::float8& u, float v, lane_mask active, simd::float8& best,
                  simd::float8& id) {
  const simd::float8 v_lanes = lanes_of(v);
  const auto plane_at = [&](int k) {
    return simd::fma(lanes_of(c.dv[k]), v_lanes, simd::fma(lanes_of(c.du[k]), u, lanes_of(c.at_origin[k])));
  };
  simd::float8 hi = lanes_of(FLT_MAX), lo = lanes_of(0.0f);
  int k = 0;
  for (; k < c.uppers; ++k) {
    const simd::float8 h = plane_at(k);
    hi = h < hi ? h : hi;
  }
  const int lowers_end = c.uppers + c.lowers;
  for (; k < lowers_end; ++k) {
    const simd::float8 h = plane_at(k);
    lo = h > lo ? h : lo;
  }
  lane_mask open = active;
  for (; k < lowers_end + c.verticals; ++k) open &= ~(plane_at(k) > 0.0f);
  const lane_mask taken = open & ~(lo > hi) & (hi > best);
  best = taken ? hi : best;
  id = taken ? lanes_of(c.value) : id;
}

inline bool any(lane_mask m) {
  bool set = false;
  for (int k = 0; k < 8; ++k) set |= m[k] != 0;
  return set;
}

// The longest blocks of pixels that share one lattice column's planes.
inline constexpr std::int32_t longest_row_span = 32, longest_column_span = 64;

// The pixels of rows and columns (at most longest_row_span and longest_column_span of them), all in lattice
// column (columns.lattice, rows.lattice). Level by level downwards, each level's planes formed once for all of
// them, until every pixel's scan has ended.
inline void top_surface_block(const surface_lattice& l, const surface_grids& g, const pixel_span& rows,
                              const pixel_span& columns) {
  constexpr int lanes = 8, most_groups = longest_column_span / lanes;
  const lattice_column column{columns.lattice, rows.lattice, columns.slot, rows.slot};
  const std::int32_t row_count = rows.end - rows.first, groups = (columns.end - columns.first + lanes - 1) / lanes;
  simd::float8 u[most_groups];
  for (std::int32_t k = 0; k < groups; ++k)
    for (int lane = 0; lane < lanes; ++lane)  // lanes past the block repeat its last pixel
      u[k][lane] = g.cells_per_pixel_x * static_cast<float>(std::min<std::int64_t>(
                                             std::int64_t{columns.first} + k * lanes + lane, columns.end - 1)) -
                   static_cast<float>(column.x);
  float v[longest_row_span];
  for (std::int32_t r = 0; r < row_count; ++r)
    v[r] = g.cells_per_pixel_y * static_cast<float>(rows.first + r) - static_cast<float>(column.y);

  simd::float8 best[longest_row_span][most_groups], id[longest_row_span][most_groups];
  lane_mask active[longest_row_span][most_groups];
  for (std::int32_t r = 0; r < row_count; ++r)
    for (std::int32_t k = 0; k < groups; ++k) {
      best[r][k] = id[r][k] = lanes_of(0.0f);
      active[r][k] = best[r][k] == best[r][k];
    }
  constexpr std::int32_t lowest_level = -2;  // only clips
  level_planes planes;
  bool scanning = true;
  for (std::int32_t z = start_level(l, column); z > lowest_level && scanning; --z) {
    fill_level(planes, l, column, z);
    scanning = false;
    for (std::int32_t r = 0; r < row_count; ++r)
      for (std::int32_t k = 0; k < groups; ++k) {
        if (!any(active[r][k])) continue;
        const lane_mask had_surface = best[r][k] > 0.0f;
        for (const candidate_planes& c : planes.candidates)
          if (c.filled) cover(c, u[k], v[r], active[r][k], best[r][k], id[r][k]);
        active[r][k] &= ~had_surface;
        scanning |= any(active[r][k]);
      }
  }
  for (std::int32_t r = 0; r < row_count; ++r) {
    const std::int64_t row = static_cast<std::int64_t>(rows.first + r) * g.width;
    for (std::int32_t j = columns.first; j < columns.end; ++j) {
      const std::int32_t k = (j - columns.first) / lanes, lane = (j - columns.first) % lanes;
      g.heights[row + j] = best[r][k][lane];
      g.ids[row + j] = id[r][k][lane];
    }
  }
}

}  // namespace cellular3d
