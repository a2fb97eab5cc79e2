// The ambient-occlusion sweep: flat ground under the base icosahedron's directions to the bit, a dense set whose
// sums pass the 32-bit range, no directions, sums that add up over calls, a deep pit, negative sums, directions
// straight up or unusable, and the blocked per-direction form bit-identical with the per-ray form (one work item
// per line, atomic adds) on any thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "kernels/accessor_pointer.hpp"
#include "kernels/device_atomic.hpp"
#include "lighting/ao_launch.hpp"
#include "lighting/surface_normals_launch.hpp"
#include "lighting_fixture.hpp"
#include "per_ray_walk.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/terrains.hpp"
#include "tests/support/thread_count_guard.hpp"

namespace lighting {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr sycl::float2 cell_centre{0.5f, 0.5f};

struct direction_set {
  std::vector<sycl::float3> directions;
  std::int32_t total;  // the icosphere vertices they stand for, dropped ones included

  std::int32_t count() const { return static_cast<std::int32_t>(directions.size()); }
};

// The vertices of the icosahedron that the selection keeps (0, 1, 2, 5, 8, 9 and 11, in that order) out of 12.
const direction_set base_icosahedron{{{1.0f, 0.0f, 0.0f},
                                      {0.4472136f, 0.0f, 0.8944272f},
                                      {0.4472136f, 0.8506508f, 0.2763932f},
                                      {0.4472136f, -0.8506508f, 0.2763932f},
                                      {-0.4472136f, -0.5257311f, 0.7236068f},
                                      {-0.4472136f, 0.5257311f, 0.7236068f},
                                      {-1.0f, 0.0f, 0.0f}},
                                     12};

// A Fibonacci lattice of total unit directions over the whole sphere, spread as evenly as an icosphere's vertices,
// keeping those above z = -0.15 with a horizontal part: what the icosphere selection keeps, in kind and number.
direction_set fibonacci_sky(std::int32_t total) {
  direction_set set{{}, total};
  const double golden_angle = std::numbers::pi * (3.0 - std::sqrt(5.0));
  for (std::int32_t i = 0; i < total; ++i) {
    const double z = 1.0 - (2.0 * i + 1.0) / total, r = std::sqrt(1.0 - z * z);
    const sycl::float3 d{float(r * std::cos(golden_angle * i)), float(r * std::sin(golden_angle * i)), float(z)};
    if (d.z() > -0.15f && (d.x() != 0.0f || d.y() != 0.0f)) set.directions.push_back(d);
  }
  return set;
}

// trunc(2^18 cos) summed over the directions with dz > 0: the sum of an open cell of flat ground whose normal is
// upright (or tilted as given).
photon_sum flat_ground_sum(const direction_set& set, const sycl::float3& normal = {0.0f, 0.0f, 1.0f}) {
  photon_sum sum = 0;
  for (const sycl::float3& d : set.directions) {
    const sycl::float3 scaled = d * 262144.0f;
    if (d.z() > 0.0f)
      sum += static_cast<std::int32_t>(normal.x() * scaled.x() + normal.y() * scaled.y() + normal.z() * scaled.z());
  }
  return sum;
}

float per_unit(std::int32_t total) { return 0x1p-16f / static_cast<float>(total); }

struct ao_result {
  std::vector<float> occlusion;
  std::vector<photon_sum> sums;
};

// The per-ray form of the sweep, the plain reference the blocked one must match: one work item per line in
// work-groups of 16, each line walked alone from its unwrapped start, every contribution added atomically; then
// the conversion, both over the same sums.
ao_result per_ray_ao(sycl::queue& queue, const Parameters& params, const std::vector<float>& heights,
                     const std::vector<sycl::float3>& normals, const direction_set& set) {
  const std::int32_t side = params.width, count = set.count();
  const float c = params.extent / (static_cast<float>(side) * params.height_scale);
  ao_result result{std::vector<float>(heights.size()), std::vector<photon_sum>(heights.size(), 0)};
  {
    sycl::buffer<float> height{heights.data(), sycl::range<1>(heights.size())};
    sycl::buffer<sycl::float3> normal{normals.data(), sycl::range<1>(normals.size())};
    sycl::buffer<photon_sum> sums{result.sums.data(), sycl::range<1>(result.sums.size())};
    sycl::buffer<sycl::float3> directions{set.directions.data(), sycl::range<1>(set.directions.size())};
    queue.submit([&](sycl::handler& cgh) {
      const sycl::accessor h{height, cgh, sycl::read_only};
      const sycl::accessor n{normal, cgh, sycl::read_only};
      const sycl::accessor a{sums, cgh, sycl::read_write};
      const sycl::accessor dirs{directions, cgh, sycl::read_only};
      parallel_for_rays(cgh, count, side, [=](std::int32_t d, std::int32_t line) {
        const sycl::float3 dir = dirs[d];
        const reference_ray ray = reference_ray_of(dir, cell_centre, side, line);
        const auto at = [&](std::int32_t x, std::int32_t y) { return std::int64_t{y >> 16} * side + (x >> 16); };
        const float delta = (c * dir.z()) / ray.run;
        const sycl::float3 scaled = dir * 262144.0f;
        float horizon = 0.0f;
        walk_reference_ray(
            ray, side, [&](std::int32_t x, std::int32_t y) { horizon = h[at(x, y)]; },
            [&](std::int32_t x, std::int32_t y) {
              horizon = horizon - delta;
              const std::int64_t cell = at(x, y);
              if (!(horizon >= h[cell])) {
                const sycl::float3 nc = n[cell];
                const auto contribution =
                    static_cast<std::int32_t>(nc.x() * scaled.x() + nc.y() * scaled.y() + nc.z() * scaled.z());
                kernels::device_atomic<photon_sum>(a[cell]).fetch_add(contribution);
                horizon = h[cell];
              }
            });
      });
    });
  }
  for (std::size_t i = 0; i < result.sums.size(); ++i) {
    const float value = static_cast<float>(result.sums[i]) * per_unit(set.total);
    result.occlusion[i] = value > 0.0f ? value : 0.0f;
  }
  return result;
}

// One world unit per cell and stored heights as world heights: a horizon falls dz / |d| per cell.
Parameters unit_cells(std::int32_t side) { return record_of(side, side); }

std::vector<sycl::float3> normals_all(std::int32_t side, const sycl::float3& normal = {0.0f, 0.0f, 1.0f}) {
  return std::vector<sycl::float3>(std::size_t(side) * side, normal);
}

class AoSweep : public lighting_kernels {
 protected:
  // raytrace_ao called calls times over one accumulator that starts at 0, on an occlusion grid of NaN.
  ao_result trace(const Parameters& params, std::vector<float> heights, std::vector<sycl::float3> normals,
                  const direction_set& set, int calls = 1) {
    const std::int32_t side = params.width;
    ao_result result{std::vector<float>(heights.size(), nan), std::vector<photon_sum>(heights.size(), 0)};
    std::vector<sycl::float3> directions = set.directions;
    directions.resize(std::max<std::size_t>(directions.size(), 1));  // a buffer has at least one element
    std::vector<sycl::float2> offsets(directions.size(), cell_centre);
    {
      auto height = over(heights, side, side);
      auto normal = over(normals, side, side);
      auto occlusion = over(result.occlusion, side, side);
      auto sums = over(result.sums, side, side);
      sycl::buffer<sycl::float3> direction{directions.data(), sycl::range<1>(directions.size())};
      sycl::buffer<sycl::float2> offset{offsets.data(), sycl::range<1>(offsets.size())};
      for (int call = 0; call < calls; ++call)
        raytrace_ao(params, height, normal, occlusion, sums, direction, offset, queue, set.count(), set.total);
    }
    return result;
  }

