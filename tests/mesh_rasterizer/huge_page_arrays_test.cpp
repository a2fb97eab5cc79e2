#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mesh_rasterizer/huge_page_arrays.hpp"

namespace {

using namespace mesh_rasterizer;

// Every byte of the array its own value, so that a cleared or moved page shows.
std::vector<std::uint32_t> numbered(std::size_t count) {
  std::vector<std::uint32_t> values(count);
  for (std::size_t k = 0; k < count; ++k) values[k] = static_cast<std::uint32_t>(k * 2654435761u);
  return values;
}

// The advice changes no value, whatever the range: none, empty, within one huge page, or spanning several from
// an unaligned start.
TEST(HugePageArraysTest, AdviceKeepsTheContents) {
  constexpr std::size_t count = std::size_t{3} << 20;  // 12 MiB of values
  std::vector<std::uint32_t> values = numbered(count);
  const std::vector<std::uint32_t> expected = values;
  struct advised_range {
    std::size_t first, length;
  };
  for (const advised_range r :
       {advised_range{0, 0}, advised_range{1, 100}, advised_range{3, count - 7}, advised_range{0, count}})
    advise_huge_pages(values.data() + r.first, r.length * sizeof(std::uint32_t));
  advise_huge_pages(nullptr, 0);
  EXPECT_EQ(values, expected);
}

TEST(HugePageArraysTest, ReservesRoomWithoutElements) {
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{5} << 20}) {
    std::vector<double> array;
    reserve_on_huge_pages(array, count);
    EXPECT_TRUE(array.empty());
    EXPECT_GE(array.capacity(), count);
    const std::vector<double>::pointer room = array.data();
    array.assign(count, 1.5);
    EXPECT_EQ(array.data(), room) << "the reserved room holds the elements";
  }
}

}  // namespace
