// Several regular iterations of a level in one launch. A cell's next state depends on the state at most two rows
// away (the transfer reads its neighbours' drop sums, which read their own neighbours), so a strip of rows advanced
// by n iterations needs n x 2 rows of the state on either side: each work item copies its strip with that margin
// into scratch of its own, runs the iterations there over rows that lose two a side each time, and writes back its
// own rows only. Every row is computed by the same row functions as with one launch per pass, so the bits are those
// of that form, and a level pays one launch per n iterations instead of two per iteration.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

#include "iteration_rows.hpp"

namespace thermal {

// How far, in rows, one iteration reaches.
inline constexpr std::int64_t rows_reached_per_iteration = 2;

// The grids of a level as a fused launch takes them: it reads the state, writes the next one and adds to the
// erosion of its own rows; a null mask is one not in use.
struct fused_grids {
  const float* heights;
  const float* sediment;
  float* erosion;
  const float* erosion_mask;
  const float* sediment_mask;
  float* heights_next;
  float* sediment_next;
  std::int64_t rows;
  std::int64_t columns;
};

// What a regular iteration takes besides the grids.
struct regular_values {
  weathering_law law;
  float talus_drop;
};

// The largest level that runs fused: a larger one spends so long on an iteration that its two launches cost little
// next to it, while the copies to and from a strip's scratch would cost more than the launches saved.
inline constexpr std::int64_t max_fused_level_cells = 256 * 256;

// How a level's rows are shared out in strips, one per work item, and how many iterations a launch runs at most.
struct strip_layout {
  std::int64_t rows;
  std::int64_t strips;
  std::int32_t depth;

  std::int64_t first_row(std::int64_t strip) const { return rows * strip / strips; }
  // The scratch floats of one strip, on a level of the given number of columns.
  std::int64_t scratch_floats(std::int64_t columns) const;
};

// The strips of a level of the given size on the given number of threads, at most one strip per thread.
strip_layout make_strip_layout(std::int64_t rows, std::int64_t columns, std::int64_t threads);

// The grids a strip keeps in its scratch, each over the rows of the strip and its margins.
inline constexpr std::int64_t strip_scratch_grids = 6;

// Runs `iterations` regular iterations (at most the layout's depth) over the strip's rows: values_of(i) gives the
// values of the i-th of them. scratch holds the layout's scratch_floats(columns).
template <typename ValuesOf>
void fused_strip(const fused_grids& g, const strip_layout& layout, std::int64_t strip, std::int32_t iterations,
                 float sediment_removal, float* scratch, const ValuesOf& values_of) {
  const std::int64_t begin = layout.first_row(strip);
  const std::int64_t end = layout.first_row(strip + 1);
  const std::int64_t reach = rows_reached_per_iteration * iterations;
  const std::int64_t top = std::max<std::int64_t>(begin - reach, 0);
  const std::int64_t rows = std::min(end + reach, g.rows) - top;  // of the window the strip computes over
  const std::int64_t cells = rows * g.columns;
  const std::int64_t offset = top * g.columns;
  float* heights = scratch;
  float* sediment = scratch + cells;
  float* heights_next = scratch + 2 * cells;
  float* sediment_next = scratch + 3 * cells;
  float* erosion = scratch + 4 * cells;
  float* descent = scratch + 5 * cells;
  // Only the strip's own erosion is kept: the margins' erosion is nobody's (and another strip is writing it).
  const std::int64_t own_first = (begin - top) * g.columns;
  const std::int64_t own_last = (end - top) * g.columns;
  for (std::int64_t i = 0; i < cells; ++i) {
    heights[i] = g.heights[offset + i];
    sediment[i] = g.sediment[offset + i];
    erosion[i] = i >= own_first && i < own_last ? g.erosion[offset + i] : 0.0f;
  }
  const float* erosion_mask = g.erosion_mask != nullptr ? g.erosion_mask + offset : nullptr;
  const float* sediment_mask = g.sediment_mask != nullptr ? g.sediment_mask + offset : nullptr;
  for (std::int32_t i = 0; i < iterations; ++i) {
    // The rows whose next state is right after this iteration, in the window. Where the window ends inside the
    // level its outermost rows see a clamped neighbour instead of the true one; those rows are never computed.
    const std::int64_t margin = rows_reached_per_iteration * (iterations - 1 - i);
    const std::int64_t first = std::max<std::int64_t>(begin - margin, 0) - top;
    const std::int64_t last = std::min(end + margin, g.rows) - top;
    const regular_values values = values_of(i);
    const release_grids release{heights, sediment, erosion, erosion_mask, descent, nullptr, nullptr, rows, g.columns};
    for (std::int64_t r = std::max<std::int64_t>(first - 1, 0); r < std::min(last + 1, rows); ++r)
      regular_release_row(release, r, values.law, values.talus_drop);
    const transfer_grids transfer{heights,       sediment,     descent,       nullptr, nullptr,
                                  sediment_mask, heights_next, sediment_next, rows,    g.columns};
    for (std::int64_t r = first; r < last; ++r) regular_transfer_row(transfer, r, sediment_removal);
    std::swap(heights, heights_next);
    std::swap(sediment, sediment_next);
  }
  for (std::int64_t i = own_first; i < own_last; ++i) {
    g.heights_next[offset + i] = heights[i];
    g.sediment_next[offset + i] = sediment[i];
    g.erosion[offset + i] = erosion[i];
  }
}

}  // namespace thermal
