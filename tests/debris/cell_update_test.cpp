// The cell update: the pair a cell keeps for each kind of offer, and many threads offering to a few cells leaving
// the grids a sequential run leaves, for any thread count and work-item order.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include <sycl/sycl.hpp>

#include "debris/cell_update.hpp"
#include "tests/support/frame_fixture.hpp"
#include "tests/support/thread_count_guard.hpp"
#include "tests/support/work_item_order.hpp"

namespace debris {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// One offer to a cell: a surface height and the value that goes with it.
struct offer {
  float surface, value;
};

// Each case starts a cell at (height, value) with an open lock and passes the offers to raise_cell
// in the listed order.
TEST(DebrisCellUpdate, TheCellKeepsTheLargerPairAndNothingThatIsNotANumberRaisesIt) {
  const struct {
    const char* name;
    float height, value;
    std::vector<offer> offers;
    float kept_height, kept_value;
  } cases[] = {
      {"a higher surface wins with its value", 1.0f, 0.9f, {{1.5f, 0.2f}}, 1.5f, 0.2f},
      {"a lower surface changes nothing", 1.0f, 0.2f, {{0.5f, 0.9f}}, 1.0f, 0.2f},
      {"an equal surface keeps the larger value", 1.0f, 0.2f, {{1.0f, 0.7f}, {1.0f, 0.4f}}, 1.0f, 0.7f},
      {"in either order", 1.0f, 0.2f, {{1.0f, 0.4f}, {1.0f, 0.7f}}, 1.0f, 0.7f},
      {"an equal surface with a smaller value changes nothing", 1.0f, 0.5f, {{1.0f, 0.3f}}, 1.0f, 0.5f},
      {"the highest of several", 0.0f, 0.0f, {{2.0f, 0.1f}, {3.0f, 0.2f}, {2.5f, 0.9f}}, 3.0f, 0.2f},
      {"a surface that is not a number never raises", 1.0f, 0.2f, {{nan, 0.9f}, {-nan, 0.9f}}, 1.0f, 0.2f},
      {"nor a cell that holds no number", nan, 0.2f, {{5.0f, 0.9f}, {infinity, 0.9f}}, nan, 0.2f},
      {"the floor value over a lower one", -infinity, 0.0f, {{-99999.9f, 0.6f}}, -99999.9f, 0.6f},
      {"+0 over -0", -0.0f, 0.0f, {{0.0f, 0.0f}}, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    float height = c.height, value = c.value;
    // The lock word is passed by reference, and after every sequence of offers it must be back at
    // 0.
    std::uint32_t lock = 0;
    for (const offer& o : c.offers) raise_cell(height, value, lock, o.surface, o.value);
    // The heights are compared as bits because float equality would fail NaN == NaN and would not
    // tell +0 from -0, which the last two cases need.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(height), std::bit_cast<std::uint32_t>(c.kept_height));
    EXPECT_EQ(value, c.kept_value);
    EXPECT_EQ(lock, 0u) << "left open";
  }
}

// Offers crowded onto a 4 x 4 grid, with few distinct heights so that equal surfaces meet often.
constexpr std::uint32_t side = 4;
// 200000 offers spread over 16 cells come to about 12500 offers per cell.
constexpr std::uint32_t offers = 200000;

// Integer hash of the offer index, so the kernel and the sequential loop both derive identical
// offers from i alone.
std::uint32_t mixed(std::uint32_t i) {
  std::uint32_t h = i * 0x9E3779B1u;
  h ^= h >> 15;
  h *= 0x85EBCA77u;
  return h ^ (h >> 13);
}

offer offer_of(std::uint32_t i) {
  const std::uint32_t h = mixed(i);
  // The surface is one of 0, 0.5, 1, 1.5 or 2, and the value is a multiple of 0.001 in [0, 0.999].
  // Equal surfaces with different values therefore meet often.
  return {float((h >> 4) % 5) * 0.5f, float((h >> 8) % 1000) / 1000.0f};
}

// The cell, 0 to 15, comes from the same hash as the offer, so each index always goes to one cell.
std::uint32_t cell_of(std::uint32_t i) { return mixed(i) % (side * side); }

struct grids {
  std::vector<float> height, value;
};

// Starting heights cycle through 0, 1 and 2. Cell 5 holds NaN, which the first test shows no offer
// raises.
grids initial_grids() {
  grids g{std::vector<float>(side * side), std::vector<float>(side * side, 0.0f)};
  for (std::uint32_t i = 0; i < side * side; ++i) g.height[i] = float(i % 3);
  g.height[5] = nan;
  return g;
}

// The inner scope ends the buffers' lifetime, which waits for the kernel and writes the results
// back into g's vectors before g is returned.
grids offered_in_kernel(sycl::queue& queue, sycl::buffer<std::uint32_t>& locks) {
  grids g = initial_grids();
  {
    sycl::buffer<float, 2> height(g.height.data(), sycl::range<2>(side, side));
    sycl::buffer<float, 2> value(g.value.data(), sycl::range<2>(side, side));
    queue.submit([&](sycl::handler& cgh) {
      const cell_update update(cgh, height, value, locks);
      cgh.parallel_for(sycl::range<1>(offers), [=](sycl::id<1> id) {
        const auto i = static_cast<std::uint32_t>(id[0]);
        const offer o = offer_of(i);
        // The row-major cell index is split into x = cell % side and y = cell / side. For example,
        // cell 6 becomes (2, 1).
        update.offer(cell_of(i) % side, cell_of(i) / side, o.surface, o.value);
      });
    });
  }
  return g;
}

class DebrisCellUpdateLaunch : public test_support::frame_fixture {};

// The reference grids come from one thread applying every offer in index order. Each thread count,
// under every work-item order, must reproduce them bit for bit.
TEST_F(DebrisCellUpdateLaunch, ManyThreadsLeaveTheGridsOfASequentialRun) {
  grids expected = initial_grids();
  std::uint32_t lock = 0;
  for (std::uint32_t i = 0; i < offers; ++i) {
    const offer o = offer_of(i);
    raise_cell(expected.height[cell_of(i)], expected.value[cell_of(i)], lock, o.surface, o.value);
  }
  sycl::queue queue = test_support::library_queue();
  // One set of lock stripes serves every launch, so each launch must leave every stripe open for
  // the next.
  sycl::buffer<std::uint32_t> locks = make_cell_locks(queue);
  for (const int threads : {1, 3, 8}) {
    const test_support::thread_count_guard guard(threads);
    test_support::under_every_work_item_order([&] {
      const grids g = offered_in_kernel(queue, locks);
      for (std::uint32_t i = 0; i < side * side; ++i) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(g.height[i]), std::bit_cast<std::uint32_t>(expected.height[i]))
            << threads << " threads, cell " << i;
        ASSERT_EQ(g.value[i], expected.value[i]) << threads << " threads, cell " << i;
      }
    });
  }
  // The host accessor waits for the kernels before it reads.
  const sycl::host_accessor open{locks, sycl::read_only};
  for (std::uint32_t i = 0; i < cell_lock_stripes; ++i) ASSERT_EQ(open[i], 0u) << i;
}

}  // namespace
}  // namespace debris
