// ColorTransportSimulation as a host calls it, and the colour transport object's driver: refusals, the same bits
// on any thread count and work-item order, read-only grids, progress and cancellation, notices and asynchronous errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <hostsycl/testing.hpp>
#include <sycl/sycl.hpp>

#include "color_transport/color_transport.hpp"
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
using grid = std::vector<float>;

color_transport::Parameters parameters(std::int32_t width, std::int32_t height) {
  return {width, height, 0.5f, 0.5f, 0.5f, 1.0f, 0.5f, 0, {}, 4321};
}

// The caller's side of a run: its grids and the status it got.
struct colour_run {
  grid colour1, colour2, colour3;
  // Holds -1 until run() stores what the export returned.
  RunStatus status = -1;
};

// Every test starts from the same rough tilted hills of seed 7 and three noisy masks of seeds 1 to
// 3 as colour channels, on a 48 × 40 grid. The tests read back the errors, progress, cancellation
// answer and notices that the callbacks record in host_a.
class ColorTransportRun : public frame_fixture {
 protected:
  void SetUp() override {
    frame_fixture::SetUp();
    heights = rough_tilted_hills(width, height, 7);
    colours = {noisy_mask(width, height, 1), noisy_mask(width, height, 2), noisy_mask(width, height, 3)};
  }

  colour_run run(const color_transport::Parameters& p, const grid* mask = nullptr, const grid* lengths = nullptr,
                 sycl::queue* on = nullptr) {
    // Copies the colour grids so the export writes into out while colours keeps the inputs that
    // later same_bits checks compare against. A missing mask or lengths grid is passed on as
    // nullptr, and a null queue means the fixture's own.
    colour_run out{colours[0], colours[1], colours[2]};
    out.status = ColorTransportSimulation(handle_of(on ? on : &queue), heights.data(), out.colour1.data(),
                                          out.colour2.data(), out.colour3.data(), mask ? mask->data() : nullptr,
                                          lengths ? lengths->data() : nullptr, &p, &callbacks);
    return out;
  }

  // The visit counts of every batch of a run of the object.
  std::vector<std::vector<std::uint32_t>> batch_visits(const color_transport::Parameters& p) {
    colour_run out{colours[0], colours[1], colours[2]};
    std::vector<std::vector<std::uint32_t>> batches;
    // Drives the colour transport object instead of the export so that batch_walked can see each
    // batch; mask and lengths stay null.
    color_transport::ColorTransport module(queue, p, heights.data(), out.colour1.data(), out.colour2.data(),
                                           out.colour3.data(), nullptr, nullptr, callbacks);
    module.batch_walked = [&](sycl::buffer<std::uint32_t, 2>& visits) {
      // A host_accessor waits for the work still writing the buffer, so each copy holds a finished
      // batch's visit counts, and the vector's size is the number of batches walked.
      const sycl::host_accessor counts{visits, sycl::read_only};
      batches.emplace_back(counts.data(), counts.data() + counts.size());
    };
    module.process();
    return batches;
  }

  static constexpr std::int32_t width = 48, height = 40;
  sycl::queue queue = library_queue();
  const Callbacks callbacks = host_a::run_record();
  grid heights;
  std::vector<grid> colours;
};

// The texts of the refusals; that every pointer and an unusable size are refused before the run, with nothing
// written, the contract test checks for every export.
TEST_F(ColorTransportRun, RefusesUnusableArgumentsBeforeTheRun) {
  const color_transport::Parameters p = parameters(width, height);
  colour_run missing{colours[0], colours[1], colours[2]};
  // Only the second colour grid is missing, and the refusal is one message naming every argument
  // the run needs.
  EXPECT_EQ(ColorTransportSimulation(handle_of(&queue), heights.data(), missing.colour1.data(), nullptr,
                                     missing.colour3.data(), nullptr, nullptr, &p, &callbacks),
            RUN_FAILED);
  EXPECT_EQ(host_a::error, std::vector<std::string>{"Error: colour transport needs a queue, heights and three "
                                                    "colour grids, parameters and callbacks"});
  struct {
    const char* what;
    void (*spoil)(color_transport::Parameters&);
    std::string text;
  } const records[] = {
      {"NaN blend rate", [](color_transport::Parameters& q) { q.blend_rate = std::numeric_limits<float>::quiet_NaN(); },
       "Error: blend_rate is not finite"},
      {"carry bias -0.1", [](color_transport::Parameters& q) { q.carry_bias = -0.1f; },
       "Error: carry_bias -0.1 gives the own colour an infinite weight"},
      {"blend rate 100", [](color_transport::Parameters& q) { q.blend_rate = 100.0f; },
       "Error: blend_rate must lie within [0, 1]"},
  };
  for (const auto& r : records) {
    SCOPED_TRACE(r.what);
    // Clearing before each record leaves host_a::error with this record's text alone.
    host_a::clear();
    color_transport::Parameters spoiled = p;
    r.spoil(spoiled);
    const colour_run out = run(spoiled);
    EXPECT_EQ(out.status, RUN_FAILED);
    EXPECT_EQ(host_a::error, std::vector<std::string>{r.text});
    // The first channel keeps its input bits, so a refused record writes nothing back.
    EXPECT_TRUE(same_bits(out.colour1, colours[0]));
  }
}

