// The rock rasterizers against a direct evaluation of every footprint cell in turn, and the footprint side
// holding every cell a single rock raises on planes of any slope and direction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

#include <sycl/sycl.hpp>

#include "debris/cell_update.hpp"
#include "debris/constants.hpp"
#include "debris/footprint.hpp"
#include "debris/rasterization.hpp"
#include "debris/rock_surface.hpp"
#include "debris/sharp_shape.hpp"
#include "debris/slope_sampling.hpp"
#include "debris/warp_noise.hpp"
#include "debris/work_amount.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/grid_comparison.hpp"
#include "tests/support/terrains.hpp"

namespace debris {
namespace {

using test_support::same_bits;

// The module's warp grids for a seed, on the host.
std::vector<float> warp_grid(std::uint32_t seed) {
  std::vector<float> grid(warp_noise_rows * warp_noise_columns);
  for (std::uint32_t row = 0; row < warp_noise_rows; ++row)
    for (std::uint32_t column = 0; column < warp_noise_columns; ++column)
      grid[row * warp_noise_columns + column] =
          warp_noise_value(static_cast<float>(warp_noise_columns), seed, row, column);
  return grid;
}

// A rock whose render fields come from the footprint and slope functions over heights, at cell position (x, y).
DebrisParticle rock_at(const std::vector<float>& heights, const DebrisConstants& block, float x, float y,
                       float size_in_cells, std::uint32_t seed, bool moved = true) {
  const float cells_per_unit = block.cells_per_unit;
  const DebrisPosition position{x / cells_per_unit, y / cells_per_unit, 0.0f, size_in_cells / cells_per_unit};
  DebrisParticle particle{};
  particle.start_position = moved ? plane_vector{-1.0f, -1.0f} : plane_vector{position.x, position.y};
  particle.seed = seed;
  particle.relative_size = position.size / block.parameters.max_size;
  place_footprint(position, block, particle);
  sample_slope(heights.data(), block.parameters.resolution, cell_height_scale_of(block.parameters), block.slope_scale,
               particle);
  return particle;
}

enum class rock_kind { sharp, rounded };

struct grids {
  std::vector<float> height, rock_value;
};

// The positions along one axis at which a footprint offers cells: each in-grid offset once.
std::vector<float> offset_positions(const footprint_span& span, std::uint64_t) {
  std::vector<float> positions;
  for (std::uint64_t n = span.first; n < span.first + span.length; ++n)
    positions.push_back(footprint_coordinate(span.start, n));
  return positions;
}

// Or every index of a footprint of the given side that passes the bounds test, as many times as indices share a
// position; they all lie between the in-grid offsets, give or take the indices that round to them.
std::vector<float> index_positions(const footprint_span& span, std::uint64_t side, float resolution) {
  std::vector<float> positions;
  if (span.length == 0) return positions;
  const auto lowest = static_cast<std::uint64_t>(footprint_offset(span.first));
  const auto highest = static_cast<std::uint64_t>(footprint_offset(span.first + span.length - 1));
  for (std::uint64_t i = lowest > 1024 ? lowest - 1024 : 0; i <= highest + 1024 && i < side; ++i) {
    const float position = span.start + static_cast<float>(i);
    if (0.0f <= position && position < resolution) positions.push_back(position);
  }
  return positions;
}

// Every footprint cell at those positions offered its rock's surface, one after another.
template <typename Positions>
grids rasterized_directly(grids g, const std::vector<DebrisParticle>& particles, std::uint32_t first,
                          std::uint32_t count, const DebrisConstants& block, rock_kind kind,
                          const std::vector<float>& warp_a, const std::vector<float>& warp_b,
                          const Positions& positions) {
  const std::uint32_t n = block.parameters.resolution;
  const warp_grids warp{warp_a.data(), warp_b.data(), warp_noise_rows, warp_noise_columns};
  std::uint32_t lock = 0;
  for (std::uint32_t p = first; p < first + count; ++p) {
    if (particles[p].work == 0) continue;
    SharpShape a, b;
    make_particle_shapes(particles[p].seed, a, b);
    const footprint f = footprint_of(particles[p], n);
    const std::uint64_t side = footprint_side(particles[p].size_in_cells);
    for (const float y : positions(f.rows, side))
      for (const float x : positions(f.columns, side)) {
        const float chs = cell_height_scale_of(block.parameters);
        const rock_sample rock = kind == rock_kind::sharp ? faceted_surface(x, y, particles[p], a, b, warp, chs)
                                                          : rounded_surface(x, y, particles[p], warp, chs);
        const std::size_t cell = static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x);
        raise_cell(g.height[cell], g.rock_value[cell], lock, rock.z, rock.value);
      }
  }
  return g;
}

class DebrisRasterization : public test_support::frame_fixture {
 protected:
  grids rasterize(grids g, std::vector<DebrisParticle> particles, std::uint32_t first, std::uint32_t count,
                  const DebrisConstants& block, rock_kind kind) {
    sycl::queue queue = test_support::library_queue();
    const std::uint32_t n = block.parameters.resolution;
    std::vector<std::uint64_t> sums(particles.size());
    accumulate_work(particles.data(), sums.data(), static_cast<std::uint32_t>(particles.size()));
    std::vector<float> a = warp_a, b = warp_b;
    {
      sycl::buffer<DebrisParticle> particle_buffer(particles.data(), sycl::range<1>(particles.size()));
      sycl::buffer<std::uint64_t> work_sums(sums.data(), sycl::range<1>(sums.size()));
      sycl::buffer<float, 2> height(g.height.data(), sycl::range<2>(n, n));
      sycl::buffer<float, 2> rock_value(g.rock_value.data(), sycl::range<2>(n, n));
      sycl::buffer<float, 2> warp_a_buffer(a.data(), sycl::range<2>(warp_noise_rows, warp_noise_columns));
      sycl::buffer<float, 2> warp_b_buffer(b.data(), sycl::range<2>(warp_noise_rows, warp_noise_columns));
      sycl::buffer<std::uint32_t> locks = make_cell_locks(queue);
      const rock_buffers buffers{particle_buffer, work_sums, height, rock_value, locks, warp_a_buffer, warp_b_buffer};
      const footprint_batch batch{first, count, work_amount_of(sums.data(), count, first), n};
      const float chs = cell_height_scale_of(block.parameters);
      if (kind == rock_kind::sharp)
        rasterize_sharp_rocks(queue, buffers, batch, chs);
      else
        rasterize_rounded_rocks(queue, buffers, batch, chs);
    }
    return g;
  }

