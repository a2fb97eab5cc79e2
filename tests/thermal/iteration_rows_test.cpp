// The two passes of a thermal iteration, regular and closing, against a direct reading of each: the release pass
// (weathering, then the drop sums) and the transfer pass, cell by cell, with the slope grid and the released
// amounts kept in grids of their own.
#include "thermal/iteration_rows.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "thermal_test_support.hpp"

namespace thermal_test {
namespace {

using grid = std::vector<float>;

struct level_state {
  int rows, columns;
  grid heights, sediment, erosion, erosion_mask, sediment_mask;  // an empty mask is not in use
};

// The state after one iteration, and what the kernels leave in their scratch grids.
struct iteration_result {
  grid sediment, erosion, descent, push_x, push_y, heights_next, sediment_next;
};

struct case_values {
  thermal::weathering_law law;
  float talus_drop;
  float sediment_removal;
};

// The nine heights of the window around (r, c), neighbours clamped into the grid.
struct window9 {
  float h, n, s, w, e, nw, ne, sw, se;
};

window9 clamped_window(const level_state& g, int r, int c) {
  const int up = std::max(r, 1) - 1, down = std::min(r + 1, g.rows - 1);
  const int left = std::max(c, 1) - 1, right = std::min(c + 1, g.columns - 1);
  const auto h = [&](int y, int x) { return g.heights[y * g.columns + x]; };
  return {h(r, c),     h(up, c),     h(down, c),    h(r, left),    h(r, right),
          h(up, left), h(up, right), h(down, left), h(down, right)};
}

struct slope_parts {
  float gx, gy, slope;
};

slope_parts slope_of(const window9& v) {
  const float gx = 0.3125f * (v.e - v.w) + 0.09375f * ((v.ne + v.se) - (v.nw + v.sw));
  const float gy = 0.3125f * (v.s - v.n) + 0.09375f * ((v.sw + v.se) - (v.nw + v.ne));
  const float axial = std::max({v.h - v.n, v.h - v.w, v.h - v.e, v.h - v.s});
  const float diagonal = 0.7071f * std::max({v.h - v.nw, v.h - v.ne, v.h - v.sw, v.h - v.se});
  return {gx, gy, std::max(std::sqrt(gx * gx + gy * gy), 0.7f * std::max({axial, diagonal, 0.0f}))};
}

float weathered(const window9& v, float s, float loose, const thermal::weathering_law& law, float production) {
  const float ce = law.curvature_excess;
  float j = 0.0f;
  if (s > law.talus_slope) {
    const float k = law.inverse_cell_scale *
                    (v.h - (((v.n + v.w) + v.e) + v.s) * 0.16666667f - (((v.nw + v.ne) + v.sw) + v.se) * 0.083333336f);
    const float m = (1.0f - ce) + 1.6f * ce;
    const float g = k > 0.0f ? m * (1.0f + ce * k * (7.0f + 13.0f * ce)) : 1.0f - ce;
    j = (1.0f - ce) + law.curvature_ramp * (g * s - (1.0f - ce));
  }
  const float f = std::max(1.0f - 0.15f * law.inverse_cell_scale * loose, 0.0f);
  return std::min(f * production * j * law.cell_scale * law.erosion_rate, law.cell_scale * s);
}

// Neighbour offsets (dr, dc) in the two orders the kernels use.
constexpr int row_order[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
constexpr int column_order[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
float weight(int dr, int dc) { return dr != 0 && dc != 0 ? 0.7071f : 1.0f; }

std::size_t index(const level_state& g, int r, int c) { return static_cast<std::size_t>(r * g.columns + c); }
bool interior(const level_state& g, int r, int c) { return r >= 1 && c >= 1 && r <= g.rows - 2 && c <= g.columns - 2; }

// What the release pass leaves for the transfer pass besides the iteration's grids: every cell's slope, which the
// regular transfer reads, and the amount every cell gives away.
struct release_leftovers {
  grid slope, released;
};

// The release pass read directly, as two sweeps over the grid: every cell weathers (and, in a closing iteration,
// gets its push), then every cell that sheds material sums its weighted drops.
release_leftovers reference_release(const level_state& g, const case_values& v, bool closing, iteration_result& out) {
  const std::size_t cells = g.heights.size();
  release_leftovers left{grid(cells), grid(cells)};
  for (int r = 0; r < g.rows; ++r)  // weathering
    for (int c = 0; c < g.columns; ++c) {
      const std::size_t i = index(g, r, c);
      const window9 window = clamped_window(g, r, c);
      const slope_parts parts = slope_of(window);
      left.slope[i] = parts.slope;
      const float s = v.law.inverse_cell_scale * parts.slope;
      if (closing) {
        const float t = v.law.talus_slope;
        float u = 0.0f;
        if (s > 0.5f * t) u = s > t ? (t / s) * (t / s) * (t / s) : t / s;
        out.push_x[i] = s > 0.5f * t ? u * parts.gx : 0.0f;
        out.push_y[i] = s > 0.5f * t ? u * parts.gy : 0.0f;
      }
      float a = weathered(window, s, g.sediment[i], v.law, closing ? std::bit_cast<float>(0x3b2d03d9u) : 0.0044f);
      if (!g.erosion_mask.empty()) a *= g.erosion_mask[i];
      out.sediment[i] = g.sediment[i] + a;
      out.erosion[i] = g.erosion[i] + a;
    }
  for (int r = 0; r < g.rows; ++r)  // drop sums
    for (int c = 0; c < g.columns; ++c) {
      const std::size_t i = index(g, r, c);
      float sum = 0.0f;
      if (closing ? interior(g, r, c) : left.slope[i] > v.talus_drop)
        for (const auto& [dr, dc] : closing ? column_order : row_order) {
          const int y = r + dr, x = c + dc;
          if (y < 0 || x < 0 || y >= g.rows || x >= g.columns) continue;
          float drop = g.heights[i] - g.heights[index(g, y, x)];
          if (closing) drop = (drop + dc * out.push_x[i]) + dr * out.push_y[i];
          sum += std::max(weight(dr, dc) * drop, 0.0f);
        }
      out.descent[i] = sum;
      left.released[i] = -std::min(out.sediment[i], sum);
    }
  return left;
}

// The transfer pass read directly: every cell gives away what it released and, off the outermost ring, receives
// its neighbours' shares less the removed fraction; the balance moves height and loose material alike.
void reference_transfer(const level_state& g, const case_values& v, bool closing, const release_leftovers& left,
                        iteration_result& out) {
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.columns; ++c) {
      const std::size_t i = index(g, r, c);
      float inflow = 0.0f;
      if (interior(g, r, c))
        for (const auto& [dr, dc] : column_order) {
          const std::size_t n = index(g, r + dr, c + dc);
          const bool sends = closing ? out.descent[n] > 0.0f : left.slope[n] > v.talus_drop && out.descent[n] > 0.0f;
          if (!sends) continue;
          float drop = g.heights[n] - g.heights[i];
          if (closing) drop = (drop - dc * out.push_x[n]) - dr * out.push_y[n];
          inflow += std::max(weight(dr, dc) * drop, 0.0f) * std::min(out.sediment[n], out.descent[n]) / out.descent[n];
        }
      const float m = g.sediment_mask.empty() ? 1.0f : g.sediment_mask[i];
      const float balance = left.released[i] + (1.0f - v.sediment_removal * m) * inflow;
      const float step = closing ? 0.14f : 0.2f;
      out.heights_next[i] = g.heights[i] + step * balance;
      out.sediment_next[i] = out.sediment[i] + step * balance;
    }
}

// One regular or closing iteration read directly: the release pass, then the transfer pass.
iteration_result reference_iteration(const level_state& g, const case_values& v, bool closing) {
  const std::size_t cells = g.heights.size();
  iteration_result out{g.sediment, g.erosion, grid(cells), grid(cells), grid(cells), grid(cells), grid(cells)};
  const release_leftovers left = reference_release(g, v, closing, out);
  reference_transfer(g, v, closing, left, out);
  return out;
}

// The same iteration through the row functions the kernels run.
iteration_result module_iteration(const level_state& g, const case_values& v, bool closing) {
  const std::size_t cells = g.heights.size();
  iteration_result out{g.sediment,         g.erosion,          grid(cells, -1.0f), grid(cells, -1.0f),
                       grid(cells, -1.0f), grid(cells, -1.0f), grid(cells, -1.0f)};
  if (!closing) out.push_x = out.push_y = grid(cells);
  const thermal::release_grids release{g.heights.data(),   out.sediment.data(),
                                       out.erosion.data(), g.erosion_mask.empty() ? nullptr : g.erosion_mask.data(),
                                       out.descent.data(), out.push_x.data(),
                                       out.push_y.data(),  g.rows,
                                       g.columns};
  for (int r = 0; r < g.rows; ++r)
    closing ? thermal::closing_release_row(release, r, v.law)
            : thermal::regular_release_row(release, r, v.law, v.talus_drop);
  const thermal::transfer_grids transfer{g.heights.data(),
                                         out.sediment.data(),
                                         out.descent.data(),
                                         out.push_x.data(),
                                         out.push_y.data(),
                                         g.sediment_mask.empty() ? nullptr : g.sediment_mask.data(),
                                         out.heights_next.data(),
                                         out.sediment_next.data(),
                                         g.rows,
                                         g.columns};
  for (int r = 0; r < g.rows; ++r)
    closing ? thermal::closing_transfer_row(transfer, r, v.sediment_removal)
            : thermal::regular_transfer_row(transfer, r, v.sediment_removal);
  return out;
}

level_state random_level(int rows, int columns, bool masks, std::uint64_t seed) {
  level_state g{rows, columns, noisy_hills(columns, rows, seed, 2.0f), grid(), grid(), grid(), grid()};
  for (std::size_t i = 0; i < g.heights.size(); ++i) {
    const std::uint64_t r = scramble(seed * 31 + i);
    g.sediment.push_back(r % 4 == 0 ? 0.0f : static_cast<float>(r >> 44) / 2097152.0f);  // 0 to 0.5
    g.erosion.push_back(static_cast<float>(r >> 48) / 65536.0f);
    if (masks) {
      g.erosion_mask.push_back(static_cast<float>((r >> 20) & 0xff) / 255.0f);
      g.sediment_mask.push_back(static_cast<float>((r >> 28) & 0xff) / 255.0f);
    }
  }
  return g;
}

TEST(ThermalIterationRows, ReleaseAndTransferPassesAgreeWithTheDirectReading) {
  struct {
    int rows, columns;
    float talus_angle_radians;  // 0 for the iterations after the threshold is switched off
    bool closing, masks;
  } const cases[] = {
      {1, 1, 0.5f, false, false},  {1, 6, 0.5f, false, true},  {2, 2, 0.0f, false, false},
      {3, 3, 0.5f, true, true},    {6, 1, 0.5f, true, false},  {5, 9, 0.0f, false, true},
      {12, 7, 0.5f, false, true},  {17, 33, 0.3f, true, true}, {17, 33, 0.3f, false, false},
      {40, 41, 0.0f, true, false}, {40, 41, 0.8f, true, true}, {33, 70, 0.8f, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns) + (c.closing ? " closing" : " regular") +
                 (c.masks ? " with masks" : "") + " talus " + std::to_string(c.talus_angle_radians));
    const float cell_scale = 0.7f;
    const float talus_slope = std::atan(c.talus_angle_radians);
    const case_values values{
        {1.0f / cell_scale, talus_slope, 0.4f, 0.8f, cell_scale, 3.0f}, talus_slope * cell_scale, 0.25f};
    const level_state level = random_level(c.rows, c.columns, c.masks, c.rows * 100 + c.columns);
    const iteration_result expected = reference_iteration(level, values, c.closing);
    const iteration_result got = module_iteration(level, values, c.closing);
    EXPECT_TRUE(same_bits(got.sediment, expected.sediment, c.columns)) << "sediment";
    EXPECT_TRUE(same_bits(got.erosion, expected.erosion, c.columns)) << "erosion";
    EXPECT_TRUE(same_bits(got.descent, expected.descent, c.columns)) << "descent";
    EXPECT_TRUE(same_bits(got.heights_next, expected.heights_next, c.columns)) << "heights_next";
    EXPECT_TRUE(same_bits(got.sediment_next, expected.sediment_next, c.columns)) << "sediment_next";
    if (c.rows >= 3 && c.columns >= 3)  // material moved, so the transfer was exercised
      EXPECT_NE(got.heights_next, level.heights);
    if (c.closing) {
      EXPECT_TRUE(same_bits(got.push_x, expected.push_x, c.columns)) << "push_x";
      EXPECT_TRUE(same_bits(got.push_y, expected.push_y, c.columns)) << "push_y";
    }
  }
}

}  // namespace
}  // namespace thermal_test
