/*
 * Tests the store that keeps released memory blocks for later requests: keep() hands a block and
 * its size to the store and take(bytes, alignment) hands back a kept block or null. The cases show
 * which request sizes a block serves, that the smallest fitting block wins, that a misaligned
 * block is passed over, and which blocks the store drops. The last test checks that the host
 * device's USM allocation reuses such blocks.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>

#include <sycl/sycl.hpp>

#include "hostsycl/detail/kept_blocks.hpp"

namespace {

using sycl::detail::kept_blocks;

constexpr std::size_t mib = std::size_t{1} << 20;

void* fresh(std::size_t bytes) { return std::aligned_alloc(64, bytes); }

class KeptBlocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // All tests in this fixture are skipped when kept_blocks::keeps is false.
    if (!kept_blocks::keeps) GTEST_SKIP() << "blocks are not kept under AddressSanitizer";
  }
};

TEST_F(KeptBlocksTest, ABlockServesRequestsFromJustOverHalfItsSizeToItsSize) {
  struct request_case {
    std::size_t bytes;
    bool served;
  };
  // For an 8 MiB block, 4 MiB + 1 byte is over half and is served; exactly 4 MiB is not over half,
  // 8 MiB + 1 does not fit, and half a MiB is far too small.
  const request_case cases[] = {
      {8 * mib, true}, {4 * mib + 1, true}, {4 * mib, false}, {8 * mib + 1, false}, {mib / 2, false}};
  for (const request_case& c : cases) {
    SCOPED_TRACE(c.bytes);
    kept_blocks kept;
    void* const block = fresh(8 * mib);
    kept.keep(block, 8 * mib);
    void* const taken = kept.take(c.bytes, 64);
    EXPECT_EQ(taken, c.served ? block : nullptr);
    if (taken != nullptr) EXPECT_EQ(kept.take(c.bytes, 64), nullptr) << "a block is handed out once";
    std::free(taken);
  }
}

TEST_F(KeptBlocksTest, TheSmallestFittingBlockIsTakenAndAlignmentIsKept) {
  kept_blocks kept;
  void* const large = fresh(6 * mib);
  void* const small = fresh(4 * mib);
  kept.keep(large, 6 * mib);
  kept.keep(small, 4 * mib);
  // Both blocks can serve 4 MiB (above 3 MiB and 2 MiB), so the 4 MiB one is chosen.
  EXPECT_EQ(kept.take(4 * mib, 64), small);
  const std::size_t misaligned = std::size_t{1} << 30;  // no block starts at such a multiple in practice
  // A refused take leaves the block kept, as the next take shows.
  if (reinterpret_cast<std::uintptr_t>(large) % misaligned != 0) EXPECT_EQ(kept.take(4 * mib, misaligned), nullptr);
  EXPECT_EQ(kept.take(4 * mib, 64), large);
  std::free(small);
  std::free(large);
}

TEST_F(KeptBlocksTest, SmallBlocksGoBackAndPastTheLimitTheOldestDo) {
  kept_blocks kept;
  kept.keep(fresh(mib / 2), mib / 2);
  EXPECT_EQ(kept.take(mib / 2, 64), nullptr);
  // Neither is touched, so they take no memory.
  constexpr std::size_t older = kept_blocks::kept_limit / 8 * 5, newer = kept_blocks::kept_limit / 2;
  void* const first = fresh(older);
  void* const second = fresh(newer);
  ASSERT_TRUE(first && second);
  kept.keep(first, older);
  kept.keep(second, newer);
  EXPECT_EQ(kept.take(older, 64), nullptr) << "the block released first went back";
  EXPECT_EQ(kept.take(newer, 64), second);
  std::free(second);
}

// The host device hands a released large block out again.
TEST_F(KeptBlocksTest, HostDeviceMemoryIsReused) {
  sycl::queue q(sycl::cpu_selector_v);
  constexpr std::size_t bytes = 5 * mib + 192;
  void* const first = sycl::malloc_device(bytes, q);
  ASSERT_NE(first, nullptr);
  sycl::free(first, q);
  void* const again = sycl::malloc_device(bytes, q);
  EXPECT_EQ(again, first);
  // A reused block is still reported as device memory.
  EXPECT_EQ(sycl::get_pointer_type(again, q.get_context()), sycl::usm::alloc::device);
  sycl::free(again, q);
}

}  // namespace
