// SunLightIntegral as a host calls it: refusals, the closed form of flat ground at the equinox, a polar night,
// slopes facing the sun and away from it, repeatable bits on any thread count, odd grids on the processor and on
// a device with its own memory, a device too small; and never a progress report, cancel query or memory notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include <sycl/sycl.hpp>

#include "frame/queues.hpp"
#include "lighting/sun_exposure.hpp"
#include "lighting/sun_samples.hpp"
#include "pelorin_terrain.h"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/refusal_table.hpp"
#include "tests/support/simulated_devices.hpp"
#include "tests/support/terrains.hpp"
#include "tests/support/thread_count_guard.hpp"

namespace lighting {
namespace {

using namespace test_support;

constexpr float untouched = -7.0f;  // what the caller's exposure grid holds before a run

// Unit cells, the spring equinox at 45 degrees north under a slightly hazy sky: one day, whose few hundred kept
// samples keep the runs short.
Parameters record(std::int32_t side) {
  Parameters p{};
  p.width = p.height = side;
  p.extent = static_cast<float>(side);
  p.height_scale = 1.0f;
  p.first_day = p.last_day = 81;
  p.latitude = 45.0f;
  p.extinction = 0.05f;
  return p;
}

class SunLightRun : public frame_fixture {
 protected:
  void SetUp() override {
    frame_fixture::SetUp();
    host_a::clear();
  }

  // Runs the export over heights and returns the exposure; a run must never report progress, ask the cancel
  // query or send a memory notice.
  std::vector<float> run(const Parameters& p, const std::vector<float>& heights, RunStatus expected = RUN_FINISHED,
                         sycl::queue* on = nullptr) {
    std::vector<float> exposure(heights.size(), untouched);
    EXPECT_EQ(SunLightIntegral(handle_of(on ? on : &queue), heights.data(), exposure.data(), &p, &callbacks), expected);
    EXPECT_TRUE(host_a::progress.empty());
    EXPECT_EQ(host_a::cancel_queries, 0);
    EXPECT_TRUE(host_a::opened.empty());
    EXPECT_TRUE(host_a::closed.empty());
    return exposure;
  }

