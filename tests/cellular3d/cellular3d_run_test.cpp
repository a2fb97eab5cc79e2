// Cellular3D_Render as a host calls it: silent and worded refusals that touch nothing, the frequency written back,
// the same bits on any thread count and device, the memory estimate against the cells made, memory running out,
// asynchronous errors, notices and progress.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <hostsycl/testing.hpp>
#include <sycl/sycl.hpp>

#include "cellular3d/cellular3d.hpp"
#include "cellular3d/lattice_layout.hpp"
#include "cellular3d/parameters.hpp"
#include "cellular3d/run.hpp"
#include "frame/queues.hpp"
#include "pelorin_terrain.h"
#include "tests/support/device_hog.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/simulated_devices.hpp"
#include "tests/support/terrains.hpp"
#include "tests/support/thread_count_guard.hpp"

namespace {

using namespace test_support;
using strings = std::vector<std::string>;
using notices = std::vector<std::size_t>;

constexpr std::int32_t side = 64;
constexpr std::size_t MiB = std::size_t{1} << 20;

Cellular3DParameters record(std::int32_t generator) {
  return {.width = side,
          .height = side,
          .frequency = 16.0f,
          .mask_strength = 0.1f,
          .extent_x = 1.0f,
          .extent_y = 1.0f,
          .height_range = 0.5f,
          .jitter_x = 1.0f,
          .jitter_y = 1.0f,
          .jitter_z = 1.0f,
          .seed = 5,
          .world_size = 1.0f,
          .z_stretch = 1.0f,
          .generator = generator};
}

// 8 x 8 pixels at an infinite frequency: cells far finer than pixels.
Cellular3DParameters infinite_frequency_over_few_pixels() {
  Cellular3DParameters p = record(1);
  p.width = p.height = 8;
  p.frequency = std::numeric_limits<float>::infinity();
  p.height_range = 1.0f;
  return p;
}

// A record and the bytes its memory notices carry on the processor.
struct notice_case {
  const char* what;
  Cellular3DParameters record;
  std::size_t notice;
};

struct grids {
  std::vector<float> heights = rolling_valley(side, side), ids = std::vector<float>(side * side, -7.0f);
};

class CellularRun : public frame_fixture {
 protected:
  RunStatus run(Cellular3DParameters& p, grids& g, const float* mask = nullptr, sycl::queue* on = nullptr,
                const Callbacks* with = nullptr) {
    return Cellular3D_Render(handle_of(on ? on : &queue), g.heights.data(), mask, g.ids.data(), &p,
                             with ? with : &callbacks);
  }

