// The 16.16 line walk of the ray passes: which directions sweep, the steps and starts of a sweep, every cell
// crossed once by a direction's lines whatever the offset, and the bilinear height the shadow rays meet.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "lighting/line_walk.hpp"
#include "lighting/ray_height.hpp"

namespace lighting {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(LineWalk, OnlyFiniteDirectionsWithAHorizontalPartSweep) {
  const struct {
    sycl::float3 direction;
    sweep_kind kind;
  } cases[] = {
      {{0.0f, 0.0f, 1.0f}, sweep_kind::vertical},  {{-0.0f, 0.0f, -1.0f}, sweep_kind::vertical},
      {{0.0f, 0.0f, 0.0f}, sweep_kind::vertical},  {{1e-30f, 0.0f, 1.0f}, sweep_kind::sweeping},
      {{0.0f, -2.0f, 0.0f}, sweep_kind::sweeping}, {{nan, 0.0f, 1.0f}, sweep_kind::unusable},
      {{1.0f, inf, 1.0f}, sweep_kind::unusable},   {{1.0f, 0.0f, -inf}, sweep_kind::unusable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.direction.x() << ", " << c.direction.y() << ", " << c.direction.z());
    EXPECT_EQ(sweep_kind_of(c.direction), c.kind);
  }
}

// The lines travel away from the light, one cell per step along the larger horizontal component (y on ties),
// starting on the side of the grid they sweep from.
TEST(LineWalk, LinesStepOneCellAlongTheLargerAxisFromTheSideTheySweepFrom) {
  constexpr std::int32_t side = 8, period = side * fixed_one, half = fixed_one / 2;
  const struct {
    sycl::float3 direction;
    bool x_major;
    fixed_position step, start;
  } cases[] = {
      {{2.0f, 0.0f, 1.0f}, true, {-fixed_one, 0}, {period - half, half}},
      {{-1.0f, 0.5f, 0.0f}, true, {fixed_one, -half}, {half, half}},
      {{1.0f, 1.0f, 1.0f}, false, {-fixed_one, -fixed_one}, {half, period - half}},
      {{0.25f, -1.0f, -1.0f}, false, {-fixed_one / 4, fixed_one}, {half, half}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.direction.x() << ", " << c.direction.y());
    const line_sweep sweep = sweep_of(c.direction, {0.5f, 0.5f}, side);
    EXPECT_EQ(sweep.x_major, c.x_major);
    EXPECT_EQ(sweep.step.x, c.step.x);
    EXPECT_EQ(sweep.step.y, c.step.y);
    EXPECT_EQ(sweep.start.x, c.start.x);
    EXPECT_EQ(sweep.start.y, c.start.y);
    EXPECT_EQ(sweep.period, period);
  }
}

// Counts the visits of every cell and the restarts of every line; every visit lies at its step's shared
// coordinate along the stepping axis.
struct visit_count {
  std::int32_t side;
  std::vector<int> visits = std::vector<int>(std::size_t(side) * side, 0);
  int restarts = 0;
  std::int32_t along = -1;  // the coordinate along the stepping axis that the lines share at this step

  void restart(std::int32_t, const fixed_position&) { ++restarts; }
  template <bool x_major>
  void advance(stepping_axis<x_major>, std::int32_t coordinate) {
    along = coordinate;
  }
  template <bool x_major>
  void visit(stepping_axis<x_major>, std::int32_t, const fixed_position& p) {
    ASSERT_EQ(x_major ? p.x : p.y, along);
    ASSERT_GE(p.x, 0);
    ASSERT_GE(p.y, 0);
    ASSERT_LT(p.x, side * fixed_one);
    ASSERT_LT(p.y, side * fixed_one);
    ++visits[cell_offset(p, side)];
  }
};

TEST(LineWalk, TheLinesOfADirectionCrossEveryCellOnce) {
  const sycl::float3 directions[] = {{1.0f, 0.3f, 0.0f},   {-1.0f, -0.7f, 1.0f}, {0.2f, 1.0f, 0.0f},
                                     {-0.9f, -1.0f, 1.0f}, {1.0f, 1.0f, 1.0f},   {0.0f, -1.0f, 0.0f}};
  const sycl::float2 offsets[] = {{0.5f, 0.5f}, {-0.1708204f, 1.1708204f}, {1.1f, -0.1f}, {0.0f, 0.999f}};
  for (const std::int32_t side : {1, 7, 16}) {
    for (const sycl::float3& direction : directions) {
      for (const sycl::float2& offset : offsets) {
        SCOPED_TRACE(::testing::Message() << "side " << side << ", direction " << direction.x() << ", " << direction.y()
                                          << ", offset " << offset.x() << ", " << offset.y());
        const line_sweep sweep = sweep_of(direction, offset, side);
        visit_count count{side};
        for (std::int32_t first = 0; first < side; first += 4)
          walk_lines<4>(sweep, first, std::min(4, side - first), count);
        for (const int visits : count.visits) ASSERT_EQ(visits, 1);
        EXPECT_GE(count.restarts, side);
      }
    }
  }
}

// Over the plane h = 3 + 2 c - r (c, r the cell-centred column and row) the sample is the plane itself inside the
// grid and below its low edges, and holds the last cell's value beyond the high ones.
TEST(RayHeight, InterpolatesBetweenCentresExtrapolatesBelowAndHoldsBeyond) {
  constexpr std::int32_t side = 5;
  std::vector<float> heights;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) heights.push_back(3.0f + 2.0f * c - r);
  const auto at = [&](float x, float y) {
    return ray_height(heights.data(), side, static_cast<std::int32_t>(x * fixed_one),
                      static_cast<std::int32_t>(y * fixed_one));
  };
  const auto plane = [](float c, float r) { return 3.0f + 2.0f * c - r; };
  EXPECT_EQ(at(2.5f, 1.5f), plane(2.0f, 1.0f));
  EXPECT_EQ(at(1.75f, 3.25f), plane(1.25f, 2.75f));
  EXPECT_EQ(at(0.25f, 0.0f), plane(-0.25f, -0.5f));
  EXPECT_EQ(at(-0.75f, 2.5f), plane(-1.25f, 2.0f));
  EXPECT_EQ(at(4.75f, 4.5f), plane(4.0f, 4.0f));
  EXPECT_EQ(at(6.0f, 1.5f), plane(4.0f, 1.0f));
}

}  // namespace
}  // namespace lighting
