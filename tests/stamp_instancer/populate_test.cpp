// Whole stamp instancer runs on the processor: where stamps land and what they leave, base heights, NaN, and
// agreement with the direct computation at any thread count and order of work.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "frame/queues.hpp"
#include "pelorin_terrain.h"
#include "stamp_instancer/instance_id.hpp"
#include "stamp_instancer/parameters.hpp"
#include "tests/stamp_instancer/stamp_reference.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/terrains.hpp"
#include "tests/support/thread_count_guard.hpp"
#include "tests/support/work_item_order.hpp"

namespace {

using namespace test_support;
using stamp_instancer::Instance;
using stamp_instancer::instance_id;
using stamp_instancer::Parameters;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float untouched_id = -1.0f;

class StampInstancerRun : public frame_fixture {
 protected:
  // Runs the export over the grids; the instances' z receive the base heights.
  RunStatus run(stamp_reference::grids& g, const std::vector<float>& atlas, std::vector<Instance>& instances,
                const Parameters& p, sycl::queue* on = nullptr) {
    return StampInstancer_Populate(handle_of(on ? on : &queue), g.heights.data(), g.ids.data(),
                                   atlas.empty() ? nullptr : atlas.data(),
                                   instances.empty() ? nullptr : instances.data(), &p, &callbacks);
  }

