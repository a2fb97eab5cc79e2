/*
 * Builds fixed row-major test grids, cell (y, x) at y * width + x, from closed-form waves plus
 * noise drawn from scramble of the seed and the cell's position, with no state carried between
 * calls. Sizes are multiplied in std::size_t so width times height cannot overflow int32.
 * noisy_mask reuses noisy_hills and shifts and clamps it into weights, and stepped_mask cycles
 * evenly from 0 to 1.
 */
#include "tests/support/terrains.hpp"

#include <algorithm>
#include <cmath>

#include "tests/support/scramble.hpp"

namespace test_support {

std::vector<float> rolling_valley(std::int32_t width, std::int32_t height) {
  std::vector<float> heights(static_cast<std::size_t>(width) * height);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      // u and v run over [0, 1); the abs term is lowest at u = 0.5, the middle column, and 0.2 * v
      // lifts later rows.
      const float u = static_cast<float>(x) / width, v = static_cast<float>(y) / height;
      heights[static_cast<std::size_t>(y) * width + x] =
          0.3f * std::sin(7.0f * u) * std::cos(5.0f * v) + 0.5f * std::abs(u - 0.5f) + 0.2f * v;
    }
  return heights;
}

std::vector<float> noisy_hills(std::int32_t width, std::int32_t height, std::uint64_t seed, float relief) {
  std::vector<float> cells(static_cast<std::size_t>(width) * height);
  for (std::int32_t r = 0; r < height; ++r)
    for (std::int32_t c = 0; c < width; ++c) {
      // The top 24 bits of the scrambled value over 2^24 give noise in [0, 1), so each cell lies
      // within relief times [-1, 1.5).
      const float noise = static_cast<float>(scramble(seed * 7919 + r * 65537ull + c) >> 40) / 16777216.0f;
      cells[static_cast<std::size_t>(r) * width + c] =
          relief * (std::sin(0.31f * c + 0.2f * seed) * std::cos(0.23f * r) + 0.5f * noise);
    }
  return cells;
}

std::vector<float> rough_tilted_hills(std::int32_t width, std::int32_t height, std::uint64_t seed) {
  std::vector<float> terrain(static_cast<std::size_t>(width) * height);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint64_t r = scramble(seed * 0x100000001ull + static_cast<std::uint64_t>(y) * width + x);
      // The same 24-bit fraction shifted down by 0.5 lies in [-0.5, 0.5), so the rough term adds
      // less than 1 either way.
      const float roughness = static_cast<float>(r >> 40) / static_cast<float>(1u << 24) - 0.5f;
      terrain[static_cast<std::size_t>(y) * width + x] =
          20.0f * std::sin(0.11f * x + 0.3f * seed) * std::cos(0.07f * y) + 0.05f * x - 0.08f * y + 2.0f * roughness;
    }
  return terrain;
}

std::vector<float> irregular_values(std::size_t count, std::uint64_t seed, float scale) {
  std::vector<float> values(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t r = scramble(seed * 0x10001 + i);
    const float unit = static_cast<float>(r >> 40) / static_cast<float>(1ull << 24);  // [0, 1)
    // r % 7 - 3 runs from -3 to 3, so magnitude is unit scaled by 1/8 up to 8; with scale 1000
    // every value stays below 8000 in size.
    const float magnitude = std::ldexp(unit, static_cast<int>(r % 7) - 3);            // spreads exponents
    values[i] = (r & 0x100) != 0 ? -scale * magnitude : scale * magnitude;
  }
  return values;
}

std::vector<float> noisy_mask(std::int32_t width, std::int32_t height, std::uint64_t seed) {
  std::vector<float> mask = noisy_hills(width, height, seed, 0.4f);  // within [-0.4, 0.6]
  for (float& weight : mask) weight = std::clamp(weight + 0.4f, 0.0f, 1.0f);
  return mask;
}

std::vector<float> stepped_mask(std::size_t count, int steps) {
  std::vector<float> mask(count);
  // With steps 4, cells 0 to 3 get 0, 1/3, 2/3 and 1, and cell 4 starts again at 0.
  for (std::size_t i = 0; i < count; ++i) mask[i] = static_cast<float>(i % steps) / static_cast<float>(steps - 1);
  return mask;
}

}  // namespace test_support
