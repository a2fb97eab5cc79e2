#include "seed_points.hpp"

#include <cmath>
#include <cstddef>
#include <span>

#include "kernels/kernel_random.hpp"
#include "kernels/seeded_shuffle.hpp"

namespace flow {

namespace {

// 0.8 x 2^-32: a raw draw times this spreads the points over 0.8 of their cell.
constexpr float jitter_scale = 0x1.99999ap-33f;
constexpr float cell_margin = 0.1f;

float jittered(std::uint32_t& state, std::int32_t cell) {
  return std::fma(static_cast<float>(kernel_random::raw_draw(state)), jitter_scale,
                  static_cast<float>(cell) + cell_margin);
}

}  // namespace

std::vector<sycl::vec<float, 2>> scatter_seed_points(std::int32_t width, std::int32_t height, std::uint32_t seed,
                                                     const float* mask) {
  std::vector<sycl::vec<float, 2>> points;
  points.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::uint32_t state = kernel_random::start_state(seed);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      // Written so that a NaN mask value keeps its cell.
      if (mask != nullptr &&
          kernel_random::draw(state) >= mask[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x])
        continue;
      const float py = jittered(state, y);
      const float px = jittered(state, x);
      points.push_back({px, py});
    }
  }
  seeded_shuffle(std::span(points), seed);
  return points;
}

}  // namespace flow
