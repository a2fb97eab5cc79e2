// The light samples of the shadow pass: a direction and a sub-cell start offset for each sample's parallel rays.
// A point light is one direction with a fixed pattern of offsets; an extended light a centre sample and hexagonal
// rings of directions on cones around the light direction.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "parameters.hpp"

namespace lighting {

// The entries of the sample buffers.
inline constexpr std::int32_t shadow_sample_capacity = 1024;

// The number of samples that a shadow_samples value selects: 8 and 4 for the fixed patterns -8 and -4,
// 3 m (m + 1) + 1 for m rings, and the centre sample alone for 0 and every other negative value. Values above 17
// select more than shadow_sample_capacity samples, which a run refuses.
std::uint64_t shadow_sample_count(std::int32_t shadow_samples);

// Writes the samples of params into entries 0 to count - 1 of directions and offsets and returns the count.
// Throws std::length_error, writing nothing, when the count exceeds capacity.
std::int32_t write_shadow_samples(const Parameters& params, sycl::float3* directions, sycl::float2* offsets,
                                  std::int32_t capacity);

// The same into the shading object's sample buffers, through host accessors that discard their contents.
std::int32_t init_shadow_samples(const Parameters& params, sycl::buffer<sycl::float3>& directions,
                                 sycl::buffer<sycl::float2>& offsets);

}  // namespace lighting
