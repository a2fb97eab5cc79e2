// The test terrains, row-major height grids, and masks over them: each one's values are fixed, since tests
// compare against results computed on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace test_support {

// Smooth waves over a valley along the middle column, rising towards the last row: particles have somewhere to go.
std::vector<float> rolling_valley(std::int32_t width, std::int32_t height);

// Waves with some sharp noise, within about relief either side of 0: steep and gentle cells, ridges and hollows.
std::vector<float> noisy_hills(std::int32_t width, std::int32_t height, std::uint64_t seed, float relief = 8.0f);

// Large waves on a slight tilt with a rough surface: slopes, ridges, valleys and pits of many sizes, heights of
// both signs.
std::vector<float> rough_tilted_hills(std::int32_t width, std::int32_t height, std::uint64_t seed);

// Values of mixed signs and magnitudes (up to scale) with no pattern a filter could hide behind.
std::vector<float> irregular_values(std::size_t count, std::uint64_t seed, float scale = 1000.0f);

// Weights from 0 to 1 that vary smoothly, with some noise, as a host's mask would.
std::vector<float> noisy_mask(std::int32_t width, std::int32_t height, std::uint64_t seed);

// A mask whose cell i holds (i mod steps) / (steps - 1): every step from 0 to 1, over and over.
std::vector<float> stepped_mask(std::size_t count, int steps);

}  // namespace test_support