// A batch moves a visited cell at most the whole way to a blend of colours, so up to that rate the colours stay
// within those given; a rate beyond it overshoots and, batch after batch, overflows: refused, nothing written.
TEST_F(ColorTransportRun, BlendRatesUpToTheWholeWayKeepTheColoursWithinTheGivenOnes) {
  constexpr std::int32_t side = 32;
  // Heights rise by 0.1 per column or row. The channels span [0, 6/7], the constant 0.5 and {0,
  // 0.5, 1}, so each has a range that a blend can be held to.
  heights = grid(side * side);
  colours = {grid(side * side), grid(side * side, 0.5f), grid(side * side)};
  for (std::int32_t i = 0; i < side * side; ++i) {
    heights[i] = 0.1f * static_cast<float>(i % side + i / side);
    colours[0][i] = static_cast<float>(i % 7) / 7.0f;
    colours[2][i] = static_cast<float>(i % 3) / 2.0f;
  }
  constexpr float rounding = 1e-6f;
  struct {
    float blend_rate;
    RunStatus status;
  } const cases[] = {{0.0f, RUN_FINISHED}, {0.5f, RUN_FINISHED}, {1.0f, RUN_FINISHED},
                     {100.0f, RUN_FAILED}, {1e4f, RUN_FAILED},   {1e8f, RUN_FAILED}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blend_rate);
    host_a::clear();
    // Only the fifth value, the blend rate under test, changes from case to case.
    const colour_run out = run({side, side, 1.0f, 0.0f, c.blend_rate, 0.0f, 1.0f, 0, {}, 1});
    ASSERT_EQ(out.status, c.status);
    const grid* const got[] = {&out.colour1, &out.colour2, &out.colour3};
    for (std::size_t k = 0; k < 3; ++k) {
      if (c.status == RUN_FAILED) {
        // A refused rate leaves every channel with its input bits.
        EXPECT_TRUE(same_bits(*got[k], colours[k]));
        continue;
      }
      const auto [lowest, highest] = std::minmax_element(colours[k].begin(), colours[k].end());
      // Each output must lie between its channel's input minimum and maximum, widened by 1e-6 for
      // rounding; for the first channel that is [0 − 1e-6, 6/7 + 1e-6].
      for (const float v : *got[k]) ASSERT_TRUE(v >= *lowest - rounding && v <= *highest + rounding) << k << ": " << v;
    }
  }
}

// Paths do not depend on colours, so every batch's visits have the same bits on any number of threads; the colour
// sums are integers in each batch's fixed point, so the channels have the same bits too, in any work-item order.
TEST_F(ColorTransportRun, SameBitsOnAnyThreadCountAndWorkItemOrderAndReadOnlyGridsStay) {
  const color_transport::Parameters p = parameters(width, height);
  const grid heights_before = heights, mask = noisy_mask(width, height, 9), lengths = noisy_mask(width, height, 10);
  std::vector<std::vector<std::uint32_t>> single;
  colour_run one, one_masked;
  {
    // The single-thread results are the reference: 32 batches of visit counts, a plain run and a
    // run with a mask and a lengths grid.
    const thread_count_guard guard(1);
    single = batch_visits(p);
    one = run(p);
    one_masked = run(p, &mask, &lengths);
  }
  EXPECT_EQ(single.size(), 32u);
  ASSERT_EQ(one.status, RUN_FINISHED);
  ASSERT_EQ(one_masked.status, RUN_FINISHED);
  // The run must change the first channel, or equal bits later would prove nothing.
  EXPECT_FALSE(same_bits(one.colour1, colours[0]));
  const auto expect_same = [&] {
    EXPECT_EQ(batch_visits(p), single);
    // Each comparison reruns both the plain and the masked case, so the mask and lengths path is
    // checked for the same bits too.
    for (const auto& [out, expected] : {std::pair{run(p), one}, std::pair{run(p, &mask, &lengths), one_masked}}) {
      ASSERT_EQ(out.status, RUN_FINISHED);
      EXPECT_TRUE(same_bits(out.colour1, expected.colour1));
      EXPECT_TRUE(same_bits(out.colour2, expected.colour2));
      EXPECT_TRUE(same_bits(out.colour3, expected.colour3));
    }
  };
  for (const int threads : {2, 8}) {
    SCOPED_TRACE(threads);
    const thread_count_guard several(threads);
    expect_same();
  }
  // After the 2- and 8-thread checks, the same comparisons run under each work-item order the
  // helper produces.
  under_every_work_item_order(expect_same);
  // Heights, mask and lengths are read-only: they keep their bits after all these runs.
  EXPECT_TRUE(same_bits(heights, heights_before));
  EXPECT_TRUE(same_bits(mask, noisy_mask(width, height, 9)));
  EXPECT_TRUE(same_bits(lengths, noisy_mask(width, height, 10)));
}

