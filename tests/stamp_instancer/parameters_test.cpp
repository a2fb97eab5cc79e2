// The stamp instancer's records: what a run refuses, which instance it names, and the memory estimate.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stamp_instancer/parameters.hpp"
#include "tests/support/refusal_table.hpp"

namespace {

using namespace stamp_instancer;
using test_support::refusal_case;

// Fields in order: grid width and height, atlas width and height, stamp width and height, instance
// count; the 8 x 24 atlas holds 24 / 8 = 3 stamps of 8 x 8 for four instances.
constexpr Parameters usable = {64, 32, 8, 24, 8, 8, 4};  // three 8 x 8 stamps

// Zero instances, an empty atlas and zero-width stamps are all accepted; only a grid side below 1
// or a negative count or atlas side is refused.
TEST(StampInstancerParametersTest, RefusesSizesBelowOneAndNegativeCounts) {
  const std::string_view size = "stamp instancing needs a width and height of at least 1";
  const refusal_case<Parameters> cases[] = {
      {"usable", [](Parameters&) {}, std::nullopt},
      {"width 0", [](Parameters& p) { p.width = 0; }, size},
      {"height -1", [](Parameters& p) { p.height = -1; }, size},
      {"no instances", [](Parameters& p) { p.instance_count = 0; }, std::nullopt},
      {"negative instance count", [](Parameters& p) { p.instance_count = -1; }, "instance_count must not be negative"},
      {"atlas width -1", [](Parameters& p) { p.atlas_width = -1; }, "the atlas size must not be negative"},
      {"atlas height -5", [](Parameters& p) { p.atlas_height = -5; }, "the atlas size must not be negative"},
      {"empty atlas", [](Parameters& p) { p.atlas_width = 0; }, std::nullopt},
      {"stamps of no pixels", [](Parameters& p) { p.stamp_width = 0; }, std::nullopt},
  };
  test_support::expect_refusals(usable, cases, refusal);
}

// Instances need both arrays; without instances neither is read.
TEST(StampInstancerParametersTest, RefusesInstancesWithoutTheirArrays) {
  // Only whether each pointer is null matters here; the values they point at are never varied.
  const float atlas = 0.0f;
  const Instance instance{};
  const std::string_view no_arrays = "instances need an atlas and an instance array";
  const struct {
    const char* what;
    std::int32_t instance_count;
    const float* atlas;
    const Instance* instances;
    std::optional<std::string_view> reason;
  } cases[] = {
      {"both arrays", 1, &atlas, &instance, std::nullopt},
      {"no atlas", 1, nullptr, &instance, no_arrays},
      {"no instance array", 1, &atlas, nullptr, no_arrays},
      {"neither array, no instances", 0, nullptr, nullptr, std::nullopt},
  };
  // The last case shows the null check applies only when instance_count is above zero.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Parameters p = usable;
    p.instance_count = c.instance_count;
    EXPECT_EQ(array_refusal(p, c.atlas, c.instances), c.reason);
  }
}

// Instances are checked in order and the first unusable one is named.
TEST(StampInstancerParametersTest, NamesTheFirstUnusableInstance) {
  // In the usable case, positions of ±1e30 pass because they are finite, and the NaN in the fourth
  // field passes because only x and y are checked. With atlas height 23, only 23 / 8 = 2 whole
  // stamps fit, so stamp 2 is out. With stamp sides of 0xFFFFFFFF, even stamp 0 cannot fit, so
  // instance 0 is named first. With stamp width 0, any index passes.
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float infinity = std::numeric_limits<float>::infinity();
  const struct {
    const char* what;
    Parameters params;
    Instance spoiled;  // replaces instance 2 of four usable ones
    std::optional<std::string> reason;
  } cases[] = {
      {"usable", usable, {1e30f, -1e30f, 2, nan}, std::nullopt},
      {"last stamp of the atlas", usable, {3, 4, 2, 0}, std::nullopt},
      {"stamp past the atlas", usable, {3, 4, 3, 0}, "instance 2 has stamp 3, which does not lie within the atlas"},
      {"negative stamp", usable, {3, 4, -1, 0}, "instance 2 has stamp -1, which does not lie within the atlas"},
      {"atlas holding part of a stamp",
       {64, 32, 8, 23, 8, 8, 4},
       {3, 4, 2, 0},
       "instance 2 has stamp 2, which does not lie within the atlas"},
      {"stamp products past 64 bits",
       {64, 32, 8, 24, 0xFFFFFFFFu, 0xFFFFFFFFu, 4},
       {3, 4, 2147483647, 0},
       "instance 0 has stamp 0, which does not lie within the atlas"},
      {"stamps of no pixels, any index", {64, 32, 0, 0, 0, 8, 4}, {3, 4, 2147483647, 0}, std::nullopt},
      {"x not a number", usable, {nan, 4, 0, 0}, "instance 2 has a position that is not finite"},
      {"y infinite", usable, {3, -infinity, 0, 0}, "instance 2 has a position that is not finite"},
  };
  // Three copies of an instance at (1.5, 2.5) on stamp 0 surround the spoiled one, so any refusal
  // should name index 2 unless an earlier usable instance already fails.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Instance> instances(4, Instance{1.5f, 2.5f, 0, 0.0f});
    instances[2] = c.spoiled;
    EXPECT_EQ(instance_refusal(c.params, instances.data()), c.reason);
  }
  // With no instances, a null array is not refused.
  EXPECT_EQ(instance_refusal({64, 32, 0, 0, 8, 8, 0}, nullptr), std::nullopt) << "no instances, no array";
}

// The estimate charges 8 bytes per grid cell, 4 per atlas value and 16 per instance. For usable
// this gives 64·32·8 + 8·24·4 + 4·16 = 16384 + 768 + 64 = 17216.
TEST(StampInstancerParametersTest, EstimatesGridsAtlasAndInstancesIn64Bits) {
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  constexpr std::int32_t int_most = std::numeric_limits<std::int32_t>::max();
  // With the third case's sides, the grids take 2^16·2^16·8 = 2^35 bytes and the atlas 2^16·2^15·4
  // = 2^33. The fourth case overflows 64 bits and is expected to give the largest uint64 value.
  const struct {
    Parameters params;
    std::uint64_t bytes;
  } cases[] = {
      {usable, 64 * 32 * 8 + 8 * 24 * 4 + 4 * 16},
      {{1, 1, 0, 0, 0, 0, 0}, 8},
      {{65536, 65536, 65536, 32768, 1, 1, int_most},
       (std::uint64_t{1} << 35) + (std::uint64_t{1} << 33) + std::uint64_t{int_most} * 16},
      {{int_most, int_most, int_most, int_most, 1, 1, int_most}, most},
      {{4096, 4096, 32, 512, 32, 32, 100000}, 4096ull * 4096 * 8 + 32 * 512 * 4 + 100000ull * 16},
  };
  for (const auto& c : cases) EXPECT_EQ(memory_estimate(c.params), c.bytes);
}

}  // namespace
