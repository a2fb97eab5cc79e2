#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shaper_test_support.hpp"
#include "tests/support/device_contents.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/simulated_devices.hpp"
#include "thermal_shaper/laplacian_level.hpp"

namespace {

using namespace shaper_test;
using thermal_shaper::LaplacianLevel;
using strings = std::vector<std::string>;

// The upsampled value of a coarse grid at a fine cell, written out: centre (y/2, x/2) and the neighbours on the
// fine cell's side, all clamped into the coarse grid, summed as 3 (sides) + (9 centre + diagonal), over 16.
float direct_upsampled(const floats& coarse, std::int32_t rows, std::int32_t columns, std::int32_t y, std::int32_t x) {
  const auto clamp = [](std::int32_t v, std::int32_t count) { return std::max(0, std::min(v, count - 1)); };
  const std::int32_t cy = clamp(y / 2, rows), cx = clamp(x / 2, columns);
  const std::int32_t ny = clamp(y % 2 == 0 ? y / 2 - 1 : y / 2 + 1, rows);
  const std::int32_t nx = clamp(x % 2 == 0 ? x / 2 - 1 : x / 2 + 1, columns);
  const auto c = [&](std::int32_t r, std::int32_t k) { return coarse[r * columns + k]; };
  return (3.0f * (c(cy, nx) + c(ny, cx)) + (9.0f * c(cy, cx) + c(ny, nx))) * 0.0625f;
}

class LaplacianLevelTest : public frame_fixture {
 protected:
  simulated_device gpu{usable_device("Sim GPU")};
  sycl::queue gpu_queue = library_queue(gpu.device());
  sycl::queue cpu_queue = library_queue();

