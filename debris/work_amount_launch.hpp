// The work amounts of a batch on the module's buffers: the running totals written on the host, and the query
// that reads a run of particles' share back before a rasterizer sizes its range.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "records.hpp"
#include "work_amount.hpp"

namespace debris {

// Writes the running totals of slots 0 to count - 1 into work_sums (its old contents discarded), waiting for the
// kernels that write the particles' work.
void store_running_totals(sycl::buffer<DebrisParticle>& particles, sycl::buffer<std::uint64_t>& work_sums,
                          std::uint32_t count);

// The work amount of particles first to first + count - 1, computed on the device from work_sums; returns once
// the values are on the host.
work_amount query_work_amount(sycl::queue& queue, sycl::buffer<std::uint64_t>& work_sums, std::uint32_t count,
                              std::uint32_t first);

}  // namespace debris
