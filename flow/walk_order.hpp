// The order in which a run's walk launches take their points: by the row each point starts in. Walks that run one
// after another on a thread then read and count the same few rows, which stay in that thread's cache, and threads
// that each take one stretch of a launch work on rows apart, with no cache line of the counts passing between them.
// Exact visit counts do not depend on the order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <sycl/sycl.hpp>

#include "batch_plan.hpp"

namespace flow {

// The indices of the plan's points, launch by launch (a batch's short walks, then its long ones), each launch's
// points from the top row down and in index order within a row. points lie in a grid of the given rows; a launch of
// fewer points than rows takes them by bands of rows, as many bands as points.
sycl::buffer<std::uint32_t, 1> walk_order(std::span<const sycl::vec<float, 2>> points, const batch_plan& plan,
                                          std::size_t rows);

}  // namespace flow
