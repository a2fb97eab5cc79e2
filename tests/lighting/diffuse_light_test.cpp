// Diffuse light: the cosine term unclamped above (a light of length 2 gives 2), +0 wherever the normal faces away,
// has no length or the product is NaN, and the kernel writing every cell as the per-cell function does.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "lighting/diffuse_light.hpp"
#include "lighting/diffuse_light_launch.hpp"
#include "lighting_fixture.hpp"
#include "tests/support/grid_comparison.hpp"

namespace lighting {
namespace {

using test_support::bits;

// Quiet NaN, used as one component of a normal so that the dot product comes out NaN.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(DiffuseLight, TheCosineTermIsScaledByTheLightAndNeverNegative) {
  const struct {
    const char* name;
    sycl::float3 normal;
    light_vector light;
    float expected;
  } cases[] = {
      {"flat under a light of length 2", {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 2.0f}, 2.0f},
      {"flat under a low light", {0.0f, 0.0f, 1.0f}, {0.6f, 0.0f, 0.8f}, 0.8f},
      {"facing a tilted light", {0.6f, 0.0f, 0.8f}, {0.6f, 0.0f, 0.8f}, 0.6f * 0.6f + 0.8f * 0.8f},
      {"facing away", {0.6f, 0.0f, 0.8f}, {-1.0f, 0.0f, 0.0f}, 0.0f},
      {"light from below", {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}, 0.0f},
      {"negative zero product", {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -0.0f}, 0.0f},
      {"no light", {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 0.0f},
      {"normal without length", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.0f},
      {"NaN normal", {nan, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Bits are compared rather than values, so a -0 result fails against the expected +0 (they
    // compare equal as floats) and a NaN result fails too.
    EXPECT_EQ(bits(diffuse_light(c.normal, c.light)), bits(c.expected));
  }
}

// A named fixture over the shared kernel fixture, which supplies the queue, record_of and over
// used below.
class DiffuseLightKernel : public lighting_kernels {};

TEST_F(DiffuseLightKernel, WritesEveryCellAsThePerCellFunction) {
  constexpr std::int32_t width = 13;
  constexpr std::int32_t height = 5;
  Parameters params = record_of(width, height);
  params.light_direction[0] = 0.5f;
  params.light_direction[1] = -1.0f;
  params.light_direction[2] = 1.5f;
  std::vector<sycl::float3> normals;
  // The components cycle with i mod 7, 11 and 5, so across the 65 cells the three patterns never
  // repeat together.
  for (std::int32_t i = 0; i < width * height; ++i)
    normals.emplace_back(0.1f * static_cast<float>(i % 7) - 0.3f, 0.05f * static_cast<float>(i % 11) - 0.25f,
                         i % 5 == 0 ? -0.5f : 0.9f);
  // The largest possible result here is 0.15 + 0.25 + 1.35 = 1.75, so any cell the kernel skips
  // keeps 7 and fails the comparison.
  std::vector<float> diffuse(normals.size(), 7.0f);
  {
    // The views live only in this scope, so they are gone before the loop below reads diffuse.
    auto normal = over(normals, width, height);
    auto out = over(diffuse, width, height);
    compute_diffuse_light(params, normal, out, queue);
  }
  // The same three values as params.light_direction, so the per-cell function sees the light the
  // kernel was given.
  const light_vector light{0.5f, -1.0f, 1.5f};
  for (std::size_t i = 0; i < normals.size(); ++i)
    EXPECT_EQ(bits(diffuse[i]), bits(diffuse_light(normals[i], light))) << "cell " << i;
}

}  // namespace
}  // namespace lighting
