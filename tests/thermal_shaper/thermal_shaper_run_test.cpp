#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "frame/queues.hpp"
#include "shaper_test_support.hpp"
#include "tests/support/device_hog.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/simulated_devices.hpp"
#include "tests/support/work_item_order.hpp"
#include "thermal_shaper/shaping_schedule.hpp"
#include "thermal_shaper/thermal_shaper.hpp"

namespace {

using namespace shaper_test;
using thermal_shaper::Parameters;
using thermal_shaper::ThermalShaper;
using strings = std::vector<std::string>;
using notices = std::vector<std::size_t>;

constexpr std::int32_t width = 64, height = 48;
constexpr std::size_t grid_bytes = width * height * sizeof(float);
constexpr std::size_t MiB = std::size_t{1} << 20;

// Five levels (ratio 21.3, the coarsest weighted 0.415), slopes around the response's midpoint.
Parameters pyramid_parameters(float strength, float blend = 1.0f) {
  return {width, height, 300.0f, 3200.0f, 100.0f, blend, strength, 1.0f};
}

class ThermalShaperRunTest : public frame_fixture {
 protected:
  sycl::queue cpu_queue = library_queue();
  const floats terrain = rough_tilted_hills(width, height, 7);

  RunStatus run(sycl::queue& queue, floats& heights, const Parameters& params, const float* mask = nullptr,
                const Callbacks& record = host_b::run_record()) {
    return ThermalShaper_Process(handle_of(&queue), heights.data(), mask, &params, &record);
  }

