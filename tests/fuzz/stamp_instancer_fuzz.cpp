// StampInstancer_Populate over hostile records, grids, atlases, instances, pointers and devices.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "fuzz_support.hpp"
#include "stamp_instancer/parameters.hpp"
#include "tests/stamp_instancer/stamp_reference.hpp"

namespace {

using stamp_instancer::Instance;
using stamp_instancer::Parameters;

constexpr std::int32_t most_instances = 24;
constexpr std::uint32_t largest_stamp_side = 9;

// Stamp sides mostly of a few pixels, now and then 0 or so large that no atlas holds a stamp.
std::uint32_t stamp_side(fuzz::input& in) {
  if (in.chance(8)) return in.pick<std::uint32_t>({0, 0x10000, 0xFFFFFFFFu});
  return 1 + in.byte() % largest_stamp_side;
}

// An atlas side: mostly what holds a few stamps, now and then negative or 0.
std::int32_t atlas_side(fuzz::input& in, std::uint32_t stamp_side, std::int32_t stamps) {
  if (in.chance(8)) return in.pick<std::int32_t>({0, -1, -5});
  if (stamp_side > largest_stamp_side) return 1 + in.byte() % 8;
  return static_cast<std::int32_t>(stamp_side) * stamps;
}

// Positions over the grid and a stamp beyond it, or hostile values.
float position(fuzz::input& in, std::int32_t extent) {
  const float typical = static_cast<float>(std::max(extent, 1)) * 0.5f;
  return in.number(typical, -16.0f, static_cast<float>(extent) + 16.0f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::call_setup call(data, size, false);
  auto& [in, cancel_after, queue, shape] = call;
  Parameters p{};
  p.width = shape.width;
  p.height = shape.height;
  p.stamp_width = stamp_side(in);
  p.stamp_height = stamp_side(in);
  const std::int32_t stamps = 1 + in.byte() % 4;
  p.atlas_width = atlas_side(in, p.stamp_width, 1);
  p.atlas_height = atlas_side(in, p.stamp_height, stamps);
  p.instance_count = in.chance(8) ? -1 - in.byte() : in.byte() % (most_instances + 1);
  const bool atlas_usable = p.atlas_width >= 0 && p.atlas_height >= 0;
  const fuzz::grid_shape atlas_shape = {
      p.atlas_width, p.atlas_height,
      atlas_usable ? static_cast<std::size_t>(p.atlas_width) * static_cast<std::size_t>(p.atlas_height)
                   : fuzz::refused_grid_cells,
      atlas_usable};
  // An atlas of no values is still memory of the host's: one value that no stamp reads.
  std::vector<float> atlas_cells = atlas_shape.cells > 0 ? in.grid(atlas_shape) : std::vector<float>{0.0f};
  fuzz::guarded_grid atlas = in.given(8) ? fuzz::guarded_grid(std::move(atlas_cells)) : fuzz::guarded_grid();
  std::vector<Instance> instances(static_cast<std::size_t>(std::max(p.instance_count, 0)));
  for (Instance& instance : instances) {
    instance.x = position(in, p.width);
    instance.y = position(in, p.height);
    instance.stamp = in.chance(16) ? static_cast<std::int32_t>(in.word()) : in.byte() % (stamps + 1);
    in.raw(&instance.z, sizeof instance.z);
  }
  const std::vector<Instance> given = instances;
  const bool with_instances = in.given(8);
  fuzz::guarded_grid heights = in.grid_or_null(shape, 8);
  fuzz::guarded_grid ids = in.grid_or_null(shape, 8);
  const bool with_record = in.given(8), with_parameters = in.given(8);
  const Callbacks record = fuzz::run_record();

  const RunStatus status =
      fuzz::call_export("StampInstancer_Populate", StampInstancer_Populate, queue.handle(),
                        {heights.data(), ids.data(), atlas.data(), with_instances ? instances.data() : nullptr},
                        with_parameters ? &p : nullptr, with_record ? &record : nullptr);

  const bool missing =
      queue.handle() == nullptr || !heights.present() || !ids.present() || !with_parameters || !with_record;
  const bool record_refused = stamp_instancer::refusal(p).has_value();
  const bool arrays_missing = p.instance_count > 0 && (atlas.data() == nullptr || !with_instances);
  const bool refused =
      missing || record_refused || arrays_missing || stamp_instancer::instance_refusal(p, instances.data()).has_value();
  const bool started =
      fuzz::check_call(status, {.record_given = with_record, .must_refuse = refused, .reports_cancellation = false});
  fuzz::check_grids(status, started, shape, {&heights, &ids}, {&atlas});
  const fuzz::host_log& log = fuzz::host();
  fuzz::check(log.cancel_queries == 0 && log.progress.empty(), "stamping reported progress or asked to cancel");
  for (std::size_t n = 0; n < instances.size(); ++n)
    fuzz::check(instances[n].x == given[n].x || std::isnan(given[n].x), "an instance's position changed");
  if (status != RUN_FINISHED) return 0;

  // A cell's height changes only to a larger value, and then its id to one in (0, 1]; the id changes with it.
  for (std::size_t i = 0; i < shape.cells; ++i) {
    const bool raised =
        std::bit_cast<std::uint32_t>(heights.data()[i]) != std::bit_cast<std::uint32_t>(heights.before()[i]);
    if (raised) {
      fuzz::check(heights.data()[i] > heights.before()[i], "a cell changed to a value that is not larger");
      fuzz::check(ids.data()[i] > 0.0f && ids.data()[i] <= 1.0f, "a raised cell's id outside (0, 1]");
    } else {
      fuzz::check(std::bit_cast<std::uint32_t>(ids.data()[i]) == std::bit_cast<std::uint32_t>(ids.before()[i]),
                  "an id changed where the height did not");
    }
  }
  // Positions within 2^31 of the grid: the grids are the direct computation's, bit for bit.
  for (const Instance& instance : given)
    if (!(std::abs(instance.x) < 2e9f && std::abs(instance.y) < 2e9f)) return 0;
  std::vector<Instance> expected_instances = given;
  const stamp_reference::grids expected = stamp_reference::populate(
      {std::vector<float>(heights.before(), heights.before() + shape.cells),
       std::vector<float>(ids.before(), ids.before() + shape.cells)},
      atlas.data() == nullptr ? std::vector<float>{}
                              : std::vector<float>(atlas.before(), atlas.before() + atlas_shape.cells),
      expected_instances, p);
  // On the processor the caller's z receive the base heights; a device with its own memory leaves them.
  for (std::size_t n = 0; n < instances.size(); ++n)
    fuzz::check(std::bit_cast<std::uint32_t>(instances[n].z) ==
                    std::bit_cast<std::uint32_t>(queue.small_device() ? given[n].z : expected_instances[n].z),
                "an instance's z that is neither its base height on the processor nor the caller's elsewhere");
  for (std::size_t i = 0; i < shape.cells; ++i) {
    fuzz::check(std::bit_cast<std::uint32_t>(heights.data()[i]) == std::bit_cast<std::uint32_t>(expected.heights[i]),
                "a height that is not the direct computation's");
    fuzz::check(std::bit_cast<std::uint32_t>(ids.data()[i]) == std::bit_cast<std::uint32_t>(expected.ids[i]),
                "an id that is not the direct computation's");
  }
  return 0;
}
