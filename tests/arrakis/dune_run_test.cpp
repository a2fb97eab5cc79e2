// DuneSimulation as a host calls it: refusals, what whole runs keep (the surface is bedrock plus sand, the sand's
// total), the record's spare fields, devices, progress, cancellation, notices and the time text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <regex>
#include <string>
#include <vector>

#include <sycl/sycl.hpp>

#include "frame/queues.hpp"
#include "pelorin_terrain.h"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/simulated_devices.hpp"
#include "tests/support/terrains.hpp"
#include "tests/support/thread_count_guard.hpp"
#include "tests/support/work_item_order.hpp"

namespace {

using namespace test_support;
using notices = std::vector<std::size_t>;

DuneParameters parameters(std::int32_t side, float duration) {
  return {.width = side,
          .height = side,
          .duration = duration,
          .repose_angle = 30.0f,
          .horizontal_extent = 100.0f,
          .vertical_extent = 5.0f};
}

struct grids {
  grids(std::int32_t side, std::uint64_t seed, float sand_depth)
      : height(noisy_hills(side, side, seed, 3.0f)), sand(height.size()), trails(height.size(), -3.0f) {
    const std::vector<float> lumps = noisy_mask(side, side, seed + 1);
    for (std::size_t i = 0; i < sand.size(); ++i) sand[i] = sand_depth * lumps[i];
  }
  std::vector<float> height, sand, trails;
};

double total(const std::vector<float>& cells) { return std::accumulate(cells.begin(), cells.end(), 0.0); }

class DuneRun : public frame_fixture {
 protected:
  grids run(const DuneParameters& p, float sand_depth = 1.0f, sycl::queue* on = nullptr, std::uint64_t seed = 4) {
    grids g(p.width, seed, sand_depth);
    status =
        DuneSimulation(handle_of(on ? on : &queue), g.height.data(), g.sand.data(), g.trails.data(), &p, &callbacks);
    return g;
  }

