// How the drainage walks turn: the new direction is the normalised sum of the previous direction times an inertia,
// the downhill unit gradient and 0.7 times a table entry, added in the order each walk fixes (and with it the
// rounding).
#pragma once

#include <sycl/sycl.hpp>

#include "kernels/bilinear_sample.hpp"

namespace flow {

inline constexpr float random_share = 0.7f;  // 0x3F333333: weight of the table entry in a new direction

// Where a turn adds the table entry: the flow walk and the single colour walk add it first, the colour walk last.
enum class turn_order { table_entry_first, table_entry_last };

// Turns the unit direction (dx, dy) at a sample of gradient length |g| > 0 toward inertia d - g / |g| + 0.7 r. A new
// direction of zero length (or NaN) keeps the old one, as flat ground does.
template <turn_order Order>
void turn(float& dx, float& dy, float inertia, const kernels::height_sample& here, float gradient_length,
          sycl::vec<float, 2> r) {
  const auto summed = [&](float d, float g, float entry) {
    const float random = random_share * entry, downhill = g / gradient_length;
    if constexpr (Order == turn_order::table_entry_first)
      return random + inertia * d - downhill;
    else
      return inertia * d - downhill + random;
  };
  const float vx = summed(dx, here.gx, r.x());
  const float vy = summed(dy, here.gy, r.y());
  const float v = sycl::sqrt(vx * vx + vy * vy);
  if (v > 0.0f) {
    dx = vx / v;
    dy = vy / v;
  }
}

}  // namespace flow
