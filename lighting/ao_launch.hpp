// The ambient-occlusion pass at the resolution of its grids: the sweeps of every sky direction sum the cosines of
// the directions that reach each cell, then the sums become the occlusion. The sun-weighted form weighs each
// direction's cosines and takes the caller's conversion factor.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "parameters.hpp"
#include "photon_map.hpp"

namespace lighting {

// Submits, without waiting, the sweeps of directions 0 to count - 1 over the width x width grids, adding into
// accumulator (not cleared: two calls double its sums), and the conversion that writes every cell of occlusion
// as 4 / total x the cell's sum of cosines, or 0 where that is not above 0. total counts the icosphere vertices
// the directions were chosen from. Reads width, extent and height_scale of params. One kernel per group of
// directions, their lines stepped in blocks with plain adds, each direction of a group into sums of its own that
// the conversion adds into accumulator: a direction's lines never share a cell and the in-order queue keeps the
// groups apart, so the sums are exact whatever the threads.
void raytrace_ao(const Parameters& params, sycl::buffer<float, 2>& heights, sycl::buffer<sycl::float3, 2>& normals,
                 sycl::buffer<float, 2>& occlusion, sycl::buffer<photon_sum, 2>& accumulator,
                 sycl::buffer<sycl::float3>& directions, sycl::buffer<sycl::float2>& offsets, sycl::queue& queue,
                 std::int32_t count, std::int32_t total);

// The same sweeps with direction d's terms trunc(weights[d] x 2^18 x cosine), then output = scale x sum in every
// cell, negative sums included. A weight of 1 gives raytrace_ao's terms.
void raytrace_ao_sl(const Parameters& params, sycl::buffer<float, 2>& heights, sycl::buffer<sycl::float3, 2>& normals,
                    sycl::buffer<float, 2>& output, sycl::buffer<photon_sum, 2>& accumulator,
                    sycl::buffer<sycl::float3>& directions, sycl::buffer<sycl::float2>& offsets,
                    sycl::buffer<float>& weights, sycl::queue& queue, std::int32_t count, float scale);

}  // namespace lighting
