// Helpers of the thermal simulation's tests, beside the shared ones: parameters and runs of the export.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include <sycl/sycl.hpp>

#include "frame/queues.hpp"
#include "pelorin_terrain.h"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/scramble.hpp"
#include "tests/support/simulated_devices.hpp"
#include "tests/support/terrains.hpp"
#include "thermal/parameters.hpp"

namespace thermal_test {

using namespace test_support;

// A record whose world makes one cell of the finest level one height unit wide, so slopes are plain differences.
inline thermal::Parameters unit_cell_parameters(std::int32_t width, std::int32_t height) {
  thermal::Parameters p{};
  p.width = width;
  p.height = height;
  p.duration = 1.0f;
  p.erosion_rate = 1.0f;
  p.curvature = 0.25f;
  p.talus_angle = 30.0f;
  p.feature_size = 2.0f;  // two octaves over the width: the root alone
  p.world_size = static_cast<float>(width);
  p.world_height = 1.0f;
  p.sediment_removal = 0.0f;
  return p;
}

// The duration that gives a run without coarser levels exactly the given number of iterations.
inline float duration_for(std::int32_t iterations) { return static_cast<float>(iterations) / 2560.0f; }

// The caller's side of one run: the grids it passes and the status it gets back.
struct thermal_run {
  std::vector<float> heights;
  std::vector<float> sediment;
  std::vector<float> erosion;
  RunStatus status = -1;
};

// Runs ThermalSimulation on the queue over a copy of heights; sediment and erosion start as junk.
inline thermal_run run_thermal(sycl::queue& queue, std::vector<float> heights, const thermal::Parameters& params,
                               const Callbacks& callbacks, const float* erosion_mask = nullptr,
                               const float* sediment_mask = nullptr) {
  const std::size_t cells = heights.size();
  thermal_run run{std::move(heights), std::vector<float>(cells, 7.0f), std::vector<float>(cells, -3.0f)};
  run.status = ThermalSimulation(handle_of(&queue), run.heights.data(), run.sediment.data(), run.erosion.data(),
                                 erosion_mask, sediment_mask, &params, &callbacks);
  return run;
}

// Both runs finished with the same bits in every grid.
inline void expect_same_results(const thermal_run& got, const thermal_run& expected) {
  EXPECT_EQ(got.status, expected.status);
  EXPECT_TRUE(same_bits(got.heights, expected.heights)) << "heights";
  EXPECT_TRUE(same_bits(got.sediment, expected.sediment)) << "sediment";
  EXPECT_TRUE(same_bits(got.erosion, expected.erosion)) << "erosion";
}

}  // namespace thermal_test