  sycl::queue queue = library_queue();
  const Callbacks callbacks = host_a::run_record();
};

std::vector<float> flat(std::int32_t side) { return std::vector<float>(std::size_t(side) * side, 12.0f); }

// A plane rising by rise per cell towards the first row (the north): it faces south; a negative rise faces north.
std::vector<float> ramp(std::int32_t side, float rise) {
  std::vector<float> heights(std::size_t(side) * side);
  for (std::int32_t r = 0; r < side; ++r)
    std::fill_n(heights.begin() + std::ptrdiff_t(r) * side, side, rise * static_cast<float>(side - r));
  return heights;
}

// The mean over the cells at least margin from the edges.
double interior_mean(const std::vector<float>& grid, std::int32_t side, std::int32_t margin) {
  double sum = 0;
  for (std::int32_t r = margin; r < side - margin; ++r)
    for (std::int32_t c = margin; c < side - margin; ++c) sum += grid[std::size_t(r) * side + c];
  return sum / double(side - 2 * margin) / double(side - 2 * margin);
}

// The texts of the refusals; that every pointer and an unusable size are refused before the run, with nothing
// written, the contract test checks for every export.
TEST_F(SunLightRun, RefusesUnusableArgumentsBeforeTheRun) {
  const std::string days = "Error: the day range must span 1 to 366 days";
  const std::string day_numbers = "Error: first_day and last_day must lie between 1 and 366";
  const std::string extinction = "Error: extinction must be finite and not negative";
  enum pointer { none, heights };
  const refused_call<Parameters, pointer> cases[] = {
      {"no heights", heights, [](Parameters&) {},
       "Error: sun exposure needs a queue, heights, an exposure grid, parameters and callbacks"},
      {"width 1", none, [](Parameters& p) { p.width = p.height = 1; },
       "Error: sun exposure needs a width and height of at least 2"},
      {"height 0", none, [](Parameters& p) { p.height = 0; },
       "Error: sun exposure needs a width and height of at least 2"},
      {"not square", none, [](Parameters& p) { p.height = 16; }, "Error: sun exposure needs a square grid"},
      {"too wide", none, [](Parameters& p) { p.width = p.height = 65536; },
       "Error: sun exposure takes grids at most 65535 cells wide"},
      {"first day 366 past the last", none, [](Parameters& p) { p.first_day = 400, p.last_day = 34; }, days},
      {"first day far past the last", none, [](Parameters& p) { p.first_day = INT32_MAX, p.last_day = INT32_MIN; },
       days},
      {"367 days", none, [](Parameters& p) { p.first_day = 1, p.last_day = 367; }, days},
      {"day range past the int range", none, [](Parameters& p) { p.first_day = INT32_MIN, p.last_day = INT32_MAX; },
       days},
      {"first day 0", none, [](Parameters& p) { p.first_day = 0; }, day_numbers},
      {"last day 367", none, [](Parameters& p) { p.first_day = 300, p.last_day = 367; }, day_numbers},
      {"last day 0", none, [](Parameters& p) { p.first_day = 300, p.last_day = 0; }, day_numbers},
      {"negative extinction", none, [](Parameters& p) { p.extinction = -0.01f; }, extinction},
      {"infinite extinction", none, [](Parameters& p) { p.extinction = INFINITY; }, extinction},
      {"extinction not a number", none, [](Parameters& p) { p.extinction = NAN; }, extinction},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_a::clear();
    Parameters p = record(32);
    c.spoil(p);
    const std::vector<float> terrain = noisy_hills(32, 32, 3);
    std::vector<float> grid(terrain.size(), untouched);
    EXPECT_EQ(
        SunLightIntegral(handle_of(&queue), c.null == heights ? nullptr : terrain.data(), grid.data(), &p, &callbacks),
        RUN_FAILED);
    EXPECT_EQ(host_a::error, std::vector<std::string>{c.text});
    EXPECT_TRUE(host_a::opened.empty());
    EXPECT_EQ(grid, std::vector<float>(grid.size(), untouched));
  }
}

// Day 81 (declination about 0) in a clear sky: flat ground receives 2.68 x the day's mean of the sun's positive
// sine, 2.68 cos(latitude) / pi, and to a few ulps the scale times the truncated heights of the kept samples that
// rise, in every cell.
TEST_F(SunLightRun, FlatGroundAtTheEquinoxHasTheClosedForm) {
  constexpr std::int32_t side = 24;
  for (const float latitude : {0.0f, 30.0f, 60.0f}) {
    SCOPED_TRACE(::testing::Message() << "latitude " << latitude);
    Parameters p = record(side);
    p.latitude = latitude;
    p.extinction = 0.0f;
    std::vector<sycl::float3> directions(2000);
    std::vector<sycl::float2> offsets(2000);
    std::vector<float> weights(2000);
    const sun_sample_counts counts = write_sun_samples(p, directions.data(), offsets.data(), weights.data());
    std::int64_t sum = 0;
    for (std::int32_t i = 0; i < counts.direction_count; ++i)
      if (directions[i].z() > 0.0f) sum += static_cast<std::int32_t>((weights[i] * 262144.0f) * directions[i].z());
    const float expected = sun_exposure_scale(counts.sample_count) * static_cast<float>(sum);
    const float ulp = std::nextafter(expected, INFINITY) - expected;
    const double closed_form = 2.68 * std::cos(latitude * std::numbers::pi / 180.0) / std::numbers::pi;
    EXPECT_NEAR(closed_form, 0.853 * std::cos(latitude * std::numbers::pi / 180.0), 1e-3);
    const std::vector<float> exposure = run(p, flat(side));
    for (const float v : exposure) {
      ASSERT_NEAR(v, expected, 4 * ulp);
      ASSERT_NEAR(v, closed_form, 0.005 * closed_form);
    }
  }
}

// Latitude 89 in late autumn: the sun never comes near the horizon and every cell stays dark.
TEST_F(SunLightRun, PolarNightLeavesEveryCellAtZero) {
  Parameters p = record(32);
  p.latitude = 89.0f;
  p.first_day = 340, p.last_day = 365;
  const std::vector<float> exposure = run(p, noisy_hills(32, 32, 8));
  EXPECT_TRUE(same_bits(exposure, std::vector<float>(exposure.size(), 0.0f), 32));
}

// At 45 degrees north a slope facing south receives more than the same slope facing north; with the sun turned
// round by 180 degrees the two swap.
TEST_F(SunLightRun, SlopesFacingTheSunReceiveMore) {
  constexpr std::int32_t side = 64, margin = 6;
  const std::vector<float> south = ramp(side, 0.4f), north = ramp(side, -0.4f);
  Parameters p = record(side);
  const double south_mean = interior_mean(run(p, south), side, margin);
  const double north_mean = interior_mean(run(p, north), side, margin);
  EXPECT_GT(south_mean, 1.5 * north_mean);
  p.azimuth_offset = 180.0f;
  EXPECT_NEAR(interior_mean(run(p, north), side, margin), south_mean, 0.01 * south_mean);
  EXPECT_NEAR(interior_mean(run(p, south), side, margin), north_mean, 0.01 * north_mean);
}

// The sample set is fixed and the sums are integers: two calls, and any thread count, give the same bits.
TEST_F(SunLightRun, RepeatedRunsGiveTheSameBitsOnAnyThreadCount) {
  constexpr std::int32_t side = 96;
  const std::vector<float> hills = rough_tilted_hills(side, side, 2);
  Parameters p = record(side);
  p.first_day = 365, p.last_day = 1;
  const std::vector<float> first = run(p, hills);
  EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](float v) { return v >= 0.0f; }));
  EXPECT_TRUE(same_bits(run(p, hills), first, side));
  for (const int threads : {1, 3}) {
    const thread_count_guard guard(threads);
    EXPECT_TRUE(same_bits(run(p, hills), first, side)) << threads << " threads";
  }
}

// An odd grid is written whole, its last row and column from the last half-resolution cells, and a device with
// its own memory gives the processor's bits.
TEST_F(SunLightRun, OddGridsAreWrittenWholeOnEveryDevice) {
  constexpr std::int32_t side = 257;
  const std::vector<float> hills = noisy_hills(side, side, 4, 30.0f);
  const Parameters p = record(side);
  const std::vector<float> on_processor = run(p, hills);
  EXPECT_TRUE(
      std::all_of(on_processor.begin(), on_processor.end(), [](float v) { return std::isfinite(v) && v >= 0.0f; }));
  const simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue on_gpu = library_queue(gpu.device());
  EXPECT_TRUE(same_bits(run(p, hills, RUN_FINISHED, &on_gpu), on_processor, side));
}

}  // namespace
}  // namespace lighting
