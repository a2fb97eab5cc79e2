// The shading record: the runs and missing grids it refuses, by table, and its estimate of 72 bytes per cell.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "lighting/parameters.hpp"
#include "tests/support/refusal_table.hpp"

namespace lighting {
namespace {

using test_support::refusal_case;

// A 64 x 64 record with every switch on.
Parameters every_stage() {
  // 17 rings is the largest shadow sample count accepted while shadows run; all unset fields,
  // keep_occlusion among them, are 0.
  Parameters p{};
  p.width = p.height = 64;
  p.shadow_samples = 17;
  p.direct_light = p.ambient_light = p.shadows = p.ambient_occlusion = 1;
  return p;
}

// Each message is compared with the text that refusal returns for a failing record.
constexpr std::string_view not_square = "shadows and ambient occlusion need a square grid";
constexpr std::string_view too_wide = "shadows and ambient occlusion take grids at most 32767 cells wide";
constexpr std::string_view too_many_samples = "shadow_samples above 17 select more than 1024 light samples";
constexpr std::string_view too_many_subdivisions = "ambient occlusion takes at most 8 icosphere subdivisions";
constexpr std::string_view no_size = "shading needs a width and height of at least 1";

// With only the diffuse light, the ambient light and kept occlusion, nothing casts rays: any size goes.
void without_rays(Parameters& p) {
  // Shadows off removes the shadow rays, and kept occlusion removes the occlusion rays, even with
  // ambient occlusion still on.
  p.shadows = 0;
  p.keep_occlusion = 1;
}

TEST(ShadeParameters, RefusesSizesNoStageCanTakeAndTooManySamples) {
  // Each case names a change to every_stage() and the message it should produce, or nullopt for
  // acceptance. The comma operator inside the lambdas applies both assignments in order.
  // Squareness and the 32767 limit are asked for only when a ray pass runs, 18 rings is refused
  // only with shadows on, and hybrid subdivisions are checked only in ao_mode 1.
  const refusal_case<Parameters> cases[] = {
      {"every stage, 17 rings", [](Parameters&) {}, std::nullopt},
      {"width 0", [](Parameters& p) { p.width = 0; }, no_size},
      {"height -1", [](Parameters& p) { p.height = -1; }, no_size},
      {"not square", [](Parameters& p) { p.height = 65; }, not_square},
      {"not square, shadows only", [](Parameters& p) { p.height = 65, p.ambient_occlusion = 0; }, not_square},
      {"not square, occlusion only", [](Parameters& p) { p.height = 65, p.shadows = 0; }, not_square},
      {"not square, no ray pass", [](Parameters& p) { without_rays(p), p.height = 65; }, std::nullopt},
      {"not square, shadows without direct light",
       [](Parameters& p) { p.height = 65, p.direct_light = 0, p.ambient_occlusion = 0; }, std::nullopt},
      {"not square, occlusion without ambient light",
       [](Parameters& p) { p.height = 65, p.ambient_light = 0, p.shadows = 0; }, std::nullopt},
      {"32767 wide", [](Parameters& p) { p.width = p.height = 32767; }, std::nullopt},
      {"32768 wide", [](Parameters& p) { p.width = p.height = 32768; }, too_wide},
      {"32768 wide, no ray pass", [](Parameters& p) { without_rays(p), p.width = p.height = 32768; }, std::nullopt},
      {"18 rings", [](Parameters& p) { p.shadow_samples = 18; }, too_many_samples},
      {"18 rings, no shadows", [](Parameters& p) { p.shadow_samples = 18, p.shadows = 0; }, std::nullopt},
      {"largest ring count", [](Parameters& p) { p.shadow_samples = std::numeric_limits<std::int32_t>::max(); },
       too_many_samples},
      {"8 subdivisions", [](Parameters& p) { p.ao_subdivisions = 8; }, std::nullopt},
      {"9 subdivisions", [](Parameters& p) { p.ao_subdivisions = 9; }, too_many_subdivisions},
      {"9 subdivisions kept", [](Parameters& p) { p.ao_subdivisions = 9, p.keep_occlusion = 1; }, std::nullopt},
      {"9 hybrid subdivisions, full resolution", [](Parameters& p) { p.hybrid_ao_subdivisions = 9; }, std::nullopt},
      {"9 hybrid subdivisions, hybrid mode", [](Parameters& p) { p.hybrid_ao_subdivisions = 9, p.ao_mode = 1; },
       too_many_subdivisions},
      {"9 subdivisions, hybrid mode with 8",
       [](Parameters& p) { p.ao_subdivisions = 9, p.hybrid_ao_subdivisions = 8, p.ao_mode = 1; }, std::nullopt},
      {"other negative sample sets", [](Parameters& p) { p.shadow_samples = std::numeric_limits<std::int32_t>::min(); },
       std::nullopt},
  };
  test_support::expect_refusals(every_stage(), cases, refusal);
}

// Each grid is asked for only when a stage that writes or reads it runs, the diffuse grid first, then the shadow
// grid, then the occlusion grid.
TEST(ShadeParameters, RefusesMissingGridsOfTheStagesThatRun) {
  // Only the address of grid is passed, standing in for a present grid.
  float grid = 0.0f;
  const auto without_grids = [](const Parameters& p) { return grid_refusal(p, nullptr, nullptr, nullptr); };
  const auto with_diffuse_only = [&](const Parameters& p) { return grid_refusal(p, &grid, nullptr, nullptr); };
  constexpr std::string_view no_diffuse = "direct light needs a diffuse grid";
  constexpr std::string_view no_shadow = "shadows need a shadow grid";
  constexpr std::string_view no_occlusion = "ambient occlusion needs an occlusion grid";
  // With every grid missing, the diffuse grid is reported first. Without direct light, the shadow
  // grid is never asked for, so the occlusion grid comes next, even when occlusion is kept.
  const refusal_case<Parameters> missing_all[] = {
      {"every stage", [](Parameters&) {}, no_diffuse},
      {"no direct light", [](Parameters& p) { p.direct_light = 0; }, no_occlusion},
      {"no direct light, occlusion kept", [](Parameters& p) { p.direct_light = 0, p.keep_occlusion = 1; },
       no_occlusion},
      {"no direct light, no occlusion", [](Parameters& p) { p.direct_light = 0, p.ambient_occlusion = 0; },
       std::nullopt},
      {"no direct light, no ambient light", [](Parameters& p) { p.direct_light = 0, p.ambient_light = 0; },
       std::nullopt},
  };
  test_support::expect_refusals(every_stage(), missing_all, without_grids);
  // Once the diffuse grid is given, the shadow grid is the next one asked for.
  const refusal_case<Parameters> diffuse_given[] = {
      {"every stage", [](Parameters&) {}, no_shadow},
      {"no shadows", [](Parameters& p) { p.shadows = 0; }, no_occlusion},
      {"no shadows, no ambient light", [](Parameters& p) { p.shadows = 0, p.ambient_light = 0; }, std::nullopt},
  };
  test_support::expect_refusals(every_stage(), diffuse_given, with_diffuse_only);
  EXPECT_EQ(grid_refusal(every_stage(), &grid, &grid, &grid), std::nullopt) << "every grid given";
}

// Past 32 bits the product goes on in 64; past 64 bits it stays at the largest value.
TEST(ShadeParameters, EstimatesSeventyTwoBytesPerCellIn64Bits) {
  // 64 x 64 x 72 = 294912 bytes.
  Parameters p = every_stage();
  EXPECT_EQ(memory_estimate(p), 64u * 64u * 72u);
  p.width = p.height = 65536;
  // 65536 x 65536 = 2^32 cells, so the product passes 32 bits and must be 72 << 32.
  EXPECT_EQ(memory_estimate(p), std::uint64_t{72} << 32);
  p.width = p.height = std::numeric_limits<std::int32_t>::max();
  // (2^31 - 1)^2 x 72 exceeds 2^64, so the estimate saturates at the largest uint64 value.
  EXPECT_EQ(memory_estimate(p), std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace lighting
