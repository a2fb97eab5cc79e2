// Helpers shared by the thermal simulation's tests: run records, test terrains and runs of the export.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <sycl/sycl.hpp>
#include <vector>

#include "frame/async_errors.hpp"
#include "frame/queues.hpp"
#include "pelorin_terrain.h"
#include "tests/frame/frame_test_support.hpp"
#include "thermal/parameters.hpp"

namespace thermal_test {

using frame_test::host_a;
using hostsycl_test::host_device;
using hostsycl_test::scramble;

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

// Rolling hills with some sharp noise: steep and gentle cells, ridges and hollows.
inline std::vector<float> hills(std::int32_t width, std::int32_t height, std::uint64_t seed, float relief = 8.0f) {
  std::vector<float> cells(static_cast<std::size_t>(width) * height);
  for (std::int32_t r = 0; r < height; ++r)
    for (std::int32_t c = 0; c < width; ++c) {
      const float noise = static_cast<float>(scramble(seed * 7919 + r * 65537ull + c) >> 40) / 16777216.0f;
      cells[static_cast<std::size_t>(r) * width + c] =
          relief * (std::sin(0.31f * c + 0.2f * seed) * std::cos(0.23f * r) + 0.5f * noise);
    }
  return cells;
}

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

inline sycl::queue library_queue(const sycl::device& device = host_device()) {
  return sycl::queue(device, queue_async_handler{}, sycl::property::queue::in_order{});
}

// The first cell whose bits differ, or "" when all agree.
inline std::string first_difference(const std::vector<float>& got, const std::vector<float>& expected) {
  if (got.size() != expected.size()) return "sizes differ";
  for (std::size_t i = 0; i < got.size(); ++i)
    if (std::bit_cast<std::uint32_t>(got[i]) != std::bit_cast<std::uint32_t>(expected[i]))
      return "cell " + std::to_string(i) + ": " + std::to_string(got[i]) + " vs " + std::to_string(expected[i]);
  return "";
}

// Both runs finished with the same bits in every grid.
inline void expect_same_results(const thermal_run& got, const thermal_run& expected) {
  EXPECT_EQ(got.status, expected.status);
  EXPECT_EQ(first_difference(got.heights, expected.heights), "");
  EXPECT_EQ(first_difference(got.sediment, expected.sediment), "");
  EXPECT_EQ(first_difference(got.erosion, expected.erosion), "");
}

}  // namespace thermal_test
