#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sycl/sycl.hpp>

#include "frame/grid_buffers.hpp"
#include "resampling/magic_kernel.hpp"
#include "tests/support/device_contents.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/runtime_fixture.hpp"
#include "tests/support/simulated_devices.hpp"
#include "tests/support/terrains.hpp"

namespace {

using namespace test_support;

// Halving written out cell by cell: the 4 x 4 neighbourhood with border rows and columns repeated, its three
// weight classes summed in a fixed order and combined with two fused multiply-adds.
std::vector<float> magic_reference(const std::vector<float>& s, std::int64_t h, std::int64_t w) {
  const std::int64_t out_h = h / 2, out_w = w / 2;
  std::vector<float> out(static_cast<std::size_t>(out_h * out_w));
  for (std::int64_t y = 0; y < out_h; ++y)
    for (std::int64_t x = 0; x < out_w; ++x) {
      const std::int64_t r[4] = {std::max<std::int64_t>(2 * y - 1, 0), 2 * y, std::min(2 * y + 1, h - 1),
                                 std::min(2 * y + 2, h - 1)};
      const std::int64_t c[4] = {std::max<std::int64_t>(2 * x - 1, 0), 2 * x, std::min(2 * x + 1, w - 1),
                                 std::min(2 * x + 2, w - 1)};
      const auto at = [&](int i, int j) { return s[static_cast<std::size_t>(r[i] * w + c[j])]; };
      // Weight 3 (edge cells), left to right.
      const int edge[8][2] = {{0, 2}, {0, 1}, {1, 0}, {1, 3}, {2, 0}, {2, 3}, {3, 1}, {3, 2}};
      float a = at(edge[0][0], edge[0][1]);
      for (int k = 1; k < 8; ++k) a += at(edge[k][0], edge[k][1]);
      // Weight 9 (the inner 2 x 2).
      float b = at(1, 2);
      b += at(1, 1);
      b += at(2, 1);
      b += at(2, 2);
      // Weight 1 (corners), the last one added after the inner block.
      float corners = at(0, 3);
      corners += at(0, 0);
      corners += at(3, 0);
      float t = std::fmaf(b, 9.0f, corners);
      t += at(3, 3);
      out[static_cast<std::size_t>(y * out_w + x)] = std::fmaf(a, 3.0f, t) * 0.015625f;
    }
  return out;
}

class MagicKernelTest : public runtime_test {
 protected:
  simulated_device gpu{usable_device("Sim GPU")};
  sycl::queue cpu_q{host_device()};
  sycl::queue gpu_q{gpu.device()};
};

// The buffer form on the host device and on a device with separate memory, and the device-array form in place
// and copied, on both: every one gives the reference's bits.
TEST_F(MagicKernelTest, EveryFormMatchesTheDirectReferenceBitForBit) {
  struct shape {
    std::int64_t h, w;
  };
  const shape shapes[] = {{4, 4}, {5, 7}, {7, 5}, {64, 33}, {33, 64}, {2, 2}, {3, 3},
                          {2, 9}, {9, 2}, {6, 1}, {1, 9},   {1, 2},   {2, 1}, {16, 3}};
  std::uint64_t seed = 1;
  for (const shape& s : shapes) {
    SCOPED_TRACE(std::to_string(s.h) + " x " + std::to_string(s.w));
    std::vector<float> source = irregular_values(static_cast<std::size_t>(s.h * s.w), seed++);
    const std::vector<float> original = source;
    const std::vector<float> expected = magic_reference(source, s.h, s.w);
    const sycl::range<2> extent(s.h, s.w);
    const sycl::range<2> halved(s.h / 2, s.w / 2);

    for (sycl::queue* q : {&cpu_q, &gpu_q}) {
      SCOPED_TRACE(q == &gpu_q ? "simulated GPU" : "host device");
      {
        sycl::buffer<float, 2> in = make_buffer(source.data(), extent, *q, false);
        sycl::buffer<float, 2> out = resampling::make_downsampled_magic(in, *q);
        EXPECT_EQ(out.get_range(), halved);
        EXPECT_TRUE(same_bits(contents_of(out), expected, halved[1])) << "buffer form";
      }
      for (const bool zero_copy : {false, true}) {
        usm_ptr<float, 2> in(extent, *q, source.data(), false, zero_copy);
        usm_ptr<float, 2> out = resampling::make_downsampled_magic(in);
        EXPECT_EQ(out->range, halved);
        EXPECT_EQ(out->host, nullptr) << "a halved grid has no caller's array to go back to";
        EXPECT_TRUE(same_bits(contents_of(out), expected, halved[1])) << "device-array form, zero_copy " << zero_copy;
      }
    }
    EXPECT_TRUE(same_bits(source, original, s.w)) << "the source grid was written";
  }
}

// Weights summing to 64, applied to a value with few significant bits: every sum is exact, so the value comes
// back unchanged, negative zero included.
TEST_F(MagicKernelTest, ConstantGridStaysExactlyConstant) {
  for (const float value : {0.75f, -1234.5f, 1.0e6f, 0.0f, -0.0f, 0x1.8p-100f}) {
    for (const auto& [h, w] : {std::pair<std::size_t, std::size_t>{5, 7}, {8, 6}}) {
      std::vector<float> source(h * w, value);
      usm_ptr<float, 2> in(sycl::range<2>(h, w), cpu_q, source.data(), false, true);
      usm_ptr<float, 2> out = resampling::make_downsampled_magic(in);
      const std::vector<float> constant(h / 2 * (w / 2), value);
      ASSERT_TRUE(same_bits(contents_of(out), constant, w / 2)) << value << " on " << h << " x " << w;
    }
  }
}

// One cell is how an absent optional grid is passed as a buffer: it comes back as that very buffer.
TEST_F(MagicKernelTest, OneCellBufferIsReturnedItself) {
  for (sycl::queue* q : {&cpu_q, &gpu_q}) {
    sycl::buffer<float, 2> placeholder = make_buffer(nullptr, sycl::range<2>(7, 9), *q, false);
    ASSERT_EQ(placeholder.size(), 1u);
    const sycl::buffer<float, 2> out = resampling::make_downsampled_magic(placeholder, *q);
    EXPECT_TRUE(out == placeholder);
    EXPECT_EQ(out.get_range(), sycl::range<2>(1, 1));
  }
}

TEST_F(MagicKernelTest, AbsentDeviceArrayIsReturnedItself) {
  for (sycl::queue* q : {&cpu_q, &gpu_q}) {
    usm_ptr<float, 2> absent(sycl::range<2>(8, 6), *q, nullptr, false, false);
    ASSERT_EQ(absent->data, nullptr);
    const usm_ptr<float, 2> out = resampling::make_downsampled_magic(absent);
    EXPECT_EQ(out.operator->(), absent.operator->());
    EXPECT_EQ(out->range, sycl::range<2>(8, 6));
  }
}

// A present one-cell device array is a real grid, unlike a one-cell buffer: it halves to nothing.
TEST_F(MagicKernelTest, PresentOneCellDeviceArrayHalvesToAnEmptyGrid) {
  for (sycl::queue* q : {&cpu_q, &gpu_q}) {
    float cell = 5.0f;
    usm_ptr<float, 2> one(sycl::range<2>(1, 1), *q, &cell, false, false);
    const usm_ptr<float, 2> out = resampling::make_downsampled_magic(one);
    EXPECT_NE(out.operator->(), one.operator->());
    EXPECT_EQ(out->range, sycl::range<2>(0, 0));
    EXPECT_EQ(out->data, nullptr);
  }
}

}  // namespace
