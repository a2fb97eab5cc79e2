// The wind field: the prevailing wind bent by slopes and cut at length 6, the upwind trace and its shelter ramp,
// and the two passes of the kernel agreeing with the per-cell functions under any work-item order.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "arrakis/wind_field.hpp"
#include "arrakis/wind_field_launch.hpp"
#include "grid_fixture.hpp"
#include "tests/support/terrains.hpp"
#include "tests/support/work_item_order.hpp"

namespace arrakis {
namespace {

constexpr std::uint32_t side = 32;
constexpr grid_extent extent{side, side};
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// blurred_height = slope_x x + slope_y y.
std::vector<float> tilted(float slope_x, float slope_y) {
  std::vector<float> cells(std::size_t{side} * side);
  for (std::uint32_t y = 0; y < side; ++y)
    for (std::uint32_t x = 0; x < side; ++x) cells[at(x, y, side)] = slope_x * x + slope_y * y;
  return cells;
}

void expect_wind(wind actual, wind expected) {
  EXPECT_FLOAT_EQ(actual.x, expected.x);
  EXPECT_FLOAT_EQ(actual.y, expected.y);
}

// Inside the grid the Scharr sums of a tilt of slope a come to 32 a, so the deflection is a / k.
TEST(WindField, TheWindTurnsFromRisingGroundAndNeverLosesItsDirection) {
  const struct {
    float slope_x, slope_y, k;
    wind expected;
  } cases[] = {
      {0.0f, 0.0f, 1.0f, {1.0f, 0.0f}},    // flat
      {0.5f, 0.0f, 1.0f, {1.0f, 0.0f}},    // v = (0.5, 0)
      {0.0f, 0.75f, 1.0f, {0.8f, -0.6f}},  // v = (1, -0.75)
      {0.0f, 1.5f, 2.0f, {0.8f, -0.6f}},   // the same deflection on a steeper scale
      {2.0f, 0.0f, 1.0f, {-1.0f, 0.0f}},   // blows back against the prevailing wind
      {6.0f, 0.0f, 1.0f, {-1.0f, 0.0f}},   // exactly length 6: not cut
      {60.0f, 0.0f, 1.0f, {-1.0f, 0.0f}},  // cut to (6, 0)
      {1.0f, 0.0f, 1.0f, {1.0f, 0.0f}},    // v = 0: the prevailing wind
      {0.0f, 0.0f, 0.0f, {1.0f, 0.0f}},    // k = 0: 0 x infinity
      {1.0f, 1.0f, 0.0f, {1.0f, 0.0f}},    // k = 0 on a slope: infinite deflection
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "slope " << c.slope_x << ", " << c.slope_y << ", k " << c.k);
    const std::vector<float> blurred = tilted(c.slope_x, c.slope_y);
    expect_wind(wind_at(9, 17, extent, blurred.data(), 1.0f / c.k), c.expected);
  }
  std::vector<float> blurred = tilted(0.0f, 0.0f);
  blurred[at(10, 10, side)] = nan;
  expect_wind(wind_at(10, 10, extent, blurred.data(), 1.0f), prevailing_wind);
}

// At the edges the neighbourhood repeats the edge row or column, so a tilt across it counts half.
TEST(WindField, TheSlopeStencilClampsAtTheEdges) {
  const std::vector<float> across_rows = tilted(0.0f, 0.75f);
  const wind half{1.0f / std::sqrt(1.0f + 0.375f * 0.375f), -0.375f / std::sqrt(1.0f + 0.375f * 0.375f)};
  expect_wind(wind_at(5, 0, extent, across_rows.data(), 1.0f), half);
  expect_wind(wind_at(5, side - 1, extent, across_rows.data(), 1.0f), half);
  expect_wind(wind_at(0, 5, extent, across_rows.data(), 1.0f), {0.8f, -0.6f});
  const std::vector<float> across_columns = tilted(1.0f, 0.0f);
  expect_wind(wind_at(0, 5, extent, across_columns.data(), 1.0f), {1.0f, 0.0f});  // v = (0.5, 0)
  expect_wind(wind_at(side - 1, 5, extent, across_columns.data(), 1.0f), {1.0f, 0.0f});
}

// The exposure of cell (20, 5) under the prevailing wind everywhere with one cell raised, met at the given step of
// the trace (the trace of step s stands in column 20 - s, wrapping past column 0).
float exposure_with_rise_at_step(int step, float rise, float k, std::uint32_t column = 20) {
  std::vector<float> height(std::size_t{side} * side, 0.0f);
  const std::vector<float> wind_x(height.size(), 1.0f);
  const std::vector<float> wind_y(height.size(), 0.0f);
  height[at((column + side - static_cast<std::uint32_t>(step)) % side, 5, side)] = rise;
  return exposure_of(upwind_rise(column, 5, extent, height.data(), wind_x.data(), wind_y.data()), k);
}

TEST(WindField, AnUpwindRiseShadowsTheCellAlongTheShelterRamp) {
  const struct {
    int step;
    float rise;  // in units of k
    float exposure;
  } cases[] = {
      {1, 0.0f, 1.0f},  {1, 0.05f, 1.0f}, {1, 0.1f, 1.0f},   {1, 0.185f, 0.5f}, {1, 0.27f, 0.0f},  {1, 3.0f, 0.0f},
      {1, -4.0f, 1.0f}, {10, 1.0f, 1.0f}, {10, 1.85f, 0.5f}, {10, 2.7f, 0.0f},  {16, 4.32f, 0.0f},
  };
  for (const float k : {0.5f, 1.0f, 2.0f}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << "k " << k << ", step " << c.step << ", rise " << c.rise);
      EXPECT_NEAR(exposure_with_rise_at_step(c.step, c.rise * k, k), c.exposure, 2e-6f);
    }
  }
}

