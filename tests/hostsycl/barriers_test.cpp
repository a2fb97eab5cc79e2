/*
 * Tests work-group barriers in nd-range kernels on the host device. Items write local memory,
 * synchronize with a barrier, and read values written by other items of their group. Each result
 * is checked against the value the writing item is known to store. The cases cover mirrored
 * exchanges, tree reductions with a barrier per step, 2-D tile transposes, launches from several
 * host threads, exceptions thrown before and after a barrier, and alignment of mixed-type local
 * accessors.
 */
#include <sycl/sycl.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "hostsycl_test_support.hpp"

namespace {

using namespace hostsycl_test;

class BarriersTest : public runtime_test {
 protected:
  error_log log;
  // q comes after log, so it is destroyed first and any delivery at destruction still finds the
  // log alive.
  sycl::queue q{host_device(), log.handler()};
};

// Distinct for every item of a launch, so that a value left in local memory by an earlier group is noticed.
int value_of(std::size_t global_id) { return static_cast<int>(global_id * 3 + 1); }

// Each item publishes a value, waits, and reads the value of the item mirrored in its group. Fills out[global id].
void mirrored_exchange(sycl::queue& q, std::size_t global, std::size_t local, int* out) {
  q.submit([&](sycl::handler& cgh) {
    sycl::local_accessor<int, 1> slots(sycl::range<1>(local), cgh);
    cgh.parallel_for(sycl::nd_range<1>(sycl::range<1>(global), sycl::range<1>(local)), [=](sycl::nd_item<1> it) {
      const std::size_t lid = it.get_local_id(0);
      slots[lid] = value_of(it.get_global_id(0));
      // The barrier ensures that the mirrored item has written its slot before this item reads it;
      // without it, the read could see a stale value.
      it.barrier();
      // With a group of 12, local id 0 reads slot 11 and local id 11 reads slot 0.
      out[it.get_global_id(0)] = slots[it.get_local_range(0) - 1 - lid];
    });
  });
}

void expect_mirrored(const int* out, std::size_t global, std::size_t local) {
  for (std::size_t g = 0; g < global; ++g) {
    const std::size_t group_start = g / local * local;
    // For g = 13 and local = 12, group_start is 12 and the mirror is 12 + (11 - 1) = 22.
    const std::size_t mirror = group_start + (local - 1 - (g - group_start));
    ASSERT_EQ(out[g], value_of(mirror)) << "item " << g;
  }
}

struct group_shape {
  std::size_t global, local;
};

TEST_F(BarriersTest, MirroredExchangeThroughLocalMemory) {
  // Single-item groups, odd group sizes, the serial limit, and a parallel launch of many groups.
  const group_shape shapes[] = {{1, 1}, {7, 7}, {60, 12}, {256, 256}, {256, 64}, {1 << 18, 256}};
  for (const group_shape& s : shapes) {
    SCOPED_TRACE("global " + std::to_string(s.global) + " local " + std::to_string(s.local));
    under_every_work_item_order([&] {
      auto out = shared_array<int>(q, s.global, -1);
      mirrored_exchange(q, s.global, s.local, out.get());
      expect_mirrored(out.get(), s.global, s.local);
    });
  }
}

TEST_F(BarriersTest, TreeReductionWithABarrierPerStep) {
  constexpr std::size_t group = 256;
  for (const std::size_t groups : {std::size_t{3}, std::size_t{128}}) {
    SCOPED_TRACE("groups " + std::to_string(groups));
    under_every_work_item_order([&] {
      const std::size_t n = groups * group;
      // The array has one slot per group plus one more at index groups for the reduction total;
      // the -1 fill lets an unwritten slot show.
      auto sums = shared_array<std::int64_t>(q, groups + 1, -1);
      std::int64_t* out = sums.get();
      q.submit([&](sycl::handler& cgh) {
        sycl::local_accessor<std::int64_t, 1> partial(sycl::range<1>(group), cgh);
        // The group totals also go into a reduction, combined from items that ran as fibers.
        cgh.parallel_for(sycl::nd_range<1>(sycl::range<1>(n), sycl::range<1>(group)),
                         sycl::reduction(out + groups, sycl::plus<std::int64_t>(),
                                         sycl::property_list{sycl::property::reduction::initialize_to_identity{}}),
                         [=](sycl::nd_item<1> it, auto& total) {
                           const std::size_t lid = it.get_local_id(0);
                           partial[lid] = static_cast<std::int64_t>(scramble(it.get_global_id(0)) % 100000);
                           // Two barriers in a row must behave as one.
                           sycl::group_barrier(it.get_group());
                           sycl::group_barrier(it.get_group());
                           for (std::size_t stride = group / 2; stride > 0; stride /= 2) {
                             // The stride halves 128, 64, ..., 1, and the barrier after each step
                             // lets the next step read completed partial sums. After the last
                             // step, partial[0] holds the group's total.
                             if (lid < stride) partial[lid] += partial[lid + stride];
                             sycl::group_barrier(it.get_group());
                           }
                           if (lid == 0) {
                             out[it.get_group(0)] = partial[0];
                             // Only item 0 of each group contributes, so each group total enters
                             // the reduction exactly once.
                             total += partial[0];
                           }
                         });
      });
      std::int64_t all = 0;
      for (std::size_t g = 0; g < groups; ++g) {
        std::int64_t expected = 0;
        for (std::size_t i = g * group; i < (g + 1) * group; ++i)
          expected += static_cast<std::int64_t>(scramble(i) % 100000);
        ASSERT_EQ(out[g], expected) << "group " << g;
        all += expected;
      }
      EXPECT_EQ(out[groups], all);
    });
  }
}

TEST_F(BarriersTest, TwoDimensionalTilesTransposeThroughLocalMemory) {
  const sycl::range<2> grids[] = {{64, 48}, {256, 128}};  // 3072 items serially, 32768 in parallel
  for (const sycl::range<2>& grid : grids) {
    const std::size_t rows = grid[0], cols = grid[1];
    SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(cols));
    auto out = shared_array<int>(q, rows * cols, -1);
    int* o = out.get();
    q.submit([&](sycl::handler& cgh) {
      sycl::local_accessor<int, 2> tile(sycl::range<2>(16, 16), cgh);
      // The 64x48 grid gives 4x3 tiles of 16x16 items, and the 256x128 grid gives 16x8 tiles.
      cgh.parallel_for(sycl::nd_range<2>({rows, cols}, {16, 16}), [=](sycl::nd_item<2> it) {
        const std::size_t ly = it.get_local_id(0), lx = it.get_local_id(1);
        tile[ly][lx] = static_cast<int>(it.get_global_id(0) * 10000 + it.get_global_id(1));
        it.barrier();
        // Each item reads the tile cell mirrored across the diagonal, that is, the value written
        // by the item at local (lx, ly) of the same tile.
        o[it.get_global_id(0) * it.get_global_range(1) + it.get_global_id(1)] = tile[sycl::id<2>(lx, ly)];
      });
    });
    for (std::size_t y = 0; y < rows; ++y)
      for (std::size_t x = 0; x < cols; ++x) {
        // The item at (y, x) reads the tile's transposed position.
        const std::size_t ty = y / 16 * 16 + x % 16, tx = x / 16 * 16 + y % 16;
        ASSERT_EQ(o[y * cols + x], static_cast<int>(ty * 10000 + tx)) << "at " << y << "," << x;
      }
  }
}

