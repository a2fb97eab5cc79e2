// DebrisSimulation as a host calls it: refusals, what the run leaves in each grid, thread counts, and devices
// that run out of memory, fail asynchronously or hold the grids apart from the caller's memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <hostsycl/testing.hpp>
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

constexpr std::uint32_t side = 48;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float untouched = -7.0f;  // what the caller's speed trail holds before a run

DebrisParameters parameters(std::uint32_t particle_count) {
  return {.resolution = side,
          .extent = 100.0f,
          .height_scale = 4.0f,
          .particle_count = particle_count,
          .max_size = 2.0f,
          .min_size = 0.5f,
          .friction = 0.3f,
          .deflection = 0.5f,
          .seed = 11};
}

struct grids {
  std::vector<float> height = rough_tilted_hills(side, side, 21);
  std::vector<float> rock_value = std::vector<float>(side * side, nan);
  std::vector<float> debris_mask = std::vector<float>(side * side, nan);
  std::vector<float> speed_trail = std::vector<float>(side * side, untouched);
};

class DebrisRun : public frame_fixture {
 protected:
  grids run(const DebrisParameters& p, sycl::queue* on = nullptr) {
    grids g;
    status = DebrisSimulation(handle_of(on ? on : &queue), g.height.data(), g.rock_value.data(), g.debris_mask.data(),
                              g.speed_trail.data(), &p, &callbacks);
    return g;
  }

  sycl::queue queue = library_queue();
  const Callbacks callbacks = host_a::record();
  RunStatus status = -1;
};

// The text of a missing pointer; that every pointer and an unusable size are refused before the run, with nothing
// written, the contract test checks for every export.
TEST_F(DebrisRun, RefusesUnusableArgumentsBeforeTheRun) {
  const DebrisParameters p = parameters(50);
  grids g;
  const grids before = g;
  EXPECT_EQ(DebrisSimulation(handle_of(&queue), g.height.data(), g.rock_value.data(), nullptr, g.speed_trail.data(), &p,
                             &callbacks),
            RUN_FAILED);
  EXPECT_EQ(host_a::error,
            std::vector<std::string>{"Error: debris simulation needs a queue, four grids, parameters and callbacks"});
  EXPECT_TRUE(same_bits(g.height, before.height));
}

TEST_F(DebrisRun, NoParticlesClearTheRockGridsAndLeaveTheRest) {
  const grids before;
  const grids after = run(parameters(0));
  EXPECT_EQ(status, RUN_FINISHED);
  EXPECT_TRUE(same_bits(after.height, before.height));
  EXPECT_TRUE(same_bits(after.speed_trail, before.speed_trail));
  EXPECT_EQ(after.rock_value, std::vector<float>(side * side, 0.0f));
  EXPECT_EQ(after.debris_mask, std::vector<float>(side * side, 0.0f));
  EXPECT_EQ(host_a::progress, std::vector<double>{0.0});
  EXPECT_EQ(host_a::cancel_queries, 0);
}

// Rocks only raise the terrain, each raised cell takes a rock's value in [0, 1], and the mask is exactly where
// the values are.
TEST_F(DebrisRun, RocksRaiseTheTerrainAndTheMaskFollowsTheirValues) {
  DebrisParameters p = parameters(1500);
  p.max_size = 8.0f;  // rocks up to four cells wide
  p.friction = 0.8f;
  const grids before;
  const grids after = run(p);
  ASSERT_EQ(status, RUN_FINISHED);
  std::size_t raised = 0;
  for (std::size_t cell = 0; cell < before.height.size(); ++cell) {
    const float value = after.rock_value[cell];
    EXPECT_GE(after.height[cell], before.height[cell]) << cell;
    EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << cell;
    EXPECT_EQ(after.debris_mask[cell], value > 0.0f ? 1.0f : 0.0f) << cell;
    if (value > 0.0f) EXPECT_GT(after.height[cell], before.height[cell]) << cell;
    raised += after.height[cell] > before.height[cell];
  }
  EXPECT_GT(raised, before.height.size() / 10);
}

// Particles that never move are drawn only when render_unmoved is a non-zero byte: on flat ground nothing moves.
TEST_F(DebrisRun, FlatGroundDrawsRocksOnlyWhenUnmovedParticlesRender) {
  for (const std::uint8_t render_unmoved : {0, 2}) {
    SCOPED_TRACE(static_cast<int>(render_unmoved));
    DebrisParameters p = parameters(300);
    p.render_unmoved = render_unmoved;
    grids g;
    g.height.assign(g.height.size(), 5.0f);
    status = DebrisSimulation(handle_of(&queue), g.height.data(), g.rock_value.data(), g.debris_mask.data(),
                              g.speed_trail.data(), &p, &callbacks);
    ASSERT_EQ(status, RUN_FINISHED);
    const bool drawn = std::any_of(g.height.begin(), g.height.end(), [](float h) { return h != 5.0f; });
    EXPECT_EQ(drawn, render_unmoved != 0);
    EXPECT_EQ(std::count(g.rock_value.begin(), g.rock_value.end(), 0.0f) == std::ssize(g.rock_value),
              render_unmoved == 0);
  }
}

