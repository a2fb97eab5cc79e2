// The seed points of a run: one jittered point in every cell that the seeding mask lets through, in a seeded
// random order.
#pragma once

#include <cstdint>
#include <vector>

#include <sycl/sycl.hpp>

namespace flow {

// Scans the cells row by row with one xorshift generator started from the seed: with a mask, a cell is kept when a
// draw in [0, 1] lies below its mask value (a NaN value keeps it); a kept cell gets the point (x + 0.1 + 0.8 u,
// y + 0.1 + 0.8 v) from two more draws, v first. Then the points are shuffled with the seed. mask is row-major
// width x height, or null to keep every cell.
std::vector<sycl::vec<float, 2>> scatter_seed_points(std::int32_t width, std::int32_t height, std::uint32_t seed,
                                                     const float* mask);

}  // namespace flow