  floats shaped(sycl::queue& queue, const Parameters& params, const float* mask = nullptr, floats heights = {}) {
    if (heights.empty()) heights = terrain;
    EXPECT_EQ(run(queue, heights, params, mask), RUN_FINISHED);
    return heights;
  }
};

// Sizes the shaper cannot take are refused at once; that every pointer (without a text) and a width of 0 are
// refused so, with nothing written, the contract test checks for every export.
TEST_F(ThermalShaperRunTest, UnusableSizesAreRefusedAtOnce) {
  floats heights = terrain;
  const Parameters usable = pyramid_parameters(1.0f);
  Parameters negative_rows = usable, too_many_cells = usable;
  negative_rows.height = -3;
  too_many_cells.width = too_many_cells.height = 46341;  // just over 2^31 cells
  for (const Parameters* sized : {&negative_rows, &too_many_cells}) {
    host_b::clear();
    EXPECT_EQ(run(cpu_queue, heights, *sized), RUN_FAILED);
    ASSERT_EQ(host_b::error.size(), 1u);
    EXPECT_EQ(host_b::error[0].rfind("Error: ", 0), 0u) << host_b::error[0];
  }
  EXPECT_TRUE(host_b::opened.empty());
  EXPECT_TRUE(host_b::progress.empty());
  EXPECT_TRUE(same_bits(heights, terrain, width));
}

// Parameters whose arithmetic would leave the finite numbers end the run with a text, before any grid is made.
TEST_F(ThermalShaperRunTest, UnusableParametersEndTheRunWithAnErrorText) {
  const struct {
    const char* what;
    void (*spoil)(Parameters&);
    const char* text;
  } cases[] = {
      {"scale 0", [](Parameters& p) { p.scale = 0.0f; }, "Error: scale is 0"},
      {"slope divisor 0", [](Parameters& p) { p.slope_divisor = 0.0f; }, "Error: slope_divisor is 0"},
      {"NaN blend", [](Parameters& p) { p.blend = std::numeric_limits<float>::quiet_NaN(); },
       "Error: blend is not finite"},
      {"negative ratio", [](Parameters& p) { p.level_span = -1.0f; },
       "Error: width x level_span / scale is negative or not finite"},
      {"negative slope scale", [](Parameters& p) { p.scale = -p.scale, p.level_span = -p.level_span; },
       "Error: scale and slope_divisor must have the same sign"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_b::clear();
    Parameters params = pyramid_parameters(1.0f);
    c.spoil(params);
    floats heights = terrain;
    EXPECT_EQ(run(cpu_queue, heights, params), RUN_FAILED);
    EXPECT_EQ(host_b::error, strings{c.text});
    EXPECT_EQ(host_b::opened, host_b::closed);
    EXPECT_EQ(host_b::opened.size(), 1u);
    EXPECT_TRUE(same_bits(heights, terrain, width));
  }
}

// The mask from which fuzzing got heights that were not finite, with any blend: refused inside the run, after its
// memory notice, with the heights as they came.
TEST_F(ThermalShaperRunTest, ANegativeMaskEndsTheRunWithAnErrorText) {
  constexpr std::int32_t side = 32;
  const floats smooth = rolling_valley(side, side);
  const floats mask(smooth.size(), -1.0f);
  for (const float blend : {1.0f, 0.0f}) {
    SCOPED_TRACE(blend);
    host_b::clear();
    const Parameters found{side, side, 1000.0f, 1.0f, 100.0f, blend, 1.0f, 1.0f};
    floats heights = smooth;
    EXPECT_EQ(run(cpu_queue, heights, found, mask.data()), RUN_FAILED);
    EXPECT_EQ(host_b::error, strings{"Error: mask values must be finite and not negative"});
    EXPECT_EQ(host_b::opened, host_b::closed);
    EXPECT_EQ(host_b::opened.size(), 1u);
    EXPECT_TRUE(same_bits(heights, smooth, side));
  }
}

// Masks at the edges of their range (0, 1, and weights far above 1) give finite heights, and a blend of 0 gives the
// input back.
TEST_F(ThermalShaperRunTest, MasksAtTheEdgesOfTheirRangeGiveFiniteHeights) {
  for (const float weight : {0.0f, 1.0f, 1e30f}) {
    SCOPED_TRACE(weight);
    const floats mask(terrain.size(), weight);
    for (const float strength : {2.0f, -2.0f}) {
      const floats heights = shaped(cpu_queue, pyramid_parameters(strength), mask.data());
      EXPECT_TRUE(std::all_of(heights.begin(), heights.end(), [](float h) { return std::isfinite(h); }));
      EXPECT_TRUE(same_bits(shaped(cpu_queue, pyramid_parameters(strength, 0.0f), mask.data()), terrain, width));
    }
  }
}

// The sign of strength only says whether the terrain is shaped upside down: negating both the input and the
// strength negates the result exactly.
TEST_F(ThermalShaperRunTest, NegatedInputWithNegatedStrengthGivesTheNegatedResult) {
  const floats mask = stepped_mask(terrain.size(), 7);
  for (const float strength : {0.7f, 2.5f}) {
    for (const float* mask_data : {static_cast<const float*>(nullptr), static_cast<const float*>(mask.data())}) {
      SCOPED_TRACE(std::to_string(strength) + (mask_data ? ", masked" : ""));
      const floats upright = shaped(cpu_queue, pyramid_parameters(strength, 0.8f), mask_data);
      const floats upside_down = shaped(cpu_queue, pyramid_parameters(-strength, 0.8f), mask_data, negated(terrain));
      EXPECT_FALSE(same_bits(upright, terrain, width)) << "the run changed nothing";
      EXPECT_TRUE(same_bits(upside_down, negated(upright), width));
    }
  }
}

// Slope scales (columns x scale / slope_divisor) far beyond any terrain's, on which fuzzing got NaN from smooth
// heights: slopes and lowerings overflow, the cells are worked out in height units, and the heights come back
// finite, with a blend of 0 as they came.
TEST_F(ThermalShaperRunTest, OverflowingSlopeScalesGiveFiniteHeights) {
  const struct {
    const char* what;
    std::int32_t width, height;
    float slope_divisor, strength;
    bool zero_mask;
  } cases[] = {
      {"16 x 16, slope_divisor 1e-20", 16, 16, 1e-20f, 0.0f, false},
      {"1 x 43, slope_divisor 1e-27", 1, 43, 1e-27f, 0.0f, false},
      {"16 x 16, strong", 16, 16, 1e-20f, 3.0f, false},
      {"16 x 16, negative strength", 16, 16, 1e-20f, -3.0f, false},
      {"16 x 16, masked to 0", 16, 16, 1e-20f, 3.0f, true},
      {"1 x 43, strong", 1, 43, 1e-27f, 3.0f, false},
  };
  for (const auto& c : cases) {
    const floats smooth = rolling_valley(c.width, c.height);
    const floats zeros(smooth.size(), 0.0f);
    for (const float blend : {0.0f, 1.0f}) {
      SCOPED_TRACE(std::string(c.what) + ", blend " + std::to_string(blend));
      const Parameters found{c.width, c.height, 1.0f, c.slope_divisor, 1.0f, blend, c.strength, 0.0f};
      const floats heights = shaped(cpu_queue, found, c.zero_mask ? zeros.data() : nullptr, smooth);
      EXPECT_TRUE(std::all_of(heights.begin(), heights.end(), [](float h) { return std::isfinite(h); }));
      if (blend == 0.0f) EXPECT_TRUE(same_bits(heights, smooth, c.width));
    }
  }
}

// A blend of 0 gives the input bit for bit, negative zeros included.
TEST_F(ThermalShaperRunTest, BlendZeroKeepsNegativeZeros) {
  floats input = terrain;
  for (std::size_t i = 0; i < input.size(); i += 3) input[i] = -0.0f;
  for (const float strength : {1.5f, -1.5f}) {
    SCOPED_TRACE(strength);
    EXPECT_TRUE(same_bits(shaped(cpu_queue, pyramid_parameters(strength, 0.0f), nullptr, input), input, width));
  }
}

TEST_F(ThermalShaperRunTest, BlendWeighsTheShapedHeightsAgainstTheInput) {
  for (const float strength : {1.5f, -1.5f}) {
    SCOPED_TRACE(strength);
    EXPECT_TRUE(same_bits(shaped(cpu_queue, pyramid_parameters(strength, 0.0f)), terrain, width));
    const floats full = shaped(cpu_queue, pyramid_parameters(strength, 1.0f));
    for (const float blend : {0.25f, -0.5f, 2.0f}) {
      const floats blended = shaped(cpu_queue, pyramid_parameters(strength, blend));
      for (std::size_t i = 0; i < terrain.size(); ++i)
        ASSERT_NEAR(blended[i], terrain[i] + blend * (full[i] - terrain[i]), 1e-5f * (1.0f + std::fabs(terrain[i])))
            << "blend " << blend << ", cell " << i;
    }
  }
}

// A plane on a one-level pyramid: away from the borders every pass moves it by the closed form of one pass, up
// for a strength that is not negative (shaped upside down) and down for a negative one.
TEST_F(ThermalShaperRunTest, PlaneOnASingleLevelMovesByTheSumOfItsPasses) {
  constexpr double a = 0.3, b = -0.2;
  floats plane(terrain.size());
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) plane[y * width + x] = static_cast<float>(a * x + b * y);
  // Ratio 1: depth 0, smoothed to 0.238; the root alone gets that fraction of 64 passes. Slope scale 64.
  const thermal_shaper::level_passes passes = thermal_shaper::plan_level_passes(0, 0.238406f, 64.0f);
  ASSERT_EQ(passes.count, 16);
  const double gradient = std::hypot(a, b);
  const double response = 1.0 - 1.0 / (1.0 + std::pow(0.1 * 64.0 * gradient, 0.7071));
  const double steepest_drop = 0.7071 * (std::fabs(a) + std::fabs(b));
  for (const float strength : {0.5f, -0.5f, 3.0f}) {
    SCOPED_TRACE(strength);
    double moved = 0;
    for (std::int32_t pass = 0; pass < passes.count; ++pass) {
      const double weight = std::fabs(strength) * (pass + 1 < passes.count ? 1.0 : passes.last_weight);
      moved += std::min(response * weight * gradient, steepest_drop);
    }
    const floats result = shaped(cpu_queue, {width, height, 64.0f, 64.0f, 1.0f, 1.0f, strength, 1.0f}, nullptr, plane);
    const double direction = strength < 0 ? -1.0 : 1.0;
    for (std::int32_t y = passes.count + 1; y < height - passes.count - 1; ++y)
      for (std::int32_t x = passes.count + 1; x < width - passes.count - 1; ++x)
        ASSERT_NEAR(result[y * width + x], plane[y * width + x] + direction * moved, 1e-4) << y << ", " << x;
  }
}

// A mask of ones weighs nothing, a mask of zeros leaves only the rise of pits (as strength 0 does on a pyramid
// of one level, whose pass budget no strength changes); a device with memory of its own gives the same bits as
// the host in place.
TEST_F(ThermalShaperRunTest, MaskWeighsTheLoweringAndEveryDeviceGivesTheSameBits) {
  const floats ones(terrain.size(), 1.0f), zeros(terrain.size(), 0.0f);
  const floats unmasked = shaped(cpu_queue, pyramid_parameters(1.2f));
  EXPECT_TRUE(same_bits(shaped(cpu_queue, pyramid_parameters(1.2f), ones.data()), unmasked, width));
  const auto single_level = [](float strength) { return Parameters{width, height, 64, 64, 1, 1, strength, 1}; };
  const floats pits_only = shaped(cpu_queue, single_level(0.0f));
  EXPECT_FALSE(same_bits(pits_only, terrain, width));
  EXPECT_TRUE(same_bits(shaped(cpu_queue, single_level(2.0f), zeros.data()), pits_only, width));

  const floats mask = stepped_mask(terrain.size(), 11);
  const floats masked_mask = mask;
  const simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue gpu_queue = library_queue(gpu.device());
  EXPECT_TRUE(same_bits(shaped(gpu_queue, pyramid_parameters(-0.9f), mask.data()),
                        shaped(cpu_queue, pyramid_parameters(-0.9f), mask.data()), width));
  EXPECT_EQ(mask, masked_mask) << "the mask is never written";
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

TEST_F(ThermalShaperRunTest, ResultsDoNotDependOnTheWorkItemOrder) {
  floats mask(terrain.size());
  for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<float>(i % 11) / 10.0f;
  const auto run = [&] { return shaped(cpu_queue, pyramid_parameters(1.2f), mask.data()); };
  EXPECT_TRUE(same_bits(with_work_item_order(work_item_order::shuffled(20240613), run),
                        with_work_item_order(work_item_order::in_order(), run), width));
}

TEST_F(ThermalShaperRunTest, ReportsProgressOnceAndNeverAsksToStop) {
  host_b::cancel_answer = true;
  const Parameters params = pyramid_parameters(-2.0f);
  const Parameters before = params;
  floats heights = terrain;
  EXPECT_EQ(run(cpu_queue, heights, params), RUN_FINISHED);
  EXPECT_EQ(host_b::progress, std::vector<double>{0.0});
  EXPECT_EQ(host_b::cancel_queries, 0);
  EXPECT_EQ(host_b::opened, notices{64 * MiB});
  EXPECT_EQ(host_b::closed, notices{64 * MiB});
  EXPECT_EQ(std::memcmp(&params, &before, sizeof params), 0) << "the caller's record is never written";
}

// Device memory running out at any point of a run, also after the terrain was turned upside down or partly
// shaped: the allocation fails the run and the heights come back as they were.
TEST_F(ThermalShaperRunTest, RunOutOfMemoryAnywhereLeavesTheHeightsAsTheyCame) {
  const Parameters params = pyramid_parameters(1.0f);
  const floats expected = shaped(cpu_queue, params);
  const std::size_t peak = 4 * grid_bytes;  // heights, detail, the unshaped copy and the root's pass grid
  int failures_after_kernels = 0;
  for (std::size_t room = 0; room <= peak; room += 1024) {
    SCOPED_TRACE(room);
    const simulated_device gpu(with_memory(usable_device("Small GPU"), room));
    sycl::queue queue = library_queue(gpu.device());
    floats heights = terrain;
    bool failed = false;
    try {
      ThermalShaper shaper(queue, heights.data(), nullptr, params, host_b::run_record());
      shaper.process();
    } catch (const sycl::exception& e) {
      failed = true;
      EXPECT_EQ(e.code(), sycl::make_error_code(sycl::errc::memory_allocation));
    }
    EXPECT_EQ(failed, room < peak);
    EXPECT_TRUE(same_bits(heights, failed ? terrain : expected, width));
    EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
    if (failed && gpu.counters().kernel_launches > 0) ++failures_after_kernels;
  }
  EXPECT_GE(failures_after_kernels, 5) << "too few runs failed after the terrain was inverted";
  EXPECT_EQ(pending_async_errors(), 0u);
}

// The same through the export: a host that takes device memory between the check and the run.
TEST_F(ThermalShaperRunTest, ExportReportsMemoryRunningOutMidRun) {
  const std::uint64_t estimate = thermal_shaper::memory_estimate(pyramid_parameters(1.0f), false);
  const device_config config = with_memory(usable_device("Sim GPU"), 256 * MiB + estimate);
  const simulated_device gpu(config);
  sycl::queue queue = library_queue(gpu.device());
  // The pyramid does not fit.
  const Callbacks record =
      device_hog::record<host_b>(queue, config.memory_capacity - (3 * grid_bytes + grid_bytes / 8));
  floats heights = terrain;
  EXPECT_EQ(run(queue, heights, pyramid_parameters(1.0f), nullptr, record), RUN_OUT_OF_DEVICE_MEMORY);
  ASSERT_TRUE(device_hog::release());
  EXPECT_GT(gpu.counters().kernel_launches, 0u) << "the run failed before the terrain was inverted";
  EXPECT_EQ(host_b::error,
            strings{"Memory allocation error on device Sim GPU (CUDA): Failed to allocate memory on device"});
  EXPECT_TRUE(same_bits(heights, terrain, width));
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
  EXPECT_EQ(host_b::closed, host_b::opened);
}

// A kernel that fails posts an asynchronous error; the next allocation's probe delivers it (it must not drop it),
// the run returns 3 and the heights come back as they were, whichever kernel it was.
TEST_F(ThermalShaperRunTest, FailedKernelLeavesTheHeightsAsTheyCame) {
  simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue queue = library_queue(gpu.device());
  const Parameters params = pyramid_parameters(1.0f);
  shaped(queue, params);
  const std::size_t launches = gpu.counters().kernel_launches;
  for (const std::size_t failing : {std::size_t{1}, launches / 2, launches}) {
    SCOPED_TRACE(std::to_string(failing) + " of " + std::to_string(launches));
    host_a::clear();
    gpu.fail_launch(failing, sycl_error("launch timed out"));
    floats heights = terrain;
    EXPECT_EQ(run(queue, heights, params), RUN_FAILED);
    EXPECT_EQ(host_a::error, strings{"Caught asynchronous SYCL exception: launch timed out"});
    EXPECT_TRUE(same_bits(heights, terrain, width));
  }
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

}  // namespace
