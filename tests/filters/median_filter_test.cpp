#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sycl/sycl.hpp>

#include "frame/queues.hpp"
#include "median_filter/median_filter.hpp"
#include "median_filter/ranked_tiles.hpp"
#include "pelorin_terrain.h"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/scramble.hpp"
#include "tests/support/simulated_devices.hpp"
#include "tests/support/work_item_order.hpp"

namespace {

using namespace test_support;

constexpr float one_third = 0.333333f;
static_assert(std::bit_cast<std::uint32_t>(one_third) == 0x3EAAAA9F);
constexpr float padding = 1.0e8f;

// Offsets (dy outer, dx inner) of the disk window of radius r, r taken into 1 .. 8.
std::vector<std::pair<int, int>> window_of(int radius) {
  const int r = radius < 1 ? 1 : std::min(radius, 8);
  std::vector<std::pair<int, int>> offsets;
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx)
      if (dx * dx + dy * dy <= r * r + 2) offsets.emplace_back(dy, dx);
  return offsets;
}

// The n window values padded to 256 entries, sorted by the bitonic network, and the mean of the middle three.
float middle_mean_by_network(float (&s)[256], unsigned n) {
  for (unsigned i = n; i < 256; ++i) s[i] = padding;
  for (unsigned k = 2; k <= 256; k *= 2)
    for (unsigned j = k / 2; j >= 1; j /= 2)
      for (unsigned i = 0; i < 256; ++i) {
        const unsigned l = i ^ j;
        if (l <= i) continue;
        if ((i & k) == 0 ? s[i] > s[l] : s[i] < s[l]) std::swap(s[i], s[l]);
      }
  const unsigned m = n / 2;
  float sum = s[m] + s[m + 1];
  sum += s[m - 1];
  return sum * one_third;
}

// Calls row(y) for every row, spread over the host's threads: the network is slow written out like this.
template <typename Row>
void for_each_row(int rows, const Row& row) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<int> next{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (int y; (y = next++) < rows;) row(y);
    });
  for (std::thread& t : pool) t.join();
}

std::vector<float> median_pass_reference(const std::vector<float>& g, int size, int radius) {
  const std::vector<std::pair<int, int>> window = window_of(radius);
  std::vector<float> out(g.size());
  for_each_row(size, [&](int y) {
    for (int x = 0; x < size; ++x) {
      float s[256];
      unsigned n = 0;
      for (const auto& [dy, dx] : window)
        s[n++] = g[std::clamp(y + dy, 0, size - 1) * size + std::clamp(x + dx, 0, size - 1)];
      out[y * size + x] = middle_mean_by_network(s, n);
    }
  });
  return out;
}

std::vector<float> filtered(sycl::queue& q, std::vector<float> grid, int size, int radius, unsigned iterations) {
  median_filter::filter<256>(q, grid.data(),
                             {static_cast<std::uint32_t>(size), static_cast<std::int32_t>(radius), iterations});
  return grid;
}

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Test grids: each draws from a small set of values, so that windows hold many ties.
std::vector<float> drawn_from(const std::vector<float>& values, int size, std::uint64_t seed) {
  std::vector<float> grid(static_cast<std::size_t>(size) * size);
  for (std::size_t i = 0; i < grid.size(); ++i) grid[i] = values[scramble(seed * 7919 + i) % values.size()];
  return grid;
}

struct data_kind {
  const char* name;
  std::vector<float> values;  // drawn with equal chance, so repeats set the proportions
};

// Many distinct values, a few of them frequent: windows whose middle lies among a handful of candidates, with ties.
std::vector<float> spread_values() {
  std::vector<float> values;
  for (int i = 0; i < 500; ++i) values.push_back(static_cast<float>(i) * 0.37f - 50.0f);
  for (int i = 0; i < 60; ++i) values.push_back(static_cast<float>(i % 3) * 0.37f);
  return values;
}

const data_kind kinds[] = {
    {"ties", {-2.0f, -1.0f, 0.0f, 0.5f, 1.0f, 1.0f, 3.0f, 7.25f}},
    // Mostly at or above the padding, so that the middle often falls among padding entries.
    {"large", {1.0e8f, 1.0e8f, 1.5e8f, 3.0e38f, inf, -inf, 2.0f, 1.0e8f, 99999992.0f}},
    {"signed zeros", {0.0f, -0.0f, 0.0f, -0.0f, 1.0f, -1.0f}},
    // Negative zeros only, infinities below, subnormals and the largest float below the padding: ranked, not sorted.
    {"extremes", {-0.0f, -0.0f, -inf, 1.0e-45f, -1.0e-45f, 1.0e-40f, -1.0f, 2.0f, 99999992.0f}},
    // NaNs in some windows and not others; zeros of both signs and large values besides.
    {"NaNs", {nan,  0.0f,  -0.0f, 1.0f, 1.0f, -3.0f, 2.0e8f, 0.25f, 0.25f, 1.0e8f,
              5.0f, -0.0f, 4.0f,  0.0f, 6.0f, -1.0f, 2.0f,   2.0f,  8.0f,  9.0f}},
    {"spread", spread_values()},
};

