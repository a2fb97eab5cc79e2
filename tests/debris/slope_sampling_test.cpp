// Slope sampling: flat ground, planes measured over whole and clamped windows, a window of known corners, the
// collapsed window, and the kernel agreeing with the per-particle function.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sycl/sycl.hpp>

#include "debris/batch_plan.hpp"
#include "debris/constants.hpp"
#include "debris/slope_sampling.hpp"
#include "debris/slope_sampling_launch.hpp"
#include "tests/support/frame_fixture.hpp"

namespace debris {
namespace {

// A 16 x 16 grid, so cell coordinates run from 0 to 15 on both axes.
constexpr std::uint32_t resolution = 16;
constexpr float cell_height_scale = 0.5f;
constexpr float slope_scale = 3.0f;

// All other fields stay zero, so any output a test reads back was written by sample_slope.
DebrisParticle particle_at(float x, float y, float size_in_cells, float relative_size) {
  DebrisParticle p{};
  p.cell_position = {x, y};
  p.size_in_cells = size_in_cells;
  p.relative_size = relative_size;
  return p;
}

// Samples the height at integer cell coordinates, row-major with y as the row: cell (x 3, y 2)
// lands at index 2 * 16 + 3 = 35.
template <typename Height>
std::vector<float> grid_of(const Height& height) {
  std::vector<float> grid(resolution * resolution);
  for (std::uint32_t y = 0; y < resolution; ++y)
    for (std::uint32_t x = 0; x < resolution; ++x) grid[y * resolution + x] = height(float(x), float(y));
  return grid;
}

TEST(DebrisSlopeSampling, FlatGroundPointsAlongXWithTheTinySlopeAndTheFullRockHeight) {
  const std::vector<float> grid = grid_of([](float, float) { return 2.5f; });
  for (const float q : {0.25f, 1.0f}) {
    DebrisParticle p = particle_at(7.5f, 8.25f, 3.5f, q);
    sample_slope(grid.data(), resolution, cell_height_scale, slope_scale, p);
    // Flat ground still gives gradient.x a fixed nonzero bit pattern, and slope has the same bits
    // because y is exactly zero.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(p.gradient.x), 0x179ABE15u);
    EXPECT_EQ(p.gradient.y, 0.0f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(p.slope), 0x179ABE15u);
    EXPECT_EQ(p.base_height, 2.5f);
    EXPECT_EQ(p.rock_height, (0.3f - 0.1f * q) * 3.5f * cell_height_scale);
  }
}

// The plane rises 0.5 per column and falls 0.25 per row, so nine tenths gives 0.45 and -0.225.
TEST(DebrisSlopeSampling, APlaneGivesNineTenthsOfItsSlopeOverWholeAndClampedWindows) {
  const std::vector<float> grid = grid_of([](float x, float y) { return 0.5f * x - 0.25f * y + 1.0f; });
  const struct {
    float x, y;
    float x_width, y_width;  // the window after clamping
  } cases[] = {{7.5f, 8.25f, 8, 8}, {1.5f, 8.0f, 5, 8}, {14.2f, 0.7f, 5, 4}, {15.9f, 15.9f, 4, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
    DebrisParticle p = particle_at(c.x, c.y, 3.5f, 0.5f);
    sample_slope(grid.data(), resolution, cell_height_scale, slope_scale, p);
    // The corner sums of a plane are twice its rise over the window's width, whatever that width is.
    EXPECT_EQ(p.gradient.x, 0.45f * (2.0f * 0.5f * c.x_width) / c.x_width);
    EXPECT_EQ(p.gradient.y, 0.45f * (2.0f * -0.25f * c.y_width) / c.y_width);
    // Whatever the clamped width, it cancels, so every case lands on the same gradient.
    EXPECT_FLOAT_EQ(p.gradient.x, 0.45f);
    EXPECT_FLOAT_EQ(p.gradient.y, -0.225f);
    // The slope is the gradient's length, about 0.5031 here.
    EXPECT_FLOAT_EQ(p.slope, std::hypot(0.45f, 0.225f));
  }
}

TEST(DebrisSlopeSampling, AWindowOfKnownCornersGivesTheClosedForms) {
  std::vector<float> grid(resolution * resolution, 0.0f);
  // Takes (row, column), that is (y, x), the reverse of grid_of's lambda.
  const auto at = [&](int y, int x) -> float& { return grid[y * resolution + x]; };
  // size 1.5: r = 2 about cell (3, 3), so the corners are rows and columns 1 and 5.
  at(1, 1) = 1.0f;
  at(1, 5) = 2.0f;
  at(5, 1) = 3.0f;
  at(5, 5) = 7.0f;
  at(3, 3) = 4.0f;
  DebrisParticle p = particle_at(3.5f, 3.9f, 1.5f, 0.5f);
  sample_slope(grid.data(), resolution, cell_height_scale, slope_scale, p);
  // Right corners sum to 2 + 7 = 9 and left corners to 1 + 3 = 4; the difference 5 over width 4
  // times 0.45 gives 0.5625.
  EXPECT_FLOAT_EQ(p.gradient.x, 0.45f * 5.0f / 4.0f);
  // Lower corners sum to 3 + 7 = 10 and upper corners to 1 + 2 = 3; the difference 7 over 4 times
  // 0.45 gives 0.7875.
  EXPECT_FLOAT_EQ(p.gradient.y, 0.45f * 7.0f / 4.0f);
  EXPECT_FLOAT_EQ(p.slope, std::hypot(0.5625f, 0.7875f));
  const double twist = 3.0;
  // The numerator is the flat-ground form (0.3 - 0.1 * 0.5) * 1.5 * 0.5 = 0.1875; the divisor 1 +
  // 0.16667 * 3 * 3 is about 2.5, so the rock height is about 0.075.
  EXPECT_FLOAT_EQ(p.rock_height, float(0.25 * 1.5 * 0.5 / (1.0 + 0.16667 * twist * slope_scale)));
  // The five samples 1, 2, 3, 7 and 4 have mean 3.4 and midrange (1 + 7) / 2 = 4; the expected
  // 3.85 is the midrange less a quarter of the gap 0.6.
  EXPECT_FLOAT_EQ(p.base_height, 4.0f - 0.25f * 0.6f) << "mean 3.4, midrange 4";
}

TEST(DebrisSlopeSampling, AWindowCollapsedBeyondTheGridKeepsAGradientThatIsNotANumber) {
  const std::vector<float> grid = grid_of([](float x, float y) { return x + y; });
  // x = -40 and y = 300 put each window entirely off the 16-cell grid, once on each axis.
  for (const DebrisParticle start : {particle_at(-40.0f, 5.0f, 2.0f, 0.5f), particle_at(5.0f, 300.0f, 2.0f, 0.5f)}) {
    DebrisParticle p = start;
    sample_slope(grid.data(), resolution, cell_height_scale, slope_scale, p);
    EXPECT_TRUE(std::isnan(p.gradient.x) || std::isnan(p.gradient.y));
    EXPECT_TRUE(std::isnan(p.slope));
  }
}

class DebrisSlopeSamplingLaunch : public test_support::frame_fixture {};

TEST_F(DebrisSlopeSamplingLaunch, TheKernelGivesWhatThePerParticleFunctionGives) {
  sycl::queue queue = test_support::library_queue();
  const Parameters params{resolution, 40.0f, 2.0f, 1, 2.0f, 0.5f, 0.3f, 0.5f, 0, 0, {}, 0, 0};
  const DebrisConstants block = constants_of(params);
  // A smooth surface that is not a plane, so every corner and the centre count toward each result.
  std::vector<float> grid = grid_of([](float x, float y) { return std::sin(x * 0.7f) * std::cos(y * 0.3f) * 3.0f; });
  constexpr std::uint32_t count = 100;
  // The device buffer spans the whole batch capacity, so the host vector must too; only the first
  // count entries are filled and checked.
  std::vector<DebrisParticle> particles(batch_capacity), expected(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // x runs from -1.5 to 16.5, so some particles lie off the grid at both ends; sizes run from 0
    // to 6.93 cells and relative sizes from 0 to 0.99.
    particles[i] = particle_at(float(i % 19) - 1.5f, float(i % 13) * 1.3f, 0.07f * float(i), float(i) / count);
    expected[i] = particles[i];
    sample_slope(grid.data(), resolution, cell_height_scale_of(params), block.slope_scale, expected[i]);
  }
  {
    sycl::buffer<DebrisParticle> particle_buffer(particles.data(), sycl::range<1>(batch_capacity));
    sycl::buffer<float, 2> height(grid.data(), sycl::range<2>(resolution, resolution));
    sycl::buffer<DebrisConstants> constants(&block, sycl::range<1>(1));
    // Each buffer is destroyed at the closing brace, and the particle buffer writes its results
    // back into particles before the comparison.
    launch_slope_sampling(queue, particle_buffer, height, constants, count, cell_height_scale_of(params));
  }
  for (std::uint32_t i = 0; i < count; ++i)
    ASSERT_EQ(std::memcmp(&particles[i], &expected[i], sizeof particles[i]), 0) << i;
}

}  // namespace
}  // namespace debris