  sycl::queue queue = library_queue();
  const Callbacks callbacks = host_a::run_record();
};

Parameters parameters(std::int32_t width, std::int32_t height, std::uint32_t stamp_width, std::uint32_t stamp_height,
                      std::int32_t stamps, std::size_t instances) {
  return {width,
          height,
          static_cast<std::int32_t>(stamp_width),
          static_cast<std::int32_t>(stamp_height) * stamps,
          stamp_width,
          stamp_height,
          static_cast<std::int32_t>(instances)};
}

stamp_reference::grids flat(const Parameters& p, float height) {
  const std::size_t cells = static_cast<std::size_t>(p.width) * p.height;
  return {std::vector<float>(cells, height), std::vector<float>(cells, untouched_id)};
}

// One instance on a flat 16 x 8 terrain, its stamp's pixel k holding k + 1 (or the given value): the stamp's
// pixel 0 lands on (left, top), and exactly the cells under the stamp on the grid become the pixel plus the
// terrain with the instance's id; nothing else changes.
TEST_F(StampInstancerRun, PlacesOneStampWhereItsPositionSays) {
  constexpr std::int32_t W = 16, H = 8;
  constexpr float every_pixel = -1.0f;  // pixels take k + 1
  const struct {
    const char* what;
    float x, y;
    std::uint32_t stamp_width, stamp_height;
    float pixel;  // every pixel's value, or every_pixel
    float terrain;
    std::int64_t left, top;
    bool raises;
  } cases[] = {
      {"odd width centred on trunc(x)", 10.7f, 4.5f, 5, 1, every_pixel, 0.0f, 8, 4, true},
      {"even width one more before", 10.7f, 4.5f, 4, 1, every_pixel, 0.0f, 8, 4, true},
      {"x in (-1, 0) places as 0", -0.7f, 2.2f, 1, 1, every_pixel, 0.0f, 0, 2, true},
      {"first corner, clipped", 0.5f, 0.5f, 5, 5, every_pixel, 0.0f, -2, -2, true},
      {"negative position, clipped", -1.5f, -1.5f, 5, 5, every_pixel, 3.0f, -3, -3, true},
      {"last corner, clipped", 15.9f, 7.9f, 4, 4, every_pixel, -2.0f, 13, 5, true},
      {"tall stamp over every row", 3.0f, 4.0f, 3, 20, every_pixel, 0.0f, 2, -6, true},
      {"far beyond the last column", 1e30f, 4.0f, 3, 3, every_pixel, 0.0f, 0, 0, false},
      {"far before the first row", 4.0f, -1e30f, 3, 3, every_pixel, 0.0f, 0, 0, false},
      {"transparent pixels", 5.0f, 5.0f, 3, 3, 0.0f, 0.0f, 0, 0, false},
      {"values equal to the cells", 5.0f, 5.0f, 3, 3, 1.0f, 1e8f, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Parameters p = parameters(W, H, c.stamp_width, c.stamp_height, 1, 1);
    std::vector<float> atlas(c.stamp_width * c.stamp_height, c.pixel);
    if (c.pixel == every_pixel)
      for (std::size_t k = 0; k < atlas.size(); ++k) atlas[k] = static_cast<float>(k + 1);
    std::vector<Instance> instances = {{c.x, c.y, 0, 0.0f}};
    stamp_reference::grids g = flat(p, c.terrain);
    ASSERT_EQ(run(g, atlas, instances, p), RUN_FINISHED);
    stamp_reference::grids expected = flat(p, c.terrain);
    for (std::int64_t r = 0; r < H && c.raises; ++r)
      for (std::int64_t col = 0; col < W; ++col) {
        const std::int64_t px = col - c.left, py = r - c.top;
        if (px < 0 || px >= c.stamp_width || py < 0 || py >= c.stamp_height) continue;
        expected.heights[r * W + col] = atlas[py * c.stamp_width + px] + c.terrain;
        expected.ids[r * W + col] = instance_id(0);
      }
    EXPECT_TRUE(same_bits(g.heights, expected.heights, W));
    EXPECT_TRUE(same_bits(g.ids, expected.ids, W));
  }
}

TEST_F(StampInstancerRun, NoInstancesLeaveBothGridsAsTheyCame) {
  const Parameters p = {24, 40, 0, 0, 3, 3, 0};
  stamp_reference::grids g{noisy_hills(24, 40, 5), irregular_values(24 * 40, 6)};
  const stamp_reference::grids before = g;
  std::vector<Instance> none;
  ASSERT_EQ(run(g, {}, none, p), RUN_FINISHED);
  EXPECT_TRUE(same_bits(g.heights, before.heights));
  EXPECT_TRUE(same_bits(g.ids, before.ids));
}

// On a plane P(u, v) = 2 + 0.5u - 0.75v sampled at cell centres, an instance's z is P at (x - 0.5, y - 0.5),
// extrapolated between -1 and 0 and the edge value at -1 and below and beyond the last sample.
TEST_F(StampInstancerRun, BaseHeightsFollowAPlaneSampledAtCellCentres) {
  constexpr std::int32_t W = 12, H = 9;
  const auto plane = [](float u, float v) { return 2.0f + 0.5f * u - 0.75f * v; };
  const Parameters p = parameters(W, H, 1, 1, 1, 0);
  stamp_reference::grids g = flat(p, 0.0f);
  for (std::int32_t r = 0; r < H; ++r)
    for (std::int32_t c = 0; c < W; ++c) g.heights[r * W + c] = plane(static_cast<float>(c), static_cast<float>(r));
  const struct {
    float x, y;
    float u, v;  // where the plane is read
  } cases[] = {{3.3f, 4.9f, 2.8f, 4.4f},   {0.2f, 2.5f, -0.3f, 2.0f},  {5.0f, 0.1f, 4.5f, -0.4f},
               {-0.7f, 3.0f, 0.0f, 2.5f},  {-9.0f, -4.0f, 0.0f, 0.0f}, {30.0f, 8.8f, 11.0f, 8.0f},
               {11.5f, 8.5f, 11.0f, 8.0f}, {12.1f, 2.0f, 11.0f, 1.5f}};
  std::vector<Instance> instances;
  for (const auto& c : cases) instances.push_back({c.x, c.y, 0, 99.0f});
  const std::vector<float> atlas = {0.0f};
  Parameters with_instances = p;
  with_instances.instance_count = static_cast<std::int32_t>(instances.size());
  ASSERT_EQ(run(g, atlas, instances, with_instances), RUN_FINISHED);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_NEAR(instances[i].z, plane(cases[i].u, cases[i].v), 1e-5f) << "x " << cases[i].x << ", y " << cases[i].y;
  // On a ramp along the width, x = 0.2 reads h0 - 0.3 (h1 - h0), and exactly by the lerps of the shared sampler.
  std::vector<Instance> near_edge = {{0.2f, 0.5f, 0, 0.0f}};
  stamp_reference::grids ramp = g;
  with_instances.instance_count = 1;
  ASSERT_EQ(run(ramp, atlas, near_edge, with_instances), RUN_FINISHED);
  const float h0 = g.heights[0], h1 = g.heights[1];
  EXPECT_NEAR(near_edge[0].z, h0 - 0.3f * (h1 - h0), 1e-6f);
  EXPECT_EQ(bits(near_edge[0].z), bits(stamp_reference::base_height(near_edge[0], g.heights, W, H)));
}

// NaN raises nothing and is never raised: a NaN pixel leaves its cell, a NaN base leaves every cell, a NaN cell
// keeps its NaN and its id while the rest of the stamp lands. The instance at (3.5, 3.5) reads rows and columns 3
// and 4 for its base; its 3 x 3 stamp covers rows and columns 2 to 4.
TEST_F(StampInstancerRun, NaNRaisesNothingAndIsNeverRaised) {
  constexpr std::int32_t W = 8, H = 8;
  constexpr std::int64_t none = -1;
  const struct {
    const char* what;
    std::int64_t nan_pixel, nan_cell;  // stamp pixel, grid cell (row-major), or none
    bool base_is_nan;
  } cases[] = {
      {"NaN stamp value", 4, none, false},
      {"NaN base", none, 4 * W + 4, true},
      {"NaN cell beside the base's samples", none, 2 * W + 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Parameters p = parameters(W, H, 3, 3, 1, 1);
    std::vector<float> atlas(9, 2.5f);
    if (c.nan_pixel != none) atlas[c.nan_pixel] = nan;
    stamp_reference::grids g = flat(p, 1.0f);
    if (c.nan_cell != none) g.heights[c.nan_cell] = nan;
    std::vector<Instance> instances = {{3.5f, 3.5f, 0, 0.0f}};
    const stamp_reference::grids before = g;
    ASSERT_EQ(run(g, atlas, instances, p), RUN_FINISHED);
    EXPECT_EQ(std::isnan(instances[0].z), c.base_is_nan);
    for (std::int64_t r = 0; r < H; ++r)
      for (std::int64_t col = 0; col < W; ++col) {
        const std::int64_t cell = r * W + col;
        const bool under_stamp = r >= 2 && r <= 4 && col >= 2 && col <= 4;
        const bool nan_pixel = c.nan_pixel != none && (r - 2) * 3 + (col - 2) == c.nan_pixel;
        const bool raised = under_stamp && !nan_pixel && cell != c.nan_cell && !c.base_is_nan;
        SCOPED_TRACE(::testing::Message() << "row " << r << ", column " << col);
        EXPECT_EQ(bits(g.heights[cell]), bits(raised ? 3.5f : before.heights[cell]));
        EXPECT_EQ(bits(g.ids[cell]), bits(raised ? instance_id(0) : untouched_id));
      }
  }
}

// Many overlapping instances, on flat terrain with integer-valued stamps (equal values everywhere) and on hills
// with irregular ones: heights and ids agree bit for bit with the direct computation in index order, at 1, 2 and
// 8 threads and in any order of work-items.
TEST_F(StampInstancerRun, AgreesWithTheDirectComputationAtAnyThreadCount) {
  constexpr std::int32_t W = 45, H = 140;
  constexpr std::int32_t stamps = 3;
  const struct {
    const char* what;
    std::uint32_t stamp_width, stamp_height;
    bool integer_stamps_on_flat;
  } cases[] = {{"integers on flat terrain", 5, 4, true}, {"irregular on hills", 6, 7, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Parameters p = parameters(W, H, c.stamp_width, c.stamp_height, stamps, 600);
    std::vector<float> atlas = irregular_values(c.stamp_width * c.stamp_height * stamps, 8, 3.0f);
    stamp_reference::grids terrain = flat(p, 0.0f);
    if (c.integer_stamps_on_flat) {
      for (float& v : atlas) v = std::floor(std::abs(v));  // 0 (transparent) to 3
    } else {
      terrain.heights = noisy_hills(W, H, 9, 2.0f);
    }
    std::vector<Instance> expected_instances = stamp_reference::scattered_instances(600, p, stamps, 10);
    const std::vector<Instance> given = expected_instances;
    const stamp_reference::grids expected = stamp_reference::populate(terrain, atlas, expected_instances, p);
    for (const int threads : {1, 2, 8}) {
      SCOPED_TRACE(::testing::Message() << threads << " threads");
      const thread_count_guard guard(threads);
      under_every_work_item_order([&] {
        stamp_reference::grids g = terrain;
        std::vector<Instance> instances = given;
        ASSERT_EQ(run(g, atlas, instances, p), RUN_FINISHED);
        EXPECT_TRUE(same_bits(g.heights, expected.heights, W));
        EXPECT_TRUE(same_bits(g.ids, expected.ids, W));
      });
    }
  }
}

}  // namespace
