// Faceted shapes: the planes of a known seed, every side plane 0 along its edge and 2 at the apex, the cap plane
// through its points, and the shape kernel agreeing with the per-particle function.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sycl/sycl.hpp>

#include "debris/records.hpp"
#include "debris/sharp_shape.hpp"
#include "debris/sharp_shape_launch.hpp"
#include "tests/support/frame_fixture.hpp"

namespace debris {
namespace {

// Pinned through bit_cast, so any change to either corner's float, even by one unit in the last
// place, fails.
TEST(DebrisSharpShape, TheCapCornersKeepTheirBits) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(cap_corner_near), 0x3D8930A3u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(cap_corner_far), 0x3F6ED9ECu);
}

// A regression check on plane generation: the five planes of seed 0 at phase 0 must match stored
// coefficients to within 1e-4.
TEST(DebrisSharpShape, Seed0Phase0GivesTheKnownPlanes) {
  const float expected[5][3] = {{-8.1944f, -18.4701f, 20.1634f},
                                {4.6166f, -2.2990f, 0.9378f},
                                {1.1018f, 4.4257f, -1.8442f},
                                {-4.9366f, 0.6491f, 4.4418f},
                                {-0.3627f, 0.0017f, 1.2856f}};
  SharpShape shape;
  make_sharp_shape(shape, 0, 0.0f);
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(shape.planes[k].a, expected[k][0], 1e-4);
    EXPECT_NEAR(shape.planes[k].b, expected[k][1], 1e-4);
    EXPECT_NEAR(shape.planes[k].c, expected[k][2], 1e-4);
  }
}

// Ten thousand seeds at both phases: side plane k is 0 at outline corners k and k + 1 (wrapping 3
// to 0) and 2 at the apex, and the cap plane passes through each cap point, whose height lies in
// [0.3, 2].
TEST(DebrisSharpShape, SidePlanesVanishAlongTheirEdgesAndReach2AtTheApexAndTheCapMeetsItsPoints) {
  for (std::uint32_t seed = 0; seed < 10000; ++seed) {
    for (const float phase : {0.0f, second_shape_phase}) {
      SharpShape shape;
      make_sharp_shape(shape, seed, phase);
      const sharp_outline outline = sharp_outline_of(seed, phase);
      for (int k = 0; k < 4; ++k) {
        const plane_vector from = outline.corners[k], to = outline.corners[(k + 1) % 4];
        ASSERT_NEAR(plane_value(shape.planes[k], from.x, from.y), 0.0f, 1e-5) << seed << " plane " << k;
        ASSERT_NEAR(plane_value(shape.planes[k], to.x, to.y), 0.0f, 1e-5) << seed << " plane " << k;
        ASSERT_NEAR(plane_value(shape.planes[k], outline.apex.x, outline.apex.y), 2.0f, 1e-5) << seed << " plane " << k;
      }
      for (const cap_point& p : outline.cap) {
        ASSERT_GE(p.height, 0.3f) << seed;
        ASSERT_LE(p.height, 2.0f) << seed;
        ASSERT_NEAR(plane_value(shape.planes[4], p.u, p.v), p.height, 1e-5) << seed;
      }
      // Every side plane reads 2 at the apex, so the shape's value there is expected to be the
      // lower of 2 and the cap plane's value.
      ASSERT_NEAR(shape_value(shape, outline.apex.x, outline.apex.y),
                  std::min(2.0f, plane_value(shape.planes[4], outline.apex.x, outline.apex.y)), 1e-5)
          << seed << ": the apex lies inside every side plane";
    }
  }
}

// Adding 47 to 0u - 47u wraps to 0, and the shape built from it must match byte for byte the one
// built from the other seed.
TEST(DebrisSharpShape, ASeedWhoseStartWrapsTo0StartsFromTheReplacementState) {
  SharpShape wrapped, replacement;
  make_sharp_shape(wrapped, 0u - 47u, 0.0f);
  make_sharp_shape(replacement, 0xa2351342u - 47u, 0.0f);
  EXPECT_EQ(std::memcmp(&wrapped, &replacement, sizeof wrapped), 0);
}

class DebrisSharpShapeLaunch : public test_support::frame_fixture {};

// Particles occupy slots [100, 800) of 1024, but shape j is written to output index j, not to
// first + j.
TEST_F(DebrisSharpShapeLaunch, EveryParticleOfTheRangeGetsWhatThePerParticleFunctionGives) {
  sycl::queue queue = test_support::library_queue();
  constexpr std::uint32_t slots = 1024, first = 100, count = 700;
  std::vector<DebrisParticle> particles(slots);
  for (std::uint32_t i = 0; i < slots; ++i) particles[i].seed = i * 2654435761u >> 1;
  std::vector<SharpShape> shapes_a(count), shapes_b(count);
  {
    sycl::buffer<DebrisParticle> particle_buffer(particles.data(), sycl::range<1>(slots));
    sycl::buffer<SharpShape> a(shapes_a.data(), sycl::range<1>(count)), b(shapes_b.data(), sycl::range<1>(count));
    launch_sharp_shapes(queue, particle_buffer, a, b, count, first);
  }
  for (std::uint32_t j = 0; j < count; ++j) {
    SharpShape a, b;
    make_particle_shapes(particles[first + j].seed, a, b);
    ASSERT_EQ(std::memcmp(&a, &shapes_a[j], sizeof a), 0) << j;
    ASSERT_EQ(std::memcmp(&b, &shapes_b[j], sizeof b), 0) << j;
  }
  // The first particle's second shape must equal the shape of its seed plus
  // second_shape_seed_offset at phase 0.1.
  SharpShape phased;
  make_sharp_shape(phased, particles[first].seed + second_shape_seed_offset, 0.1f);
  EXPECT_EQ(std::memcmp(&phased, &shapes_b[0], sizeof phased), 0);
}

}  // namespace
}  // namespace debris
