// The feature points, weights and values of cells, to the bit: the hash, both generators' draws, the jitter's
// multiply-adds, the pixel each point reads and when a cell is filled.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "cellular3d/feature_points.hpp"
#include "cellular3d/feature_points_launch.hpp"
#include "kernels/kernel_random.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/terrains.hpp"

namespace cellular3d {
namespace {

// Every lattice coordinate from -2 on, count of them.
std::vector<std::int32_t> whole_axis(std::int32_t count) {
  std::vector<std::int32_t> coordinates(static_cast<std::size_t>(count));
  std::iota(coordinates.begin(), coordinates.end(), -2);
  return coordinates;
}

// A lattice of cx x cy cells per level over a width x height grid at one pixel per cell, jitters 1.
struct cells {
  cells(std::int32_t seed, std::vector<float> terrain, std::int32_t width, std::int32_t height,
        const float* mask = nullptr)
      : heights(std::move(terrain)),
        in{.cx = width + 4,
           .cy = height + 4,
           .seed = seed,
           .jitter_x = 1.0f,
           .jitter_y = 1.0f,
           .jitter_z = 1.0f,
           .ux = 1.0f,
           .uy = 1.0f,
           .uz = 1.0f,
           .width = width,
           .height = height,
           .mask_strength = 0.25f,
           .heights = heights.data(),
           .mask = mask} {
    lay_out(whole_axis(in.cx), whole_axis(in.cy));
  }

  // The slots' lattice coordinates along x and y.
  void lay_out(std::vector<std::int32_t> x, std::vector<std::int32_t> y) {
    lattice_x = std::move(x);
    lattice_y = std::move(y);
    in.cx = static_cast<std::int32_t>(lattice_x.size());
    in.cy = static_cast<std::int32_t>(lattice_y.size());
    in.lattice_x = lattice_x.data();
    in.lattice_y = lattice_y.data();
  }

  template <typename Draws>
  feature_cell at(std::int32_t x, std::int32_t y, std::int32_t z) const {
    return feature_cell_of<Draws>(x, y, z, in);
  }

