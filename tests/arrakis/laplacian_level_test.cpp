// The dune level: the split of bedrock from sand, and the pyramid methods' sizes and round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "arrakis/laplacian_level.hpp"
#include "grid_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/terrains.hpp"

namespace arrakis {
namespace {

using test_support::same_bits;

class DuneLevel : public dune_kernels {
 protected:
  // The level over copies of the grids, on the library's queue.
  LaplacianLevel level_over(std::vector<float>& height, std::vector<float>& sand, std::vector<float>& trails,
                            std::uint32_t rows, std::uint32_t columns) {
    const sycl::range<2> size(rows, columns);
    return LaplacianLevel(device_grid(size, queue, height.data(), true, true),
                          device_grid(size, queue, sand.data(), true, true),
                          device_grid(size, queue, trails.data(), true, true), queue);
  }

  static std::vector<float> read(const device_grid& grid) {
    std::vector<float> cells(grid->count());
    grid->queue.memcpy(cells.data(), grid->data, grid->bytes()).wait();
    return cells;
  }
};

TEST_F(DuneLevel, SplitsBedrockFromSandAndClearsTrails) {
  constexpr std::uint32_t side = 30;
  const std::vector<float> terrain = test_support::noisy_hills(side, side, 2);
  std::vector<float> height = terrain, sand = test_support::irregular_values(side * side, 3, 2.0f),
                     trails(side * side, 7.0f);
  const std::vector<float> sand_before = sand;
  LaplacianLevel level = level_over(height, sand, trails, side, side);
  queue.wait();
  std::vector<float> surface(side * side);
  for (std::size_t i = 0; i < surface.size(); ++i) surface[i] = terrain[i] + sand_before[i];
  EXPECT_TRUE(same_bits(height, surface));
  EXPECT_TRUE(same_bits(read(level.bedrock), terrain));
  EXPECT_TRUE(same_bits(sand, sand_before));
  EXPECT_EQ(trails, std::vector<float>(side * side, 0.0f));
  EXPECT_EQ(read(level.sand_delta), std::vector<float>(side * side, 0.0f));
}

// Odd sizes round the coarse size up; merging the coarser level straight back, with no sand change to limit the
// detail, gives the fine heights back to rounding and the sand as upsampled.
TEST_F(DuneLevel, CoarserLevelMergesBackIntoTheHeights) {
  for (const auto& [rows, columns] : {std::pair{30u, 30u}, std::pair{27u, 31u}}) {
    SCOPED_TRACE(::testing::Message() << rows << " x " << columns);
    std::vector<float> height = test_support::noisy_hills(columns, rows, 5), sand(rows * columns, 0.0f),
                       trails(rows * columns, 0.0f);
    const std::vector<float> terrain = height;
    LaplacianLevel fine = level_over(height, sand, trails, rows, columns);
    const std::unique_ptr<LaplacianLevel> coarse = fine.create_subsequent_level();
    EXPECT_EQ(coarse->size, sycl::range<2>((rows + 1) / 2, (columns + 1) / 2));
    EXPECT_EQ(coarse->finer_level, &fine);
    EXPECT_EQ(read(coarse->sand), std::vector<float>(coarse->size.size(), 0.0f));
    Parameters params{};
    params.detail_limit = 1.0f;
    coarse->reconstruct(params);
    queue.wait();
    for (std::size_t i = 0; i < terrain.size(); ++i) EXPECT_NEAR(height[i], terrain[i], 1e-4f) << i;
    EXPECT_EQ(sand, std::vector<float>(rows * columns, 0.0f));
  }
}

}  // namespace
}  // namespace arrakis