  std::vector<sycl::float3> normals_of(const Parameters& params, std::vector<float> heights) {
    std::vector<sycl::float3> normals(heights.size());
    std::vector<photon_sum> photons(heights.size());
    {
      auto height = over(heights, params.width, params.height);
      auto normal = over(normals, params.width, params.height);
      auto photon_map = over(photons, params.width, params.height);
      compute_normals_and_init_photonmap(params, height, photon_map, normal, queue);
    }
    return normals;
  }
};

std::vector<float> flat(std::int32_t side, float height) {
  return std::vector<float>(std::size_t(side) * side, height);
}

// Every cell sees the five directions that rise: upright, (4 / 12) x their truncated heights, just under 0.965.
// The two horizontal ones run level with the ground, which hides them (ties hide), also where the normals lean
// towards one of them. The same however high the ground, and the calls add up.
TEST_F(AoSweep, FlatGroundSeesTheRisingBaseDirectionsToTheBit) {
  constexpr std::int32_t side = 19;
  const photon_sum upright = flat_ground_sum(base_icosahedron);
  EXPECT_EQ(upright, std::int32_t(262144.0f * 0.8944272f) + 2 * std::int32_t(262144.0f * 0.2763932f) +
                         2 * std::int32_t(262144.0f * 0.7236068f));
  EXPECT_GT(static_cast<float>(upright) * per_unit(12), 0.96f);
  EXPECT_LT(static_cast<float>(upright) * per_unit(12), 0.965f);
  for (const sycl::float3 normal : {sycl::float3{0.0f, 0.0f, 1.0f}, sycl::float3{0.6f, 0.0f, 0.8f}})
    for (const float ground : {0.0f, -3.5f, 1000.0f})
      for (const int calls : {1, 2}) {
        SCOPED_TRACE(::testing::Message()
                     << "normal x " << normal.x() << ", ground " << ground << ", " << calls << " calls");
        const photon_sum sum = calls * flat_ground_sum(base_icosahedron, normal);
        const ao_result r =
            trace(unit_cells(side), flat(side, ground), normals_all(side, normal), base_icosahedron, calls);
        EXPECT_EQ(r.sums, std::vector<photon_sum>(r.sums.size(), sum));
        EXPECT_TRUE(test_support::same_bits(
            r.occlusion, std::vector<float>(r.occlusion.size(), static_cast<float>(sum) * per_unit(12)), side));
      }
  const ao_result level =
      trace(unit_cells(side), flat(side, 2.0f), normals_all(side, {0.6f, 0.0f, 0.8f}), {{{1.0f, 0.0f, 0.0f}}, 12});
  EXPECT_EQ(level.sums, std::vector<photon_sum>(level.sums.size(), 0));
}

// The directions of six subdivisions' worth (40,962 vertices, about 23,600 kept) sum about 10,240 cosines on open
// ground, past 2^31 units: the sums hold them and the occlusion is near 1, not wrapped to a dark 0.
TEST_F(AoSweep, TheSumsOfADenseSkyPassThe32BitRange) {
  constexpr std::int32_t side = 8;
  const direction_set sky = fibonacci_sky(40962);
  EXPECT_NEAR(sky.count(), 23601, 100);
  const photon_sum sum = flat_ground_sum(sky);
  EXPECT_GT(sum, photon_sum{std::numeric_limits<std::int32_t>::max()});
  const ao_result r = trace(unit_cells(side), flat(side, 0.0f), normals_all(side), sky);
  EXPECT_EQ(r.sums, std::vector<photon_sum>(r.sums.size(), sum));
  for (const float occlusion : r.occlusion) EXPECT_NEAR(occlusion, 1.0f, 0.01f);
}

TEST_F(AoSweep, NoDirectionsGiveZeroEverywhere) {
  constexpr std::int32_t side = 21;
  const Parameters params = unit_cells(side);
  const std::vector<float> hills = test_support::rough_tilted_hills(side, side, 5);
  const ao_result r = trace(params, hills, normals_of(params, hills), {{}, 12});
  EXPECT_TRUE(test_support::same_bits(r.occlusion, std::vector<float>(r.occlusion.size(), 0.0f), side));
}

// A pit 1,000 cells deep and one cell wide: only directions steeper than 1,000 in 1 could reach its floor.
TEST_F(AoSweep, TheFloorOfADeepNarrowPitIsNearlyDark) {
  constexpr std::int32_t side = 33, pit = 16 * side + 16;
  const Parameters params = unit_cells(side);
  std::vector<float> heights = flat(side, 0.0f);
  heights[pit] = -1000.0f;
  const direction_set sky = fibonacci_sky(642);
  const ao_result r = trace(params, heights, normals_of(params, heights), sky);
  EXPECT_LT(r.occlusion[pit], 0.01f);
  EXPECT_GT(r.occlusion[0], 0.9f);
}

// Normals facing down on the left half: every term there is negative, and so is the sum, which gives 0.
TEST_F(AoSweep, ANegativeSumGivesZero) {
  constexpr std::int32_t side = 10;
  std::vector<sycl::float3> normals = normals_all(side);
  for (std::int32_t r = 0; r < side; ++r)
    for (std::int32_t c = 0; c < side / 2; ++c) normals[std::size_t(r) * side + c] = {0.0f, 0.0f, -1.0f};
  const ao_result r = trace(unit_cells(side), flat(side, 0.0f), normals, base_icosahedron);
  const photon_sum sum = flat_ground_sum(base_icosahedron);
  for (std::int32_t i = 0; i < side * side; ++i) {
    const bool facing_down = i % side < side / 2;
    EXPECT_EQ(r.sums[i], facing_down ? -sum : sum) << i;
    EXPECT_EQ(test_support::bits(r.occlusion[i]), test_support::bits(facing_down ? 0.0f : r.occlusion[side - 1])) << i;
  }
}

// Straight up sees every cell whatever the terrain (a horizon cannot rise faster than the direction); straight
// down and unusable directions add nothing.
TEST_F(AoSweep, DirectionsWithoutAHorizontalPartSeeEverythingFromAboveOnly) {
  constexpr std::int32_t side = 23;
  const Parameters params = unit_cells(side);
  const std::vector<float> hills = test_support::rough_tilted_hills(side, side, 9);
  const std::vector<sycl::float3> normals = normals_of(params, hills);
  const ao_result up = trace(params, hills, normals, {{{0.0f, 0.0f, 1.0f}}, 1});
  for (std::size_t i = 0; i < hills.size(); ++i)
    EXPECT_EQ(up.sums[i], static_cast<std::int32_t>(normals[i].z() * 262144.0f)) << i;
  for (const sycl::float3 direction : {sycl::float3{0.0f, 0.0f, -1.0f}, sycl::float3{nan, 0.5f, 0.5f},
                                       sycl::float3{0.5f, 0.5f, std::numeric_limits<float>::infinity()}}) {
    const ao_result none = trace(params, hills, normals, {{direction}, 1});
    EXPECT_EQ(none.sums, std::vector<photon_sum>(hills.size(), 0));
  }
}

// Sums are exact: the blocked form on one thread and on several gives the per-ray form's bits, on terrain where
// horizons rise and fall, lines wrap and cells at the grid's edges shade each other.
TEST_F(AoSweep, TheBlockedSweepEqualsThePerRayFormOnAnyThreadCount) {
  constexpr std::int32_t side = 61;
  const std::vector<float> hills = test_support::rough_tilted_hills(side, side, 3);
  direction_set sky = fibonacci_sky(162);
  sky.directions.insert(sky.directions.end(), base_icosahedron.directions.begin(), base_icosahedron.directions.end());
  for (const float height_scale : {0.7f, 6.0f}) {
    SCOPED_TRACE(::testing::Message() << "height scale " << height_scale);
    Parameters params = unit_cells(side);
    params.extent = 90.0f;
    params.height_scale = height_scale;
    const std::vector<sycl::float3> normals = normals_of(params, hills);
    const ao_result expected = per_ray_ao(queue, params, hills, normals, sky);
    for (const int threads : {1, 3, 8}) {
      const test_support::thread_count_guard guard(threads);
      const ao_result r = trace(params, hills, normals, sky);
      EXPECT_EQ(r.sums, expected.sums) << threads << " threads";
      EXPECT_TRUE(test_support::same_bits(r.occlusion, expected.occlusion, side)) << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace lighting
