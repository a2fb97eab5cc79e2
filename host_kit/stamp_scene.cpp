#include "stamp_scene.hpp"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// The shapes over the distance d from the stamp's centre, 1 at its rim: a cone, a dome and a ring, each
// rising to 1; outside the rim nothing.
float shape(std::size_t kind, float d) {
  if (d >= 1.0f) return 0.0f;
  switch (kind % 3) {
    case 0:
      return 1.0f - d;
    case 1:
      return std::sqrt(1.0f - d * d);
    default:
      return std::max(0.0f, 1.0f - std::abs(d - 0.7f) / 0.25f);
  }
}

}  // namespace

float_grid stamp_atlas(std::size_t size, std::size_t stamps, float peak) {
  float_grid atlas(size, size * stamps);
  const float centre = 0.5f * static_cast<float>(size);
  for (std::size_t k = 0; k < stamps; ++k) {
    // Later stamps of a kind are larger and higher.
    const float growth = static_cast<float>(k / 3 + 1) / static_cast<float>((stamps + 2) / 3);
    const float radius = centre * (0.4f + 0.6f * growth);
    for (std::size_t y = 0; y < size; ++y)
      for (std::size_t x = 0; x < size; ++x) {
        const float dx = static_cast<float>(x) + 0.5f - centre, dy = static_cast<float>(y) + 0.5f - centre;
        atlas.at(x, k * size + y) = peak * growth * shape(k, std::sqrt(dx * dx + dy * dy) / radius);
      }
  }
  return atlas;
}

std::vector<StampInstance> scattered_instances(std::size_t count, std::size_t width, std::size_t height,
                                               std::size_t stamps, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> x(0.0f, static_cast<float>(width)), y(0.0f, static_cast<float>(height));
  std::uniform_int_distribution<std::int32_t> stamp(0, static_cast<std::int32_t>(stamps) - 1);
  std::vector<StampInstance> instances(count);
  for (StampInstance& instance : instances) instance = {x(random), y(random), stamp(random), 0.0f};
  return instances;
}
