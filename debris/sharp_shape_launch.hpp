// The shape kernel: both faceted shapes of every particle of a range, built once before the rasterization.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "records.hpp"
#include "sharp_shape.hpp"

namespace debris {

// Submits the shapes of particles first to first + count - 1 into entries 0 to count - 1 of shapes_a and
// shapes_b, without waiting. The entries' previous contents are not read.
void launch_sharp_shapes(sycl::queue& queue, sycl::buffer<DebrisParticle>& particles,
                         sycl::buffer<SharpShape>& shapes_a, sycl::buffer<SharpShape>& shapes_b, std::uint32_t count,
                         std::uint32_t first);

}  // namespace debris
