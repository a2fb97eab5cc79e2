#include "sun_samples.hpp"

#include <cmath>

#include "kernels/kernel_random.hpp"
#include "kernels/saturating_conversion.hpp"

namespace lighting {
namespace {

constexpr float radians_per_degree = 0.017453292f;
constexpr float degrees_per_radian = 57.29578f;
constexpr double radians_per_degree_exact = 0.0174532925199433;
constexpr float axial_tilt = 0.40927973f;           // 23.45 degrees, in radians
constexpr float year_angle_per_day = 0.017214207f;  // 2 pi / 365
constexpr float year_angle_start = 4.8888345f;      // 2 pi 284 / 365: the declination's phase
constexpr float lowest_kept_z = -0.15f;             // about 8.6 degrees below the horizon
constexpr float optical_depth = -5.6020436f;        // the attenuation exponent per unit of extinction and air mass

// The sun's position at latitude phi (radians) on day n at hour angle degrees (0 at solar noon, negative before).
sun_position position_at(float phi, std::int32_t n, float hour_angle) {
  const float declination =
      axial_tilt * std::sin(std::fma(year_angle_per_day, static_cast<float>(n), year_angle_start));
  const float hour_radians = radians_per_degree * hour_angle;
  const float cos_d = std::cos(declination), sin_d = std::sin(declination);
  const float cos_h = std::cos(hour_radians);
  const float cos_phi = std::cos(phi), sin_phi = std::sin(phi);
  const float elevation = std::asin(std::fma(cos_d * cos_h, cos_phi, sin_phi * sin_d));
  // Noon takes due south whatever the latitude: the formula would divide zero by zero at the poles.
  if (hour_angle == 0.0f || std::isnan(hour_angle)) return {180.0f, degrees_per_radian * elevation};
  const float from_north =
      degrees_per_radian * std::acos((cos_phi * sin_d - cos_d * cos_h * sin_phi) / std::cos(elevation));
  return {hour_angle > 0.0f ? 360.0f - from_north : from_north, degrees_per_radian * elevation};
}

// The unit direction towards the sun at its position, its azimuth turned by azimuth_offset degrees; the
// trigonometry in double precision.
sycl::float3 direction_towards(const sun_position& sun, float azimuth_offset) {
  const float azimuth = sun.azimuth + azimuth_offset;
  const auto tz = static_cast<float>(std::tan(sun.elevation * radians_per_degree_exact));
  const auto cx = static_cast<float>(std::cos(azimuth * radians_per_degree_exact));
  const auto sx = static_cast<float>(std::sin(azimuth * radians_per_degree_exact));
  const float length = std::sqrt(tz * tz + sx * sx + cx * cx);
  return {sx / length, -cx / length, tz / length};
}

// Below about 8.6 degrees under the horizon the sun lights nothing; a direction without a horizontal part (or
// not a number) crosses no grid.
bool kept(const sycl::float3& d) { return d.z() > lowest_kept_z && (d.x() != 0.0f || d.y() != 0.0f); }

// exp(attenuation x air mass) at elevation degrees, the air mass by Rozenberg's formula; the elevation below the
// horizon counts as the horizon.
float sunlight_weight(float attenuation, float elevation) {
  float s = std::sin(radians_per_degree * elevation);
  if (s < 0.0f) s = 0.0f;
  return std::exp(attenuation / std::fma(0.025f, std::exp(-11.0f * s), s));
}

}  // namespace

std::int64_t sun_day_count(std::int32_t first_day, std::int32_t last_day) {
  const std::int64_t last = first_day <= last_day ? std::int64_t{last_day} : std::int64_t{last_day} + 365;
  return last - first_day + 1;
}

std::int32_t sun_sample_count(std::int32_t days) {
  const auto span = static_cast<float>(days);
  return kernels::saturating_int32(span * 2000.0f / (span + 2.0f));
}

sun_position solar_position(float latitude, std::int32_t day, float hour) {
  return position_at(radians_per_degree * latitude, day, std::fma(15.0f, hour, -180.0f));
}

sun_sample_counts write_sun_samples(const Parameters& params, sycl::float3* directions, sycl::float2* offsets,
                                    float* weights) {
  const auto days = static_cast<std::int32_t>(sun_day_count(params.first_day, params.last_day));
  const std::int32_t count = sun_sample_count(days);
  const float phi = radians_per_degree * params.latitude;
  const float attenuation = optical_depth * params.extinction;
  const float first = static_cast<float>(params.first_day), span = static_cast<float>(days);
  const float per_sample = 1.0f / static_cast<float>(count);
  std::uint32_t state = kernel_random::zero_state_replacement;
  float jitter = 0.5f;  // a running average of the draws
  std::int32_t kept_count = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    jitter = (kernel_random::draw(state) + jitter) * 0.5f;
    const float time = std::fma((jitter + static_cast<float>(k)) * span, per_sample, first);
    const std::int32_t day = kernels::saturating_int32(time);
    const sun_position sun = position_at(phi, day, std::fma(360.0f, time - static_cast<float>(day), -180.0f));
    const sycl::float3 direction = direction_towards(sun, params.azimuth_offset);
    const float elevation_jitter = kernel_random::draw(state) / 2.0f - 0.25f;  // drawn for every sample
    if (!kept(direction)) continue;
    directions[kept_count] = direction;
    offsets[kept_count] = {0.5f, 0.5f};
    weights[kept_count] = sunlight_weight(attenuation, sun.elevation + elevation_jitter);
    ++kept_count;
  }
  return {count, kept_count};
}

}  // namespace lighting
