// The light samples: the counts of every sample set, the fixed patterns, the rings in their sectors and on their
// cones, the offsets' bounds, the basis of lights without a horizontal part and the buffer form.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "lighting/shadow_samples.hpp"
#include "tests/support/frame_fixture.hpp"

namespace lighting {
namespace {

// Multiplying by degree turns degrees into radians, and dividing an atan2 or acos result by it
// turns radians back into degrees.
constexpr double degree = 3.14159265358979323846 / 180.0;

// Builds a 16 x 16 record that sets only the light direction, the sample set and the cone angle,
// with every other field zeroed.
Parameters light(sycl::float3 direction, std::int32_t samples, float cone_angle) {
  Parameters params{};
  params.width = params.height = 16;
  for (int axis = 0; axis < 3; ++axis) params.light_direction[axis] = direction[axis];
  params.shadow_samples = samples;
  params.light_cone_angle = cone_angle;
  return params;
}

// Sizes both arrays to the full capacity so that any set that fits can be written, and count
// records how many entries the set used.
struct sample_set {
  std::vector<sycl::float3> directions = std::vector<sycl::float3>(shadow_sample_capacity);
  std::vector<sycl::float2> offsets = std::vector<sycl::float2>(shadow_sample_capacity);
  std::int32_t count = 0;

  // count's initialiser reads directions and offsets, which works because both are declared above
  // count and so are already allocated.
  explicit sample_set(const Parameters& params)
      : count(write_shadow_samples(params, directions.data(), offsets.data(), shadow_sample_capacity)) {}
};

// Compares only three floats' worth of bytes, because sycl::float3 is laid out as four floats. A
// bitwise match also tells 0 from -0.
bool same_bits(const sycl::float3& a, const sycl::float3& b) { return std::memcmp(&a, &b, 3 * sizeof(float)) == 0; }

// Works in double so the test's own rounding stays well inside the tolerances it checks.
double dot(const sycl::float3& a, const sycl::float3& b) {
  return double(a.x()) * b.x() + double(a.y()) * b.y() + double(a.z()) * b.z();
}

// Positive m gives a centre sample plus rings of 6i samples each, 3m(m + 1) + 1 in total: m = 17
// gives 919 and m = 18 gives 1027. The sets -8 and -4 are fixed patterns, and every other
// non-positive value gives only the centre.
TEST(ShadowSamples, EachSetHasItsCount) {
  const struct {
    std::int32_t samples;
    std::uint64_t count;
  } cases[] = {{-8, 8}, {-4, 4}, {-3, 1}, {-1, 1}, {0, 1}, {1, 7}, {2, 19}, {17, 919}, {-1024, 1}, {18, 1027}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.samples);
    EXPECT_EQ(shadow_sample_count(c.samples), c.count);
    // A set larger than the capacity makes write_shadow_samples throw std::length_error, so
    // building it must fail.
    if (c.count > std::uint64_t{shadow_sample_capacity}) {
      EXPECT_THROW(sample_set{light({1.0f, 0.0f, 1.0f}, c.samples, 5.0f)}, std::length_error);
    } else {
      EXPECT_EQ(std::uint64_t(sample_set(light({1.0f, 0.0f, 1.0f}, c.samples, 5.0f)).count), c.count);
    }
  }
  // 3 x 2147483647 x 2147483648 + 1 is about 1.4e19, which still fits in 64 unsigned bits.
  EXPECT_EQ(shadow_sample_count(2147483647), 3 * std::uint64_t{2147483647} * 2147483648 + 1);
}

TEST(ShadowSamples, FixedPatternsAndTheCentreSampleKeepTheLightDirectionBitForBit) {
  const sycl::float3 direction{0.3f, -2.5f, 0.7f};
  const float eight[8][2] = {{0.0625f, 0.3125f}, {0.1875f, 0.5625f}, {0.3125f, 0.1875f}, {0.4375f, 0.9375f},
                             {0.5625f, 0.0625f}, {0.6875f, 0.8125f}, {0.8125f, 0.4375f}, {0.9375f, 0.6875f}};
  const float four[4][2] = {{0.625f, 0.125f}, {0.125f, 0.375f}, {0.875f, 0.625f}, {0.375f, 0.875f}};
  const float centre[1][2] = {{0.5f, 0.5f}};
  const struct {
    std::int32_t samples;
    const float (*offsets)[2];
  } cases[] = {{-8, eight}, {-4, four}, {0, centre}, {-1, centre}, {-3, centre}, {3, centre}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.samples);
    const sample_set set(light(direction, c.samples, 4.0f));
    // The patterns -8 and -4 are checked in full. For the others only sample 0, the centre, is
    // compared, including the first sample of the three-ring set.
    for (std::int32_t k = 0; k < (c.samples < -3 ? set.count : 1); ++k) {
      EXPECT_TRUE(same_bits(set.directions[k], direction)) << k;
      EXPECT_EQ(set.offsets[k].x(), c.offsets[k][0]) << k;
      EXPECT_EQ(set.offsets[k].y(), c.offsets[k][1]) << k;
    }
  }
}

