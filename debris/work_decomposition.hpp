// The work decomposition of a rasterizer: every in-grid footprint cell of a run of particles gets one index of a
// flat range, which tells its particle and its cell. Two forms: the flat one finds each index's particle by
// bisection over the running totals; the walking one, which the rasterizers launch, takes a chunk of indices,
// finds the chunk's first particle once and walks the footprints' rows from there.
#pragma once

#include <algorithm>
#include <cstdint>

#include <sycl/sycl.hpp>

#include "footprint.hpp"
#include "kernels/accessor_pointer.hpp"
#include "records.hpp"
#include "work_amount.hpp"

namespace debris {

// The particles a rasterization covers and their share of the work indices.
struct footprint_batch {
  std::uint32_t first;
  std::uint32_t count;
  work_amount work;
  std::uint32_t resolution;  // N of the grids
};

// One in-grid cell of a particle's footprint: the coordinates the rasterizer evaluates the surface at, and the grid
// cell they fall in (the coordinates truncated, always inside the grid).
struct footprint_cell {
  std::uint32_t particle;
  float x, y;
  std::uint32_t column, row;
};

inline footprint_cell cell_at(std::uint32_t particle, const footprint& f, std::uint64_t column, std::uint64_t row) {
  const float x = footprint_coordinate(f.columns.start, column), y = footprint_coordinate(f.rows.start, row);
  return {particle, x, y, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
}

// The first work index a particle owns.
inline std::uint64_t work_start(const std::uint64_t* work_sums, std::uint32_t particle) {
  return particle == 0 ? 0 : work_sums[particle - 1];
}

// The particle that owns work index w: the first of the batch whose running total exceeds w. Particles with no
// work are never found, as their total equals their predecessor's.
inline std::uint32_t owner_of(const std::uint64_t* work_sums, const footprint_batch& batch, std::uint64_t w) {
  std::uint32_t lo = batch.first, hi = batch.first + batch.count - 1;
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (w < work_sums[mid])
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

// The flat form: the cell of work item i (0 <= i < total_work), its in-grid footprint read row by row.
inline footprint_cell flat_footprint_cell(const std::uint64_t* work_sums, const DebrisParticle* particles,
                                          const footprint_batch& batch, std::uint64_t i) {
  const std::uint64_t w = batch.work.work_offset + i;
  const std::uint32_t p = owner_of(work_sums, batch, w);
  const footprint f = footprint_of(particles[p], batch.resolution);
  const std::uint64_t k = w - work_start(work_sums, p);
  return cell_at(p, f, f.columns.first + k % f.columns.length, f.rows.first + k / f.columns.length);
}

// The walking form: visits the cells of work items begin to end - 1 in order, with one bisection for the whole
// run and one division per particle it enters.
template <typename Visit>
void walk_footprint_cells(const std::uint64_t* work_sums, const DebrisParticle* particles, const footprint_batch& batch,
                          std::uint64_t begin, std::uint64_t end, const Visit& visit) {
  if (begin >= end) return;
  std::uint64_t w = batch.work.work_offset + begin;
  const std::uint64_t w_end = batch.work.work_offset + end;
  for (std::uint32_t p = owner_of(work_sums, batch, w); w < w_end; ++p) {
    const std::uint64_t start = work_start(work_sums, p);
    const std::uint64_t stop = std::min(work_sums[p], w_end) - start;  // the particle's last local index here, + 1
    if (w - start >= stop) continue;                                   // no work
    const footprint f = footprint_of(particles[p], batch.resolution);
    const std::uint64_t columns = f.columns.length;
    std::uint64_t k = w - start, row = k / columns, column = k % columns;
    while (k < stop) {
      const std::uint64_t run = std::min(columns - column, stop - k);
      for (std::uint64_t j = 0; j < run; ++j) visit(cell_at(p, f, f.columns.first + column + j, f.rows.first + row));
      k += run;
      column = 0;
      ++row;
    }
    w = start + stop;
  }
}

// Work items per rasterization work item: enough that the bisection and the per-particle set-up vanish beside
// the cells, few enough that a batch of small rocks still spreads over every thread.
inline constexpr std::uint64_t footprint_chunk = 256;

// Submits one kernel that calls visit(footprint_cell) for every in-grid footprint cell of the batch, without
// waiting. make_visitor(handler) runs in the command group, so the visitor can hold the accessors it needs; it is
// called inline per cell, in any order across chunks.
template <typename MakeVisitor>
void for_each_footprint_cell(sycl::queue& queue, sycl::buffer<std::uint64_t>& work_sums,
                             sycl::buffer<DebrisParticle>& particles, const footprint_batch& batch,
                             const MakeVisitor& make_visitor) {
  const std::uint64_t total = batch.work.total_work;
  const std::uint64_t chunks = total / footprint_chunk + (total % footprint_chunk != 0 ? 1 : 0);
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor sums{work_sums, cgh, sycl::read_only};
    const sycl::accessor particle{particles, cgh, sycl::read_only};
    const auto visit = make_visitor(cgh);
    cgh.parallel_for(sycl::range<1>(chunks), [=](sycl::id<1> id) {
      const std::uint64_t begin = id[0] * footprint_chunk;
      walk_footprint_cells(kernels::pointer_of(sums), kernels::pointer_of(particle), batch, begin,
                           std::min(begin + footprint_chunk, total), visit);
    });
  });
}

}  // namespace debris
