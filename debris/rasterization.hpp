// The rock rasterizers: every in-grid cell of every footprint of a run of particles is offered the particle's rock
// surface, and keeps the higher (height, value) pair. The faceted rocks are the run's; the rounded ones are their
// twin over the same decomposition and cell update.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "records.hpp"
#include "work_decomposition.hpp"

namespace debris {

// What a rasterization reads and writes besides its particles' shapes.
struct rock_buffers {
  sycl::buffer<DebrisParticle>& particles;
  sycl::buffer<std::uint64_t>& work_sums;
  sycl::buffer<float, 2>& height;
  sycl::buffer<float, 2>& rock_value;
  sycl::buffer<std::uint32_t>& cell_locks;
  sycl::buffer<float, 2>& warp_a;  // both warp grids of one range, at least 2M rows of M columns
  sycl::buffer<float, 2>& warp_b;
};

// Builds the faceted shapes of the batch's particles and rasterizes them; returns once the cells are updated.
void rasterize_sharp_rocks(sycl::queue& queue, const rock_buffers& buffers, const footprint_batch& batch,
                           float cell_height_scale);

// Rasterizes the batch's particles as rounded rocks, without waiting.
void rasterize_rounded_rocks(sycl::queue& queue, const rock_buffers& buffers, const footprint_batch& batch,
                             float cell_height_scale);

}  // namespace debris
