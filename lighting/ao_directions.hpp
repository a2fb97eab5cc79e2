// The sky directions of the ambient-occlusion pass: the icosphere's vertices above a plane slightly below the
// horizon, less the vertical ones, each starting its rays at the centre of their first cell.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "parameters.hpp"

namespace lighting {

// The most subdivision rounds a run takes: 655,362 vertices, whose mesh still indexes in 32 bits.
inline constexpr std::int32_t max_ao_subdivisions = 8;

// The subdivision rounds of the run's icosphere: hybrid_ao_subdivisions in hybrid mode, else ao_subdivisions.
std::int32_t ao_subdivisions_used(const Parameters& params);

// The vertices of the icosphere subdivided n times, 10 x 4^n + 2; 12 for n <= 0. Saturates from n = 31 on, where
// the count leaves the 64-bit range.
std::uint64_t icosphere_vertex_count(std::int32_t n);

// The directions kept and the icosphere vertices they were chosen from; the ambient-occlusion sums divide by the
// latter.
struct ao_direction_counts {
  std::int32_t ao_direction_count;
  std::int32_t ao_vertex_count;
};

// Writes the run's kept directions and their offsets (0.5, 0.5) into entries 0 to ao_direction_count - 1 of
// directions and offsets. Throws std::length_error, writing nothing, when the icosphere has more vertices than
// capacity.
ao_direction_counts write_ao_directions(const Parameters& params, sycl::float3* directions, sycl::float2* offsets,
                                        std::uint64_t capacity);

// The same into the shading object's direction buffers, through host accessors that discard their contents.
ao_direction_counts init_ao_directions(const Parameters& params, sycl::buffer<sycl::float3>& directions,
                                       sycl::buffer<sycl::float2>& offsets);

}  // namespace lighting
