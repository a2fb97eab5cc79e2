// The column scan and the neighbourhood maximum over the lattice's columns.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

namespace cellular3d {

// Submits, without waiting, the kernel that writes column_top (cy rows of cx entries) from the weights of the
// cx x cy x cz cells, then the one that writes column_top_max from it.
void launch_column_tops(sycl::queue& queue, const float* weights, std::int32_t cx, std::int32_t cy, std::int32_t cz,
                        std::int32_t* column_top, std::int32_t* column_top_max);

}  // namespace cellular3d
