// MedianFilter over hostile records, grids, pointers and devices.
#include <cstdint>
#include <limits>
#include <string>

#include "fuzz_support.hpp"

namespace {

// The documented range of the grid's values: within it the filtered grid must be finite (beyond a third of the
// float range the mean of the middle three overflows).
constexpr float value_lowest = -1e37f, value_highest = 1e37f;

// More passes only take longer.
constexpr std::uint32_t most_iterations = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::input in(data, size);
  fuzz::reset_host(0);
  const fuzz::fuzz_queue queue(in);
  // A size beyond the grid is the host's mistake, which the export cannot see: sizes are 0 or fit the grid.
  const fuzz::grid_shape shape = in.shape(true, false);

  MedianFilterParameters p{};
  p.size = shape.usable ? static_cast<std::uint32_t>(shape.width) : 0;
  if (in.chance(200)) {
    p.radius = static_cast<std::int32_t>(in.byte() % 11) - 1;  // -1 to 9
  } else {
    const auto any = static_cast<std::int32_t>(in.word());
    p.radius =
        in.pick({std::numeric_limits<std::int32_t>::min(), -1000, 1000, std::numeric_limits<std::int32_t>::max(), any});
  }
  p.iterations = in.word() % (most_iterations + 1);

  fuzz::guarded_grid grid = in.grid_or_null(shape, 8);
  const bool with_parameters = in.given(8);

  const RunStatus status = fuzz::call_export("MedianFilter", MedianFilter, queue.handle(), {grid.data()},
                                             with_parameters ? &p : nullptr, nullptr);

  const bool refused = queue.handle() == nullptr || !grid.present() || !with_parameters || p.size == 0;
  fuzz::check_call(status, {.record_given = false, .must_refuse = refused, .reports_cancellation = false});
  if (refused) fuzz::check(grid.unchanged(), "a refused call wrote the grid");
  if (status == RUN_FINISHED && grid.within(value_lowest, value_highest) && !grid.finite())
    fuzz::fail("non-finite values from a grid within the documented range: radius " + std::to_string(p.radius) +
               " grid " + grid.extremes());
  return 0;
}
