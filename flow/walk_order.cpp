#include "walk_order.hpp"

#include <algorithm>
#include <vector>

#include "kernels/saturating_conversion.hpp"

namespace flow {
namespace {

// Writes the indices first .. first + count - 1 into order[first ..], a counting sort by start row.
void order_launch(std::span<const sycl::vec<float, 2>> points, std::uint32_t first, std::uint32_t count,
                  std::size_t rows, std::uint32_t* order) {
  if (count == 0) return;
  const std::size_t bands = std::min<std::size_t>(rows, count);
  const auto band_of = [&](std::uint32_t i) {
    const std::size_t row = kernels::saturating_index(points[i].y(), static_cast<std::uint32_t>(rows));
    return row * bands / rows;
  };
  std::vector<std::uint32_t> starts(bands + 1, 0);
  for (std::uint32_t i = first; i < first + count; ++i) ++starts[band_of(i) + 1];
  for (std::size_t b = 1; b < bands; ++b) starts[b] += starts[b - 1];
  for (std::uint32_t i = first; i < first + count; ++i) order[first + starts[band_of(i)]++] = i;
}

}  // namespace

sycl::buffer<std::uint32_t, 1> walk_order(std::span<const sycl::vec<float, 2>> points, const batch_plan& plan,
                                          std::size_t rows) {
  // A buffer of its own rather than a host vector: its memory is reused from run to run, not faulted in afresh.
  sycl::buffer<std::uint32_t, 1> order{sycl::range<1>(points.size())};
  const sycl::host_accessor indices(order, sycl::write_only, sycl::no_init);
  for (std::int32_t first = 0; first < plan.points(); first += plan.batch_size()) {
    const batch launches = plan.at(first);
    order_launch(points, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(launches.short_count), rows,
                 indices.data());
    order_launch(points, static_cast<std::uint32_t>(launches.long_first()),
                 static_cast<std::uint32_t>(launches.long_count), rows, indices.data());
  }
  return order;
}

}  // namespace flow
