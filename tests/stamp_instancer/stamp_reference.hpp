// The stamp instancer computed the slow, direct way, for tests to compare a run with: each base height by the
// steps of the bilinear reading written out, then every instance in index order, pixel by pixel, a strictly
// larger value writing its height and id together.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "stamp_instancer/instance_id.hpp"
#include "stamp_instancer/parameters.hpp"

namespace stamp_reference {

using stamp_instancer::Instance;
using stamp_instancer::Parameters;

// The terrain under (x, y): samples at cell centres, the position truncated, indices clamped, fractions not.
inline float base_height(const Instance& instance, const std::vector<float>& h, std::int64_t width,
                         std::int64_t height) {
  const float fx = instance.x - 0.5f, fy = instance.y - 0.5f;
  const std::int64_t ix = static_cast<std::int64_t>(std::trunc(fx)), iy = static_cast<std::int64_t>(std::trunc(fy));
  const std::int64_t x0 = std::clamp<std::int64_t>(ix, 0, width - 1);
  const std::int64_t x1 = std::min<std::int64_t>(std::max<std::int64_t>(ix, -1) + 1, width - 1);
  const std::int64_t y0 = std::clamp<std::int64_t>(iy, 0, height - 1);
  const std::int64_t y1 = std::min<std::int64_t>(std::max<std::int64_t>(iy, -1) + 1, height - 1);
  const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
  const float a = h[y0 * width + x0], b = h[y0 * width + x1], c = h[y1 * width + x0], d = h[y1 * width + x1];
  const float top = (1.0f - tx) * a + tx * b;
  const float bottom = (1.0f - tx) * c + tx * d;
  return top + ty * (bottom - top);
}

struct grids {
  std::vector<float> heights, ids;
};

// The run over positions that fit 32-bit integers; instances' z become their base heights.
inline grids populate(grids g, const std::vector<float>& atlas, std::vector<Instance>& instances, const Parameters& p) {
  const std::vector<float> terrain = g.heights;
  for (Instance& instance : instances) instance.z = base_height(instance, terrain, p.width, p.height);
  const std::int64_t sw = p.stamp_width, sh = p.stamp_height;
  for (std::size_t n = 0; n < instances.size(); ++n) {
    const Instance& instance = instances[n];
    for (std::int64_t py = 0; py < sh; ++py)
      for (std::int64_t px = 0; px < sw; ++px) {
        const std::int64_t tx = px + static_cast<std::int64_t>(std::trunc(instance.x)) - sw / 2;
        const std::int64_t ty = py + static_cast<std::int64_t>(std::trunc(instance.y)) - sh / 2;
        if (tx < 0 || tx >= p.width || ty < 0 || ty >= p.height) continue;
        float v = atlas[static_cast<std::size_t>(instance.stamp) * sw * sh + py * sw + px];
        if (v == 0.0f) v = -99999.0f;
        const float value = v + instance.z;
        float& cell = g.heights[ty * p.width + tx];
        if (value > cell) {
          cell = value;
          g.ids[ty * p.width + tx] = stamp_instancer::instance_id(n);
        }
      }
  }
  return g;
}

// Instances scattered over the grid and half a stamp beyond each side, with stamps of the atlas at random.
inline std::vector<Instance> scattered_instances(std::size_t count, const Parameters& p, std::uint32_t stamps,
                                                 std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> x(-0.5f * p.stamp_width, p.width + 0.5f * p.stamp_width);
  std::uniform_real_distribution<float> y(-0.5f * p.stamp_height, p.height + 0.5f * p.stamp_height);
  std::vector<Instance> instances(count);
  for (Instance& instance : instances)
    instance = {x(random), y(random), static_cast<std::int32_t>(random() % stamps), -7.0f};
  return instances;
}

}  // namespace stamp_reference