TEST_F(BarriersTest, NdRangeWithoutBarriersMatchesRangeKernel) {
  for (const std::size_t n : {std::size_t{128}, std::size_t{1} << 16}) {
    SCOPED_TRACE("items " + std::to_string(n));
    auto by_range = shared_array<std::uint64_t>(q, n, 0);
    auto by_nd_range = shared_array<std::uint64_t>(q, n, 0);
    std::uint64_t* a = by_range.get();
    std::uint64_t* b = by_nd_range.get();
    q.parallel_for(sycl::range<2>(n / 32, 32),
                   [=](sycl::item<2> it) { a[it.get_linear_id()] = scramble(it.get_linear_id()); });
    // The 2x16 groups do not change the linear index: global (row, col) maps to row * 32 + col,
    // just as item::get_linear_id does for the range launch above.
    q.parallel_for(sycl::nd_range<2>({n / 32, 32}, {2, 16}), [=](sycl::nd_item<2> it) {
      const std::size_t i = it.get_global_id(0) * 32 + it.get_global_id(1);
      b[i] = scramble(i);
    });
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(a[i], b[i]) << "item " << i;
    EXPECT_EQ(a[n - 1], scramble(n - 1));
  }
}

// A host program may call in from several threads at once; each runs its own groups on its own fibers.
TEST_F(BarriersTest, ConcurrentSubmissionsFromSeveralThreads) {
  constexpr int threads = 4;
  const group_shape shapes[] = {{1024, 64}, {1 << 16, 128}};
  std::vector<usm_array<int>> outs;
  for (int t = 0; t < threads; ++t)
    for (const group_shape& s : shapes) outs.push_back(shared_array<int>(q, s.global, -1));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      // All threads submit to the same queue; each of the three rounds rewrites the same values
      // into that thread's own arrays.
      for (int round = 0; round < 3; ++round)
        for (std::size_t k = 0; k < 2; ++k)
          mirrored_exchange(q, shapes[k].global, shapes[k].local, outs[2 * t + k].get());
    });
  for (std::thread& w : workers) w.join();
  for (int t = 0; t < threads; ++t)
    for (std::size_t k = 0; k < 2; ++k) {
      SCOPED_TRACE("thread " + std::to_string(t) + ", shape " + std::to_string(k));
      expect_mirrored(outs[2 * t + k].get(), shapes[k].global, shapes[k].local);
    }
}

