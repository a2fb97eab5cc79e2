// Footprints: the square of cells around a particle that its rock may raise, and the part of that square inside
// the grid, which is what the rasterizer visits and what a particle's work counts. The footprint kernel runs
// place_footprint per particle; the rasterizers lay out their cells with the same footprint_of.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "constants.hpp"
#include "kernels/saturating_conversion.hpp"
#include "records.hpp"

namespace debris {

// The side F of the footprint square, from n = size_in_cells truncated: (6n) div 5 + 3 holds every cell a rock
// raises within twice its size on planar ground up to 83 degrees, at about a quarter of the cost of (3n + 1).
inline std::uint64_t footprint_side(float size_in_cells) {
  const std::uint64_t n = kernels::saturating_uint32(size_in_cells);
  return 6 * n / 5 + 3;
}

// Footprint index i lies at start + float(i) along an axis. Past 2^24 neighbouring indices round to one float, so
// to one position, where the rasterizer would offer a cell the same surface again and again (hundreds of times
// along each axis for the largest rocks). The footprint numbers the floats its indices take instead, its offsets,
// and visits each once: every whole number up to 2^24, then every float after it.
inline constexpr std::uint64_t exact_offsets = std::uint64_t{1} << 24;

// The offset numbered n.
inline float footprint_offset(std::uint64_t n) {
  if (n <= exact_offsets) return static_cast<float>(n);
  return std::bit_cast<float>(std::bit_cast<std::uint32_t>(0x1p24f) + static_cast<std::uint32_t>(n - exact_offsets));
}

// The number of the offset that index i takes, float(i).
inline std::uint64_t offset_number(std::uint64_t index) {
  if (index <= exact_offsets) return index;
  return exact_offsets +
         (std::bit_cast<std::uint32_t>(static_cast<float>(index)) - std::bit_cast<std::uint32_t>(0x1p24f));
}

// Grid coordinate of offset n along one axis, start being the particle's coordinate less F div 2: the float sum
// the rasterizer tests against the grid and rounds to its cell.
inline float footprint_coordinate(float start, std::uint64_t n) { return start + footprint_offset(n); }

// The smallest index in [0, limit] at which a predicate that turns true once and stays true holds, limit when it
// never does. Where floats are dense the guess is the answer or next to it, so three probes settle it; far from
// the origin, where sums round, the bisection behind them does.
template <typename Holds>
std::uint64_t first_holding(const Holds& holds, double guess, std::uint64_t limit) {
  std::uint64_t lo = 0, hi = limit;  // the answer lies in [lo, hi]
  const auto probe = [&](std::uint64_t i) {
    if (i < lo || i >= hi) return;
    if (holds(i))
      hi = i;
    else
      lo = i + 1;
  };
  const std::uint64_t g = !(guess > 0.0)                        ? 0
                          : guess >= static_cast<double>(limit) ? limit
                                                                : static_cast<std::uint64_t>(std::ceil(guess));
  probe(g);
  if (g > 0) probe(g - 1);
  probe(g + 1);
  while (lo < hi) probe(lo + (hi - lo) / 2);
  return lo;
}

// The offsets of the footprint's indices along one axis whose coordinate lies in [0, N): a run, since the
// coordinate never falls as the offset grows. Its coordinates are those of every in-grid index, each once, so
// there are at most about N of them, however large the rock.
struct footprint_span {
  float start;           // coordinate of offset 0
  std::uint64_t first;   // first offset inside the grid
  std::uint64_t length;  // offsets inside the grid, 0 when none is (also for a coordinate that is not a number)
};

inline footprint_span footprint_span_of(float position, std::uint64_t side, float resolution) {
  const float start = position - static_cast<float>(side / 2);
  const std::uint64_t offsets = offset_number(side - 1) + 1;
  const std::uint64_t first = first_holding([&](std::uint64_t n) { return footprint_coordinate(start, n) >= 0.0f; },
                                            -static_cast<double>(start), offsets);
  const std::uint64_t end =
      first_holding([&](std::uint64_t n) { return !(footprint_coordinate(start, n) < resolution); },
                    static_cast<double>(resolution) - static_cast<double>(start), offsets);
  return {start, first, end > first ? end - first : 0};
}

// The in-grid part of a footprint: a rectangle of columns x rows, the cells of the whole square that the
// rasterizer's bounds test lets through, so visiting only these writes what visiting the square would.
struct footprint {
  footprint_span columns;
  footprint_span rows;

  std::uint64_t cells() const { return columns.length * rows.length; }
};

inline footprint footprint_of(const DebrisParticle& particle, std::uint32_t resolution) {
  const std::uint64_t side = footprint_side(particle.size_in_cells);
  const auto n = static_cast<float>(resolution);
  return {footprint_span_of(particle.cell_position.x, side, n), footprint_span_of(particle.cell_position.y, side, n)};
}

// The footprint kernel for one particle: its position and size in cells, and its work, the in-grid cells of its
// footprint; none for a particle that ended exactly where it was placed unless unmoved particles are drawn.
inline void place_footprint(const DebrisPosition& position, const DebrisConstants& block, DebrisParticle& particle) {
  const float c = block.cells_per_unit;
  particle.cell_position = {c * position.x, c * position.y};
  particle.size_in_cells = c * position.size;
  const bool unmoved = position.x == particle.start_position.x && position.y == particle.start_position.y;
  particle.work =
      unmoved && !renders_unmoved(block.parameters) ? 0 : footprint_of(particle, block.parameters.resolution).cells();
}

}  // namespace debris