// For a unit light, ring i of m lies on the cone whose half angle has the tangent (i / m) tan(apex / 2), sample j
// of ring i at an angle within [j, j + 0.6] x 60 degrees / i around the light from P1 towards P2.
TEST(ShadowSamples, RingSamplesLieInTheirSectorsOnTheirCones) {
  const float apex = 12.0f;
  const sycl::float3 direction{1.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f};
  // For the unit light (1/3, 2/3, 2/3), s is the length of its horizontal part, sqrt(1/9 + 4/9) =
  // sqrt(5) / 3.
  const double s = std::sqrt(5.0) / 3.0;
  // P1 is the horizontal perpendicular (dy, -dx, 0) / s. P2 = (dx dz, dy dz, -s²) / s is also
  // perpendicular to the light, since its dot product is dz s - s dz = 0.
  const sycl::float3 p1{float(direction.y() / s), float(-direction.x() / s), 0.0f};
  const sycl::float3 p2{float(direction.x() * direction.z() / s), float(direction.y() * direction.z() / s), float(-s)};
  for (const std::int32_t rings : {1, 2, 5}) {
    const sample_set set(light(direction, rings, apex));
    // k starts at 1 because sample 0 is the centre. The rings follow it in order.
    std::int32_t k = 1;
    for (std::int32_t i = 1; i <= rings; ++i) {
      for (std::int32_t j = 0; j < 6 * i; ++j, ++k) {
        SCOPED_TRACE(::testing::Message() << rings << " rings, ring " << i << ", sample " << j);
        const sycl::float3& d = set.directions[k];
        EXPECT_NEAR(dot(d, d), 1.0, 1e-6);
        // The min keeps a rounding overshoot above 1 from turning acos into NaN.
        const double half_angle = std::acos(std::min(1.0, dot(d, direction)));
        // With apex 12 and 2 rings, ring 1's tangent is tan 6° / 2, about 0.0526.
        EXPECT_NEAR(std::tan(half_angle), double(i) / rings * std::tan(apex / 2.0 * degree), 2e-4);
        double angle = std::atan2(dot(d, p2), dot(d, p1)) / degree;
        // Moves atan2's negative half into [0, 360). The small tolerance keeps a sample just below
        // 0 near 0 instead of near 360.
        if (angle < -1e-3) angle += 360.0;
        // Ring i's sectors are 60 / i degrees wide. For example, ring 2, sample 3 must lie within
        // [90, 99] degrees.
        EXPECT_GE(angle, j * 60.0 / i - 1e-3);
        EXPECT_LE(angle, (j + 0.6) * 60.0 / i + 1e-3);
      }
    }
  }
}

TEST(ShadowSamples, RingOffsetsStayWithinTheTurnedSquare) {
  const sample_set set(light({0.6f, -0.2f, 0.5f}, 17, 30.0f));
  ASSERT_EQ(set.count, 919);
  for (std::int32_t k = 0; k < set.count; ++k) {
    for (const float v : {set.offsets[k].x(), set.offsets[k].y()}) {
      EXPECT_GE(v, -0.1708205f) << k;
      EXPECT_LE(v, 1.1708205f) << k;
    }
  }
}

