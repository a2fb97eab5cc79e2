// Helpers of the particle erosion's tests, beside the shared ones: parameters, an erosion object over test grids
// and runs of the export.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <sycl/sycl.hpp>

#include "host_kit/erosion_parameters.hpp"
#include "parallel_erosion/parallel_erosion.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/terrains.hpp"

namespace erosion_test {

using namespace test_support;

class erosion_fixture : public frame_fixture {};

// The example host's record for a 1000-unit world 200 units high, features of 100 units, six iterations.
inline parallel_erosion::Parameters test_parameters(std::int32_t width, std::int32_t height) {
  return erosion_parameters(width, height, 1000.0f, 200.0f, 100.0f, 6.0f, 42);
}

// The grids of one run over the rolling valley, filled and read by the caller.
struct run_grids {
  explicit run_grids(const parallel_erosion::Parameters& p)
      : heights(rolling_valley(p.width, p.height)),
        flow(heights.size(), -1.0f),
        deposition(heights.size(), -1.0f),
        erosion(heights.size(), -1.0f) {}

  std::vector<float> heights, flow, deposition, erosion;
};

// Runs the export with host_a's record.
inline RunStatus run_erosion(PelorinQueue* queue, run_grids& grids, const parallel_erosion::Parameters& p,
                             const float* spawn_density = nullptr) {
  const Callbacks record = host_a::run_record();
  return ParallelErosionSimulation(queue, grids.heights.data(), spawn_density, grids.flow.data(),
                                   grids.deposition.data(), nullptr, grids.erosion.data(), &p, &record);
}

// The direction table an erosion object builds for the seed.
inline std::vector<sycl::vec<float, 2>> direction_table(std::int32_t seed) {
  sycl::queue queue{host_device()};
  parallel_erosion::Parameters p = test_parameters(8, 8);
  p.seed = seed;
  std::vector<float> grid(64, 0.0f);
  const Callbacks record = host_a::record();
  parallel_erosion::ParallelErosion erosion(queue, p, grid.data(), nullptr, grid.data(), grid.data(), grid.data(),
                                            record);
  const sycl::host_accessor table{erosion.directions, sycl::read_only};
  return {table.get_pointer(), table.get_pointer() + table.size()};
}

}  // namespace erosion_test
