#include "shadow_samples.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "kernels/kernel_random.hpp"

namespace lighting {
namespace {

constexpr float point_light_cone_factor = 1e19f;
constexpr float minus_half_degree = -0.008726646f;  // radians per degree, halved: the cone's half angle
constexpr float quarter_turn = 1.5707964f;
constexpr float sector_jitter = 1.3969839e-10f;  // 0.6 x 2^-32: a draw spans 0.6 of its sector
constexpr float sixth_turn = 1.0471976f;

// Offsets of the fixed patterns, in sample order.
constexpr float eight_sample_offsets[8][2] = {{0.0625f, 0.3125f}, {0.1875f, 0.5625f}, {0.3125f, 0.1875f},
                                              {0.4375f, 0.9375f}, {0.5625f, 0.0625f}, {0.6875f, 0.8125f},
                                              {0.8125f, 0.4375f}, {0.9375f, 0.6875f}};
constexpr float four_sample_offsets[4][2] = {{0.625f, 0.125f}, {0.125f, 0.375f}, {0.875f, 0.625f}, {0.375f, 0.875f}};

struct ring_basis {
  sycl::float3 p1, p2;
};

// Two unit vectors perpendicular to light and to each other. A light straight up or down (or a zero vector) has
// no horizontal part to turn from, so the grid axes stand in.
ring_basis basis_around(sycl::float3 light) {
  const float s = std::sqrt(light.x() * light.x() + light.y() * light.y());
  if (s == 0.0f) return {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
  const sycl::float3 p2{light.x() * light.z() / s, light.y() * light.z() / s, -s};
  const float length = std::sqrt(p2.x() * p2.x() + p2.y() * p2.y() + p2.z() * p2.z());
  return {{light.y() / s, -light.x() / s, 0.0f}, {p2.x() / length, p2.y() / length, p2.z() / length}};
}

// The cotangent of half the cone angle: how far along the light the unit ring radius lies.
float cone_factor(float cone_angle) {
  if (cone_angle == 0.0f || std::isnan(cone_angle)) return point_light_cone_factor;
  return std::tan(std::fma(cone_angle, minus_half_degree, quarter_turn));
}

void write_fixed_pattern(const float (*pattern)[2], std::int32_t count, sycl::float3 light, sycl::float3* directions,
                         sycl::float2* offsets) {
  for (std::int32_t k = 0; k < count; ++k) {
    directions[k] = light;
    offsets[k] = {pattern[k][0], pattern[k][1]};
  }
}

// Rings 1 to rings after the centre sample. The jitter stream restarts on every call, so equal parameters give
// equal sets.
void write_rings(std::int32_t rings, sycl::float3 light, float cone_angle, sycl::float3* directions,
                 sycl::float2* offsets) {
  const float c = cone_factor(cone_angle);
  const ring_basis basis = basis_around(light);
  std::uint32_t jitter = kernel_random::zero_state_replacement;
  std::int32_t k = 1;
  for (std::int32_t i = 1; i <= rings; ++i) {
    const float radius = static_cast<float>(i) * (1.0f / static_cast<float>(rings));
    for (std::int32_t j = 0; j < 6 * i; ++j, ++k) {
      const auto v = static_cast<float>(kernel_random::raw_draw(jitter));
      const float theta =
          std::fma(v, sector_jitter, static_cast<float>(j)) * sixth_turn * (1.0f / static_cast<float>(i));
      const float cosine = std::cos(theta), sine = std::sin(theta);
      const float q = 1.0f / std::max(std::fabs(cosine), std::fabs(sine));
      // The point (cosine q, sine q) on the square [-1, 1]^2, turned by atan(1/2), halved and centred on the cell.
      offsets[k] = {0.5f - 0.5f * (0.4472136f * sine * q - 0.8944272f * cosine * q),
                    0.5f + (0.4472136f * sine * q + 0.2236068f * cosine * q)};
      sycl::float3 d;
      for (int axis = 0; axis < 3; ++axis)
        d[axis] = c * light[axis] + radius * (cosine * basis.p1[axis] + sine * basis.p2[axis]);
      const float length = std::sqrt(d.x() * d.x() + d.y() * d.y() + d.z() * d.z());
      directions[k] = {d.x() / length, d.y() / length, d.z() / length};
    }
  }
}

}  // namespace

std::uint64_t shadow_sample_count(std::int32_t shadow_samples) {
  if (shadow_samples == -8) return 8;
  if (shadow_samples == -4) return 4;
  if (shadow_samples <= 0) return 1;
  const std::uint64_t m = static_cast<std::uint32_t>(shadow_samples);  // 3 m (m + 1) + 1 fits for any int32 m
  return 3 * m * (m + 1) + 1;
}

std::int32_t write_shadow_samples(const Parameters& params, sycl::float3* directions, sycl::float2* offsets,
                                  std::int32_t capacity) {
  const std::uint64_t count = shadow_sample_count(params.shadow_samples);
  if (capacity < 0 || count > static_cast<std::uint64_t>(capacity))
    throw std::length_error("more shadow samples than the sample buffers hold");
  const sycl::float3 light{params.light_direction[0], params.light_direction[1], params.light_direction[2]};
  if (params.shadow_samples == -8) {
    write_fixed_pattern(eight_sample_offsets, 8, light, directions, offsets);
  } else if (params.shadow_samples == -4) {
    write_fixed_pattern(four_sample_offsets, 4, light, directions, offsets);
  } else {
    directions[0] = light;
    offsets[0] = {0.5f, 0.5f};
    write_rings(std::max(params.shadow_samples, 0), light, params.light_cone_angle, directions, offsets);
  }
  return static_cast<std::int32_t>(count);
}

std::int32_t init_shadow_samples(const Parameters& params, sycl::buffer<sycl::float3>& directions,
                                 sycl::buffer<sycl::float2>& offsets) {
  const sycl::host_accessor offset{offsets, sycl::write_only, sycl::no_init};
  const sycl::host_accessor direction{directions, sycl::write_only, sycl::no_init};
  const auto capacity = static_cast<std::int32_t>(std::min(direction.size(), offset.size()));
  return write_shadow_samples(params, direction.data(), offset.data(), capacity);
}

}  // namespace lighting
