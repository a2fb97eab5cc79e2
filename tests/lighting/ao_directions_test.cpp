// The ambient-occlusion directions: the subdivision count a run uses, the icosphere's vertex counts, the kept
// directions by count and in order, the vertical and low ones dropped, the offsets, the capacity and the buffer form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "lighting/ao_directions.hpp"
#include "lighting/icosphere.hpp"
#include "tests/support/frame_fixture.hpp"

namespace lighting {
namespace {

// Every other field stays value-initialised, so cases differ only in the mode and the two
// subdivision counts.
Parameters subdivided(std::int32_t ao_mode, std::int32_t ao_subdivisions, std::int32_t hybrid_ao_subdivisions) {
  Parameters params{};
  params.width = params.height = 16;
  params.ao_mode = ao_mode;
  params.ao_subdivisions = ao_subdivisions;
  params.hybrid_ao_subdivisions = hybrid_ao_subdivisions;
  return params;
}

struct direction_set {
  std::vector<sycl::float3> directions;
  std::vector<sycl::float2> offsets;
  ao_direction_counts counts{};

  // Both buffers start filled with 7, a value no unit direction component or cell-centre offset
  // takes. Entries the writer leaves alone therefore stay recognisable.
  explicit direction_set(const Parameters& params, std::uint64_t capacity)
      : directions(capacity, sycl::float3{7.0f, 7.0f, 7.0f}), offsets(capacity, sycl::float2{7.0f, 7.0f}) {
    counts = write_ao_directions(params, directions.data(), offsets.data(), capacity);
  }
  // Mode 0 makes ao_subdivisions the count in use, and the capacity is exactly that icosphere's
  // vertex count.
  explicit direction_set(std::int32_t n) : direction_set(subdivided(0, n, 0), icosphere_vertex_count(n)) {}
};

// This compares raw bytes, so a direction must match to the bit, signs of zero included. Only
// three floats are compared, which leaves out any padding in a sycl::float3.
bool same_bits(const sycl::float3& a, const sycl::float3& b) { return std::memcmp(&a, &b, 3 * sizeof(float)) == 0; }

TEST(AoDirections, HybridModeUsesItsOwnSubdivisions) {
  EXPECT_EQ(ao_subdivisions_used(subdivided(0, 3, 5)), 3);
  EXPECT_EQ(ao_subdivisions_used(subdivided(1, 3, 5)), 5);
  // Mode -1 also takes the hybrid count here (0, not 3), so among these cases only mode 0 selects
  // ao_subdivisions.
  EXPECT_EQ(ao_subdivisions_used(subdivided(-1, 3, 0)), 0);
}

TEST(AoDirections, VertexCountsGrowFourfoldAndSaturate) {
  const struct {
    std::int32_t n;
    std::uint64_t vertices;
  } cases[] = {{-2147483647 - 1, 12},
               {-1, 12},
               {0, 12},
               {1, 42},
               {8, 655362},
               {14, 2684354562},
               {30, 11529215046068469762u},
               {31, std::numeric_limits<std::uint64_t>::max()},
               {2147483647, std::numeric_limits<std::uint64_t>::max()}};
  // The counts follow 10 * 4^n + 2: n = 8 gives 655362 and n = 30 gives 10 * 2^60 + 2. At 31, 10 *
  // 2^62 exceeds 2^64, so the count saturates to the uint64 maximum. Every n below 1 gives the
  // icosahedron's 12.
  for (const auto& c : cases) EXPECT_EQ(icosphere_vertex_count(c.n), c.vertices) << c.n;
}

TEST(AoDirections, EachSubdivisionCountKeepsItsShareOfTheVertices) {
  const struct {
    std::int32_t n, vertices, kept;
  } cases[] = {{0, 12, 7},      {1, 42, 23},      {2, 162, 94},     {3, 642, 371},
               {4, 2562, 1477}, {5, 10242, 5902}, {6, 40962, 23601}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    const direction_set set(c.n);
    EXPECT_EQ(icosphere_vertex_count(c.n), std::uint64_t(c.vertices));
    // ao_vertex_count reports every vertex, dropped ones included, while ao_direction_count counts
    // only the kept ones; for n = 0 that is seven of twelve.
    EXPECT_EQ(set.counts.ao_vertex_count, c.vertices);
    EXPECT_EQ(set.counts.ao_direction_count, c.kept);
  }
}

TEST(AoDirections, TheIcosahedronKeepsItsUpperAndHorizontalVerticesInOrder) {
  const direction_set set(0);
  const std::vector<sycl::float3> base = icosahedron().vertices;
  // These are the indices of the base vertices expected to survive, in the order they must be
  // written.
  const std::uint32_t kept[] = {0, 1, 2, 5, 8, 9, 11};
  ASSERT_EQ(set.counts.ao_direction_count, 7);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_TRUE(same_bits(set.directions[i], base[kept[i]])) << i;
}

// The kept directions are the vertices above z = -0.15 that are not vertical, in vertex order, each with the offset
// of its first cell's centre; the zenith and nadir appear from two rounds on and are dropped.
TEST(AoDirections, TheKeptDirectionsAreTheNonVerticalVerticesAboveTheLoweredHorizon) {
  for (std::int32_t n = 0; n <= 6; ++n) {
    SCOPED_TRACE(n);
    const direction_set set(n);
    const std::vector<sycl::float3> vertices = icosphere_vertices(n);
    // next advances through the written directions in step with the vertices that pass both
    // filters; vertical counts the poles.
    std::int32_t next = 0, vertical = 0;
    for (const sycl::float3& v : vertices) {
      if (v.x() == 0.0f && v.y() == 0.0f) {
        ++vertical;
        // A vertex whose x and y are exactly zero must be a pole at z = ±1, and it is skipped
        // without taking a slot.
        EXPECT_EQ(std::abs(v.z()), 1.0f);
        continue;
      }
      if (v.z() <= -0.15f) continue;
      ASSERT_LT(next, set.counts.ao_direction_count);
      ASSERT_TRUE(same_bits(set.directions[next], v)) << next;
      ++next;
    }
    EXPECT_EQ(next, set.counts.ao_direction_count);
    EXPECT_EQ(vertical, n >= 2 ? 2 : 0);
    for (std::int32_t i = 0; i < set.counts.ao_direction_count; ++i) {
      ASSERT_EQ(set.offsets[i].x(), 0.5f) << i;
      ASSERT_EQ(set.offsets[i].y(), 0.5f) << i;
    }
    // The slot just past the kept ones still holds the sentinel, so nothing is written beyond the
    // count. The capacity is the full vertex count, larger than the kept count, so this index is
    // in range.
    EXPECT_EQ(set.offsets[set.counts.ao_direction_count].x(), 7.0f);
  }
}

TEST(AoDirections, AnIcosphereLargerThanTheCapacityWritesNothing) {
  // With two rounds, a capacity of 162 is exactly enough even though only 94 directions are kept.
  // Since 161 throws, the capacity is checked against all vertices, not the kept ones.
  EXPECT_EQ(direction_set(subdivided(1, 0, 2), 162).counts.ao_direction_count, 94);
  std::vector<sycl::float3> directions(161, sycl::float3{7.0f, 7.0f, 7.0f});
  std::vector<sycl::float2> offsets(161, sycl::float2{7.0f, 7.0f});
  EXPECT_THROW(write_ao_directions(subdivided(1, 0, 2), directions.data(), offsets.data(), 161), std::length_error);
  // A subdivision count of 2147483647 gives a saturated vertex count, which is rejected as well.
  EXPECT_THROW(write_ao_directions(subdivided(0, 2147483647, 0), directions.data(), offsets.data(), 161),
               std::length_error);
  // After both throws every entry still holds 7, so a rejected call writes nothing.
  for (std::size_t i = 0; i < directions.size(); ++i) {
    ASSERT_TRUE(same_bits(directions[i], sycl::float3{7.0f, 7.0f, 7.0f})) << i;
    ASSERT_EQ(offsets[i].x(), 7.0f) << i;
  }
}

class AoDirectionBuffers : public test_support::frame_fixture {};

TEST_F(AoDirectionBuffers, TheBufferFormWritesTheHybridSetAndItsCounts) {
  sycl::queue queue = test_support::library_queue();
  const Parameters params = subdivided(1, 0, 4);
  // Hybrid mode with four rounds makes the capacity 2562 vertices, of which 1477 are kept.
  const std::uint64_t capacity = icosphere_vertex_count(ao_subdivisions_used(params));
  sycl::buffer<sycl::float3> directions{sycl::range<1>(capacity)};
  sycl::buffer<sycl::float2> offsets{sycl::range<1>(capacity)};
  const ao_direction_counts counts = init_ao_directions(params, directions, offsets);
  EXPECT_EQ(counts.ao_direction_count, 1477);
  EXPECT_EQ(counts.ao_vertex_count, 2562);
  // The host-side writer, given the same parameters and capacity, is the reference. Only the 1477
  // kept entries are compared, byte for byte.
  const direction_set expected(params, capacity);
  const sycl::host_accessor direction{directions, sycl::read_only};
  const sycl::host_accessor offset{offsets, sycl::read_only};
  EXPECT_EQ(std::memcmp(direction.data(), expected.directions.data(), 1477 * sizeof(sycl::float3)), 0);
  EXPECT_EQ(std::memcmp(offset.data(), expected.offsets.data(), 1477 * sizeof(sycl::float2)), 0);

  // An offsets buffer one entry short throws even though the directions buffer is full size, so
  // the offsets buffer's size is checked as well.
  sycl::buffer<sycl::float2> short_offsets{sycl::range<1>(capacity - 1)};
  EXPECT_THROW(init_ao_directions(params, directions, short_offsets), std::length_error);
}

}  // namespace
}  // namespace lighting
