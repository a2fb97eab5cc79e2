// The colour sums of a batch in fixed point, so that they come out the same whatever the order in which the walks
// add to them: the unit is chosen per batch from the largest colour a walk can carry and the most deposits that the
// batch's walks can make.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "flow/drainage.hpp"
#include "kernels/scaled_fixed_point_sums.hpp"

namespace color_transport {

// The budget counted for a walk whose budget sets no limit (a NaN or huge length factor): a float step counter stops
// at 2^24. Only such walks on terrain far beyond any grid can make more deposits and overflow the sums.
inline constexpr double unlimited_walk_budget = 0x1p24;

// A float's magnitude as bits, 0 for infinity and NaN: the bits of finite magnitudes order like the magnitudes, so
// that their largest is found by integer maxima, which vectorise and come out the same in any order.
inline std::uint32_t magnitude_bits(float value) {
  const std::uint32_t magnitude = std::bit_cast<std::uint32_t>(value) & 0x7fffffffu;
  return magnitude < 0x7f800000u ? magnitude : 0u;
}

// The largest finite magnitude among count values as bits, 0 for none.
inline std::uint32_t largest_magnitude_bits(const float* values, std::size_t count) {
  std::uint32_t largest = 0;
  for (std::size_t x = 0; x < count; ++x) largest = std::max(largest, magnitude_bits(values[x]));
  return largest;
}

// The largest of count length factors, NaN counting as infinite (a walk from it has no budget).
inline float largest_length_factor_of(const float* factors, std::size_t count) {
  float largest = -std::numeric_limits<float>::infinity();
  for (std::size_t x = 0; x < count; ++x)
    largest = std::isnan(factors[x]) ? std::numeric_limits<float>::infinity() : std::fmax(largest, factors[x]);
  return largest;
}

// The most deposits one walk of length walk_length makes when no length factor exceeds largest_factor: both walks
// stop within floor(m x walk_length) + 1 deposits, the product rounded to float as they round it, and at least one.
inline std::uint64_t most_walk_deposits(float walk_length, float largest_factor) {
  const double budget = std::fmin(static_cast<double>(largest_factor * walk_length), unlimited_walk_budget);
  return static_cast<std::uint64_t>(std::max(budget, 0.0)) + 1;
}

// The scale of sums of at most deposits colours, none of magnitude above the one whose bits are largest_colour_bits.
// A colour that is not finite saturates, and the sums it is added to can overflow: it spoils the cells its walk
// reaches, not the unit of the others.
inline kernels::fixed_point_scale colour_sums_scale(std::uint32_t largest_colour_bits, std::uint64_t deposits) {
  return kernels::fixed_point_scale::for_terms(std::bit_cast<float>(largest_colour_bits), deposits);
}

// Adds a carried colour to the sums at a cell, in units of scale, and counts the visit: integer additions, exact
// whatever their order.
struct colour_deposit {
  std::int64_t *sum1, *sum2, *sum3;
  std::uint32_t* visits;
  std::size_t columns;
  kernels::fixed_point_scale scale;

  void operator()(std::size_t row, std::size_t column, float c1, float c2, float c3) const {
    const std::size_t cell = row * columns + column;
    kernels::add_units(sum1[cell], scale.units_of(c1));
    kernels::add_units(sum2[cell], scale.units_of(c2));
    kernels::add_units(sum3[cell], scale.units_of(c3));
    flow::count_visit(visits[cell]);
  }
};

}  // namespace color_transport
