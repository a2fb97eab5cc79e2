// The shadow pass: flat ground lit or dark by the light's height, the shadow of a wall to the cell, no shadow
// across a grid edge, lights straight up or unusable, and the blocked per-sample form bit-identical with the
// per-ray form (one work item per line, atomic adds) on any thread count.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "kernels/accessor_pointer.hpp"
#include "kernels/device_atomic.hpp"
#include "lighting/ray_height.hpp"
#include "lighting/shadow_launch.hpp"
#include "lighting/shadow_samples.hpp"
#include "per_ray_walk.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/terrains.hpp"
#include "tests/support/thread_count_guard.hpp"

namespace lighting {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

struct samples {
  std::vector<sycl::float3> directions;
  std::vector<sycl::float2> offsets;
};

// One cell per unit of extent and height: a light line falls dz / |d| cells' height per cell.
Parameters unit_cells(std::int32_t side, sycl::float3 light, std::int32_t sample_set, float cone_angle = 6.0f) {
  Parameters params{};
  params.width = params.height = side;
  params.extent = static_cast<float>(side);
  params.height_scale = 1.0f;
  for (int axis = 0; axis < 3; ++axis) params.light_direction[axis] = light[axis];
  params.shadow_samples = sample_set;
  params.light_cone_angle = cone_angle;
  return params;
}

samples samples_of(const Parameters& params) {
  samples set{std::vector<sycl::float3>(shadow_sample_capacity), std::vector<sycl::float2>(shadow_sample_capacity)};
  const std::int32_t count =
      write_shadow_samples(params, set.directions.data(), set.offsets.data(), shadow_sample_capacity);
  set.directions.resize(count);
  set.offsets.resize(count);
  return set;
}

// The shadow pass as first written: one work item per line in work-groups of 16, each line walked alone from its
// unwrapped start, every lit cell counted by an atomic add.
std::vector<float> per_ray_shadows(sycl::queue& queue, const std::vector<float>& heights, const Parameters& params,
                                   const samples& set) {
  const std::int32_t side = params.width, count = static_cast<std::int32_t>(set.directions.size());
  const float factor = params.extent / (static_cast<float>(side) * params.height_scale);
  std::vector<std::int32_t> lit(heights.size(), 0);
  {
    sycl::buffer<float> height{heights.data(), sycl::range<1>(heights.size())};
    sycl::buffer<std::int32_t> counts{lit.data(), sycl::range<1>(lit.size())};
    sycl::buffer<sycl::float3> directions{set.directions.data(), sycl::range<1>(set.directions.size())};
    sycl::buffer<sycl::float2> offsets{set.offsets.data(), sycl::range<1>(set.offsets.size())};
    queue.submit([&](sycl::handler& cgh) {
      const sycl::accessor h{height, cgh, sycl::read_only};
      const sycl::accessor c{counts, cgh, sycl::read_write};
      const sycl::accessor d{directions, cgh, sycl::read_only};
      const sycl::accessor o{offsets, cgh, sycl::read_only};
      parallel_for_rays(cgh, count, side, [=](std::int32_t s, std::int32_t lane) {
        const sycl::float3 dir = d[s];
        const float* terrain = kernels::pointer_of(h);
        const auto add = [&](std::int64_t cell) { kernels::device_atomic<std::int32_t>(c[cell]).fetch_add(1); };
        if (!sycl::isfinite(dir.x()) || !sycl::isfinite(dir.y()) || !sycl::isfinite(dir.z())) return;
        if (dir.x() == 0.0f && dir.y() == 0.0f) {
          if (dir.z() > 0.0f)
            for (std::int32_t x = 0; x < side; ++x) add(std::int64_t{lane} * side + x);
          return;
        }
        const reference_ray ray = reference_ray_of(dir, o[s], side, lane);
        const float dh = factor * dir.z() / ray.run;
        float r = 0.0f;
        walk_reference_ray(
            ray, side,
            [&](std::int32_t x, std::int32_t y) { r = ray_height(terrain, side, x - ray.step_x, y - ray.step_y); },
            [&](std::int32_t x, std::int32_t y) {
              r = r - dh;
              const float t = ray_height(terrain, side, x, y);
              if (!(r >= t)) {
                add(std::int64_t{y >> 16} * side + (x >> 16));
                r = t;
              }
            });
      });
    });
  }
  std::vector<float> shadow(lit.size());
  for (std::size_t i = 0; i < lit.size(); ++i) shadow[i] = static_cast<float>(lit[i]) * (1.0f / float(count));
  return shadow;
}

class ShadowPass : public test_support::frame_fixture {
 protected:
  // The pass over the shading object's kind of buffers; the photon map must be back at zero afterwards.
  std::vector<float> shadows(const std::vector<float>& heights, const Parameters& params, const samples& set) {
    const std::int32_t side = params.width;
    const sycl::range<2> grid(side, side);
    std::vector<float> shadow(heights.size(), nan);
    std::vector<photon_sum> photons(heights.size(), 0);
    std::vector<sycl::float3> directions = set.directions;
    std::vector<sycl::float2> offsets = set.offsets;
    {
      sycl::buffer<float, 2> height{heights.data(), grid};
      sycl::buffer<photon_sum, 2> photon_map{photons.data(), grid};
      sycl::buffer<float, 2> result{shadow.data(), grid};
      sycl::buffer<sycl::float3> direction{directions.data(), sycl::range<1>(directions.size())};
      sycl::buffer<sycl::float2> offset{offsets.data(), sycl::range<1>(offsets.size())};
      launch_shadows(queue, params, height, photon_map, direction, offset, std::int32_t(directions.size()), result);
    }
    for (const photon_sum photon : photons) EXPECT_EQ(photon, 0);
    return shadow;
  }