struct throw_case {
  const char* name;
  std::size_t global;
  // The item that throws is identified by its global id.
  std::size_t thrower;  // global id of the item that throws
  // Selects whether the item throws before the first barrier or after it, once the rest of its
  // group is waiting.
  bool after_barrier;
};

TEST_F(BarriersTest, ExceptionInBarrierKernelBecomesAsynchronousError) {
  constexpr std::size_t group = 64;
  // The first item of the first group is run on its own to find out whether the kernel uses barriers.
  const throw_case cases[] = {
      {"first item, before barrier", 256, 0, false},       {"first item, after barrier", 256, 0, true},
      {"middle item, before barrier", 256, 100, false},    {"last item, after barrier", 256, 255, true},
      {"parallel, before barrier", 1 << 16, 40000, false}, {"parallel, after barrier", 1 << 16, 40000, true},
  };
  for (const throw_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sum = shared_array<int>(q, 1, -7);
    q.submit([&](sycl::handler& cgh) {
      sycl::local_accessor<int, 1> slots(sycl::range<1>(group), cgh);
      cgh.parallel_for(sycl::nd_range<1>(sycl::range<1>(c.global), sycl::range<1>(group)),
                       sycl::reduction(sum.get(), sycl::plus<int>(),
                                       sycl::property_list{sycl::property::reduction::initialize_to_identity{}}),
                       [=](sycl::nd_item<1> it, auto& s) {
                         const std::size_t gid = it.get_global_id(0);
                         if (gid == c.thrower && !c.after_barrier)
                           throw std::runtime_error("item " + std::to_string(gid));
                         slots[it.get_local_id(0)] = 1;
                         it.barrier();
                         if (gid == c.thrower && c.after_barrier)
                           throw std::runtime_error("item " + std::to_string(gid));
                         s += slots[it.get_local_id(0)];
                         it.barrier();
                       });
    });
    // Exactly one error is pending, although other items of the failing group go on to the
    // barrier.
    ASSERT_EQ(hostsycl::testing::pending_async_errors(), 1u);
    q.throw_asynchronous();
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(message_of(log.errors[0]), "item " + std::to_string(c.thrower));
    EXPECT_THROW(std::rethrow_exception(log.errors[0]), std::runtime_error);
    // The sum starts at -7, and initialize_to_identity would reset it, so still seeing -7 shows
    // the reduction result was discarded.
    EXPECT_EQ(sum[0], -7) << "a failed launch must not write its reductions";
    // Clearing the log keeps errors[0] pointing at the current case's error on the next iteration;
    // log.calls is not reset.
    log.errors.clear();

    // The work-group machinery is clean again for the next launch.
    auto out = shared_array<int>(q, 512, -1);
    mirrored_exchange(q, 512, group, out.get());
    expect_mirrored(out.get(), 512, group);
  }
}