// Particles stop at their first position outside the square and are drawn there: on a plane that falls towards
// column 0 every particle slides out across that edge, and the only rocks are the parts of theirs that reach back
// into the first columns (rocks under one cell wide cover 3 x 3 cells about their particle).
TEST_F(DebrisRun, ParticlesThatSlideOutAreDrawnAlongTheEdgeTheyCrossed) {
  grids g;
  for (std::uint32_t y = 0; y < side; ++y)
    for (std::uint32_t x = 0; x < side; ++x) g.height[y * side + x] = 0.6f * static_cast<float>(x);
  const grids before = g;
  const DebrisParameters p = parameters(600);
  status = DebrisSimulation(handle_of(&queue), g.height.data(), g.rock_value.data(), g.debris_mask.data(),
                            g.speed_trail.data(), &p, &callbacks);
  ASSERT_EQ(status, RUN_FINISHED);
  std::size_t raised = 0;
  for (std::size_t cell = 0; cell < g.height.size(); ++cell) {
    if (g.height[cell] == before.height[cell]) continue;
    EXPECT_LT(cell % side, 2u) << cell;
    ++raised;
  }
  EXPECT_GT(raised, side / 2);
}

// The 1025th particle is a batch of its own after the same first batch: it adds one rock of at most F x F cells
// (F = 3 for rocks under one cell) and lowers nothing.
TEST_F(DebrisRun, OneMoreParticleAddsAtMostOneRock) {
  const grids full_batch = run(parameters(1024));
  const grids one_more = run(parameters(1025));
  ASSERT_EQ(status, RUN_FINISHED);
  int changed = 0;
  for (std::size_t cell = 0; cell < full_batch.height.size(); ++cell) {
    EXPECT_GE(one_more.height[cell], full_batch.height[cell]) << cell;
    changed += one_more.height[cell] != full_batch.height[cell];
  }
  EXPECT_LE(changed, 9);
}

// Every grid is the same bits on any thread count and in any work-item order: the rocks' cell updates and the
// speed marks a cell keeps do not depend on order. The trail keeps the caller's value where no particle passed.
TEST_F(DebrisRun, EveryGridIsTheSameBitsOnAnyThreadCountAndWorkItemOrder) {
  const DebrisParameters p = parameters(1500);
  grids single;
  {
    const thread_count_guard one(1);
    single = run(p);
  }
  ASSERT_EQ(status, RUN_FINISHED);
  const auto expect_same = [&](const grids& other) {
    ASSERT_EQ(status, RUN_FINISHED);
    EXPECT_TRUE(same_bits(other.height, single.height, side));
    EXPECT_TRUE(same_bits(other.rock_value, single.rock_value, side));
    EXPECT_TRUE(same_bits(other.debris_mask, single.debris_mask, side));
    EXPECT_TRUE(same_bits(other.speed_trail, single.speed_trail, side));
  };
  for (const int threads : {2, 8}) {
    SCOPED_TRACE(threads);
    const thread_count_guard several(threads);
    expect_same(run(p));
  }
  under_every_work_item_order([&] { expect_same(run(p)); });
  for (const float mark : single.speed_trail) EXPECT_TRUE(mark == untouched || mark >= 0.0f) << mark;
  EXPECT_GT(std::count_if(single.speed_trail.begin(), single.speed_trail.end(), [](float v) { return v > 0.0f; }), 0);
  const std::size_t runs = 3 + std::size(every_work_item_order);
  EXPECT_EQ(host_a::progress, std::vector<double>(runs, 0.0));  // each run reports its start alone
  EXPECT_TRUE(host_a::error.empty());
}

// Fields far from any terrain's but accepted: a particle whose speed outgrows floats leaves the domain, slopes
// too steep for the squares of floats are taken as upright, so no grid receives a value that is not finite.
TEST_F(DebrisRun, ExtremeAcceptedFieldsLeaveEveryCellFinite) {
  constexpr std::uint32_t wide = 128;
  struct {
    const char* what;
    void (*change)(DebrisParameters&);
  } const cases[] = {
      {"deflection -1e30", [](DebrisParameters& p) { p.deflection = -1e30f; }},
      {"deflection 1e20", [](DebrisParameters& p) { p.deflection = 1e20f; }},
      {"deflection -3e38", [](DebrisParameters& p) { p.deflection = -3e38f; }},
      {"height_scale 1e30", [](DebrisParameters& p) { p.height_scale = 1e30f; }},
      {"height_scale 1e20", [](DebrisParameters& p) { p.height_scale = 1e20f; }},
      {"extent 1e-30", [](DebrisParameters& p) { p.extent = 1e-30f; }},
      {"extent 1e-17", [](DebrisParameters& p) { p.extent = 1e-17f; }},
      {"rocks up to 1e11", [](DebrisParameters& p) { p.max_size = 1e11f, p.min_size = 0.0f; }},
      {"rocks of 1e20", [](DebrisParameters& p) { p.max_size = p.min_size = 1e20f; }},
      {"rocks of 1e30 to 3e30", [](DebrisParameters& p) { p.max_size = 1e30f, p.min_size = 3e30f; }},
      {"rocks up to 3e38", [](DebrisParameters& p) { p.max_size = 3e38f, p.min_size = 0.0f; }},
      {"rocks up to 3.4e35 over height_scale 1e-3",
       [](DebrisParameters& p) { p.max_size = 3.4e35f, p.min_size = 0.0f, p.height_scale = 1e-3f; }},
  };
  const std::vector<float> terrain = rough_tilted_hills(wide, wide, 21);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DebrisParameters p = parameters(3000);
    p.resolution = wide;
    c.change(p);
    std::vector<float> height = terrain, rock_value(wide * wide), debris_mask(wide * wide),
                       speed_trail(wide * wide, untouched);
    ASSERT_EQ(DebrisSimulation(handle_of(&queue), height.data(), rock_value.data(), debris_mask.data(),
                               speed_trail.data(), &p, &callbacks),
              RUN_FINISHED);
    for (const std::vector<float>* grid : {&height, &rock_value, &debris_mask, &speed_trail})
      EXPECT_EQ(std::count_if(grid->begin(), grid->end(), [](float v) { return !std::isfinite(v); }), 0);
    EXPECT_GT(std::count_if(speed_trail.begin(), speed_trail.end(), [](float v) { return v != untouched; }), 0);
  }
}

