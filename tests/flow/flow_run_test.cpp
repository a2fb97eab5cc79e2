// FlowSimulation as a host calls it, and the flow object's driver: refusals, the flow map's range and bits,
// drainage on a valley, progress and cancellation, device memory and asynchronous errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <hostsycl/testing.hpp>
#include <sycl/sycl.hpp>

#include "flow/flow.hpp"
#include "frame/queues.hpp"
#include "pelorin_terrain.h"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/simulated_devices.hpp"
#include "tests/support/terrains.hpp"
#include "tests/support/thread_count_guard.hpp"

namespace {

using namespace test_support;
using notices = std::vector<std::size_t>;

constexpr float junk = -7.5f;  // what the caller's flow map holds before a run

flow::Parameters parameters(std::int32_t width, std::int32_t height) { return {width, height, 0.5f, 1.0f, 1234}; }

// A valley whose channel runs down column `channel` and falls along the rows.
std::vector<float> v_valley(std::int32_t width, std::int32_t height, std::int32_t channel) {
  std::vector<float> heights(static_cast<std::size_t>(width) * height);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x)
      heights[static_cast<std::size_t>(y) * width + x] =
          static_cast<float>(std::abs(x - channel)) - 0.05f * static_cast<float>(y);
  return heights;
}

class FlowRun : public frame_fixture {
 protected:
  // Runs the export over copies of the grids; the flow map starts as junk.
  std::vector<float> run(const std::vector<float>& heights, const flow::Parameters& p,
                         const std::vector<float>* mask = nullptr, sycl::queue* on = nullptr) {
    std::vector<float> map(heights.size(), junk);
    status = FlowSimulation(handle_of(on ? on : &queue), heights.data(), map.data(), mask ? mask->data() : nullptr, &p,
                            &callbacks);
    return map;
  }

  sycl::queue queue = library_queue();
  const Callbacks callbacks = host_a::run_record();
  RunStatus status = -1;
};

// The texts of the refusals; that every pointer and an unusable size are refused before the run, with nothing
// written, the contract test checks for every export.
TEST_F(FlowRun, RefusesUnusableArgumentsBeforeTheRun) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> heights(16, 1.0f);
  struct {
    const char* what;
    bool heights;
    void (*spoil)(flow::Parameters&);
    std::string text;
  } const cases[] = {
      {"no heights", false, [](flow::Parameters&) {},
       "Error: flow simulation needs a queue, heights and flow map grids, parameters and callbacks"},
      {"2^31 cells", true, [](flow::Parameters& p) { p.width = p.height = 46341; },
       "Error: flow simulation takes grids of fewer than 2^31 cells"},
      {"NaN path raise", true, [](flow::Parameters& p) { p.path_raise = nan; }, "Error: path_raise is not finite"},
      {"walk length 0", true, [](flow::Parameters& p) { p.walk_length_factor = -0.5f; },
       "Error: width x walk_length_factor + 2 must lie in (0, 2^24]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_a::clear();
    flow::Parameters p = parameters(4, 4);
    c.spoil(p);
    std::vector<float> map(16, junk);
    EXPECT_EQ(
        FlowSimulation(handle_of(&queue), c.heights ? heights.data() : nullptr, map.data(), nullptr, &p, &callbacks),
        RUN_FAILED);
    EXPECT_EQ(host_a::error, std::vector<std::string>{c.text});
    EXPECT_TRUE(host_a::opened.empty());
    EXPECT_EQ(map, std::vector<float>(16, junk));
  }
}

// Visit counts are whole numbers, so the map has the same bits on any number of threads; the caller's heights and
// mask are only read.
TEST_F(FlowRun, MapLiesInTheUnitRangeWithTheSameBitsOnAnyThreadCount) {
  constexpr std::int32_t width = 96, height = 64;
  const std::vector<float> heights = rough_tilted_hills(width, height, 3), mask = noisy_mask(width, height, 4);
  for (const std::vector<float>* seeding : {static_cast<const std::vector<float>*>(nullptr), &mask}) {
    SCOPED_TRACE(seeding ? "masked" : "every cell seeds");
    const std::vector<float> heights_before = heights, mask_before = mask;
    std::vector<float> single;
    {
      const thread_count_guard one(1);
      single = run(heights, parameters(width, height), seeding);
    }
    ASSERT_EQ(status, RUN_FINISHED);
    const std::vector<float> several = run(heights, parameters(width, height), seeding);
    EXPECT_TRUE(same_bits(several, single));
    EXPECT_TRUE(std::all_of(single.begin(), single.end(), [](float v) { return v >= 0.0f && v <= 1.0f; }));
    EXPECT_GT(*std::max_element(single.begin(), single.end()), 0.0f);
    EXPECT_TRUE(same_bits(heights, heights_before));
    EXPECT_TRUE(same_bits(mask, mask_before));
  }
}