  const std::vector<float> warp_a = warp_grid(32), warp_b = warp_grid(419);
};

// Overlapping rocks, a rock without work between two others, rocks over the far edges, a rock of size 0, a run
// that starts past the first slot, and one without work at all: the kernels give the direct evaluation's bits.
TEST_F(DebrisRasterization, KernelsEqualADirectEvaluationOfEveryFootprintCell) {
  constexpr std::uint32_t n = 40;
  const DebrisConstants block = constants_of({n, 40.0f, 2.0f, 1, 6.0f, 0.5f, 0.3f, 0.5f, 0, 0, {}, 0, 1});
  const std::vector<float> terrain = test_support::noisy_hills(n, n, 3, 2.0f);
  std::vector<DebrisParticle> rocks = {
      rock_at(terrain, block, 12.3f, 14.7f, 5.5f, 17),       rock_at(terrain, block, 13.1f, 15.2f, 4.2f, 99),
      rock_at(terrain, block, 20.0f, 20.0f, 3.0f, 5, false), rock_at(terrain, block, 39.6f, 21.4f, 4.9f, 1234),
      rock_at(terrain, block, 25.2f, 39.9f, 6.0f, 0),        rock_at(terrain, block, 30.0f, 8.0f, 0.0f, 7),
      rock_at(terrain, block, 0.2f, 0.3f, 2.5f, 31),
  };
  const struct {
    const char* what;
    std::uint32_t first, count;
  } runs[] = {{"whole batch", 0, 7}, {"from slot 2", 2, 4}, {"the unmoved rock alone", 2, 1}};
  for (const rock_kind kind : {rock_kind::sharp, rock_kind::rounded})
    for (const auto& run : runs) {
      SCOPED_TRACE(::testing::Message() << run.what << (kind == rock_kind::sharp ? ", sharp" : ", rounded"));
      const grids before{terrain, std::vector<float>(n * n, 0.0f)};
      const grids expected =
          rasterized_directly(before, rocks, run.first, run.count, block, kind, warp_a, warp_b, offset_positions);
      const grids got = rasterize(before, rocks, run.first, run.count, block, kind);
      EXPECT_TRUE(same_bits(got.height, expected.height, n));
      EXPECT_TRUE(same_bits(got.rock_value, expected.rock_value, n));
      const bool unchanged = static_cast<bool>(same_bits(got.height, terrain));
      EXPECT_EQ(unchanged, run.count == 1);  // the unmoved rock has no work
    }
}

// Rocks of 3e7 cells and more on a 16 x 16 grid, whose footprint indices round to fewer positions than they are:
// visiting each position once gives the bits of visiting every index.
TEST_F(DebrisRasterization, HugeRocksGiveTheBitsOfEveryIndexOfTheirFootprints) {
  constexpr std::uint32_t n = 16;
  const DebrisConstants block = constants_of({n, 16.0f, 1.0f, 1, 1e12f, 0.5f, 0.3f, 0.5f, 0, 0, {}, 0, 1});
  const std::vector<float> terrain = test_support::noisy_hills(n, n, 5, 2.0f);
  const std::vector<DebrisParticle> rocks = {
      rock_at(terrain, block, 5.0f, 7.5f, 4.0e7f, 3),   rock_at(terrain, block, 3.7f, 12.2f, 1.0e9f, 8),
      rock_at(terrain, block, 8.3f, 8.3f, 1.6e11f, 21), rock_at(terrain, block, 15.9f, 0.4f, 3.0e7f, 40),
      rock_at(terrain, block, 9.1f, 4.6f, 3.5f, 77),    rock_at(terrain, block, -2.5f, 17.0f, 1.0e10f, 5),
  };
  const auto every_index = [&](const footprint_span& span, std::uint64_t side) {
    return index_positions(span, side, static_cast<float>(n));
  };
  for (const rock_kind kind : {rock_kind::sharp, rock_kind::rounded}) {
    SCOPED_TRACE(kind == rock_kind::sharp ? "sharp" : "rounded");
    const grids before{terrain, std::vector<float>(n * n, 0.0f)};
    const grids expected = rasterized_directly(before, rocks, 0, 6, block, kind, warp_a, warp_b, every_index);
    const grids got = rasterize(before, rocks, 0, 6, block, kind);
    EXPECT_TRUE(same_bits(got.height, expected.height, n));
    EXPECT_TRUE(same_bits(got.rock_value, expected.rock_value, n));
    EXPECT_FALSE(same_bits(got.height, terrain)) << "the rocks raise cells";
  }
  std::uint64_t cells = 0, indices = 0;
  for (const DebrisParticle& rock : rocks) {
    const footprint f = footprint_of(rock, n);
    const std::uint64_t side = footprint_side(rock.size_in_cells);
    EXPECT_EQ(f.cells(), offset_positions(f.columns, side).size() * offset_positions(f.rows, side).size());
    cells += f.cells();
    indices += every_index(f.columns, side).size() * every_index(f.rows, side).size();
  }
  EXPECT_LT(cells * 4, indices) << "the work counts positions, not indices";
}

// Planes of slope 0 to 8 (about 83 degrees) in eight directions, rocks of 4 to 50 cells away from the border:
// every cell of a square three times the rock's size that its surface lifts above the terrain lies in the footprint.
TEST(DebrisFootprintSide, HoldsEveryCellASingleRockRaises) {
  constexpr std::uint32_t n = 200;
  const DebrisConstants block = constants_of({n, 200.0f, 1.0f, 1, 50.0f, 0.5f, 0.3f, 0.5f, 0, 0, {}, 0, 1});
  const std::vector<float> warp_a = warp_grid(32), warp_b = warp_grid(419);
  const warp_grids warp{warp_a.data(), warp_b.data(), warp_noise_rows, warp_noise_columns};
  std::uint32_t seed = 1;
  int raised_outside = 0, rocks = 0;
  for (const float slope : {0.0f, 0.5f, 2.0f, 8.0f})
    for (int direction = 0; direction < 8; ++direction) {
      const float angle = static_cast<float>(direction) * std::numbers::pi_v<float> / 4.0f;
      // The slope sampling sees 0.9 of a plane's rise.
      const float rise_x = slope / 0.9f * std::cos(angle), rise_y = slope / 0.9f * std::sin(angle);
      std::vector<float> plane(n * n);
      for (std::uint32_t y = 0; y < n; ++y)
        for (std::uint32_t x = 0; x < n; ++x) plane[y * n + x] = rise_x * (x - 100.0f) + rise_y * (y - 100.0f);
      for (const float size : {4.0f, 11.5f, 27.0f, 50.0f}) {
        const DebrisParticle rock = rock_at(plane, block, 100.3f, 99.6f, size, seed++);
        SharpShape a, b;
        make_particle_shapes(rock.seed, a, b);
        const std::uint64_t n_cells = static_cast<std::uint64_t>(size);
        const footprint inside = footprint_of(rock, n);
        const std::uint64_t wide = 3 * n_cells + 3;
        const float start_x = rock.cell_position.x - static_cast<float>(wide / 2);
        const float start_y = rock.cell_position.y - static_cast<float>(wide / 2);
        for (std::uint64_t row = 0; row < wide; ++row)
          for (std::uint64_t column = 0; column < wide; ++column) {
            const float x = start_x + static_cast<float>(column), y = start_y + static_cast<float>(row);
            const float terrain = plane[static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x)];
            if (!(faceted_surface(x, y, rock, a, b, warp, cell_height_scale_of(block.parameters)).z > terrain))
              continue;
            const auto in = [](const footprint_span& span, float v) {
              return v >= std::floor(footprint_coordinate(span.start, span.first)) &&
                     v <= std::floor(footprint_coordinate(span.start, span.first + span.length - 1));
            };
            raised_outside += !(in(inside.columns, std::floor(x)) && in(inside.rows, std::floor(y)));
          }
        ++rocks;
      }
    }
  EXPECT_EQ(raised_outside, 0) << "over " << rocks << " rocks";
}

}  // namespace
}  // namespace debris
