/*
 * Tests compute_bounding_box on vertex arrays wrapped in usm_ptr: an empty array, random vertices
 * at several sizes and thread counts checked axis by axis against std::minmax_element, vertices
 * that are all infinite, and a simulated device with memory of its own. The fixture's box_of
 * copies a host vector into a usm_ptr on the chosen queue and returns the box by value, so each
 * test only builds host vectors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "mesh_rasterizer/bounding_box.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/simulated_devices.hpp"
#include "tests/support/thread_count_guard.hpp"

namespace {

using namespace mesh_rasterizer;
using vertices = std::vector<sycl::float3>;

class BoundingBoxTest : public test_support::frame_fixture {
 protected:
  bounding_box box_of(vertices& v, sycl::queue& on) {
    // The array is owned by this call only and is released when box_of returns.
    usm_ptr<sycl::float3, 1> array(v.size(), on, v.data(), false, true);
    return compute_bounding_box(array, on);
  }
  bounding_box box_of(vertices& v) { return box_of(v, queue); }

  sycl::queue queue = test_support::library_queue();
};

vertices random_vertices(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  vertices v(n);
  for (sycl::float3& p : v) p = sycl::float3(value(random), value(random), value(random));
  return v;
}

// The padding float of every vertex holds NaN: it must not be read.
void pad_with_nan(vertices& v) {
  // A sycl::float3 is stored as four floats, so index 3 is the padding; a box that read it would
  // take in NaN and no longer equal the minmax_element results.
  for (sycl::float3& p : v) reinterpret_cast<float*>(&p)[3] = std::numeric_limits<float>::quiet_NaN();
}

TEST_F(BoundingBoxTest, AnEmptyArrayGivesZeros) {
  vertices none;
  const bounding_box box = box_of(none);
  for (const float value : {box.min_x, box.max_x, box.min_y, box.max_y, box.min_z, box.max_z}) EXPECT_EQ(value, 0.0f);
}

TEST_F(BoundingBoxTest, EqualsTheMinimaAndMaximaOfEveryAxisAtAnyThreadCount) {
  // Sizes sit on either side of 128, plus one large size; the size also seeds the generator, so
  // every run draws the same vertices.
  for (const std::size_t n : {1u, 127u, 128u, 129u, 1000000u}) {
    vertices v = random_vertices(n, static_cast<unsigned>(n));
    pad_with_nan(v);
    const auto axis = [&](int k) {
      return std::minmax_element(v.begin(), v.end(),
                                 [k](const sycl::float3& a, const sycl::float3& b) { return a[k] < b[k]; });
    };
    const auto [min_x, max_x] = axis(0);
    const auto [min_y, max_y] = axis(1);
    const auto [min_z, max_z] = axis(2);
    for (const int threads : {1, 4}) {
      SCOPED_TRACE(std::to_string(n) + " vertices, " + std::to_string(threads) + " threads");
      const test_support::thread_count_guard guard(threads);
      const bounding_box box = box_of(v);
      EXPECT_EQ(box.min_x, min_x->x());
      EXPECT_EQ(box.max_x, max_x->x());
      EXPECT_EQ(box.min_y, min_y->y());
      EXPECT_EQ(box.max_y, max_y->y());
      EXPECT_EQ(box.min_z, min_z->z());
      EXPECT_EQ(box.max_z, max_z->z());
    }
  }
}

TEST_F(BoundingBoxTest, InfinitiesEverywhereLeaveTheStartValues) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  vertices v(5, sycl::float3(inf, -inf, inf));
  const bounding_box box = box_of(v);
  // The box starts from the largest finite float each way. Every x is +inf, so min_x never drops
  // below its start while max_x becomes inf; every y is -inf, so max_y keeps its negated start
  // while min_y becomes -inf.
  EXPECT_EQ(box.min_x, 3.4028235e38f);
  EXPECT_EQ(box.max_x, inf);
  EXPECT_EQ(box.max_y, -3.4028235e38f);
  EXPECT_EQ(box.min_y, -inf);
}

TEST_F(BoundingBoxTest, ADeviceWithMemoryOfItsOwnGivesTheSameBox) {
  const test_support::simulated_device gpu(test_support::usable_device("Sim GPU"));
  sycl::queue gpu_queue = test_support::library_queue(gpu.device());
  vertices v = random_vertices(1000, 3);
  const bounding_box on_gpu = box_of(v, gpu_queue), on_cpu = box_of(v);
  EXPECT_EQ(on_gpu.min_x, on_cpu.min_x);
  EXPECT_EQ(on_gpu.max_z, on_cpu.max_z);
  // No device memory is still in use once both boxes have been computed.
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

}  // namespace
