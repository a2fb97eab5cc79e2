// The colour transport's pit-filling pyramid is the flow module's, whose mask clearing differs only in how it is
// written: both give the same working heights.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <sycl/sycl.hpp>

#include "color_transport/laplacian_level.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/terrains.hpp"

namespace {

using namespace test_support;

// Fills the pits of the same seeded hills with either level type and returns the heights.
template <typename Level>
std::vector<float> filled(sycl::queue& queue, std::int32_t width, std::int32_t height) {
  std::vector<float> heights = rough_tilted_hills(width, height, 11);
  {
    // The rows make up the first dimension, matching the row-major heights.
    sycl::buffer<float, 2> working(heights.data(), sycl::range<2>(height, width));
    flow::fill_pits_pyramid<Level>(working, queue, width);
  }
  return heights;
}

using ColorTransportPyramid = frame_fixture;

TEST_F(ColorTransportPyramid, FillsAsTheFlowPyramidDoes) {
  sycl::queue queue = library_queue();
  const struct { std::int32_t width, height; } sizes[] = {{1025, 67}, {1030, 3}, {513, 513}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
    const std::vector<float> colour = filled<color_transport::LaplacianLevel>(queue, size.width, size.height);
    EXPECT_TRUE(same_bits(colour, filled<flow::LaplacianLevel>(queue, size.width, size.height)));
    // At four rows or more the filling must change some height; a 3-row grid is not checked for a
    // change.
    if (size.height >= 4) EXPECT_FALSE(same_bits(colour, rough_tilted_hills(size.width, size.height, 11)));
  }
}

}  // namespace