TEST_F(ColorTransportRun, MaskThatSeedsNothingLeavesTheColours) {
  const grid zeros(heights.size(), 0.0f);
  // A mask of zeros seeds no walk, so the run finishes with each channel unchanged and gives only
  // the opening report of 0 %.
  const colour_run out = run(parameters(width, height), &zeros);
  EXPECT_EQ(out.status, RUN_FINISHED);
  EXPECT_TRUE(same_bits(out.colour1, colours[0]));
  EXPECT_TRUE(same_bits(out.colour2, colours[1]));
  EXPECT_TRUE(same_bits(out.colour3, colours[2]));
  EXPECT_EQ(host_a::progress, std::vector<double>{0.0});
}

// A report falls due at every further 1.6 of 32 units; the 32nd batch reports 100 %.
TEST_F(ColorTransportRun, ThirtyTwoBatchesReportAtEveryTwentiethOfTheRun) {
  ASSERT_EQ(run(parameters(width, height)).status, RUN_FINISHED);
  std::vector<double> expected{0.0};
  // Batch n reports 100·n/32 once n reaches the next multiple of 1.6. Batch 2 (2 ≥ 1.6) gives
  // 6.25, batch 3 is below 3.2 and stays silent, and batch 4 gives 12.5.
  for (const int batch : {2, 4, 5, 7, 8, 10, 12, 13, 15, 16, 18, 20, 21, 23, 25, 26, 28, 29, 31, 32})
    expected.push_back(100.0 * batch / 32.0);
  EXPECT_EQ(host_a::progress, expected);
}

TEST_F(ColorTransportRun, CancelAtTheFirstReportStopsAfterTwoBatches) {
  // With the host answering yes at the first report, the object walks two batches and stops.
  host_a::cancel_answer = true;
  EXPECT_EQ(batch_visits(parameters(width, height)).size(), 2u);
  host_a::clear();
  // Set again after clear() so that the export run meets the same answer.
  host_a::cancel_answer = true;
  EXPECT_EQ(run(parameters(width, height)).status, RUN_CANCELLED);
  // Through the export, the cancelled run returns RUN_CANCELLED, and its progress ends at 6.25 %,
  // which is 2 of 32 batches.
  EXPECT_EQ(host_a::progress, (std::vector<double>{0.0, 6.25}));
}

TEST_F(ColorTransportRun, AsynchronousErrorFailsEvenACancelledRun) {
  simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue on_gpu = library_queue(gpu.device());
  // The simulated device fails a launch with an asynchronous error while the host also asks to
  // cancel. The error decides the status, and its text reaches host_a::error.
  gpu.fail_launch(4, sycl_error("launch timed out"));
  host_a::cancel_answer = true;
  EXPECT_EQ(run(parameters(width, height), nullptr, nullptr, &on_gpu).status, RUN_FAILED);
  EXPECT_EQ(host_a::error, std::vector<std::string>{"Caught asynchronous SYCL exception: launch timed out"});
}

TEST_F(ColorTransportRun, NoticeCarries64BytesPerCellAndAtLeast64MiB) {
  struct {
    std::int32_t side;
    std::size_t notice;
  } const cases[] = {{1024, 67108864}, {2048, 268435456}};
  for (const auto& c : cases) {
    host_a::clear();
    const std::size_t cells = static_cast<std::size_t>(c.side) * c.side;
    // A mask of zeros seeds nothing, so the large runs stay cheap; as the test above shows, the
    // channel grid passed three times keeps its values.
    const grid nothing_seeds(cells, 0.0f), flat(cells, 1.0f);
    grid channel(cells, 0.5f);
    const color_transport::Parameters p = parameters(c.side, c.side);
    EXPECT_EQ(ColorTransportSimulation(handle_of(&queue), flat.data(), channel.data(), channel.data(), channel.data(),
                                       nothing_seeds.data(), nullptr, &p, &callbacks),
              RUN_FINISHED);
    // Exactly one notice opens and one closes, each carrying the expected byte count.
    EXPECT_EQ(host_a::opened, notices{c.notice});
    EXPECT_EQ(host_a::closed, notices{c.notice});
  }
}

}  // namespace