TEST(WindField, TheTraceWrapsFromColumnZeroToTheLastColumn) {
  EXPECT_EQ(exposure_with_rise_at_step(1, 0.27f, 1.0f, 0), 0.0f);
  EXPECT_EQ(exposure_with_rise_at_step(2, 0.54f, 1.0f, 1), 0.0f);
}

// Full shelter must come out as exactly 0.0 for the usual scales: the saltation stretches hops from such cells.
TEST(WindField, FullShelterIsExactlyZeroForTheUsualScales) {
  for (const float k : {0.5f, 1.0f, 2.0f}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(exposure_of(sheltering_rise * k, k)), 0u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(exposure_of(100.0f * k, k)), 0u);
    EXPECT_EQ(exposure_of(0.0f, k), 1.0f);
  }
  EXPECT_NEAR(exposure_of(1.0f, 0.01f), 5.96e-08f, 1e-10f);
  EXPECT_TRUE(std::isnan(exposure_of(0.0f, 0.0f)));
}

class WindFieldKernel : public dune_kernels {};

// The kernel's two passes give the per-cell functions' results, winds of every cell first, whatever order the
// work items run in; what the wind grids held before is never read.
TEST_F(WindFieldKernel, GivesThePerCellResultsUnderAnyWorkItemOrder) {
  constexpr std::uint32_t n = 48;
  constexpr grid_extent grid{n, n};
  constexpr float k = 0.5f;
  std::vector<float> height = test_support::noisy_hills(n, n, 7);
  std::vector<float> blurred = test_support::noisy_hills(n, n, 8, 1.0f);
  std::vector<float> expected_x(height.size()), expected_y(height.size()), expected_exposure(height.size());
  for (std::uint32_t y = 0; y < n; ++y)
    for (std::uint32_t x = 0; x < n; ++x) {
      const wind w = wind_at(x, y, grid, blurred.data(), 1.0f / k);
      expected_x[at(x, y, n)] = w.x;
      expected_y[at(x, y, n)] = w.y;
    }
  for (std::uint32_t y = 0; y < n; ++y)
    for (std::uint32_t x = 0; x < n; ++x)
      expected_exposure[at(x, y, n)] =
          exposure_of(upwind_rise(x, y, grid, height.data(), expected_x.data(), expected_y.data()), k);
  std::size_t sheltered = 0, open = 0;
  for (const float e : expected_exposure) {
    sheltered += e == 0.0f;
    open += e == 1.0f;
  }
  ASSERT_GT(sheltered, 0u);
  ASSERT_GT(open, 0u);

  test_support::under_every_work_item_order([&] {
    std::vector<float> wind_x(height.size(), nan), wind_y(height.size(), nan), exposure(height.size(), nan);
    launch_wind_field(queue, over(height, n), over(blurred, n), k, over(wind_x, n), over(wind_y, n), over(exposure, n));
    queue.wait();
    for (std::size_t i = 0; i < height.size(); ++i) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(wind_x[i]), std::bit_cast<std::uint32_t>(expected_x[i])) << i;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(wind_y[i]), std::bit_cast<std::uint32_t>(expected_y[i])) << i;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(exposure[i]), std::bit_cast<std::uint32_t>(expected_exposure[i])) << i;
    }
  });
}

}  // namespace
}  // namespace arrakis
