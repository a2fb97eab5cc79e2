// One launch of flow walks: each work-item walks one seed point downhill and counts the cells it records.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

namespace flow {

// Submits count walks from the points whose indices order holds at first .. first + count - 1 over heights, each
// recording at most steps - 1 positions (no limit for steps 0 or 1) into visits, which has the range of heights.
// Nothing waits.
void launch_flow_walks(sycl::queue& queue, std::uint32_t seed, sycl::buffer<sycl::vec<float, 2>, 1>& points,
                       sycl::buffer<std::uint32_t, 1>& order, std::uint32_t first, std::uint32_t count,
                       std::uint32_t steps, sycl::buffer<float, 2>& heights, sycl::buffer<std::uint32_t, 2>& visits,
                       sycl::buffer<sycl::vec<float, 2>, 1>& directions);

}  // namespace flow
