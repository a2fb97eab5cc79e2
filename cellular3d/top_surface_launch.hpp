// The top-surface kernel over every pixel.
#pragma once

#include <cstddef>

#include <sycl/sycl.hpp>

#include "pixel_spans.hpp"
#include "top_surface.hpp"

namespace cellular3d {

// Submits, without waiting, one kernel that writes every pixel of the grids, one work-item per block of the
// row spans by the column spans (device arrays, each span within one lattice coordinate).
void launch_top_surface(sycl::queue& queue, const surface_lattice& lattice, const surface_grids& grids,
                        const pixel_span* row_spans, std::size_t row_span_count, const pixel_span* column_spans,
                        std::size_t column_span_count);

}  // namespace cellular3d