  std::vector<float> heights;
  feature_inputs in;
  std::vector<std::int32_t> lattice_x, lattice_y;
};

TEST(CellularFeaturePoints, HashesCellsAsWholeWords) {
  EXPECT_EQ(cell_hash(-2, -2, -2), 0xB54F0849u);
  EXPECT_EQ(cell_hash(0, 0, 0), 0x4AB0F7B7u);
}

// The 16-bit parts of render<0>'s draws, read back from the values they give.
std::vector<long> lcg_parts(std::uint32_t start) {
  lcg_draws draws(start);
  std::vector<long> parts;
  for (int k = 0; k < 4; ++k) parts.push_back(std::lround(draws.value() * 65535.0f));
  return parts;
}

TEST(CellularFeaturePoints, DrawsOfSeedZero) {
  EXPECT_EQ(lcg_parts(0xB54F0849u), (std::vector<long>{7082, 19143, 4528, 4149}));
  EXPECT_EQ(lcg_parts(0x4AB0F7B7u), (std::vector<long>{14048, 7333, 37270, 36867}));
  const struct {
    std::uint32_t start;
    std::uint32_t states[4];
  } xorshift[] = {{0xB54F0849u, {0xDC864F2Au, 0xB903B6FBu, 0x344A93B5u, 0xA1BC15CBu}},
                  {0x4AB0F7B7u, {0xDC818F14u, 0x410C4D05u, 0xDD3DA333u, 0x4225045Eu}}};
  for (const auto& x : xorshift) {
    std::uint32_t state = x.start;
    xorshift_draws draws(x.start);
    for (const std::uint32_t expected : x.states) {
      kernel_random::advance(state);
      EXPECT_EQ(state, expected);
      EXPECT_EQ(draws.value(), kernel_random::value(expected));
    }
  }
  // The largest 16-bit part gives an offset of exactly 0.5, the smallest -0.5.
  EXPECT_EQ(std::fma(65535.0f, 1.5259022e-5f, -0.5f), 0.5f);
}

TEST(CellularFeaturePoints, PointsAndValuesOfTheWorkedCells) {
  const cells seed_zero(0, std::vector<float>(16, 100.0f), 4, 4);
  const struct {
    const char* what;
    feature_cell cell;
    float x, y, z, value;
  } cases[] = {
      {"render<0>, seed 0", seed_zero.at<lcg_draws>(0, 0, 0), 0.214358747f, 0.111894399f, 0.568703771f, 0.562554359f},
      {"render<1>, seed 0", seed_zero.at<xorshift_draws>(0, 0, 0), 0.5487836f, 0.936150491f, 0.350458473f,
       0.230994061f},
      {"render<1>, hash plus seed 0",
       cells(-1253111735, std::vector<float>(16, 100.0f), 4, 4).at<xorshift_draws>(0, 0, 0), 0.788768351f, 0.639644563f,
       0.198265254f, 0.126668453f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.cell.point.x(), c.x);
    EXPECT_EQ(c.cell.point.y(), c.y);
    EXPECT_EQ(c.cell.point.z(), c.z);
    EXPECT_EQ(c.cell.value, c.value);
    EXPECT_EQ(c.cell.weight, 0.75f);  // below the terrain, 1 - mask_strength
  }
  // The hash plus seed 0 starts from the replacement state.
  xorshift_draws replaced(0);
  EXPECT_EQ(replaced.value(), xorshift_draws(0xA2351342u).value());
}

// Without jitter every point is its cell's centre; one exactly at the terrain's height is not filled.
TEST(CellularFeaturePoints, PointAtTheTerrainIsEmpty) {
  for (const float terrain : {1.5f, std::nextafter(1.5f, 2.0f), std::nextafter(1.5f, 1.0f)}) {
    cells c(7, std::vector<float>(16, terrain), 4, 4);
    c.in.jitter_x = c.in.jitter_y = c.in.jitter_z = 0.0f;
    const feature_cell lcg = c.at<lcg_draws>(1, 2, 1), xorshift = c.at<xorshift_draws>(1, 2, 1);
    for (const feature_cell& cell : {lcg, xorshift}) {
      EXPECT_EQ(cell.point.x(), 1.5f);
      EXPECT_EQ(cell.point.y(), 2.5f);
      EXPECT_EQ(cell.point.z(), 1.5f);
    }
    EXPECT_NE(xorshift.value, lcg.value);
    EXPECT_EQ(lcg.weight, terrain > 1.5f ? 0.75f : 0.0f) << terrain;
  }
}

// The mask value of the pixel a cell reads, 0.001 x its index, tells which pixel that is: points outside the image
// read its nearest edge pixel. A mask value times mask_strength is the gap.
TEST(CellularFeaturePoints, PointsOutsideTheImageReadEdgePixels) {
  constexpr std::int32_t width = 5, height = 3;
  std::vector<float> mask(width * height);
  for (std::size_t p = 0; p < mask.size(); ++p) mask[p] = 0.001f * static_cast<float>(p);
  cells c(1, std::vector<float>(width * height, 1e6f), width, height, mask.data());
  c.in.jitter_x = c.in.jitter_y = c.in.jitter_z = 0.0f;
  c.in.mask_strength = 1.0f;
  const struct {
    std::int32_t x, y;
    std::size_t pixel;
  } cases[] = {{-2, -2, 0}, {-1, 0, 0}, {0, -1, 0}, {2, 1, 7}, {4, 2, 14}, {6, 0, 4}, {1, 4, 11}, {6, 4, 14}};
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::Message() << "cell " << k.x << ", " << k.y);
    EXPECT_EQ(c.at<lcg_draws>(k.x, k.y, 0).weight, 1.0f - mask[k.pixel]);
  }
  // A zero extent makes the pixels per cell infinite: points left of 0 read the first column, those right of it
  // the last, one at 0 (0 x infinity, NaN) the first.
  c.in.ux = c.in.uy = INFINITY;
  c.in.jitter_x = 1.0f;
  for (std::int32_t x = -2; x <= 6; ++x) {
    const feature_cell cell = c.at<xorshift_draws>(x, 1, 0);
    const std::size_t column = cell.point.x() > 0.0f ? width - 1 : 0;
    EXPECT_EQ(cell.weight, 1.0f - mask[(height - 1) * width + column]) << x;
  }
  c.in.jitter_x = 0.0f;
  c.in.ux = 1.0f / 0.0f;
  EXPECT_EQ(c.at<lcg_draws>(-1, 1, 0).weight, 1.0f - mask[(height - 1) * width]);
}

