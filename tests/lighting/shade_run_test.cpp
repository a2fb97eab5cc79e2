// Shade as a host calls it: refusals, the grids each combination of switches writes and keeps, the albedo grids,
// the shadow of a wall reaching the caller's grid, devices with their own memory, notices and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <hostsycl/testing.hpp>
#include <sycl/sycl.hpp>

#include "frame/queues.hpp"
#include "lighting/light_composition.hpp"
#include "lighting/parameters.hpp"
#include "pelorin_terrain.h"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/refusal_table.hpp"
#include "tests/support/simulated_devices.hpp"
#include "tests/support/terrains.hpp"

namespace lighting {
namespace {

using namespace test_support;
using notices = std::vector<std::size_t>;

constexpr float untouched = -7.0f;  // what the caller's output grids hold before a run
constexpr std::size_t mib_64 = std::size_t{64} << 20;

// Unit cells (one world unit per cell and per stored height), a light from the north-east at 45 degrees, warm
// sun, blue sky; every switch on with the samples of one ring.
Parameters record(std::int32_t side) {
  Parameters p{};
  p.width = p.height = side;
  p.extent = static_cast<float>(side);
  p.height_scale = 1.0f;
  p.light_direction[0] = 1.0f, p.light_direction[1] = -1.0f, p.light_direction[2] = 1.4f;
  p.shadow_samples = 1;
  p.light_cone_angle = 4.0f;
  p.intensity = 1.5f, p.sun_intensity = 1.0f, p.sky_intensity = 0.5f;
  const float sun[3] = {1.0f, 0.9f, 0.7f}, sky[3] = {0.4f, 0.6f, 1.0f};
  std::copy(sun, sun + 3, p.sun_color);
  std::copy(sky, sky + 3, p.sky_color);
  p.albedo = 0.6f;
  p.direct_light = p.ambient_light = p.shadows = p.ambient_occlusion = p.keep_occlusion = 1;
  return p;
}

struct grids {
  explicit grids(std::int32_t side)
      : heights(noisy_hills(side, side, 5)),
        diffuse(heights.size(), untouched),
        shadow(heights.size(), untouched),
        occlusion(noisy_mask(side, side, 6)),
        composed{diffuse, diffuse, diffuse} {
    for (int c = 0; c < 3; ++c) albedo[c].assign(heights.size(), 0.25f * static_cast<float>(c + 1));
  }
  std::vector<float> heights, diffuse, shadow, occlusion;
  std::vector<float> composed[3], albedo[3];
};

class ShadeRun : public frame_fixture {
 protected:
  // Runs Shade over the grids with the first albedo_grids albedo grids given.
  RunStatus run(const Parameters& p, grids& g, int albedo_grids = 0, sycl::queue* on = nullptr) {
    const auto albedo = [&](int c) { return c < albedo_grids ? g.albedo[c].data() : nullptr; };
    return Shade(handle_of(on ? on : &queue), g.heights.data(), g.diffuse.data(), g.shadow.data(), g.occlusion.data(),
                 g.composed[0].data(), g.composed[1].data(), g.composed[2].data(), albedo(0), albedo(1), albedo(2), &p,
                 &callbacks);
  }