TEST_F(BarriersTest, LocalAccessorsOfMixedTypesKeepTheirAlignment) {
  // One report per group holds the addresses of the five accessors and whether all of their values
  // read back correctly.
  struct report {
    std::uintptr_t address[5];
    int values_ok;
  };
  auto result = shared_array<report>(q, 2);
  report* r = result.get();
  q.submit([&](sycl::handler& cgh) {
    sycl::local_accessor<char, 1> c(sycl::range<1>(3), cgh);
    sycl::local_accessor<double, 1> d(sycl::range<1>(5), cgh);
    sycl::local_accessor<short, 1> s(sycl::range<1>(1), cgh);
    sycl::local_accessor<sycl::float4, 1> v4(sycl::range<1>(2), cgh);
    sycl::local_accessor<sycl::float3, 1> v3(sycl::range<1>(3), cgh);
    cgh.parallel_for(sycl::nd_range<1>(sycl::range<1>(64), sycl::range<1>(32)), [=](sycl::nd_item<1> it) {
      const std::size_t lid = it.get_local_id(0);
      const float base = static_cast<float>(it.get_group(0) * 100);
      // Items fill the arrays together; arrays that overlapped would clobber one another.
      if (lid < 3) c[lid] = static_cast<char>('a' + lid);
      if (lid < 5) d[lid] = base + 0.5 * static_cast<double>(lid);
      if (lid == 0) s[0] = -1;
      if (lid < 2) {
        v4[lid].x() = base;
        v4[lid].z() = 2.0f;
        v4[lid].w() = static_cast<float>(lid);
      }
      if (lid < 3) {
        v3[lid].x() = base;
        v3[lid].y() = static_cast<float>(lid);
        v3[lid].z() = -1.0f;
      }
      it.barrier();
      if (lid == 0) {
        report& out = r[it.get_group(0)];
        out.address[0] = reinterpret_cast<std::uintptr_t>(c.get_pointer());
        out.address[1] = reinterpret_cast<std::uintptr_t>(d.get_pointer());
        out.address[2] = reinterpret_cast<std::uintptr_t>(s.get_pointer());
        out.address[3] = reinterpret_cast<std::uintptr_t>(v4.get_pointer());
        out.address[4] = reinterpret_cast<std::uintptr_t>(v3.get_pointer());
        // Only item 0 checks the values, after the barrier, when all writers in its group have
        // finished.
        bool ok = c[0] == 'a' && c[1] == 'b' && c[2] == 'c' && s[0] == -1;
        for (int k = 0; k < 5; ++k) ok = ok && d[k] == base + 0.5 * k;
        for (int k = 0; k < 2; ++k)
          ok = ok && v4[k].x() == base && v4[k].z() == 2.0f && v4[k].w() == static_cast<float>(k);
        for (int k = 0; k < 3; ++k)
          ok = ok && v3[k].x() == base && v3[k].y() == static_cast<float>(k) && v3[k].z() == -1.0f;
        out.values_ok = ok;
      }
    });
  });
  const std::size_t alignment[5] = {alignof(char), alignof(double), alignof(short), alignof(sycl::float4),
                                    alignof(sycl::float3)};
  for (int g = 0; g < 2; ++g) {
    EXPECT_TRUE(r[g].values_ok) << "group " << g;
    for (int k = 0; k < 5; ++k) {
      EXPECT_NE(r[g].address[k], 0u);
      // Each accessor's base address must be a multiple of its element type's alignment; for
      // example, the double array must start on an 8-byte boundary even though it follows a 3-byte
      // char array.
      EXPECT_EQ(r[g].address[k] % alignment[k], 0u) << "accessor " << k << " of group " << g;
    }
  }
  EXPECT_EQ(alignof(sycl::float4), 16u);
  // float3 shares float4's 16-byte alignment.
  EXPECT_EQ(alignof(sycl::float3), 16u);
}

// Kernels build their local vectors element by element; a three-element vector takes the room of four.
TEST(VecTest, BuildsFromElementsAndPadsThreeToFour) {
  // Three-element vectors take 16 bytes, the same room as four elements.
  EXPECT_EQ(sizeof(sycl::float3), 16u);
  EXPECT_EQ(sizeof(sycl::uint3), 16u);
  EXPECT_TRUE((std::is_constructible_v<sycl::float4, float, float, float, float>));
  EXPECT_TRUE((std::is_constructible_v<sycl::float3, float, float, float>));
  // A float4 can also be built from a float2 followed by two scalars.
  EXPECT_TRUE((std::is_constructible_v<sycl::float4, sycl::float2, float, float>));
  EXPECT_TRUE((std::is_constructible_v<sycl::uint3, unsigned, unsigned, unsigned>));
}

}  // namespace