class MedianFilterTest : public runtime_test {
 protected:
  sycl::queue q{host_device()};
};

// Every radius (9 filters as 8), 0 to 3 passes, on grids of 32, 37 and 64 cells a side and on grids smaller than
// the window, bit for bit.
TEST_F(MedianFilterTest, MatchesTheSortingNetworkReferenceBitForBit) {
  struct grid_case {
    int size;
    std::vector<int> radii;
  };
  const std::vector<int> every_radius = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const grid_case cases[] = {{32, every_radius},
                             {37, every_radius},
                             {64, every_radius},
                             {1, {1, 8}},  // every window reads the one cell
                             {3, {1, 8}}};
  std::uint64_t seed = 100;
  for (const data_kind& kind : kinds)
    for (const grid_case& c : cases)
      for (const int radius : c.radii) {
        SCOPED_TRACE(std::string(kind.name) + ", size " + std::to_string(c.size) + ", radius " +
                     std::to_string(radius));
        std::vector<float> expected = drawn_from(kind.values, c.size, seed++);
        const std::vector<float> source = expected;
        for (unsigned passes = 0; passes <= 3; ++passes) {
          if (passes > 0) expected = median_pass_reference(expected, c.size, radius);
          ASSERT_TRUE(same_bits(filtered(q, source, c.size, radius, passes), expected, c.size)) << passes << " passes";
        }
      }
}

// Tiles whose area holds a NaN, zeros of both signs (where the middle is zero) or the padding are sorted cell by
// cell, the others ranked: one grid with both kinds of tiles, the odd ones at a corner, an edge and inside, still
// matches bit for bit.
TEST_F(MedianFilterTest, TilesThatCannotBeRankedMatchToo) {
  constexpr int size = 100;
  std::vector<float> expected = drawn_from(spread_values(), size, 7);
  expected[0] = nan;
  for (int y = 40; y < 60; ++y)
    for (int x = 80; x < 100; ++x) expected[y * size + x] = (x + y) % 3 == 0 ? 0.0f : -0.0f;
  expected[70 * size + 40] = padding;
  const std::vector<float> source = expected;
  for (const int radius : {2, 8}) {
    SCOPED_TRACE("radius " + std::to_string(radius));
    expected = source;
    for (unsigned passes = 1; passes <= 2; ++passes) {
      expected = median_pass_reference(expected, size, radius);
      ASSERT_TRUE(same_bits(filtered(q, source, size, radius, passes), expected, size)) << passes << " passes";
    }
  }
}

// Tiles ranked and tiles sorted cell by cell, every item's window whatever order the items run in.
TEST_F(MedianFilterTest, ResultsDoNotDependOnTheWorkItemOrder) {
  for (const data_kind& kind : {kinds[4], kinds[5]})
    for (const int radius : {2, 8}) {
      SCOPED_TRACE(std::string(kind.name) + ", radius " + std::to_string(radius));
      const std::vector<float> source = drawn_from(kind.values, 64, 11);
      const auto run = [&] { return filtered(q, source, 64, radius, 2); };
      EXPECT_TRUE(same_bits(with_work_item_order(work_item_order::shuffled(20240613), run),
                            with_work_item_order(work_item_order::in_order(), run), 64));
    }
}

// The area's positions in the order of their keys, ties in position order, as by a stable sort; for keys that
// use no bits, a few of them, and all 32.
TEST(RankedTilesTest, SortsPositionsStablyByKey) {
  using median_filter::detail::largest_area;
  const std::vector<std::uint32_t> key_ranges = {1, 2, 100, 1u << 11, 1u << 12, 1u << 22, 1u << 23, 0};  // 0: all
  for (const std::uint32_t range : key_ranges)
    for (const int count : {1, 2, 37, largest_area}) {
      SCOPED_TRACE("range " + std::to_string(range) + ", count " + std::to_string(count));
      std::vector<std::uint32_t> keys(count);
      for (int i = 0; i < count; ++i) {
        const auto drawn = static_cast<std::uint32_t>(scramble(range * 31u + i));
        keys[i] = 0x9000'0000u + (range == 0 ? drawn : drawn % range);
      }
      std::vector<std::uint16_t> order(count), scratch(count), expected(count);
      for (int i = 0; i < count; ++i) expected[i] = static_cast<std::uint16_t>(i);
      std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return keys[a] < keys[b]; });
      median_filter::detail::sort_positions(keys.data(), count, order.data(), scratch.data());
      ASSERT_EQ(order, expected);
    }
}

