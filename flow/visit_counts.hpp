// The walks' visit counts and how a batch folds them into the flow map. A visit adds one; counts are kept in
// integers, which is exact and faster than adding floats, and read as the float sums of ones that they stand for.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "kernels/device_atomic.hpp"

namespace flow {

// Where a float sum of ones stops growing (2^24 + 1 rounds back to 2^24).
inline constexpr std::uint32_t float_count_limit = 1u << 24;

// Counts one visit of the cell: one atomic addition, taken back when the count had reached the limit, so the count
// stays within the limit plus the additions under way and never wraps; what passes the limit reads as the limit.
inline void count_visit(std::uint32_t& cell) {
  kernels::device_atomic<std::uint32_t> count(cell);
  if (count.fetch_add(1u) >= float_count_limit) count.fetch_sub(1u);
}

// The visits of a cell as the float sum of ones that counted them.
inline float visit_total(std::uint32_t count) {
  return static_cast<float>(static_cast<std::int32_t>(std::min(count, float_count_limit)));
}

// What one visit raises the walked heights by, for a record's path_raise.
inline float path_rise(float path_raise) {
  constexpr float per_unit = 1e-5f;
  static_assert(std::bit_cast<std::uint32_t>(per_unit) == 0x3727c5acu);
  return per_unit * path_raise;
}

// One row of the batch kernel: the flow map gains w x 0.03125 / (w + 8) with w = k x visits, which stays below
// 0.03125 per batch; the walked heights rise by path_rise per visit; the visits start again from zero.
inline void fold_visits_row(std::uint32_t* visits, float* flow_map, float* heights, std::size_t columns, float k,
                            float path_rise) {
  for (std::size_t x = 0; x < columns; ++x) {
    const float v = visit_total(visits[x]);
    const float w = k * v;
    flow_map[x] = w * 0.03125f / (w + 8.0f) + flow_map[x];
    heights[x] = sycl::fma(v, path_rise, heights[x]);
    visits[x] = 0;
  }
}

}  // namespace flow
