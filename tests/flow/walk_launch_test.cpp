// The walk launch: counts that equal a float sum of ones per recorded position, walked one point at a time on the
// host, and that do not depend on how the points are split into launches.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include <sycl/sycl.hpp>

#include "flow/direction_table.hpp"
#include "flow/flow_walk.hpp"
#include "flow/seed_points.hpp"
#include "flow/visit_counts.hpp"
#include "flow/walk_launch.hpp"
#include "flow/walk_sampler.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/terrains.hpp"

namespace flow {
namespace {

using namespace test_support;

constexpr std::int32_t width = 70, height = 50;
constexpr std::uint32_t seed = 99;

class WalkLaunch : public frame_fixture {
 protected:
  // The visit counts of launches over the given ranges [first, end) of the points, as floats.
  std::vector<float> launched(std::uint32_t steps, const std::vector<std::array<std::uint32_t, 2>>& launches) {
    sycl::buffer<float, 2> surface(terrain.data(), sycl::range<2>(height, width));
    sycl::buffer<std::uint32_t, 2> visits(sycl::range<2>(height, width));
    sycl::buffer<sycl::vec<float, 2>, 1> starts(points.data(), sycl::range<1>(points.size()));
    sycl::buffer<sycl::vec<float, 2>, 1> table(directions.data(), sycl::range<1>(directions.size()));
    queue.submit([&](sycl::handler& cgh) {
      const sycl::accessor counts{visits, cgh, sycl::write_only, sycl::no_init};
      cgh.fill(counts, 0u);
    });
    for (const auto& [first, end] : launches)
      launch_flow_walks(queue, seed, starts, first, end - first, steps, surface, visits, table);
    const sycl::host_accessor counts{visits, sycl::read_only};
    std::vector<float> totals(counts.size());
    for (std::size_t i = 0; i < totals.size(); ++i) totals[i] = visit_total(counts.data()[i]);
    return totals;
  }

  sycl::queue queue = library_queue();
  std::vector<float> terrain = rough_tilted_hills(width, height, 5);
  std::vector<sycl::vec<float, 2>> points = scatter_seed_points(width, height, seed, nullptr);
  direction_array directions = direction_table(seed);
};

TEST_F(WalkLaunch, CountsEqualFloatSumsOfWalksTakenOneByOne) {
  const auto n = static_cast<std::uint32_t>(points.size());
  for (const std::uint32_t steps : {2u, 16u, 37u, 0u}) {
    SCOPED_TRACE(steps);
    std::vector<float> expected(terrain.size(), 0.0f);
    const walk_grid grid{terrain.data(), height, width};
    for (std::uint32_t index = 0; index < n; ++index)
      flow_walk(grid, directions.data(), points[index], index, seed, steps,
                    [&](std::size_t row, std::size_t column) { expected[row * width + column] += 1.0f; });
    EXPECT_EQ(launched(steps, {{0, n}}), expected);
  }
}

TEST_F(WalkLaunch, SplitLaunchesCountTheSame) {
  const auto n = static_cast<std::uint32_t>(points.size());
  const std::vector<float> whole = launched(16, {{0, n}});
  for (const std::uint32_t split : {0u, 1u, 777u, n - 1, n})
    EXPECT_EQ(launched(16, {{0, split}, {split, n}}), whole) << "split at " << split;
}

TEST(VisitCounts, ReadAsFloatSumsOfOnesAlsoBeyondTheirLimit) {
  float sum = 0.0f;
  std::uint32_t count = 0;
  for (std::uint32_t i = 0; i < float_count_limit + 3; ++i) {
    sum += 1.0f;
    count_visit(count);
  }
  EXPECT_EQ(visit_total(count), sum);
  EXPECT_EQ(visit_total(0xFFFFFFFFu), 0x1p24f);
}

}  // namespace
}  // namespace flow