TEST_F(MedianFilterTest, WindowSizes) {
  const std::uint32_t sizes[] = {9, 21, 37, 61, 89, 121, 161, 213};
  for (int r = 1; r <= 8; ++r) {
    EXPECT_EQ(median_filter::median_window_size(r), sizes[r - 1]) << "radius " << r;
    EXPECT_EQ(window_of(r).size(), sizes[r - 1]) << "radius " << r;
  }
  EXPECT_EQ(median_filter::median_window_size(0), 1u);
  EXPECT_EQ(median_filter::median_window_size(-1), 0u);
}

TEST_F(MedianFilterTest, NextPowerOfTwo) {
  const std::pair<std::uint32_t, std::uint32_t> table[] = {{0, 1},  {1, 1},     {2, 2},     {3, 4},
                                                           {9, 16}, {213, 256}, {256, 256}, {257, 512}};
  for (const auto& [n, p] : table) EXPECT_EQ(median_filter::next_power_of_two(n), p) << n;
}

// A one-cell window has no middle three: radii below 1 filter as 1, and radii above 8 as 8.
TEST_F(MedianFilterTest, RadiusOutsideTheRangeFiltersAsTheNearestEnd) {
  const std::pair<int, int> table[] = {{0, 1}, {-1, 1}, {INT_MIN, 1}, {9, 8}, {1000, 8}, {INT_MAX, 8}};
  const std::vector<float> source = drawn_from(kinds[3].values, 21, 7);
  for (const auto& [radius, acts_as] : table) {
    SCOPED_TRACE("radius " + std::to_string(radius));
    const std::vector<float> expected = filtered(q, source, 21, acts_as, 2);
    EXPECT_TRUE(same_bits(filtered(q, source, 21, radius, 2), expected, 21));
  }
}

// The middle three are averaged with 0.333333, not 1/3: a constant grid shrinks by that factor each pass.
TEST_F(MedianFilterTest, ConstantOneShrinksByTheFactorEachPass) {
  const float once = ((1.0f + 1.0f) + 1.0f) * one_third;
  ASSERT_EQ(bits(once), bits(0.999998927f));
  const float twice = ((once + once) + once) * one_third;
  const std::vector<float> ones(16 * 16, 1.0f), once_shrunk(16 * 16, once), twice_shrunk(16 * 16, twice);
  for (const int radius : {1, 4, 8}) {
    ASSERT_TRUE(same_bits(filtered(q, ones, 16, radius, 1), once_shrunk, 16)) << "radius " << radius;
    ASSERT_TRUE(same_bits(filtered(q, ones, 16, radius, 2), twice_shrunk, 16)) << "radius " << radius;
  }
}

// The export, called as the host calls it.
class MedianFilterExportTest : public frame_fixture {
 protected:
  sycl::queue cpu = library_queue();
};

TEST_F(MedianFilterExportTest, FiltersTheGridInPlace) {
  constexpr int size = 24;
  std::vector<float> grid = drawn_from(kinds[3].values, size, 2);
  std::vector<float> expected = grid;
  for (int i = 0; i < 3; ++i) expected = median_pass_reference(expected, size, 3);
  const MedianFilterParameters parameters{size, 3, 3};
  EXPECT_EQ(MedianFilter(handle_of(&cpu), grid.data(), &parameters), RUN_FINISHED);
  EXPECT_TRUE(same_bits(grid, expected, size));
  EXPECT_TRUE(host_a::error.empty());
}

// A device with memory of its own gets the grid copied over and back; odd and even pass counts end in different
// buffers.
TEST_F(MedianFilterExportTest, SimulatedGpuGivesTheCpuResult) {
  constexpr std::uint32_t size = 37;
  const simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue gpu_q = library_queue(gpu.device());
  const std::vector<float> source = drawn_from(kinds[3].values, size, 3);
  for (const std::uint32_t iterations : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(std::to_string(iterations) + " passes");
    const MedianFilterParameters parameters{size, 5, iterations};
    std::vector<float> on_cpu = source, on_gpu = source;
    EXPECT_EQ(MedianFilter(handle_of(&cpu), on_cpu.data(), &parameters), RUN_FINISHED);
    EXPECT_EQ(MedianFilter(handle_of(&gpu_q), on_gpu.data(), &parameters), RUN_FINISHED);
    EXPECT_TRUE(same_bits(on_gpu, on_cpu, size));
  }
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u) << "device memory left allocated";
}