  std::vector<float> shadows(const std::vector<float>& heights, const Parameters& params) {
    return shadows(heights, params, samples_of(params));
  }

  sycl::queue queue = test_support::library_queue();
};

std::vector<float> flat(std::int32_t side) { return std::vector<float>(std::size_t(side) * side, 0.0f); }

TEST_F(ShadowPass, FlatGroundIsLitByALightAboveTheHorizonOnlyAndFromStraightUpEverywhere) {
  const struct {
    std::int32_t side;
    sycl::float3 light;
    std::int32_t sample_set;
    float expected;
  } cases[] = {
      {23, {0.3f, 0.2f, 0.5f}, 3, 1.0f},  {23, {-1.0f, 0.1f, 0.01f}, -8, 1.0f}, {1, {0.5f, 0.5f, 1.0f}, 0, 1.0f},
      {23, {1.0f, 0.0f, 0.0f}, -8, 0.0f}, {23, {0.2f, -0.7f, 0.0f}, -4, 0.0f},  {23, {0.5f, -0.5f, -0.1f}, -4, 0.0f},
      {23, {0.0f, 0.0f, 1.0f}, -8, 1.0f}, {23, {0.0f, 0.0f, -1.0f}, 0, 0.0f},   {23, {0.0f, 0.0f, 0.0f}, 0, 0.0f},
      {23, {nan, 0.0f, 1.0f}, -4, 0.0f},  {23, {1.0f, 0.0f, nan}, 0, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "side " << c.side << ", light " << c.light.x() << ", " << c.light.y() << ", "
                                      << c.light.z() << ", set " << c.sample_set);
    const std::vector<float> expected(std::size_t(c.side) * c.side, c.expected);
    EXPECT_TRUE(
        test_support::same_bits(shadows(flat(c.side), unit_cells(c.side, c.light, c.sample_set)), expected, c.side));
  }
  const std::vector<float> hills = test_support::rough_tilted_hills(32, 32, 7);
  EXPECT_TRUE(test_support::same_bits(shadows(hills, unit_cells(32, {0.0f, 0.0f, 2.0f}, 0)),
                                      std::vector<float>(hills.size(), 1.0f), 32));
}

// A wall of height 4 one cell thick, under a light rising 1 in 2: the light line from its top falls 0.5 per cell
// and meets the ground exactly 8 cells behind it, which the tie leaves dark; the 9th is lit.
TEST_F(ShadowPass, AWallShadowsExactlyTheEightCellsBehindIt) {
  constexpr std::int32_t side = 32, wall = 13;
  const struct {
    sycl::float3 light;
    bool wall_is_column;
    int behind;  // the direction of the shadow along the other axis
  } cases[] = {{{2.0f, 0.0f, 1.0f}, true, -1},
               {{-2.0f, 0.0f, 1.0f}, true, 1},
               {{0.0f, 2.0f, 1.0f}, false, -1},
               {{0.0f, -2.0f, 1.0f}, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "light " << c.light.x() << ", " << c.light.y());
    std::vector<float> heights = flat(side);
    for (std::int32_t i = 0; i < side; ++i)
      heights[c.wall_is_column ? std::size_t(i) * side + wall : std::size_t(wall) * side + i] = 4.0f;
    const std::vector<float> shadow = shadows(heights, unit_cells(side, c.light, 0));
    std::vector<float> expected(heights.size(), 1.0f);
    for (std::int32_t i = 0; i < side; ++i)
      for (int k = 1; k <= 8; ++k) {
        const std::int32_t across = wall + c.behind * k;
        expected[c.wall_is_column ? std::size_t(i) * side + across : std::size_t(across) * side + i] = 0.0f;
      }
    EXPECT_TRUE(test_support::same_bits(shadow, expected, side));
  }
}

// Lines that start past the first cell, or drift across a side edge, wrap round the grid after crossing a wall
// along its last row or column; the light line restarts there, so the first rows and columns stay lit.
TEST_F(ShadowPass, NoShadowCrossesAGridEdge) {
  constexpr std::int32_t side = 24;
  const struct {
    sycl::float3 light;
    sycl::float2 offset;
    bool wall_is_row;
  } cases[] = {{{0.0f, -2.0f, 1.0f}, {0.5f, 1.5f}, true},
               {{-2.0f, 0.0f, 1.0f}, {1.5f, 0.5f}, false},
               {{-1.0f, -2.0f, 1.0f}, {0.5f, 0.5f}, false},
               {{-2.0f, -1.0f, 1.0f}, {-0.1708204f, 0.5f}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "light " << c.light.x() << ", " << c.light.y());
    std::vector<float> heights = flat(side);
    for (std::int32_t i = 0; i < side; ++i)
      heights[c.wall_is_row ? std::size_t(side - 1) * side + i : std::size_t(i) * side + side - 1] = 4.0f;
    const std::vector<float> shadow = shadows(heights, unit_cells(side, c.light, 0), {{c.light}, {c.offset}});
    for (std::int32_t i = 0; i < side; ++i)
      for (std::int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(shadow[c.wall_is_row ? std::size_t(k) * side + i : std::size_t(i) * side + k], 1.0f)
            << i << ", " << k;
  }
}

// Counts are exact: the blocked form on one thread and on several gives the per-ray form's bits.
TEST_F(ShadowPass, TheBlockedSweepEqualsThePerRayFormOnAnyThreadCount) {
  constexpr std::int32_t side = 61;
  const std::vector<float> hills = test_support::rough_tilted_hills(side, side, 3);
  for (const sycl::float3 light :
       {sycl::float3{0.6f, -0.3f, 0.15f}, sycl::float3{-0.2f, 0.7f, 0.12f}, sycl::float3{0.5f, 0.5f, 0.2f}}) {
    for (const std::int32_t sample_set : {-8, -4, 0, 3}) {
      SCOPED_TRACE(::testing::Message() << "light " << light.x() << ", " << light.y() << ", set " << sample_set);
      Parameters params = unit_cells(side, light, sample_set, 9.0f);
      params.extent = 90.0f;
      params.height_scale = 0.7f;
      const std::vector<float> expected = per_ray_shadows(queue, hills, params, samples_of(params));
      for (const int threads : {1, 3, 8}) {
        const test_support::thread_count_guard guard(threads);
        EXPECT_TRUE(test_support::same_bits(shadows(hills, params), expected, side)) << threads << " threads";
      }
    }
  }
}

}  // namespace
}  // namespace lighting