TEST_F(FlowRun, FlowGathersInTheValleysChannel) {
  constexpr std::int32_t width = 61, height = 80, channel = 23;
  flow::Parameters p = parameters(width, height);
  p.path_raise = 0.0f;
  const std::vector<float> map = run(v_valley(width, height, channel), p);
  ASSERT_EQ(status, RUN_FINISHED);
  for (std::int32_t y = 2; y < height - 2; ++y) {
    const auto row = map.begin() + static_cast<std::ptrdiff_t>(y) * width;
    const auto peak = std::max_element(row + 2, row + width - 2);
    EXPECT_LE(std::abs(static_cast<std::int32_t>(peak - row) - channel), 2) << "row " << y;
  }
}

// No point seeds: the map is all zero, not what the caller left in it, and nothing is reported but the start.
TEST_F(FlowRun, MaskThatSeedsNothingGivesAZeroMap) {
  constexpr std::int32_t side = 24;
  for (const float value : {0.0f, -1.0f}) {
    host_a::clear();
    const std::vector<float> mask(side * side, value);
    const std::vector<float> map = run(rolling_valley(side, side), parameters(side, side), &mask);
    EXPECT_EQ(status, RUN_FINISHED);
    EXPECT_EQ(map, std::vector<float>(side * side, 0.0f));
    EXPECT_EQ(host_a::progress, std::vector<double>{0.0});
  }
}

TEST_F(FlowRun, NoticeCarries28BytesPerCellAndAtLeast64MiB) {
  struct {
    std::int32_t side;
    std::size_t notice;
  } const cases[] = {{64, 67108864}, {2048, 117440512}};
  for (const auto& c : cases) {
    host_a::clear();
    const std::vector<float> nothing_seeds(static_cast<std::size_t>(c.side) * c.side, 0.0f);
    run(std::vector<float>(nothing_seeds.size(), 1.0f), parameters(c.side, c.side), &nothing_seeds);
    EXPECT_EQ(status, RUN_FINISHED);
    EXPECT_EQ(host_a::opened, notices{c.notice});
    EXPECT_EQ(host_a::closed, notices{c.notice});
  }
}

// 16 x 16 cells seed 256 points: 32 batches of 8. A report falls due at every further 3.2 of 64 units.
TEST_F(FlowRun, ThirtyTwoBatchesReportAtEveryFifthOfTheirHalf) {
  const std::vector<float> map = run(rolling_valley(16, 16), parameters(16, 16));
  ASSERT_EQ(status, RUN_FINISHED);
  std::vector<double> expected{0.0};
  for (const int batch : {4, 7, 10, 13, 16, 20, 23, 26, 29, 32}) expected.push_back(100.0 * batch / 64.0);
  EXPECT_EQ(host_a::progress, expected);
  EXPECT_EQ(host_a::cancel_queries, 10);
}

TEST_F(FlowRun, CancelAtTheFirstReportStopsAfterFourBatches) {
  host_a::cancel_answer = true;
  const flow::Parameters p = parameters(16, 16);
  const std::vector<float> heights = rolling_valley(16, 16);
  std::vector<float> map(heights.size(), junk);
  int batches = 0;
  {
    flow::Flow module(queue, p, heights.data(), map.data(), nullptr, callbacks);
    module.batch_walked = [&](sycl::buffer<std::uint32_t, 2>&) { ++batches; };
    module.process();
    EXPECT_TRUE(module.cancelled);
  }
  EXPECT_EQ(batches, 4);
  EXPECT_EQ(host_a::progress, (std::vector<double>{0.0, 6.25}));
  host_a::clear();
  host_a::cancel_answer = true;
  const std::vector<float> cancelled = run(heights, p);
  EXPECT_EQ(status, RUN_CANCELLED);
  EXPECT_TRUE(same_bits(cancelled, map));
}

// An error of the copy kernel is still pending while the mask is read on the host: reading it neither throws nor
// drops the error. Every asynchronous error fails the run once, also a cancelled one.
TEST_F(FlowRun, AsynchronousErrorFailsTheRunOnceEvenWhenCancelled) {
  const std::vector<float> mask = noisy_mask(16, 16, 2);
  for (const std::size_t failing_launch : {1, 6}) {
    for (const bool cancel : {false, true}) {
      SCOPED_TRACE("launch " + std::to_string(failing_launch) + (cancel ? ", cancelled" : ""));
      host_a::clear();
      host_a::cancel_answer = cancel;
      simulated_device gpu(usable_device("Sim GPU"));
      sycl::queue on_gpu = library_queue(gpu.device());
      gpu.fail_launch(failing_launch, sycl_error("launch timed out"));
      run(rolling_valley(16, 16), parameters(16, 16), &mask, &on_gpu);
      EXPECT_EQ(status, RUN_FAILED);
      EXPECT_EQ(host_a::error, std::vector<std::string>{"Caught asynchronous SYCL exception: launch timed out"});
    }
  }
}

}  // namespace
