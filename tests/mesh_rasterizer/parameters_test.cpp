/*
 * Checks the parameter and mesh validators and the two memory estimates against hand-built
 * records. The Parameters refusal tests start from usable_parameters, and
 * test_support::expect_refusals applies one change per case; each case expects either a given
 * message or std::nullopt for acceptance. The mesh tests build Mesh records by hand around small
 * vertex and triangle vectors. The estimate tests pin exact byte counts per vertex, triangle and
 * cell, and show that a total past 64 bits comes back as the largest uint64_t instead of wrapping.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "mesh_rasterizer/parameters.hpp"
#include "tests/support/refusal_table.hpp"

namespace {

using namespace mesh_rasterizer;
using test_support::refusal_case;

// A 64 x 32 grid that both refusal and normal_map_refusal accept; every case below changes at most
// two of its fields, and the estimate tests take their 2048 cells from it.
Parameters usable_parameters() { return Parameters{64, 32, 0, 0.25f, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }

// INT32_MAX / 2 is 1073741823, which doubles to 2147483646 and fits, while 1073741824 doubles to
// 2^31 and is refused. INT32_MAX with supersample left as usable_parameters sets it passes.
TEST(MeshParametersTest, RecordsWithoutAGridOrPastThe32BitRangeAreRefused) {
  const refusal_case<Parameters> cases[] = {
      {"usable", [](Parameters&) {}, std::nullopt},
      {"no columns", [](Parameters& p) { p.width = 0; }, "mesh rendering needs a width and height of at least 1"},
      {"negative rows", [](Parameters& p) { p.height = -2; }, "mesh rendering needs a width and height of at least 1"},
      {"widest that doubles", [](Parameters& p) { p.width = INT32_MAX / 2, p.supersample = 1; }, std::nullopt},
      {"too wide to double", [](Parameters& p) { p.width = INT32_MAX / 2 + 1, p.supersample = 1; },
       "a supersampled width and height must stay within 32 bits when doubled"},
      {"too high to double", [](Parameters& p) { p.height = INT32_MAX, p.supersample = 7; },
       "a supersampled width and height must stay within 32 bits when doubled"},
      {"wide, not doubled", [](Parameters& p) { p.width = INT32_MAX; }, std::nullopt},
  };
  // The lambda picks the Parameters overload of refusal, since a Mesh overload shares the name.
  test_support::expect_refusals(usable_parameters(), cases, [](const Parameters& p) { return refusal(p); });
}

// The normal map checks the grid but not the doubled size, so INT32_MAX with supersample 1 is
// accepted. Zero, negative, NaN and infinite ratios all fail the one finite-and-positive rule.
TEST(MeshParametersTest, TheNormalMapRefusesRecordsWithoutAGridOrAFinitePositiveHeightRatio) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN(), infinity = std::numeric_limits<float>::infinity();
  const std::string_view no_grid = "a normal map needs a width and height of at least 1",
                         no_ratio = "height_ratio must be finite and positive";
  const refusal_case<Parameters> cases[] = {
      {"usable", [](Parameters&) {}, std::nullopt},
      {"no columns", [](Parameters& p) { p.width = 0; }, no_grid},
      {"negative rows", [](Parameters& p) { p.height = -4; }, no_grid},
      {"too wide to double, never doubled", [](Parameters& p) { p.width = INT32_MAX, p.supersample = 1; },
       std::nullopt},
      {"no height ratio", [](Parameters& p) { p.height_ratio = 0.0f; }, no_ratio},
      {"negative height ratio", [](Parameters& p) { p.height_ratio = -0.25f; }, no_ratio},
      {"height ratio not a number", [](Parameters& p) { p.height_ratio = nan; }, no_ratio},
      {"infinite height ratio", [](Parameters& p) { p.height_ratio = infinity; }, no_ratio},
  };
  test_support::expect_refusals(usable_parameters(), cases, [](const Parameters& p) { return normal_map_refusal(p); });
}

TEST(MeshParametersTest, MeshesWithMissingArraysOrIndicesPastTheVerticesAreRefused) {
  const std::vector<float> vertices(4 * 3, 0.0f);
  // Triangles take four slots each, and the fourth slot (99) is never checked against
  // vertex_count; the usable mesh declares 3 vertices and 2 triangles.
  std::vector<std::uint32_t> triangles = {0, 1, 2, 99, 2, 1, 0, 99};
  const Mesh usable{vertices.data(), 3, 0, triangles.data(), 2, 0, nullptr};
  EXPECT_EQ(refusal(usable), std::nullopt);
  // Null arrays pass when their counts are zero; a nonzero count with a null pointer is refused
  // for the array it names.
  EXPECT_EQ(refusal(Mesh{nullptr, 0, 0, nullptr, 0, 0, nullptr}), std::nullopt);
  EXPECT_EQ(refusal(Mesh{nullptr, 3, 0, triangles.data(), 2, 0, nullptr}),
            "the mesh has a vertex count but no vertices");
  EXPECT_EQ(refusal(Mesh{vertices.data(), 3, 0, nullptr, 2, 0, nullptr}),
            "the mesh has a triangle count but no triangles");
  // Spoils each checked slot in turn with 3, the first index equal to vertex_count; slots 3 and 7
  // hold the 99 padding and are left out.
  for (const std::size_t slot : {0u, 1u, 2u, 4u, 5u, 6u}) {
    SCOPED_TRACE(slot);
    std::vector<std::uint32_t> spoiled = triangles;
    spoiled[slot] = 3;
    EXPECT_EQ(refusal(Mesh{vertices.data(), 3, 0, spoiled.data(), 2, 0, nullptr}),
              "a triangle index is at or above vertex_count");
  }
  // With no vertices, even index 0 is at or above vertex_count.
  EXPECT_EQ(refusal(Mesh{vertices.data(), 0, 0, triangles.data(), 1, 0, nullptr}),
            "a triangle index is at or above vertex_count");
}

TEST(MeshParametersTest, TheDisplacementAlsoRefusesMissingNormals) {
  const std::vector<float> vertices(4 * 3, 0.0f), normals = vertices;
  std::vector<std::uint32_t> triangles = {0, 1, 2, 99};
  // displacement_refusal adds a normals check to the mesh checks: 3 vertices with null normals are
  // refused, null arrays with zero counts pass, and the index rule still holds with normals
  // present.
  EXPECT_EQ(displacement_refusal(Mesh{vertices.data(), 3, 0, triangles.data(), 1, 0, normals.data()}), std::nullopt);
  EXPECT_EQ(displacement_refusal(Mesh{nullptr, 0, 0, nullptr, 0, 0, nullptr}), std::nullopt);
  EXPECT_EQ(displacement_refusal(Mesh{vertices.data(), 3, 0, triangles.data(), 1, 0, nullptr}),
            "the mesh has a vertex count but no normals");
  triangles[2] = 3;
  EXPECT_EQ(displacement_refusal(Mesh{vertices.data(), 3, 0, triangles.data(), 1, 0, normals.data()}),
            "a triangle index is at or above vertex_count");
}

TEST(MeshParametersTest, TheDisplacementEstimateCountsNormalsMapsAndTheDoubledGrid) {
  Parameters params = usable_parameters();
  const Mesh mesh{nullptr, 1000, 0, nullptr, 500, 0, nullptr};
  // 32 bytes per vertex, 16 per triangle and 16 per cell: 32000 + 8000 + 32768 = 72768 for 1000
  // vertices, 500 triangles and 2048 cells.
  EXPECT_EQ(displacement_memory_estimate(mesh, params), 32u * 1000 + 16u * 500 + 16u * 64 * 32);
  params.supersample = 1;
  // Supersampling raises the per-cell cost to 28, adding 12 x 2048 = 24576 bytes.
  EXPECT_EQ(displacement_memory_estimate(mesh, params), 32u * 1000 + 16u * 500 + 28u * 64 * 32);
  const Mesh largest{nullptr, UINT32_MAX, 0, nullptr, UINT32_MAX, 0, nullptr};
  params.width = params.height = INT32_MAX;
  // INT32_MAX squared times 28 exceeds 2^64, and the estimate saturates at the largest uint64_t
  // rather than wrapping.
  EXPECT_EQ(displacement_memory_estimate(largest, params), std::numeric_limits<std::uint64_t>::max());
}

TEST(MeshParametersTest, EstimateCountsArraysAndCellsInSixtyFourBits) {
  Parameters params = usable_parameters();
  const Mesh mesh{nullptr, 1000, 0, nullptr, 500, 0, nullptr};
  // The plain estimate charges 16 bytes per vertex, where the displacement estimate charges 32.
  EXPECT_EQ(memory_estimate(mesh, params), 16u * 1000 + 16u * 500 + 16u * 64 * 32);
  params.supersample = 1;
  // With supersample set, each cell costs 52 bytes.
  EXPECT_EQ(memory_estimate(mesh, params), 16u * 1000 + 16u * 500 + 52u * 64 * 32);
  const Mesh largest{nullptr, UINT32_MAX, 0, nullptr, UINT32_MAX, 0, nullptr};
  params.width = params.height = 1 << 20;
  // 2^20 x 2^20 = 2^40 cells at 52 bytes, plus 16 + 16 bytes for each of UINT32_MAX vertices and
  // triangles, still fits in 64 bits, so the sum is exact.
  EXPECT_EQ(memory_estimate(largest, params), (52ull << 40) + 32ull * UINT32_MAX);
  params.width = params.height = INT32_MAX;
  // At INT32_MAX x INT32_MAX cells the product passes 2^64 and saturates.
  EXPECT_EQ(memory_estimate(largest, params), std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