TEST(ShadowSamples, APointLightsRingsAllLookAlongTheLightAndEqualParametersGiveEqualSets) {
  const sycl::float3 direction{0.0f, 0.6f, 0.8f};
  const sample_set point(light(direction, 3, 0.0f));
  // A zero cone angle collapses every ring direction onto the light, while the offsets still
  // differ from sample to sample.
  for (std::int32_t k = 1; k < point.count; ++k) {
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(point.directions[k][axis], direction[axis], 1e-18) << k;
  }
  EXPECT_NE(point.offsets[1].x(), point.offsets[2].x());
  // Building the same set twice must give identical bytes, so the sets are deterministic.
  const sample_set again(light(direction, 3, 0.0f));
  EXPECT_EQ(std::memcmp(point.directions.data(), again.directions.data(), point.count * sizeof(sycl::float3)), 0);
  EXPECT_EQ(std::memcmp(point.offsets.data(), again.offsets.data(), point.count * sizeof(sycl::float2)), 0);
}

// Straight up, straight down and a zero vector turn the rings from the grid axes: P1 = x, P2 = y.
TEST(ShadowSamples, LightsWithoutAHorizontalPartTurnTheirRingsFromTheGridAxes) {
  const float apex = 20.0f;
  // For one ring, a sample lies apex / 2 from the vertical, so z over its horizontal length is the
  // cotangent c, negated for a light pointing down.
  const double c = 1.0 / std::tan(apex / 2.0 * degree);
  for (const sycl::float3 direction : {sycl::float3{0.0f, 0.0f, 1.0f}, sycl::float3{0.0f, 0.0f, -1.0f}}) {
    const sample_set set(light(direction, 1, apex));
    for (std::int32_t j = 0; j < 6; ++j) {
      const sycl::float3& d = set.directions[j + 1];
      double angle = std::atan2(double(d.y()), double(d.x())) / degree;
      if (angle < -1e-3) angle += 360.0;
      EXPECT_GE(angle, j * 60.0 - 1e-3);
      EXPECT_LE(angle, (j + 0.6) * 60.0 + 1e-3);
      EXPECT_NEAR(double(d.z()) / std::hypot(double(d.x()), double(d.y())), c * direction.z(), 1e-3);
    }
  }
  // A zero light still gives unit directions, all of them horizontal.
  const sample_set zero(light({0.0f, 0.0f, 0.0f}, 2, apex));
  for (std::int32_t k = 1; k < zero.count; ++k) {
    EXPECT_EQ(zero.directions[k].z(), 0.0f) << k;
    EXPECT_NEAR(dot(zero.directions[k], zero.directions[k]), 1.0, 1e-6) << k;
  }
}

class ShadowSampleBuffers : public test_support::frame_fixture {};

TEST_F(ShadowSampleBuffers, TheBufferFormWritesTheSetAndItsCount) {
  sycl::queue queue = test_support::library_queue();
  sycl::buffer<sycl::float3> directions{sycl::range<1>(shadow_sample_capacity)};
  sycl::buffer<sycl::float2> offsets{sycl::range<1>(shadow_sample_capacity)};
  const Parameters params = light({0.5f, 0.5f, 0.7f}, 2, 8.0f);
  // Two rings select 19 samples, and the buffer form returns that count.
  EXPECT_EQ(init_shadow_samples(params, directions, offsets), 19);
  const sample_set expected(params);
  // The host accessors wait for any pending writes to the buffers before the bytes are compared
  // with the pointer form's.
  const sycl::host_accessor direction{directions, sycl::read_only};
  const sycl::host_accessor offset{offsets, sycl::read_only};
  EXPECT_EQ(std::memcmp(direction.data(), expected.directions.data(), 19 * sizeof(sycl::float3)), 0);
  EXPECT_EQ(std::memcmp(offset.data(), expected.offsets.data(), 19 * sizeof(sycl::float2)), 0);
}

}  // namespace
}  // namespace lighting
