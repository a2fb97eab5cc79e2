// The sun samples: counts over day ranges, the sun's position at noon and mirrored about it, the kept set of a
// polar night, the weights of a clear and a hazy atmosphere, and equal sets from equal records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "lighting/sun_samples.hpp"

namespace lighting {
namespace {

struct sample_set {
  std::vector<sycl::float3> directions;
  std::vector<float> weights;
  sun_sample_counts counts;
};

Parameters days_at(std::int32_t first_day, std::int32_t last_day, float latitude, float extinction = 0.0f) {
  Parameters p{};
  p.first_day = first_day, p.last_day = last_day, p.latitude = latitude, p.extinction = extinction;
  return p;
}

sample_set samples_of(const Parameters& p) {
  const auto days = static_cast<std::int32_t>(sun_day_count(p.first_day, p.last_day));
  const auto capacity = static_cast<std::size_t>(sun_sample_count(days));
  sample_set set{std::vector<sycl::float3>(capacity), std::vector<float>(capacity), {}};
  std::vector<sycl::float2> offsets(capacity);
  set.counts = write_sun_samples(p, set.directions.data(), offsets.data(), set.weights.data());
  set.directions.resize(static_cast<std::size_t>(set.counts.direction_count));
  set.weights.resize(set.directions.size());
  for (const sycl::float2& o : std::vector<sycl::float2>(offsets.begin(), offsets.begin() + set.directions.size())) {
    EXPECT_EQ(o.x(), 0.5f);
    EXPECT_EQ(o.y(), 0.5f);
  }
  return set;
}

TEST(SunSamples, CountsFollowTheDayRange) {
  const struct {
    std::int32_t first, last;
    std::int64_t days;
    std::int32_t samples;
  } cases[] = {{17, 17, 1, 666}, {1, 365, 365, 1989}, {300, 30, 96, 1959}, {1, 366, 366, 1989}, {366, 1, 1, 666}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << " to " << c.last);
    EXPECT_EQ(sun_day_count(c.first, c.last), c.days);
    EXPECT_EQ(sun_sample_count(static_cast<std::int32_t>(c.days)), c.samples);
    EXPECT_EQ(samples_of(days_at(c.first, c.last, 45.0f)).counts.sample_count, c.samples);
  }
  EXPECT_EQ(sun_day_count(INT32_MIN, INT32_MAX), 4294967296);
  EXPECT_EQ(sun_day_count(INT32_MAX, INT32_MIN), std::int64_t{INT32_MIN} + 365 - INT32_MAX + 1);
}

// At noon the sun stands due south at 90 - |latitude - declination|, the declination of Cooper's formula.
TEST(SunSamples, NoonIsDueSouthAtTheMeridianElevation) {
  for (const std::int32_t day : {1, 81, 172, 300, 395})
    for (const float latitude : {-60.0f, 0.0f, 23.0f, 45.0f, 89.0f}) {
      SCOPED_TRACE(::testing::Message() << "day " << day << ", latitude " << latitude);
      const double declination = 23.45 * std::sin(2.0 * 3.14159265358979 * (day + 284) / 365.0);
      const sun_position sun = solar_position(latitude, day, 12.0f);
      EXPECT_EQ(sun.azimuth, 180.0f);
      EXPECT_NEAR(sun.elevation, 90.0 - std::fabs(latitude - declination), 2e-3);
    }
}

TEST(SunSamples, AfternoonMirrorsTheMorning) {
  for (const float hours : {0.5f, 2.25f, 5.0f})
    for (const float latitude : {-30.0f, 10.0f, 45.0f}) {
      SCOPED_TRACE(::testing::Message() << hours << " h from noon, latitude " << latitude);
      const sun_position morning = solar_position(latitude, 100, 12.0f - hours);
      const sun_position afternoon = solar_position(latitude, 100, 12.0f + hours);
      EXPECT_NEAR(afternoon.azimuth, 360.0f - morning.azimuth, 1e-3f);
      EXPECT_NEAR(afternoon.elevation, morning.elevation, 1e-4f);
      EXPECT_LT(morning.azimuth, 180.0f);  // east of south: the sun rises in the east
    }
}

// Latitude 89 in late autumn: the sun stays more than 20 degrees below the horizon and no sample is kept.
TEST(SunSamples, PolarNightKeepsNoSample) {
  const sample_set night = samples_of(days_at(340, 365, 89.0f));
  EXPECT_EQ(night.counts.sample_count, sun_sample_count(26));
  EXPECT_EQ(night.counts.direction_count, 0);
}

// Kept directions are unit vectors above -0.15 with a horizontal part. A clear sky weighs every sample 1; a hazy
// one less than 1, the low sun far less than the high one.
TEST(SunSamples, WeightsFallWithTheAirMass) {
  const sample_set clear = samples_of(days_at(150, 200, 45.0f));
  const sample_set hazy = samples_of(days_at(150, 200, 45.0f, 0.2f));
  ASSERT_GT(clear.counts.direction_count, clear.counts.sample_count / 2);
  ASSERT_EQ(hazy.counts.direction_count, clear.counts.direction_count);
  for (std::size_t i = 0; i < clear.directions.size(); ++i) {
    const sycl::float3 d = clear.directions[i];
    EXPECT_NEAR(d.x() * d.x() + d.y() * d.y() + d.z() * d.z(), 1.0f, 1e-6f);
    EXPECT_GT(d.z(), -0.15f);
    EXPECT_EQ(clear.weights[i], 1.0f);
    EXPECT_GT(hazy.weights[i], 0.0f);
    EXPECT_LT(hazy.weights[i], 1.0f);
    if (d.z() > 0.9f) EXPECT_GT(hazy.weights[i], 0.25f);
    if (d.z() < 0.0f) EXPECT_LT(hazy.weights[i], 1e-10f);
  }
}

TEST(SunSamples, EqualRecordsGiveEqualSets) {
  const Parameters p = days_at(300, 30, 52.0f, 0.05f);
  const sample_set a = samples_of(p), b = samples_of(p);
  ASSERT_EQ(a.directions.size(), b.directions.size());
  for (std::size_t i = 0; i < a.directions.size(); ++i) {
    EXPECT_EQ(a.weights[i], b.weights[i]);
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(a.directions[i][axis], b.directions[i][axis]);
  }
}

}  // namespace
}  // namespace lighting