// Weights are not clamped: a negative gap gives a weight above 1, a gap above 1 a negative weight, a gap of 1 an
// empty cell.
TEST(CellularFeaturePoints, WeightsAreOneMinusTheGap) {
  for (const float strength : {-0.5f, 0.0f, 1.0f, 3.0f}) {
    cells c(5, std::vector<float>(16, 1e6f), 4, 4);
    c.in.mask_strength = strength;
    EXPECT_EQ(c.at<lcg_draws>(0, 0, 0).weight, 1.0f - strength) << strength;
  }
}

// The kernel, whose rows run as vector loops, gives every cell the bits of the cell function, item 0 being cell
// (-2, -2, -2) and the last (cx - 3, cy - 3, cz - 3); with a mask, jitters beyond a cell and points off the image.
// Rows of cx cells: a part of a vector, or runs of whole vectors and a part; and slots laid out over a few
// coordinates apart, whose cells are those of their coordinates.
template <typename Draws>
void expect_kernel_gives_cell_bits(bool with_mask, const std::vector<std::int32_t>& x,
                                   const std::vector<std::int32_t>& y) {
  constexpr std::int32_t width = 37, height = 29, cz = 11;
  const std::vector<float> mask = test_support::noisy_mask(width, height, 4);
  cells c(-99, test_support::rolling_valley(width, height), width, height, with_mask ? mask.data() : nullptr);
  c.lay_out(x, y);
  c.in.ux = 1.7f;
  c.in.uy = 1.6f;
  c.in.uz = 0.05f;
  c.in.jitter_x = 1.5f;
  const std::size_t count = static_cast<std::size_t>(c.in.cx) * c.in.cy * cz;
  std::vector<sycl::float3> points(count);
  std::vector<float> weights(count), values(count);
  sycl::queue queue = test_support::library_queue();
  launch_feature_points<Draws>(queue, c.in, cz, points.data(), weights.data(), values.data());
  queue.wait();
  std::vector<float> expected_weights(count), expected_values(count);
  std::size_t i = 0;
  for (std::int32_t z = -2; z < cz - 2; ++z)
    for (const std::int32_t cell_y : y)
      for (const std::int32_t cell_x : x) {
        const feature_cell cell = c.at<Draws>(cell_x, cell_y, z);
        expected_weights[i] = cell.weight;
        expected_values[i] = cell.value;
        for (int axis = 0; axis < 3; ++axis)
          ASSERT_EQ(test_support::bits(points[i][axis]), test_support::bits(cell.point[axis])) << i << " axis " << axis;
        ++i;
      }
  EXPECT_TRUE(test_support::same_bits(weights, expected_weights));
  EXPECT_TRUE(test_support::same_bits(values, expected_values));
}

class CellularFeatureKernel : public test_support::frame_fixture {};

TEST_F(CellularFeatureKernel, GivesTheBitsOfTheCellFunction) {
  std::vector<std::int32_t> apart;  // five coordinates about each of 0, 40, 300 and 2^31 - 3
  for (const std::int32_t centre : {0, 40, 300, INT32_MAX - 2})
    for (std::int32_t d = -2; d <= 2; ++d) apart.push_back(centre + d);
  const struct {
    const char* what;
    std::vector<std::int32_t> x, y;
  } layouts[] = {{"23 cells a row", whole_axis(23), whole_axis(19)},
                 {"301 cells a row", whole_axis(301), whole_axis(19)},
                 {"coordinates apart", apart, {-2, -1, 0, 1, 2, 17, 18, 19, 20, 21}}};
  for (const bool with_mask : {false, true})
    for (const auto& layout : layouts) {
      SCOPED_TRACE(::testing::Message() << "mask " << with_mask << ", " << layout.what);
      expect_kernel_gives_cell_bits<lcg_draws>(with_mask, layout.x, layout.y);
      expect_kernel_gives_cell_bits<xorshift_draws>(with_mask, layout.x, layout.y);
    }
}

}  // namespace
}  // namespace cellular3d