  sycl::queue queue = library_queue();
  const Callbacks callbacks = host_a::run_record();
  RunStatus status = -1;
};

// The texts of the refusals; that every pointer and an unusable size are refused before the run, with nothing
// written, the contract test checks for every export.
TEST_F(DuneRun, RefusesUnusableArgumentsBeforeTheRun) {
  struct {
    const char* what;
    bool sand;
    std::int32_t height;
    std::string text;
  } const cases[] = {
      {"no sand", false, 32, "Error: dune simulation needs a queue, three grids, parameters and callbacks"},
      {"not square", true, 33, "Error: dune simulation needs a square grid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_a::clear();
    DuneParameters p = parameters(32, 0.002f);
    p.height = c.height;
    grids g(32, 1, 1.0f);
    const grids before = g;
    EXPECT_EQ(DuneSimulation(handle_of(&queue), g.height.data(), c.sand ? g.sand.data() : nullptr, g.trails.data(), &p,
                             &callbacks),
              RUN_FAILED);
    EXPECT_EQ(host_a::error, std::vector<std::string>{c.text});
    EXPECT_TRUE(host_a::opened.empty());
    EXPECT_TRUE(same_bits(g.height, before.height));
    EXPECT_TRUE(same_bits(g.sand, before.sand));
    EXPECT_TRUE(same_bits(g.trails, before.trails));
  }
}

// Extents both 0 leave the cell height scale 0 / 0; either alone, or with an angle that leaves the talus 0 or
// infinite, runs to finite grids.
TEST_F(DuneRun, RefusesZeroExtentsWhileEitherAloneRunsFinite) {
  const grids before(26, 4, 1.0f);
  DuneParameters p = parameters(26, 0.01f);
  p.horizontal_extent = p.vertical_extent = 0.0f;
  const grids refused = run(p);
  EXPECT_EQ(status, RUN_FAILED);
  EXPECT_EQ(host_a::error, std::vector<std::string>{"Error: horizontal_extent and vertical_extent must not both be 0"});
  EXPECT_TRUE(same_bits(refused.height, before.height));
  EXPECT_TRUE(same_bits(refused.sand, before.sand));

  const struct {
    float horizontal_extent, vertical_extent, repose_angle;
  } cases[] = {{0.0f, 5.0f, 30.0f},     {100.0f, 0.0f, 30.0f},  {100.0f, 0.0f, 0.0f},
               {-100.0f, 0.0f, -30.0f}, {100.0f, 1e-38f, 0.0f}, {0.0f, 5.0f, -30.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.horizontal_extent << " / " << c.vertical_extent << ", angle "
                                      << c.repose_angle);
    p.horizontal_extent = c.horizontal_extent, p.vertical_extent = c.vertical_extent;
    p.repose_angle = c.repose_angle;
    const grids after = run(p);
    ASSERT_EQ(status, RUN_FINISHED);
    for (const std::vector<float>* grid : {&after.height, &after.sand, &after.trails})
      EXPECT_TRUE(std::all_of(grid->begin(), grid->end(), [](float v) { return std::isfinite(v); }));
    EXPECT_NEAR(total(after.sand), total(before.sand), 1e-5 * total(before.sand));
  }
}

// Whole runs keep the surface exactly bedrock plus sand and the sand's total; sand that came in nowhere negative
// goes nowhere below a sliver of the deepest sand; without sand nothing moves.
TEST_F(DuneRun, SurfaceIsBedrockPlusSandAndSandIsKept) {
  const struct {
    std::int32_t side;
    float duration;  // 3 to 50 iterations
    float sand_depth;
  } cases[] = {{32, 0.001f, 1.0f}, {48, 0.004f, 0.5f}, {64, 0.0195f, 2.0f}, {40, 0.004f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.side << " x " << c.side << ", duration " << c.duration);
    const grids before(c.side, 4, c.sand_depth);
    const grids after = run(parameters(c.side, c.duration), c.sand_depth);
    ASSERT_EQ(status, RUN_FINISHED);
    for (std::size_t i = 0; i < after.height.size(); ++i)
      ASSERT_EQ(after.height[i], before.height[i] + after.sand[i]) << i;
    const float deepest = *std::max_element(before.sand.begin(), before.sand.end());
    EXPECT_GE(*std::min_element(after.sand.begin(), after.sand.end()), -1e-6f * deepest);
    if (c.sand_depth == 0.0f) {
      EXPECT_EQ(after.sand, before.sand);
      EXPECT_TRUE(same_bits(after.height, before.height));
    } else {
      EXPECT_NEAR(total(after.sand), total(before.sand), 1e-5 * total(before.sand));
      EXPECT_FALSE(same_bits(after.sand, before.sand));
    }
    EXPECT_TRUE(std::all_of(after.trails.begin(), after.trails.end(), [](float v) { return v >= 0.0f; }));
  }
}

// The fields at offsets 12, 16 and 24 are read by no run; a run gives the same bits on any thread count and in
// any order of the work-items, and a device with its own memory gives the processor's bits.
TEST_F(DuneRun, RepeatsBitForBitOnAnyThreadsAndOrderWhateverTheSpareFieldsHold) {
  const DuneParameters p = parameters(48, 0.003f);
  const grids first = run(p);
  ASSERT_EQ(status, RUN_FINISHED);
  ASSERT_TRUE(std::any_of(first.trails.begin(), first.trails.end(), [](float t) { return t > 0.0f; }));
  const auto expect_first = [&](const grids& again) {
    ASSERT_EQ(status, RUN_FINISHED);
    EXPECT_TRUE(same_bits(again.height, first.height));
    EXPECT_TRUE(same_bits(again.sand, first.sand));
    EXPECT_TRUE(same_bits(again.trails, first.trails));
  };
  for (const int threads : {1, 2, 8}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    const thread_count_guard count(threads);
    under_every_work_item_order([&] { expect_first(run(p)); });
  }
  DuneParameters spare = p;
  spare.detail_limit = std::numeric_limits<float>::quiet_NaN();
  spare.reserved16 = spare.reserved24 = 0xDEADBEEF;
  const simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue on_gpu = library_queue(gpu.device());
  for (sycl::queue* on : {&queue, &on_gpu}) expect_first(run(spare, 1.0f, on));
}

// Ten iterations report after each; the time text comes once, after the run and before the closing notice.
TEST_F(DuneRun, ReportsEveryTenthAndItsTimeOnce) {
  run(parameters(32, 10.0f / 2560.0f));
  ASSERT_EQ(status, RUN_FINISHED);
  std::vector<double> expected{0.0};
  for (int tenth = 1; tenth <= 10; ++tenth) expected.push_back(10.0 * tenth);
  EXPECT_EQ(host_a::progress, expected);
  EXPECT_EQ(host_a::cancel_queries, 10);
  ASSERT_EQ(host_a::info.size(), 1u);
  EXPECT_TRUE(std::regex_match(host_a::info[0], std::regex(R"(Execution time: [0-9.e+-]+ ms)"))) << host_a::info[0];
  EXPECT_EQ(host_a::opened, notices{67108864});
  EXPECT_EQ(host_a::closed, notices{67108864});
}

// 2560 iterations report at every 128th, twenty times.
TEST_F(DuneRun, FullDurationReportsTwentyTimes) {
  run(parameters(32, 1.0f));
  ASSERT_EQ(status, RUN_FINISHED);
  ASSERT_EQ(host_a::progress.size(), 21u);
  EXPECT_EQ(host_a::progress.back(), 100.0);
}

// A cancel at the first report ends the run with status 0 and no trails; without iterations there are no trails
// either, and nothing moves.
TEST_F(DuneRun, CancelledOrEmptyRunsLeaveNoTrails) {
  host_a::cancel_answer = true;
  const grids cancelled = run(parameters(32, 10.0f / 2560.0f));
  EXPECT_EQ(status, RUN_FINISHED);
  EXPECT_EQ(host_a::progress, (std::vector<double>{0.0, 10.0}));
  EXPECT_EQ(cancelled.trails, std::vector<float>(32 * 32, 0.0f));
  EXPECT_EQ(host_a::info.size(), 1u);

  host_a::clear();
  const grids before(32, 4, 1.0f);
  const grids empty = run(parameters(32, 0.0f));
  EXPECT_EQ(status, RUN_FINISHED);
  EXPECT_EQ(empty.trails, std::vector<float>(32 * 32, 0.0f));
  EXPECT_TRUE(same_bits(empty.sand, before.sand));
  // The height came in as the terrain without the sand and goes out as the surface with it.
  for (std::size_t i = 0; i < empty.height.size(); ++i) ASSERT_EQ(empty.height[i], before.height[i] + before.sand[i]);
  EXPECT_EQ(host_a::progress, std::vector<double>{0.0});
}

TEST_F(DuneRun, NoticesCarry68BytesPerCellAndAtLeast64MiB) {
  run(parameters(1024, 0.0f));
  EXPECT_EQ(status, RUN_FINISHED);
  EXPECT_EQ(host_a::opened, notices{71303168});
  EXPECT_EQ(host_a::closed, notices{71303168});
}

// An asynchronous error of any kernel fails the run once, also one delivered at a progress report.
TEST_F(DuneRun, AsynchronousErrorFailsTheRunOnce) {
  for (const std::size_t failing_launch : {1, 20, 45}) {
    SCOPED_TRACE(failing_launch);
    host_a::clear();
    simulated_device gpu(usable_device("Sim GPU"));
    sycl::queue on_gpu = library_queue(gpu.device());
    gpu.fail_launch(failing_launch, sycl_error("launch timed out"));
    run(parameters(32, 3.0f / 2560.0f), 1.0f, &on_gpu);
    EXPECT_EQ(status, RUN_FAILED);
    EXPECT_EQ(host_a::error, std::vector<std::string>{"Caught asynchronous SYCL exception: launch timed out"});
    EXPECT_EQ(host_a::closed.size(), 1u);
  }
}

}  // namespace
