// The stamp instancer's records: the C records of the public header under the module's names, the arguments a
// run refuses and its device memory estimate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pelorin_terrain.h"

namespace stamp_instancer {

using Instance = StampInstance;
static_assert(sizeof(Instance) == 16 && offsetof(Instance, x) == 0 && offsetof(Instance, y) == 4 &&
              offsetof(Instance, stamp) == 8 && offsetof(Instance, z) == 12);

using Parameters = StampInstancerParameters;
static_assert(sizeof(Parameters) == 28 && offsetof(Parameters, width) == 0 && offsetof(Parameters, height) == 4 &&
              offsetof(Parameters, atlas_width) == 8 && offsetof(Parameters, atlas_height) == 12 &&
              offsetof(Parameters, stamp_width) == 16 && offsetof(Parameters, stamp_height) == 20 &&
              offsetof(Parameters, instance_count) == 24);

// Why a run cannot use the record, or none when it can: a width or height below 1, or a negative instance count
// or atlas size.
std::optional<std::string_view> refusal(const Parameters& params);

// Why a run cannot go with the caller's arrays, or none when it can: instances without an atlas or an instance
// array.
std::optional<std::string_view> array_refusal(const Parameters& params, const float* atlas, const Instance* instances);

// Why a run cannot use the instances of a usable record, naming the first unusable one, or none: a stamp index
// below 0 or whose stamp does not lie within the atlas, or a position that is not finite.
std::optional<std::string> instance_refusal(const Parameters& params, const Instance* instances);

// width x height x 8 + atlas_width x atlas_height x 4 + instance_count x 16 bytes, saturated, for a usable record.
std::uint64_t memory_estimate(const Parameters& params);

}  // namespace stamp_instancer
