// The shadow pass over the shading object's buffers: the sweeps of every light sample count the samples that
// reach each cell, then the counts become the lit fraction.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "parameters.hpp"
#include "photon_map.hpp"

namespace lighting {

// Submits, without waiting, the sweeps of samples 0 to count - 1 (count >= 1) over the width x width grids and
// the conversion that writes every cell of shadow and leaves photon_map, which must hold zeros, at zero again.
// One kernel per sample, its lines stepped in blocks with plain adds: each kernel's lines never share a cell and
// the in-order queue keeps samples apart, so the counts are exact whatever the threads.
void launch_shadows(sycl::queue& queue, const Parameters& params, sycl::buffer<float, 2>& heights,
                    sycl::buffer<photon_sum, 2>& photon_map, sycl::buffer<sycl::float3>& directions,
                    sycl::buffer<sycl::float2>& offsets, std::int32_t count, sycl::buffer<float, 2>& shadow);

}  // namespace lighting