  sycl::queue queue = library_queue();
  const Callbacks callbacks = host_a::run_record();
  const std::vector<float> mask = noisy_mask(side, side, 9);
};

TEST_F(CellularRun, MissingArgumentsFailWithoutAWordOrAWrite) {
  for (int missing = 0; missing < 5; ++missing) {
    SCOPED_TRACE(missing);
    host_a::clear();
    Cellular3DParameters p = record(1);
    p.frequency = 600.0f;
    grids g;
    const grids before = g;
    EXPECT_EQ(Cellular3D_Render(missing == 0 ? nullptr : handle_of(&queue), missing == 1 ? nullptr : g.heights.data(),
                                nullptr, missing == 2 ? nullptr : g.ids.data(), missing == 3 ? nullptr : &p,
                                missing == 4 ? nullptr : &callbacks),
              RUN_FAILED);
    EXPECT_EQ(p.frequency, 600.0f);
    EXPECT_TRUE(host_a::error.empty());
    EXPECT_TRUE(host_a::opened.empty());
    EXPECT_TRUE(host_a::progress.empty());
    EXPECT_TRUE(same_bits(g.heights, before.heights));
    EXPECT_TRUE(same_bits(g.ids, before.ids));
  }
}

// A refused record gets one text and nothing else: its frequency stays as the host gave it.
TEST_F(CellularRun, RefusedRecordsGiveOneTextAndWriteNothing) {
  const struct {
    const char* what;
    void (*spoil)(Cellular3DParameters&);
    std::string text;
  } cases[] = {
      {"width 0", [](Cellular3DParameters& p) { p.width = 0; },
       "Error: cellular noise needs a width and height of at least 1"},
      {"world_size 0", [](Cellular3DParameters& p) { p.world_size = 0.0f; },
       "Error: world_size must be finite and above 0"},
      {"huge extent", [](Cellular3DParameters& p) { p.extent_y = 1e30f; },
       "Error: the lattice must have fewer than 2^31 cells"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_a::clear();
    Cellular3DParameters p = record(0);
    p.frequency = 600.0f;
    c.spoil(p);
    grids g;
    const grids before = g;
    EXPECT_EQ(run(p, g), RUN_FAILED);
    EXPECT_EQ(p.frequency, 600.0f);
    EXPECT_EQ(host_a::error, strings{c.text});
    EXPECT_TRUE(host_a::opened.empty());
    EXPECT_TRUE(same_bits(g.heights, before.heights));
    EXPECT_TRUE(same_bits(g.ids, before.ids));
  }
}

// 600 and NaN run as 512, which the record reads afterwards; progress 0 once, no cancel query, notices of 64 MiB.
TEST_F(CellularRun, ClampedFrequencyIsWrittenBack) {
  for (const float frequency : {600.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(frequency);
    host_a::clear();
    Cellular3DParameters p = record(1);
    p.frequency = frequency;
    p.extent_x = p.extent_y = 0.05f;
    p.height_range = 0.05f;
    grids g;
    EXPECT_EQ(run(p, g), RUN_FINISHED);
    EXPECT_EQ(p.frequency, 512.0f);
    EXPECT_EQ(host_a::progress, std::vector<double>{0.0});
    EXPECT_EQ(host_a::cancel_queries, 0);
    EXPECT_EQ(host_a::opened, notices{64 * MiB});
    EXPECT_EQ(host_a::closed, notices{64 * MiB});
    EXPECT_TRUE(host_a::error.empty());
  }
}

// Lattice cells finer than pixels: the render makes only the lattice columns its pixels reach, and finishes with
// heights from 0 up and ids in [0, 1], the same on one thread as on all and on a device. An infinite frequency runs
// at the capped frequency, a lattice of 7.7e7 cells of which it makes 40 x 40 of 407 x 407 columns; its notices
// carry the expected run's 2.4 GB.
TEST_F(CellularRun, CellsFinerThanPixelsRenderTheColumnsTheyReach) {
  constexpr std::int32_t few = 8;
  Cellular3DParameters eight_cells_a_pixel = infinite_frequency_over_few_pixels();
  eight_cells_a_pixel.frequency = 64.0f;
  const notice_case cases[] = {
      {"infinite frequency", infinite_frequency_over_few_pixels(), 2'400'000'512},
      {"8 cells a pixel", eight_cells_a_pixel, 64 * MiB},
  };
  const simulated_device gpu(with_memory(usable_device("Small GPU"), 512 * MiB));
  sycl::queue small = library_queue(gpu.device());
  const std::vector<float> terrain = rolling_valley(few, few);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_a::clear();
    const auto render = [&](sycl::queue& on, std::vector<float>& heights, std::vector<float>& ids) {
      Cellular3DParameters p = c.record;
      heights = terrain;
      ids.assign(few * few, -7.0f);
      EXPECT_EQ(Cellular3D_Render(handle_of(&on), heights.data(), nullptr, ids.data(), &p, &callbacks), RUN_FINISHED);
      EXPECT_EQ(p.frequency, cellular3d::estimate_lattice(c.record).frequency);
      EXPECT_LT(p.frequency, 512.0f);
    };
    std::vector<float> heights, ids;
    render(queue, heights, ids);
    EXPECT_EQ(host_a::opened, notices{c.notice});
    for (std::size_t k = 0; k < heights.size(); ++k) {
      EXPECT_TRUE(heights[k] >= 0.0f && heights[k] <= std::numeric_limits<float>::max()) << k;
      EXPECT_TRUE(ids[k] >= 0.0f && ids[k] <= 1.0f) << k;
    }
    EXPECT_GT(std::count_if(heights.begin(), heights.end(), [](float h) { return h > 0.0f; }), 0);
    std::vector<float> other_heights, other_ids;
    {
      const thread_count_guard one(1);
      render(queue, other_heights, other_ids);
    }
    EXPECT_TRUE(same_bits(other_heights, heights, few));
    EXPECT_TRUE(same_bits(other_ids, ids, few));
    if (c.notice + 256 * MiB > 512 * MiB) continue;  // beyond the small device with the check's margin
    render(small, other_heights, other_ids);
    EXPECT_TRUE(same_bits(other_heights, heights, few));
    EXPECT_TRUE(same_bits(other_ids, ids, few));
  }
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

// Both notices carry the expected run's bytes: 12 per pixel and 24 per cell of the estimated lattice, at the
// capped frequency for one pixel, though the render makes only the 5 x 5 columns of its margins.
TEST_F(CellularRun, NoticesCarryTheExpectedRunsBytes) {
  Cellular3DParameters one_pixel = record(1);
  one_pixel.width = one_pixel.height = 1;
  one_pixel.extent_x = one_pixel.extent_y = 10.0f;
  one_pixel.height_range = 1.0f;
  one_pixel.frequency = 100.0f;
  Cellular3DParameters dense = record(1);
  dense.frequency = 140.0f;
  dense.height_range = 1.0f;
  const notice_case cases[] = {
      {"one pixel, capped", one_pixel, 2'400'000'000},
      {"145 x 145 x 145 expected cells over 64 x 64 pixels", dense, 12 * 64 * 64 + 24 * 145 * 145 * 145},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_a::clear();
    Cellular3DParameters p = c.record;
    std::vector<float> heights = rolling_valley(p.width, p.height), ids(heights.size());
    EXPECT_EQ(Cellular3D_Render(handle_of(&queue), heights.data(), nullptr, ids.data(), &p, &callbacks), RUN_FINISHED);
    EXPECT_EQ(host_a::opened, notices{c.notice});
    EXPECT_EQ(host_a::closed, notices{c.notice});
  }
}

// The capped frequency reaches the record before the device turns the run down, by the expected run's 2.4 GB,
// without a notice: the worked example and an infinite frequency over 8 x 8 pixels.
TEST_F(CellularRun, CappedFrequencyIsWrittenBackWhenTheDeviceIsTooSmall) {
  const simulated_device gpu(with_memory(usable_device("Small GPU"), 512 * MiB));
  sycl::queue small = library_queue(gpu.device());
  Cellular3DParameters worked_example = record(1);
  worked_example.width = worked_example.height = 1024;
  worked_example.extent_x = worked_example.extent_y = 10.0f;
  worked_example.height_range = 1.0f;
  worked_example.frequency = 100.0f;
  for (const Cellular3DParameters& given : {worked_example, infinite_frequency_over_few_pixels()}) {
    SCOPED_TRACE(given.width);
    host_a::clear();
    Cellular3DParameters p = given;
    const std::size_t pixels = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
    std::vector<float> heights(pixels, 1.0f), ids(pixels, 2.0f);
    EXPECT_EQ(Cellular3D_Render(handle_of(&small), heights.data(), nullptr, ids.data(), &p, &callbacks),
              RUN_OUT_OF_DEVICE_MEMORY);
    EXPECT_EQ(p.frequency, cellular3d::estimate_lattice(given).frequency);
    EXPECT_LT(p.frequency, std::min(given.frequency, 512.0f));
    EXPECT_TRUE(host_a::opened.empty());
    EXPECT_TRUE(host_a::error.empty());
    EXPECT_EQ(heights, std::vector<float>(pixels, 1.0f));
    EXPECT_EQ(ids, std::vector<float>(pixels, 2.0f));
  }
  EXPECT_NEAR(cellular3d::estimate_lattice(worked_example).frequency, 98.0602f, 5e-5f);
}

// Sizing the lattice reads every height, so a device that cannot hold even the pixel grids turns the run down before
// a height is read: here the grids the record names are far larger than what the caller passes, which a read would
// overrun. The frequency the run would take still reaches the record.
TEST_F(CellularRun, ADeviceTooSmallForThePixelGridsTurnsTheRunDownBeforeAHeightIsRead) {
  const simulated_device gpu(with_memory(usable_device("Small GPU"), 512 * MiB));
  sycl::queue small = library_queue(gpu.device());
  Cellular3DParameters p = record(1);
  p.width = p.height = 1 << 20;
  p.frequency = std::numeric_limits<float>::infinity();
  float height = 1.0f, id = 2.0f;
  EXPECT_EQ(Cellular3D_Render(handle_of(&small), &height, nullptr, &id, &p, &callbacks), RUN_OUT_OF_DEVICE_MEMORY);
  EXPECT_EQ(p.frequency, 512.0f);
  EXPECT_TRUE(host_a::opened.empty());
  EXPECT_TRUE(host_a::error.empty());
  EXPECT_EQ(height, 1.0f);
  EXPECT_EQ(id, 2.0f);
}

// Both generators, with and without a mask: the same bits on one thread, on all and on a device with memory of its
// own; the generators differ.
TEST_F(CellularRun, SameBitsOnAnyThreadCountAndDevice) {
  const simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue on_gpu = library_queue(gpu.device());
  std::vector<float> heights_of_generator[2];
  for (const std::int32_t generator : {0, 1}) {
    SCOPED_TRACE(generator);
    Cellular3DParameters p = record(generator);
    grids all;
    ASSERT_EQ(run(p, all, mask.data()), RUN_FINISHED);
    {
      const thread_count_guard one(1);
      grids single;
      ASSERT_EQ(run(p, single, mask.data()), RUN_FINISHED);
      EXPECT_TRUE(same_bits(single.heights, all.heights, side));
      EXPECT_TRUE(same_bits(single.ids, all.ids, side));
    }
    grids device;
    ASSERT_EQ(run(p, device, mask.data(), &on_gpu), RUN_FINISHED);
    EXPECT_TRUE(same_bits(device.heights, all.heights, side));
    EXPECT_TRUE(same_bits(device.ids, all.ids, side));
    grids unmasked;
    ASSERT_EQ(run(p, unmasked), RUN_FINISHED);
    EXPECT_FALSE(same_bits(unmasked.heights, all.heights));
    heights_of_generator[generator] = all.heights;
  }
  EXPECT_FALSE(same_bits(heights_of_generator[0], heights_of_generator[1]));
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

// From fuzzing: 2.9 million levels per height unit over a 23 x 23 terrain that lies below them all. The lattice
// leaves out the empty levels (it took 1.7 GB), and every pixel shows no cell.
TEST_F(CellularRun, TerrainBelowATallLatticeShowsNoCell) {
  Cellular3DParameters p{.width = 23,
                         .height = 23,
                         .frequency = 0.25f,
                         .mask_strength = 0.0609375f,
                         .extent_x = 1.0f,
                         .extent_y = 0.5703125f,
                         .height_range = 1.0f,
                         .jitter_x = 0.546875f,
                         .jitter_y = 1.3828125f,
                         .jitter_z = 1.0f,
                         .seed = 0x3acccccc,
                         .world_size = std::bit_cast<float>(0x33bbb1bau),
                         .z_stretch = 1.0f,
                         .generator = 0};
  std::vector<float> heights(23 * 23, -0.4375f), ids(heights.size(), -7.0f);
  EXPECT_EQ(Cellular3D_Render(handle_of(&queue), heights.data(), nullptr, ids.data(), &p, &callbacks), RUN_FINISHED);
  EXPECT_TRUE(same_bits(heights, std::vector<float>(heights.size(), 0.0f)));
  EXPECT_TRUE(same_bits(ids, std::vector<float>(ids.size(), 0.0f)));
}

// Margins alone across (extents 0) and 1.6e8 levels per height unit: the cap lowers the frequency until the
// estimate counts 1e8 cells (2.4 GB), but the margins do not shrink, and the lattice under a terrain at 1 holds
// 1.2e9 cells (28 GB). The device check counts those, and turns the run down before it starts.
TEST_F(CellularRun, DeviceCheckCountsTheLatticeBuilt) {
  const simulated_device gpu(with_memory(usable_device("Sim GPU"), 4096 * MiB));
  sycl::queue on_gpu = library_queue(gpu.device());
  Cellular3DParameters p = record(1);
  p.width = p.height = 23;
  p.extent_x = p.extent_y = 0.0f;
  p.world_size = 1e-7f;
  p.height_range = p.z_stretch = 1.0f;
  grids g;
  g.heights.assign(23 * 23, 1.0f);
  g.ids.resize(g.heights.size());
  const grids before = g;
  EXPECT_EQ(run(p, g, nullptr, &on_gpu), RUN_OUT_OF_DEVICE_MEMORY);
  EXPECT_TRUE(host_a::opened.empty());
  EXPECT_TRUE(host_a::error.empty());
  EXPECT_TRUE(same_bits(g.heights, before.heights));
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

// The cell arrays that a render allocates on a device are the cells of its layout, which the estimate covers: the
// whole lattice where pixels are as fine as cells, the columns its pixels reach where cells are finer.
TEST_F(CellularRun, EstimateCoversTheCellArraysTheRenderAllocates) {
  const struct {
    const char* what;
    Cellular3DParameters record;
  } cases[] = {
      {"16 cells across 64 pixels", record(1)},
      {"infinite frequency over 8 x 8 pixels", infinite_frequency_over_few_pixels()},
  };
  const simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue on_gpu = library_queue(gpu.device());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Cellular3DParameters p = c.record;
    const std::vector<float> heights = rolling_valley(p.width, p.height);
    const cellular3d::planned_run plan = cellular3d::plan_run(p, heights.data());
    const cellular3d::Cellular3D module(on_gpu, plan.params, callbacks, plan.terrain_top);
    const std::uint64_t pixel_bytes = 12 * static_cast<std::uint64_t>(p.width) * static_cast<std::uint64_t>(p.height);
    EXPECT_EQ(gpu.counters().bytes_in_use, 24 * cellular3d::layout_of(plan.params, plan.terrain_top).cells());
    EXPECT_LE(pixel_bytes + gpu.counters().bytes_in_use, plan.memory_estimate);
  }
}

// A host that takes device memory between the check and the run: the lattice's arrays do not fit.
TEST_F(CellularRun, DeviceMemoryRunningOutGivesTwoAndTheMemoryText) {
  Cellular3DParameters p = record(1);
  const std::uint64_t estimate = cellular3d::memory_estimate(p);
  const device_config config = with_memory(usable_device("Sim GPU"), 257 * MiB + estimate);
  const simulated_device gpu(config);
  sycl::queue small = library_queue(gpu.device());
  Callbacks hungry = device_hog::record<host_b>(small, config.memory_capacity - 1024);
  grids g;
  const grids before = g;
  EXPECT_EQ(run(p, g, nullptr, &small, &hungry), RUN_OUT_OF_DEVICE_MEMORY);
  ASSERT_TRUE(device_hog::release());
  EXPECT_EQ(host_b::error,
            strings{"Memory allocation error on device Sim GPU (CUDA): Failed to allocate memory on device"});
  EXPECT_TRUE(same_bits(g.heights, before.heights));
  EXPECT_EQ(host_b::closed, host_b::opened);
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

TEST_F(CellularRun, AsynchronousErrorFailsTheRun) {
  for (const std::size_t failing_launch : {1, 4}) {
    SCOPED_TRACE(failing_launch);
    host_a::clear();
    simulated_device gpu(usable_device("Sim GPU"));
    sycl::queue on_gpu = library_queue(gpu.device());
    gpu.fail_launch(failing_launch, sycl_error("launch timed out"));
    Cellular3DParameters p = record(0);
    grids g;
    EXPECT_EQ(run(p, g, nullptr, &on_gpu), RUN_FAILED);
    EXPECT_EQ(host_a::error, strings{"Caught asynchronous SYCL exception: launch timed out"});
    EXPECT_EQ(host_a::closed.size(), 1u);
  }
}

}  // namespace
