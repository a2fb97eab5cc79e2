// Warp noise: reference values of the noise and of whole cells, the seeds of the module's two grids, the lattice
// point where the base octave vanishes, and the grid fill against the per-cell value.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <sycl/sycl.hpp>

#include "debris/warp_noise.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"

namespace debris {
namespace {

using namespace test_support;

// The module's width in cells, which also sets the noise frequency.
constexpr float module_width = static_cast<float>(warp_noise_columns);

TEST(PerlinNoise, MatchesReferenceValues) {
  EXPECT_NEAR(perlin_noise(0.5f, 0.5f), 0.391086f, 1e-6f);
  EXPECT_NEAR(perlin_noise(1.25f, 2.75f), 0.251513f, 1e-6f);
}

TEST(PerlinNoise, VanishesAtLatticePoints) {
  // Both coordinates are integers, so every sample is a lattice point.
  for (const float x : {0.0f, 3.0f, 288.0f, 1000.0f}) EXPECT_EQ(perlin_noise(x, 2.0f * x), 0.0f) << x;
}

struct cell_case {
  std::uint32_t seed, row, column;
  float value;
};

TEST(WarpNoiseValue, MatchesReferenceCells) {
  const cell_case cases[] = {
      {0, 0, 0, 0.422936f}, {32, 0, 0, -0.309491f}, {32, 100, 200, 0.386821f}, {419, 511, 255, 0.272705f}};
  for (const cell_case& c : cases)
    EXPECT_NEAR(warp_noise_value(module_width, c.seed, c.row, c.column), c.value, 1e-6f)
        << "seed " << c.seed << ", cell (" << c.row << ", " << c.column << ")";
}

// At cell (0, 0) octave 0 samples the lattice point (0, 0), so only octaves 1 to 5, at their own offsets, count.
TEST(WarpNoiseValue, CellZeroIsOctavesOneToFiveAlone) {
  for (const std::uint32_t seed : {0u, 32u, 419u}) {
    float octaves[6] = {};
    for (std::uint32_t k = 1; k < 6; ++k) {
      // Octave k runs at 2^k times the base rate of 6 cycles across the module width.
      const float frequency = 6.0f / module_width * static_cast<float>(1u << k);
      octaves[k] =
          perlin_noise(frequency * static_cast<float>(k * (seed + 7)), frequency * static_cast<float>(k * (seed + 3)));
    }
    // Weights start at 0.8 and halve with each octave; octave 0 is left out because it is zero
    // here.
    const float expected =
        0.8f * octaves[1] + 0.4f * octaves[2] + 0.2f * octaves[3] + 0.1f * octaves[4] + 0.05f * octaves[5];
    // Comparing bits holds the kernel to this exact order of summation, since float addition is
    // not associative.
    EXPECT_EQ(bits(warp_noise_value(module_width, seed, 0, 0)), bits(expected)) << "seed " << seed;
  }
}

struct seeds_case {
  std::uint32_t seed, a, b;
};

TEST(WarpNoiseSeeds, ComeFromTheRawSeed) {
  // Seed 0 yields 32 and 419, the seeds the other tests here use.
  const seeds_case cases[] = {{0, 32, 419}, {1, 381, 105}, {12345, 133, 148}};
  for (const seeds_case& c : cases) {
    const warp_seeds seeds = warp_noise_seeds(c.seed);
    EXPECT_EQ(seeds.a, c.a) << "seed " << c.seed;
    EXPECT_EQ(seeds.b, c.b) << "seed " << c.seed;
  }
}

class GenerateWarpnoise : public frame_fixture {
 protected:
  std::vector<float> generated(std::size_t rows, std::uint32_t seed) {
    // Prefilled with -1 so that any cell the fill skips keeps a value the comparison can catch.
    std::vector<float> cells(rows * warp_noise_columns, -1.0f);
    {
      sycl::buffer<float, 2> grid(cells.data(), sycl::range<2>(rows, warp_noise_columns));
      // The buffer is destroyed at the closing brace, which writes the grid back into cells before
      // they are returned.
      generate_warpnoise(queue, grid, seed);
    }
    return cells;
  }

  sycl::queue queue = library_queue();
};

TEST_F(GenerateWarpnoise, FillsEveryCellWithItsValue) {
  constexpr std::uint32_t seed = 419;
  const std::vector<float> grid = generated(warp_noise_rows, seed);
  std::vector<float> expected(grid.size());
  for (std::uint32_t row = 0; row < warp_noise_rows; ++row)
    for (std::uint32_t column = 0; column < warp_noise_columns; ++column)
      expected[row * warp_noise_columns + column] = warp_noise_value(module_width, seed, row, column);
  // The row width lets same_bits compare the grid row by row.
  EXPECT_TRUE(same_bits(grid, expected, warp_noise_columns));
}

// The frequency follows the width alone, so more rows only extend the grid.
TEST_F(GenerateWarpnoise, TallerGridExtendsTheModuleGrid) {
  constexpr std::uint32_t seed = 32;
  const std::vector<float> module_grid = generated(warp_noise_rows, seed);
  const std::vector<float> taller = generated(2 * warp_noise_rows, seed);
  // The taller grid's first warp_noise_rows rows must equal the module-height grid bit for bit.
  EXPECT_TRUE(same_bits(std::span(taller).first(module_grid.size()), module_grid, warp_noise_columns));
}

}  // namespace
}  // namespace debris
