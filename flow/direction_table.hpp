// The walks' table of 32 unit directions, evenly spaced and put in a seeded random order.
#pragma once

#include <array>
#include <cstdint>

#include <sycl/sycl.hpp>

namespace flow {

inline constexpr std::uint32_t direction_count = 32;

// A walk picks its table entry with the low five bits of a random integer.
inline constexpr std::uint32_t direction_mask = direction_count - 1;

using direction_array = std::array<sycl::vec<float, 2>, direction_count>;

// Entry i is (cos t, sin t) at the float angle t = i x 0.19634955 (the float nearest 2 pi / 32), each rounded to
// the nearest float.
direction_array evenly_spaced_directions();

// The evenly spaced directions shuffled with seed + 14, so that the table's order differs from the points'.
direction_array direction_table(std::uint32_t seed);

}  // namespace flow