// A cell's mean sums its three middle values first: grids up to a third of the float range in size stay finite,
// larger ones (1.2e38 everywhere, found by fuzzing) overflow to infinities, as the header says.
TEST_F(MedianFilterExportTest, ValuesBeyondAThirdOfTheFloatRangeOverflowTheMean) {
  constexpr std::uint32_t size = 32;
  constexpr float third = std::numeric_limits<float>::max() / 3.0f;
  const struct {
    float value;
    bool finite;
  } cases[] = {{third, true}, {-third, true}, {1.2e38f, false}, {-1.2e38f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::vector<float> grid(size * size, c.value);
    const MedianFilterParameters parameters{size, 8, 1};
    EXPECT_EQ(MedianFilter(handle_of(&cpu), grid.data(), &parameters), RUN_FINISHED);
    for (const float v : grid) ASSERT_EQ(std::isfinite(v), c.finite) << v;
  }
}

// Too little room for the grid, or for the grid and its second buffer.
TEST_F(MedianFilterExportTest, TooLittleDeviceMemoryReportsOutOfMemory) {
  constexpr std::uint32_t size = 32;
  const std::vector<float> source = drawn_from(kinds[0].values, size, 4);
  const std::size_t grid_bytes = size * size * sizeof(float);
  for (const std::size_t capacity : {grid_bytes / 2, grid_bytes + grid_bytes / 2}) {
    SCOPED_TRACE("capacity " + std::to_string(capacity));
    const simulated_device small_gpu(with_memory(usable_device("Small GPU"), capacity));
    sycl::queue q = library_queue(small_gpu.device());
    std::vector<float> grid = source;
    const MedianFilterParameters parameters{size, 2, 2};
    EXPECT_EQ(MedianFilter(handle_of(&q), grid.data(), &parameters), RUN_OUT_OF_DEVICE_MEMORY);
    EXPECT_TRUE(same_bits(grid, source, size));
    EXPECT_EQ(small_gpu.counters().bytes_in_use, 0u);
  }
}

// A kernel that fails on the device fails the run and is reported; the same queue then runs cleanly.
TEST_F(MedianFilterExportTest, FailedKernelFailsTheRunAndLeavesNothingPending) {
  constexpr std::uint32_t size = 16;
  const std::vector<float> source = drawn_from(kinds[0].values, size, 5);
  const MedianFilterParameters parameters{size, 2, 1};
  std::vector<float> expected = source;
  ASSERT_EQ(MedianFilter(handle_of(&cpu), expected.data(), &parameters), RUN_FINISHED);

  simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue gpu_q = library_queue(gpu.device());
  for (const std::size_t failing_launch : {1u, 2u}) {  // the first two kernels of the pass
    SCOPED_TRACE("launch " + std::to_string(failing_launch) + " fails");
    host_a::clear();
    gpu.fail_launch(failing_launch,
                    std::make_exception_ptr(sycl::exception(sycl::make_error_code(sycl::errc::kernel), "injected")));
    std::vector<float> grid = source;
    EXPECT_EQ(MedianFilter(handle_of(&gpu_q), grid.data(), &parameters), RUN_FAILED);
    EXPECT_EQ(hostsycl::testing::pending_async_errors(), 0u);
    ASSERT_EQ(host_a::error.size(), 1u);
    EXPECT_NE(host_a::error[0].find("injected"), std::string::npos) << host_a::error[0];

    grid = source;
    EXPECT_EQ(MedianFilter(handle_of(&gpu_q), grid.data(), &parameters), RUN_FINISHED);
    EXPECT_TRUE(same_bits(grid, expected, size));
  }
}

// An error left over from earlier work is delivered, but does not fail this run.
TEST_F(MedianFilterExportTest, EarlierErrorsDoNotFailTheRun) {
  std::vector<float> grid = drawn_from(kinds[0].values, 12, 6);
  const MedianFilterParameters parameters{12, 1, 1};
  post_async_error(sycl_error("earlier work"));
  EXPECT_EQ(MedianFilter(handle_of(&cpu), grid.data(), &parameters), RUN_FINISHED);
  EXPECT_EQ(hostsycl::testing::pending_async_errors(), 0u);
  ASSERT_EQ(host_a::error.size(), 1u);
  EXPECT_NE(host_a::error[0].find("earlier work"), std::string::npos);
}

}  // namespace