  sycl::queue queue = library_queue();
  const Callbacks callbacks = host_a::run_record();
};

void expect_same_grids(const grids& a, const grids& b) {
  EXPECT_TRUE(same_bits(a.diffuse, b.diffuse));
  EXPECT_TRUE(same_bits(a.shadow, b.shadow));
  EXPECT_TRUE(same_bits(a.occlusion, b.occlusion));
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(same_bits(a.composed[c], b.composed[c]));
  EXPECT_TRUE(same_bits(a.heights, b.heights));
}

bool all_written(const std::vector<float>& grid) {
  return std::none_of(grid.begin(), grid.end(), [](float v) { return v == untouched; });
}

// The texts of the refusals; that every pointer and an unusable size are refused before the run, with nothing
// written, the contract test checks for every export.
TEST_F(ShadeRun, RefusesUnusableArgumentsBeforeTheRun) {
  enum pointer { none, heights, diffuse, shadow, occlusion };
  const refused_call<Parameters, pointer> cases[] = {
      {"no heights", heights, [](Parameters&) {},
       "Error: shading needs a queue, heights, three composed grids, parameters and callbacks"},
      {"no diffuse grid with direct light", diffuse, [](Parameters&) {}, "Error: direct light needs a diffuse grid"},
      {"no shadow grid with shadows", shadow, [](Parameters&) {}, "Error: shadows need a shadow grid"},
      {"no occlusion grid to keep", occlusion, [](Parameters&) {}, "Error: ambient occlusion needs an occlusion grid"},
      {"no occlusion grid to compute", occlusion, [](Parameters& p) { p.keep_occlusion = 0; },
       "Error: ambient occlusion needs an occlusion grid"},
      {"height 0", none, [](Parameters& p) { p.height = 0; }, "Error: shading needs a width and height of at least 1"},
      {"not square", none, [](Parameters& p) { p.height = 31; },
       "Error: shadows and ambient occlusion need a square grid"},
      {"too wide", none, [](Parameters& p) { p.width = p.height = 32768; },
       "Error: shadows and ambient occlusion take grids at most 32767 cells wide"},
      {"18 rings", none, [](Parameters& p) { p.shadow_samples = 18; },
       "Error: shadow_samples above 17 select more than 1024 light samples"},
      {"9 subdivisions", none, [](Parameters& p) { p.keep_occlusion = 0, p.ao_subdivisions = 9; },
       "Error: ambient occlusion takes at most 8 icosphere subdivisions"},
      {"9 subdivisions in hybrid mode", none,
       [](Parameters& p) { p.keep_occlusion = 0, p.ao_mode = 1, p.hybrid_ao_subdivisions = 9; },
       "Error: ambient occlusion takes at most 8 icosphere subdivisions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host_a::clear();
    Parameters p = record(32);
    c.spoil(p);
    grids g(32);
    const grids before = g;
    const auto given = [&](pointer which, float* grid) { return c.null == which ? nullptr : grid; };
    EXPECT_EQ(Shade(handle_of(&queue), given(heights, g.heights.data()), given(diffuse, g.diffuse.data()),
                    given(shadow, g.shadow.data()), given(occlusion, g.occlusion.data()), g.composed[0].data(),
                    g.composed[1].data(), g.composed[2].data(), nullptr, nullptr, nullptr, &p, &callbacks),
              RUN_FAILED);
    EXPECT_EQ(host_a::error, std::vector<std::string>{c.text});
    EXPECT_TRUE(host_a::opened.empty());
    expect_same_grids(g, before);
  }
  grids g(32);
  const Parameters p = record(32);
  EXPECT_EQ(
      Shade(handle_of(&queue), g.heights.data(), g.diffuse.data(), g.shadow.data(), g.occlusion.data(),
            g.composed[0].data(), g.composed[1].data(), g.composed[2].data(), nullptr, nullptr, nullptr, &p, nullptr),
      RUN_FAILED);
}

// The composed light of cell i from the terms the run left in the grids, as the switches select them.
float expected_channel(const Parameters& p, const grids& g, int c, std::size_t i) {
  const composition_constants k = composition_constants_of(p);
  const float direct = k.direct_light ? g.diffuse[i] * (k.shadows ? g.shadow[i] : 1.0f) : 0.0f;
  const float ambient = k.ambient_light ? (k.ambient_occlusion ? g.occlusion[i] : 1.0f) : 0.0f;
  return composed_channel(k.sun[c], k.sky[c], direct, ambient, k.albedo);
}

// Each of the 32 combinations of the five switches writes the grids its stages produce and keeps the others as
// the caller gave them; the composed light is always written, from the terms the switches select. Until ambient
// occlusion is computed, a run that would compute it fails with its text and the closing notice.
TEST_F(ShadeRun, EachSwitchCombinationWritesItsGridsAndKeepsTheOthers) {
  for (int switches = 0; switches < 32; ++switches) {
    Parameters p = record(32);
    p.direct_light = switches & 1, p.ambient_light = (switches >> 1) & 1, p.shadows = (switches >> 2) & 1;
    p.ambient_occlusion = (switches >> 3) & 1, p.keep_occlusion = (switches >> 4) & 1;
    SCOPED_TRACE(::testing::Message() << "direct " << int(p.direct_light) << ", ambient " << int(p.ambient_light)
                                      << ", shadows " << int(p.shadows) << ", occlusion " << int(p.ambient_occlusion)
                                      << ", kept " << int(p.keep_occlusion));
    host_a::clear();
    const grids before(32);
    grids g = before;
    const RunStatus status = run(p, g);
    ASSERT_EQ(status, RUN_FINISHED);
    EXPECT_EQ(host_a::opened, notices{mib_64});
    EXPECT_EQ(host_a::closed, notices{mib_64});
    EXPECT_TRUE(host_a::error.empty());
    EXPECT_EQ(host_a::progress, std::vector<double>{0.0});
    EXPECT_EQ(host_a::cancel_queries, 0);
    if (p.direct_light)
      EXPECT_TRUE(all_written(g.diffuse));
    else
      EXPECT_TRUE(same_bits(g.diffuse, before.diffuse));
    if (shadow_pass_runs(p))
      EXPECT_TRUE(std::all_of(g.shadow.begin(), g.shadow.end(), [](float v) { return v >= 0.0f && v <= 1.0f; }));
    else
      EXPECT_TRUE(same_bits(g.shadow, before.shadow));
    if (occlusion_pass_runs(p))
      EXPECT_TRUE(std::all_of(g.occlusion.begin(), g.occlusion.end(), [](float v) { return v >= 0.0f && v < 2.0f; }));
    else
      EXPECT_TRUE(same_bits(g.occlusion, before.occlusion));
    EXPECT_TRUE(same_bits(g.heights, before.heights));
    for (int c = 0; c < 3; ++c)
      for (std::size_t i = 0; i < g.heights.size(); ++i)
        ASSERT_EQ(g.composed[c][i], expected_channel(p, g, c, i)) << "channel " << c << ", cell " << i;
    if (switches == 0)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(g.composed[c], std::vector<float>(g.heights.size(), 0.0f));
  }
}

// Without a ray pass the diffuse light takes its normals straight from the heights: the bits of a run whose ray
// passes need the normal grid.
TEST_F(ShadeRun, TheDirectLightAloneGivesTheDiffuseLightOfAFullRun) {
  Parameters direct_only = record(48);
  direct_only.ambient_light = direct_only.shadows = direct_only.ambient_occlusion = 0;
  grids full(48), alone(48);
  ASSERT_EQ(run(record(48), full), RUN_FINISHED);
  ASSERT_EQ(run(direct_only, alone), RUN_FINISHED);
  EXPECT_TRUE(same_bits(alone.diffuse, full.diffuse, 48));
}

// With every stage that runs, and the albedo grids, a device with its own memory gives the processor's bits.
TEST_F(ShadeRun, ADeviceWithItsOwnMemoryGivesTheProcessorsBits) {
  const simulated_device gpu(usable_device("Sim GPU"));
  sycl::queue on_gpu = library_queue(gpu.device());
  const grids before(32);
  grids on_processor = before, on_device = before;
  ASSERT_EQ(run(record(32), on_processor, 3), RUN_FINISHED);
  ASSERT_EQ(run(record(32), on_device, 3, &on_gpu), RUN_FINISHED);
  expect_same_grids(on_device, on_processor);
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(same_bits(on_device.albedo[c], before.albedo[c]));
}

// The albedo grids count only when all three are given; with fewer the record's albedo holds.
TEST_F(ShadeRun, AlbedoGridsCountOnlyAllThreeTogether) {
  const Parameters p = record(16);
  grids uniform(16);
  ASSERT_EQ(run(p, uniform, 0), RUN_FINISHED);
  grids two(16);
  ASSERT_EQ(run(p, two, 2), RUN_FINISHED);
  expect_same_grids(two, uniform);
  grids three(16);
  ASSERT_EQ(run(p, three, 3), RUN_FINISHED);
  for (int c = 0; c < 3; ++c) {
    Parameters albedo_of_channel = p;
    albedo_of_channel.albedo = three.albedo[c][0];
    for (std::size_t i = 0; i < three.heights.size(); ++i)
      ASSERT_EQ(three.composed[c][i], expected_channel(albedo_of_channel, three, c, i)) << c << ", " << i;
  }
}

// A wall of height 4 under a light rising 1 in 2 towards +x: the centre sample darkens exactly the 8 cells
// before it along every row.
TEST_F(ShadeRun, TheShadowOfAWallReachesTheCallersGrid) {
  constexpr std::int32_t side = 32, wall = 20;
  Parameters p = record(side);
  p.light_direction[0] = 2.0f, p.light_direction[1] = 0.0f, p.light_direction[2] = 1.0f;
  p.shadow_samples = 0;
  grids g(side);
  std::fill(g.heights.begin(), g.heights.end(), 0.0f);
  std::vector<float> expected(g.heights.size(), 1.0f);
  for (std::int32_t r = 0; r < side; ++r) {
    g.heights[std::size_t(r) * side + wall] = 4.0f;
    for (int k = 1; k <= 8; ++k) expected[std::size_t(r) * side + wall - k] = 0.0f;
  }
  ASSERT_EQ(run(p, g), RUN_FINISHED);
  EXPECT_TRUE(same_bits(g.shadow, expected, side));
}

// Only the ambient light, with occlusion computed by the record's mode.
Parameters occlusion_record(std::int32_t side, std::int32_t ao_mode, std::int32_t subdivisions, std::int32_t levels) {
  Parameters p = record(side);
  p.direct_light = p.keep_occlusion = 0;
  p.ao_mode = ao_mode;
  p.ao_subdivisions = ao_mode == 0 ? subdivisions : 0;
  p.hybrid_ao_subdivisions = subdivisions;
  p.pyramid_levels = levels;
  return p;
}

// A pyramid of one level traces the hybrid directions at full size: the full-resolution pass's bits.
TEST_F(ShadeRun, HybridOcclusionOfOneLevelIsTheFullResolutionPass) {
  for (const std::int32_t levels : {0, 1}) {
    grids full(48), hybrid(48);
    ASSERT_EQ(run(occlusion_record(48, 0, 2, 1), full), RUN_FINISHED);
    ASSERT_EQ(run(occlusion_record(48, 1, 2, levels), hybrid), RUN_FINISHED);
    EXPECT_TRUE(same_bits(hybrid.occlusion, full.occlusion));
  }
}

// Through pyramids of every depth, deeper than the grid allows included, and with more hybrid subdivisions than
// the full-resolution ones: every cell written, none above 1 (the merge caps them), the composition from it.
TEST_F(ShadeRun, HybridOcclusionStaysWithinZeroAndOne) {
  const struct {
    std::int32_t side, subdivisions, levels;
  } cases[] = {{64, 1, 2}, {64, 4, 3}, {250, 1, 5}, {64, 0, 30}, {75, 1, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.side << " x " << c.side << ", " << c.levels << " levels");
    const Parameters p = occlusion_record(c.side, 1, c.subdivisions, c.levels);
    grids g(c.side);
    ASSERT_EQ(run(p, g), RUN_FINISHED);
    EXPECT_TRUE(std::all_of(g.occlusion.begin(), g.occlusion.end(), [](float v) { return v >= 0.0f && v <= 1.0f; }));
    for (std::size_t i = 0; i < g.heights.size(); ++i) ASSERT_EQ(g.composed[0][i], expected_channel(p, g, 0, i));
  }
}

TEST_F(ShadeRun, NoticesCarrySeventyTwoBytesPerCellAndAtLeast64MiB) {
  Parameters p = record(1024);
  p.direct_light = p.ambient_light = 0;
  grids g(1024);
  EXPECT_EQ(run(p, g), RUN_FINISHED);
  EXPECT_EQ(host_a::opened, notices{75497472});
  EXPECT_EQ(host_a::closed, notices{75497472});
}

// A kernel that fails on the device, in the surface task (the normals) or on the calling thread (the shadow
// sweeps), fails the run with one text and the closing notice.
TEST_F(ShadeRun, AFailingKernelFailsTheRunWithOneText) {
  for (const std::size_t failing_launch : {1, 3}) {
    SCOPED_TRACE(::testing::Message() << "launch " << failing_launch);
    host_a::clear();
    simulated_device gpu(usable_device("Sim GPU"));
    sycl::queue on_gpu = library_queue(gpu.device());
    gpu.fail_launch(failing_launch, sycl_error("launch timed out"));
    grids g(32);
    EXPECT_EQ(run(record(32), g, 0, &on_gpu), RUN_FAILED);
    EXPECT_EQ(host_a::error, std::vector<std::string>{"Caught asynchronous SYCL exception: launch timed out"});
    EXPECT_EQ(host_a::closed, host_a::opened);
  }
}

}  // namespace
}  // namespace lighting
