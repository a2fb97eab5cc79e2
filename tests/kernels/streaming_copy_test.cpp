// Streamed spans arrive whole wherever they start and end against the cache lines, and leave their neighbours be.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "kernels/streaming_copy.hpp"

namespace {

TEST(StreamingCopyTest, CopiesSpansOfAnyAlignmentAndLength) {
  constexpr std::size_t size = 256;
  alignas(kernels::cache_line_bytes) float destination[size];
  std::vector<float> source(size);
  for (std::size_t i = 0; i < size; ++i) source[i] = static_cast<float>(i) + 0.5f;
  // (first, count): empty, within one line, ending on a line, whole lines only, both ends partial, many lines.
  const struct { std::size_t first, count; } cases[] = {{0, 0}, {3, 5}, {7, 9}, {16, 32}, {5, 40}, {1, 250}, {0, 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << " + " << c.count);
    for (float& f : destination) f = -1.0f;
    kernels::stream_copy(destination + c.first, source.data() + c.first, c.count);
    for (std::size_t i = 0; i < size; ++i)
      ASSERT_EQ(destination[i], i >= c.first && i < c.first + c.count ? source[i] : -1.0f) << i;
  }
}

}  // namespace