  static LaplacianLevel root_over(sycl::queue& queue, floats& heights, std::int32_t width, std::int32_t height,
                                  float* mask = nullptr) {
    const sycl::range<2> extent(static_cast<std::size_t>(height), static_cast<std::size_t>(width));
    return LaplacianLevel(usm_ptr<float, 2>(extent, queue, heights.data(), true, true),
                          usm_ptr<float, 2>(extent, queue, mask, false, true), nullptr);
  }
};

// Odd sizes read the last coarse row and column as both centre and neighbour.
TEST_F(LaplacianLevelTest, DetailAndMergeMatchTheDirectUpsamplingBitForBit) {
  const struct { std::int32_t width, height; } shapes[] = {{8, 6}, {9, 7}, {5, 4}, {33, 17}, {4, 9}};
  for (sycl::queue* queue : {&cpu_queue, &gpu_queue}) {
    for (const auto& shape : shapes) {
      SCOPED_TRACE(std::to_string(shape.width) + " x " + std::to_string(shape.height) + " on " +
                   queue->get_device().get_info<sycl::info::device::name>());
      floats heights = rough_tilted_hills(shape.width, shape.height, 5);
      const floats original = heights;
      LaplacianLevel root = root_over(*queue, heights, shape.width, shape.height);
      const std::unique_ptr<LaplacianLevel> coarse = root.create_subsequent_level();
      ASSERT_EQ(coarse->width, shape.width / 2);
      ASSERT_EQ(coarse->height, shape.height / 2);
      EXPECT_EQ(coarse->parent, &root);

      // The coarse level is shaped into something else before it is merged back.
      const floats coarse_heights = negated(contents_of(coarse->heights));
      coarse->heights->queue.memcpy(coarse->heights->data, coarse_heights.data(), coarse->heights->bytes()).wait();
      const floats detail = contents_of(root.detail);
      coarse->reconstruct_previous_level({shape.width, shape.height, 1, 1, 1, 1, 1, 0.7f});
      const floats merged = contents_of(root.heights);

      floats expected_detail(original.size()), expected_merge(original.size());
      const floats halved = negated(coarse_heights);
      for (std::int32_t y = 0; y < shape.height; ++y)
        for (std::int32_t x = 0; x < shape.width; ++x) {
          const std::size_t i = static_cast<std::size_t>(y) * shape.width + x;
          expected_detail[i] = original[i] - direct_upsampled(halved, coarse->height, coarse->width, y, x);
          expected_merge[i] =
              0.7f * expected_detail[i] + direct_upsampled(coarse_heights, coarse->height, coarse->width, y, x);
        }
      EXPECT_TRUE(same_bits(detail, expected_detail, shape.width));
      EXPECT_TRUE(same_bits(merged, expected_merge, shape.width));
    }
  }
}

// With a gain of 1 and an unchanged coarser level the merge gives the heights back; with 0 only the upsampled
// coarser heights remain.
TEST_F(LaplacianLevelTest, MergeOfAnUnchangedLevel) {
  floats heights = rough_tilted_hills(20, 14, 9);
  const floats original = heights;
  LaplacianLevel root = root_over(cpu_queue, heights, 20, 14);
  {
    const std::unique_ptr<LaplacianLevel> coarse = root.create_subsequent_level();
    coarse->reconstruct_previous_level({20, 14, 1, 1, 1, 1, 1, 1.0f});
    cpu_queue.wait();
    for (std::size_t i = 0; i < original.size(); ++i) ASSERT_NEAR(heights[i], original[i], 1e-5f) << i;
  }
  const std::unique_ptr<LaplacianLevel> coarse = root.create_subsequent_level();
  const floats coarse_heights = contents_of(coarse->heights);
  coarse->reconstruct_previous_level({20, 14, 1, 1, 1, 1, 1, 0.0f});
  cpu_queue.wait();
  for (std::int32_t y = 0; y < 14; ++y)
    for (std::int32_t x = 0; x < 20; ++x)
      ASSERT_EQ(heights[y * 20 + x], direct_upsampled(coarse_heights, 7, 10, y, x)) << y << ", " << x;
}

TEST_F(LaplacianLevelTest, LevelsBelowCountDownTheChain) {
  floats heights = rough_tilted_hills(64, 32, 1);
  LaplacianLevel root = root_over(cpu_queue, heights, 64, 32);
  std::vector<std::unique_ptr<LaplacianLevel>> levels;
  LaplacianLevel* coarsest = &root;
  for (int k = 0; k < 4; ++k) {
    levels.push_back(coarsest->create_subsequent_level());
    coarsest = levels.back().get();
  }
  EXPECT_EQ(root.levels_below, 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(levels[k]->levels_below, 3 - k);
  EXPECT_EQ(coarsest->width, 4);
  EXPECT_EQ(coarsest->height, 2);
}

// An absent mask stays absent at every level and costs no kernel; a present one is halved with the heights.
TEST_F(LaplacianLevelTest, MaskIsHalvedOnlyWhenPresent) {
  floats heights = rough_tilted_hills(16, 12, 2);
  floats mask(16 * 12, 0.5f);
  for (float* mask_data : {static_cast<float*>(nullptr), mask.data()}) {
    SCOPED_TRACE(mask_data ? "mask" : "no mask");
    LaplacianLevel root = root_over(gpu_queue, heights, 16, 12, mask_data);
    const std::size_t launches_before = gpu.counters().kernel_launches;
    const std::unique_ptr<LaplacianLevel> coarse = root.create_subsequent_level();
    if (mask_data == nullptr) {
      EXPECT_EQ(coarse->mask->data, nullptr);
      EXPECT_EQ(gpu.counters().kernel_launches - launches_before, 2u) << "heights halved, detail written";
    } else {
      EXPECT_EQ(contents_of(coarse->mask), floats(8 * 6, 0.5f));
      EXPECT_EQ(gpu.counters().kernel_launches - launches_before, 3u);
    }
  }
}

// The coarse grids' allocations probe the device: errors of earlier work still reach the host, only a failed
// probe's own are dropped; a level that cannot be made leaves the pyramid as it was and no memory behind.
TEST_F(LaplacianLevelTest, HalvingKeepsEarlierErrorsAndFailsCleanly) {
  const std::size_t root_bytes = 2 * 16 * 16 * sizeof(float);  // heights and detail
  const struct {
    const char* what;
    std::size_t room;  // beyond the root's grids
    bool fits;
  } cases[] = {
      {"room for the coarse level", 512, true},
      {"no room for the halved heights", 128, false},
      {"no room for the coarse detail", 256, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const simulated_device small_gpu(with_memory(usable_device("Small GPU"), root_bytes + c.room));
    sycl::queue queue = library_queue(small_gpu.device());
    floats heights = rough_tilted_hills(16, 16, 4);
    LaplacianLevel root = root_over(queue, heights, 16, 16);
    host_a::clear();
    async_error_flag = false;
    post_async_error(sycl_error("earlier kernel failed"));
    std::optional<sycl::errc> failure;
    try {
      const std::unique_ptr<LaplacianLevel> coarse = root.create_subsequent_level();
    } catch (const sycl::exception& e) {
      failure = static_cast<sycl::errc>(e.code().value());
    }
    EXPECT_EQ(failure.has_value(), !c.fits);
    if (failure) EXPECT_EQ(*failure, sycl::errc::memory_allocation);
    EXPECT_EQ(host_a::error, strings{"Caught asynchronous SYCL exception: earlier kernel failed"});
    EXPECT_TRUE(async_error_flag);
    EXPECT_FALSE(suppress_next_async_errors);
    EXPECT_EQ(pending_async_errors(), 0u);
    EXPECT_EQ(root.levels_below, c.fits ? 1 : 0);
    EXPECT_EQ(small_gpu.counters().bytes_in_use, root_bytes);
  }
}

}  // namespace