// Rocks that would stand upside down, their floors up to infinity above the terrain, or too tall for floats (sizes
// up to 3e38 over a height_scale of 1e-3: rocks some 6e40 grid units high): refused, with nothing written.
TEST_F(DebrisRun, RocksUpsideDownOrTooTallAreRefused) {
  const struct {
    const char* what;
    float extent, height_scale, max_size, min_size;
    std::string text;
  } cases[] = {
      {"min_size 1e30, max_size 1", 100.0f, 4.0f, 1.0f, 1e30f, "Error: min_size must be at most 3 x max_size"},
      {"max_size 3e38, height_scale 1e-3, extent 10", 10.0f, 1e-3f, 3e38f, 0.0f,
       "Error: max_size / height_scale must be finite"},
      {"max_size 3e38, height_scale 1e-3, extent 1e6", 1e6f, 1e-3f, 3e38f, 0.0f,
       "Error: max_size / height_scale must be finite"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_a::clear();
    DebrisParameters p = parameters(200);
    p.extent = c.extent;
    p.height_scale = c.height_scale;
    p.max_size = c.max_size;
    p.min_size = c.min_size;
    const grids before;
    const grids after = run(p);
    EXPECT_EQ(status, RUN_FAILED);
    EXPECT_EQ(host_a::error, std::vector<std::string>{c.text});
    EXPECT_TRUE(same_bits(after.height, before.height));
    EXPECT_TRUE(same_bits(after.rock_value, before.rock_value));
    EXPECT_TRUE(same_bits(after.speed_trail, before.speed_trail));
  }
}

// A device with its own memory receives the grids and gives them back: the same bits as in place.
TEST_F(DebrisRun, SimulatedGpuGivesTheProcessorsBits) {
  const thread_count_guard one(1);
  const DebrisParameters p = parameters(700);
  const grids on_cpu = run(p);
  ASSERT_EQ(status, RUN_FINISHED);
  const simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue on_gpu = library_queue(gpu.device());
  const grids there = run(p, &on_gpu);
  ASSERT_EQ(status, RUN_FINISHED);
  EXPECT_TRUE(same_bits(there.height, on_cpu.height));
  EXPECT_TRUE(same_bits(there.rock_value, on_cpu.rock_value));
  EXPECT_TRUE(same_bits(there.debris_mask, on_cpu.debris_mask));
  EXPECT_TRUE(same_bits(there.speed_trail, on_cpu.speed_trail));
}

// The run checks no memory first: a device too small for the grids fails it, with a text, never as a success.
TEST_F(DebrisRun, DeviceTooSmallForTheGridsFailsWithAText) {
  const simulated_device gpu(with_memory(usable_device("Small GPU"), 3 * side * side * sizeof(float)));
  sycl::queue small = library_queue(gpu.device());
  run(parameters(10), &small);
  EXPECT_TRUE(status == RUN_OUT_OF_DEVICE_MEMORY || status == RUN_FAILED) << status;
  EXPECT_EQ(host_a::error.size(), 1u);
}

// An asynchronous error of any kernel fails this run, once, and is not left to fail the next one.
TEST_F(DebrisRun, AsynchronousErrorFailsTheRunOnce) {
  for (const std::size_t failing_launch : {1, 4, 7}) {
    SCOPED_TRACE(failing_launch);
    host_a::clear();
    simulated_device gpu(usable_device("Sim GPU"));
    sycl::queue on_gpu = library_queue(gpu.device());
    gpu.fail_launch(failing_launch, sycl_error("launch timed out"));
    run(parameters(2000), &on_gpu);
    EXPECT_EQ(status, RUN_FAILED);
    EXPECT_EQ(host_a::error, std::vector<std::string>{"Caught asynchronous SYCL exception: launch timed out"});
    run(parameters(10), &on_gpu);
    EXPECT_EQ(status, RUN_FINISHED);
  }
}

}  // namespace
