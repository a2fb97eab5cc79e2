/*
 * Runs SYCL buffers through the host device and a simulated device and checks where the data ends
 * up. Each test compares the caller's vectors after the buffer's scope closes, which is when
 * write-back happens, and also checks the simulated device's counters of copies, allocations and
 * bytes in use. Most tests repeat the same submissions on host_q and gpu_q. double_plus_one is the
 * shared kernel: on iota input, holds_original and holds_result tell untouched memory apart from
 * finished memory, and where both fail the memory was partly written.
 */
#include <sycl/sycl.hpp>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hostsycl_test_support.hpp"

namespace {

using namespace hostsycl_test;

class BuffersTest : public host_and_gpu_test<> {};

// Returns 0, 1, ..., n-1, or an empty vector for n = 0. Any element a kernel touches then fails
// holds_original.
std::vector<int> iota_vector(std::size_t n) {
  std::vector<int> v(n);
  std::iota(v.begin(), v.end(), 0);
  return v;
}

// a[i] = 2 a[i] + 1: the result shows both that the old data arrived and that the new data left.
void double_plus_one(sycl::queue& q, sycl::buffer<int>& buf) {
  // Submits without waiting, so the result shows only through a later host accessor or when the
  // buffer is destroyed. The range comes from the buffer, so every element is updated.
  q.submit([&](sycl::handler& cgh) {
    sycl::accessor a(buf, cgh, sycl::read_write);
    cgh.parallel_for(buf.get_range(), [=](sycl::id<1> i) { a[i] = a[i] * 2 + 1; });
  });
}

// Compares against a fresh iota of the same length, so an empty vector also counts as original.
bool holds_original(const std::vector<int>& v) { return v == iota_vector(v.size()); }
// True when v[i] == 2i + 1 for every i, which is what double_plus_one makes from iota input;
// element 4, for example, goes 4 -> 9. An empty vector passes too, so the callers here use n > 0.
bool holds_result(const std::vector<int>& v) {
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i] != static_cast<int>(2 * i + 1)) return false;
  return true;
}

// How a case calls set_final_data: unchanged makes no call, none passes nullptr, and other points
// at a separate vector.
enum class final_target { unchanged, none, other };

// One row of the write-back table. The first five fields set up the buffer and the last three are
// the expected outcomes.
struct write_back_case {
  const char* name;
  bool use_host_ptr;
  bool const_source;
  final_target final;
  bool write_back_off;
  bool host_in_place;  // on the host device the caller's memory holds the result while the buffer lives
  bool caller_after;   // the caller's memory holds the result once the buffer is gone
  bool other_after;    // the set_final_data target holds the result
};

TEST_F(BuffersTest, WriteBackFollowsHostPointerAndFinalData) {
  // Only use_host_ptr lets the host device work in the caller's memory. "Final data elsewhere"
  // sends write-back to other. A nullptr target, write-back off and a const source each keep the
  // caller unchanged.
  const write_back_case cases[] = {
      {"default", false, false, final_target::unchanged, false, false, true, false},
      {"use_host_ptr", true, false, final_target::unchanged, false, true, true, false},
      {"write-back off", false, false, final_target::unchanged, true, false, false, false},
      {"final data null", false, false, final_target::none, false, false, false, false},
      {"final data elsewhere", false, false, final_target::other, false, false, false, true},
      {"final data elsewhere, use_host_ptr", true, false, final_target::other, false, true, false, true},
      {"const source", false, true, final_target::unchanged, false, false, false, false},
  };
  constexpr std::size_t n = 1000;
  // Each case runs on both queues; simulated picks gpu_q, whose counters are checked below.
  for (const bool simulated : {false, true}) {
    sycl::queue& q = simulated ? gpu_q : host_q;
    for (const write_back_case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (simulated ? " on a simulated device" : " on the host device"));
      // other starts at -1, which neither holds_original nor holds_result accepts, so any write
      // into it shows.
      std::vector<int> caller = iota_vector(n), other(n, -1);
      const auto before = gpu.counters();
      bool caller_during = false;
      {
        const sycl::property_list props =
            c.use_host_ptr ? sycl::property_list{sycl::property::buffer::use_host_ptr{}} : sycl::property_list{};
        // std::as_const selects the constructor taking a read-only pointer; the table expects no
        // write-back to the caller in that case.
        sycl::buffer<int> buf = c.const_source
                                    ? sycl::buffer<int>(std::as_const(caller).data(), sycl::range<1>(n), props)
                                    : sycl::buffer<int>(caller.data(), sycl::range<1>(n), props);
        // These settings are made while the buffer lives; what they do is checked only after it is
        // destroyed at the closing brace.
        if (c.final == final_target::none) buf.set_final_data(nullptr);
        if (c.final == final_target::other) buf.set_final_data(other.data());
        if (c.write_back_off) buf.set_write_back(false);
        double_plus_one(q, buf);
        // Read directly, with no host accessor. The test expects the result here only in the
        // host-device use_host_ptr cases, whose work must already have finished by this point.
        caller_during = holds_result(caller);
        // A state between original and result would mean a copy landed part way, which no case
        // allows.
        if (!caller_during) ASSERT_TRUE(holds_original(caller)) << "caller memory partly written";
      }
      // in_place holds only for use_host_ptr on the host device. use_host_ptr on gpu_q gives
      // false, so there the caller changes only through write-back.
      const bool in_place = c.host_in_place && !simulated;
      EXPECT_EQ(caller_during, in_place);
      // The caller ends with the result through write-back or because it was written in place. For
      // "final data elsewhere, use_host_ptr" on the host, the in-place result stays even though
      // write-back goes to other.
      EXPECT_EQ(holds_result(caller), c.caller_after || in_place);
      if (!holds_result(caller)) EXPECT_TRUE(holds_original(caller));
      EXPECT_EQ(holds_result(other), c.other_after);
      if (!c.other_after) EXPECT_EQ(other, std::vector<int>(n, -1));
      if (simulated) {
        const auto after = gpu.counters();
        EXPECT_EQ(after.copies_to_device - before.copies_to_device, 1u);
        // One copy back when any write-back target exists and none otherwise. The copy in always
        // happens, because the buffer starts from host data and read_write needs it.
        EXPECT_EQ(after.copies_to_host - before.copies_to_host, c.caller_after || c.other_after ? 1u : 0u);
        // Destroying the buffer must release its device memory: no bytes stay in use, and the case
        // frees as many blocks as it allocated.
        EXPECT_EQ(after.bytes_in_use, 0u);
        EXPECT_EQ(after.frees - before.frees, after.allocations - before.allocations);
      }
    }
  }
}

// A buffer built from a range alone has no host memory, yet set_final_data still gives it a
// target, filled when the buffer is destroyed at the closing brace.
TEST_F(BuffersTest, FinalDataOfBufferWithoutHostMemory) {
  for (sycl::queue* q : {&host_q, &gpu_q}) {
    SCOPED_TRACE(q == &gpu_q ? "simulated device" : "host device");
    std::vector<int> target(64, -1);
    {
      sycl::buffer<int> buf{sycl::range<1>(64)};
      buf.set_final_data(target.data());
      q->submit([&](sycl::handler& cgh) {
        // Write-only with no_init leaves nothing to copy in.
        sycl::accessor a(buf, cgh, sycl::write_only, sycl::no_init);
        cgh.parallel_for(sycl::range<1>(64), [=](sycl::id<1> i) { a[i] = static_cast<int>(i[0]) * 3; });
      });
    }
    std::vector<int> expected(64);
    // Element i gets 3i, so element 63 holds 189.
    for (std::size_t i = 0; i < 64; ++i) expected[i] = static_cast<int>(i) * 3;
    EXPECT_EQ(target, expected);
  }
}

// copies_in and copies_back are the expected changes in the simulated device's counts of copies to
// the device and to the host.
struct access_case {
  const char* name;
  sycl::access_mode mode;
  bool no_init;
  std::size_t copies_in, copies_back;
};

TEST_F(BuffersTest, AccessModeAndNoInitDecideTheCopies) {
  // read copies in but never back, and every write mode copies back. no_init removes the copy in,
  // even for read_write.
  const access_case cases[] = {
      {"read", sycl::access_mode::read, false, 1, 0},
      {"read_write", sycl::access_mode::read_write, false, 1, 1},
      {"write", sycl::access_mode::write, false, 1, 1},
      {"write, no_init", sycl::access_mode::write, true, 0, 1},
      {"read_write, no_init", sycl::access_mode::read_write, true, 0, 1},
  };
  constexpr std::size_t n = 256;
  for (const access_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> caller = iota_vector(n);
    auto sum = shared_array<int>(gpu_q, 1, 0);
    const auto before = gpu.counters();
    {
      sycl::buffer<int> buf(caller.data(), sycl::range<1>(n));
      gpu_q.submit([&](sycl::handler& cgh) {
        // The property list is built inside the command group and passed to whichever accessor
        // type the mode picks.
        const sycl::property_list props = c.no_init ? sycl::property_list{sycl::no_init} : sycl::property_list{};
        if (c.mode == sycl::access_mode::read) {
          // The read case sums the elements through a reduction so that the kernel really uses the
          // data; sum lives in shared_array memory on gpu_q.
          sycl::accessor<int, 1, sycl::access_mode::read> a(buf, cgh, props);
          cgh.parallel_for(sycl::range<1>(n), sycl::reduction(sum.get(), sycl::plus<int>()),
                           [=](sycl::id<1> i, auto& s) { s += a[i]; });
        } else if (c.mode == sycl::access_mode::write) {
          sycl::accessor<int, 1, sycl::access_mode::write> a(buf, cgh, props);
          cgh.parallel_for(sycl::range<1>(n), [=](sycl::id<1> i) { a[i] = -static_cast<int>(i[0]); });
        } else {
          sycl::accessor<int, 1, sycl::access_mode::read_write> a(buf, cgh, props);
          cgh.parallel_for(sycl::range<1>(n), [=](sycl::id<1> i) { a[i] = -static_cast<int>(i[0]); });
        }
      });
      // Checked while the buffer lives, so the copy in must be counted by the time submit returns;
      // the copy back is checked only after destruction.
      EXPECT_EQ(gpu.counters().copies_to_device - before.copies_to_device, c.copies_in);
    }
    EXPECT_EQ(gpu.counters().copies_to_host - before.copies_to_host, c.copies_back);
    if (c.mode == sycl::access_mode::read) {
      // 0 + 1 + ... + 255 = 256 * 255 / 2 = 32640.
      EXPECT_EQ(sum[0], static_cast<int>(n * (n - 1) / 2));
      EXPECT_TRUE(holds_original(caller));
    } else {
      // Every write mode leaves -i in element i, including the no_init cases where the old data
      // never reached the device.
      for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(caller[i], -static_cast<int>(i));
    }
  }
}

// Follows one buffer through device and host uses and checks after each step that a copy happens
// only when the side about to use the data holds an out-of-date version.
TEST_F(BuffersTest, DataMovesOnlyWhenTheOtherSideIsStale) {
  constexpr std::size_t n = 500;
  std::vector<int> caller = iota_vector(n);
  const auto start = gpu.counters();
  using copy_counts = std::pair<std::size_t, std::size_t>;  // to the device, to the host
  // Copies since the test began, as (to the device, to the host).
  auto copies = [&] {
    const auto now = gpu.counters();
    return copy_counts(now.copies_to_device - start.copies_to_device, now.copies_to_host - start.copies_to_host);
  };
  {
    sycl::buffer<int> buf(caller.data(), sycl::range<1>(n));
    double_plus_one(gpu_q, buf);  // i -> 2i + 1
    double_plus_one(gpu_q, buf);  // -> 4i + 3
    EXPECT_EQ(copies(), copy_counts(1, 0)) << "the device copy stays current";
    {
      // A read-only host accessor copies the data back once and leaves both sides current.
      sycl::host_accessor h(buf, sycl::read_only);
      for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(h[i], static_cast<int>(4 * i + 3));
    }
    EXPECT_EQ(copies(), copy_counts(1, 1));
    // This device read needs no copy, because the host only read the data.
    gpu_q.submit([&](sycl::handler& cgh) {
      sycl::accessor a(buf, cgh, sycl::read_only);
      cgh.parallel_for(sycl::range<1>(n), [=](sycl::id<1>) { (void)a; });
    });
    EXPECT_EQ(copies(), copy_counts(1, 1)) << "reading on the host leaves the device copy current";
    {
      // A host accessor with no mode given may write, so the device copy becomes stale.
      sycl::host_accessor h(buf);
      h[0] = 1000;
    }
    double_plus_one(gpu_q, buf);  // the host's write must reach the device
    // One more copy in, which carries the host's write.
    EXPECT_EQ(copies(), copy_counts(2, 1));
    EXPECT_TRUE(holds_original(caller)) << "the caller's memory waits for the buffer's end";
  }
  // The buffer's end brings the final copy back.
  EXPECT_EQ(copies(), copy_counts(2, 2));
  // The host set element 0 to 1000, and the last kernel gave 2 * 1000 + 1 = 2001. The other
  // elements went i -> 4i + 3 -> 8i + 7.
  EXPECT_EQ(caller[0], 2001);
  for (std::size_t i = 1; i < n; ++i) ASSERT_EQ(caller[i], static_cast<int>(8 * i + 7));
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

// Passes one buffer between gpu_q, host_q and a second simulated device that keeps its own
// counters.
TEST_F(BuffersTest, DataFollowsTheBufferBetweenDevices) {
  simulated_device second{device_config{.backend_id = hostsycl::opencl, .name = "Second simulated GPU"}};
  sycl::queue second_q{second.device(), log.handler()};
  constexpr std::size_t n = 300;
  std::vector<int> caller = iota_vector(n);
  {
    sycl::buffer<int> buf(caller.data(), sycl::range<1>(n));
    double_plus_one(gpu_q, buf);     // 2i + 1
    double_plus_one(host_q, buf);    // 4i + 3
    double_plus_one(gpu_q, buf);     // 8i + 7
    double_plus_one(second_q, buf);  // 16i + 15
    // After the second device runs, the first device holds no memory for the buffer and the second
    // does.
    EXPECT_EQ(gpu.counters().bytes_in_use, 0u) << "the first device gave its copy up";
    EXPECT_GT(second.counters().bytes_in_use, 0u);
  }
  for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(caller[i], static_cast<int>(16 * i + 15)) << "element " << i;
  // gpu copies in twice, for steps 1 and 3, and out twice, before the host step and before the
  // second device. second copies in once and out once, at the buffer's end.
  EXPECT_EQ(gpu.counters().copies_to_device, 2u);
  EXPECT_EQ(gpu.counters().copies_to_host, 2u);
  EXPECT_EQ(second.counters().copies_to_device, 1u);
  EXPECT_EQ(second.counters().copies_to_host, 1u);
  EXPECT_EQ(second.counters().bytes_in_use, 0u);
}

// Copies of a buffer share one underlying object, so write-back waits until the last copy is gone.
TEST_F(BuffersTest, WriteBackWaitsForTheLastCopy) {
  std::vector<int> caller = iota_vector(100);
  std::optional<sycl::buffer<int>> survivor;
  {
    sycl::buffer<int> buf(caller.data(), sycl::range<1>(100));
    double_plus_one(gpu_q, buf);
    // survivor refers to the same buffer, as operator== confirms.
    survivor = buf;
    EXPECT_TRUE(*survivor == buf);
  }
  // Destroying buf alone neither writes back nor copies anything from the device.
  EXPECT_TRUE(holds_original(caller));
  EXPECT_EQ(gpu.counters().copies_to_host, 0u);
  // Dropping the last copy triggers the single copy back.
  survivor.reset();
  EXPECT_TRUE(holds_result(caller));
  EXPECT_EQ(gpu.counters().copies_to_host, 1u);
}

// On the simulated device, buffer memory that was never written reads as all one bits, which the
// host sees as NaN.
TEST_F(BuffersTest, NeverWrittenDeviceDataReadsAsPoison) {
  sycl::buffer<float> fresh{sycl::range<1>(16)};
  auto seen = shared_array<std::uint32_t>(gpu_q, 16, 0);
  std::uint32_t* out = seen.get();
  gpu_q.submit([&](sycl::handler& cgh) {
    sycl::accessor a(fresh, cgh, sycl::read_only);
    // bit_cast compares the exact bit pattern, which a float comparison cannot do with NaN.
    cgh.parallel_for(sycl::range<1>(16), [=](sycl::id<1> i) { out[i[0]] = std::bit_cast<std::uint32_t>(a[i]); });
  });
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], 0xFFFFFFFFu) << "element " << i;
  // The host accessor copies that poison back, so the host sees NaN too.
  sycl::host_accessor h(fresh, sycl::read_only);
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isnan(h[i])) << "element " << i;
}

// A fill through a discarding write accessor covers the whole grid, on a device whose fresh memory is poison
// too, and runs as a launch: a failed one leaves the grid as it was and posts its error.
TEST_F(BuffersTest, FillThroughAnAccessorSetsEveryElement) {
  // 7 by 13 gives 91 elements, checked by flat index through get_pointer.
  const sycl::range<2> extent(7, 13);
  for (sycl::queue* q : {&host_q, &gpu_q}) {
    SCOPED_TRACE(q == &gpu_q ? "simulated device" : "host device");
    sycl::buffer<float, 2> grid(extent);
    q->submit([&](sycl::handler& cgh) {
      sycl::accessor cells(grid, cgh, sycl::write_only, sycl::no_init);
      // -0.0f has only the sign bit set, so its bit pattern differs from memory that was merely
      // cleared to zero.
      cgh.fill(cells, -0.0f);
    });
    const sycl::host_accessor h(grid, sycl::read_only);
    for (std::size_t i = 0; i < grid.size(); ++i)
      ASSERT_EQ(std::bit_cast<std::uint32_t>(h.get_pointer()[i]), 0x80000000u) << "element " << i;
  }
  sycl::buffer<int> kept{sycl::range<1>(5)};
  // This first fill succeeds and sets every element to 3.
  gpu_q.submit([&](sycl::handler& cgh) { cgh.fill(sycl::accessor(kept, cgh, sycl::write_only, sycl::no_init), 3); });
  // The count 1 picks the next launch, the fill of 9, as the one to fail.
  gpu.fail_launch(1, sycl_error("no fill"));
  gpu_q.submit([&](sycl::handler& cgh) { cgh.fill(sycl::accessor(kept, cgh, sycl::read_write), 9); });
  // The failure is reported asynchronously and reaches log through wait_and_throw; exactly one
  // error is expected.
  gpu_q.wait_and_throw();
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(message_of(log.errors[0]), "no fill");
  const sycl::host_accessor h(kept, sycl::read_only);
  // Every element still holds 3, so the failed fill changed nothing.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(h[i], 3) << "element " << i;
}

// Checks 2-D and 3-D indexing by id and by chained subscripts, and the row-major layout these map
// to in the caller's memory.
TEST_F(BuffersTest, MultiDimensionalSubscripts) {
  constexpr std::size_t rows = 5, cols = 7, depth = 3;
  for (sycl::queue* q : {&host_q, &gpu_q}) {
    SCOPED_TRACE(q == &gpu_q ? "simulated device" : "host device");
    std::vector<int> plane(rows * cols, -1), transposed(rows * cols, -1);
    std::vector<int> volume(rows * cols * depth, -1);
    {
      sycl::buffer<int, 2> a(plane.data(), sycl::range<2>(rows, cols));
      sycl::buffer<int, 2> t(transposed.data(), sycl::range<2>(cols, rows));
      sycl::buffer<int, 3> v(volume.data(), sycl::range<3>(rows, cols, depth));
      q->submit([&](sycl::handler& cgh) {
        sycl::accessor w(a, cgh, sycl::write_only);
        cgh.parallel_for(sycl::range<2>(rows, cols), [=](sycl::item<2> it) {
          // The value encodes row and column: element (2, 5) holds 205. Since cols is below 100,
          // no two elements share a value.
          w[it.get_id()] = static_cast<int>(it.get_id(0) * 100 + it.get_id(1));
        });
      });
      q->submit([&](sycl::handler& cgh) {
        sycl::accessor r(a, cgh, sycl::read_only);
        sycl::accessor w(t, cgh, sycl::write_only, sycl::no_init);
        sycl::accessor w3(v, cgh, sycl::write_only, sycl::no_init);
        cgh.parallel_for(sycl::range<2>(rows, cols), [=](sycl::id<2> i) {
          // Transpose: t has extent (cols, rows), so w[j][i] takes a[i][j].
          w[i[1]][i[0]] = r[i[0]][i[1]];
          // Slot k gets value * 10 + k, so element (2, 5) at k = 1 holds 2051.
          for (std::size_t k = 0; k < depth; ++k) w3[i[0]][i[1]][k] = r[i] * 10 + static_cast<int>(k);
        });
      });
      // This host accessor, created inside the scope, waits for both kernels and brings t's data
      // to the host.
      sycl::host_accessor h(t, sycl::read_only);
      EXPECT_EQ(h.get_range(), sycl::range<2>(cols, rows));
      EXPECT_EQ(h.size(), rows * cols);
      EXPECT_EQ(h.byte_size(), rows * cols * sizeof(int));
      for (std::size_t j = 0; j < cols; ++j)
        for (std::size_t i = 0; i < rows; ++i) {
          ASSERT_EQ(h[j][i], static_cast<int>(i * 100 + j));
          ASSERT_EQ((h[sycl::id<2>(j, i)]), static_cast<int>(i * 100 + j));
        }
    }
    // Row-major in the caller's memory: the last index varies fastest.
    for (std::size_t i = 0; i < rows; ++i)
      for (std::size_t j = 0; j < cols; ++j) {
        // Row i, column j of the 5 by 7 plane sits at index i * 7 + j, so (2, 5) is at 19.
        ASSERT_EQ(plane[i * cols + j], static_cast<int>(i * 100 + j));
        // The transpose has rows as its last extent, so element (j, i) sits at j * rows + i.
        ASSERT_EQ(transposed[j * rows + i], static_cast<int>(i * 100 + j));
        for (std::size_t k = 0; k < depth; ++k)
          ASSERT_EQ(volume[(i * cols + j) * depth + k], static_cast<int>((i * 100 + j) * 10 + k));
      }
  }
}

// A reduction straight into a buffer adds to the buffer's existing value of 10 rather than
// replacing it.
TEST_F(BuffersTest, ReductionIntoBufferOnSimulatedDevice) {
  int total = 10;
  {
    sycl::buffer<int> result(&total, sycl::range<1>(1));
    gpu_q.submit([&](sycl::handler& cgh) {
      cgh.parallel_for(sycl::range<1>(1000), sycl::reduction(result, cgh, sycl::plus<int>()),
                       [=](sycl::id<1> i, auto& s) { s += static_cast<int>(i[0]) + 1; });
    });
    sycl::host_accessor h(result, sycl::read_only);
    // 10 + (1 + ... + 1000) = 10 + 500500 = 500510.
    EXPECT_EQ(h[0], 10 + 1000 * 1001 / 2);
  }
  // After the buffer ends, write-back puts the same total into total.
  EXPECT_EQ(total, 10 + 1000 * 1001 / 2);
}

// On a device with 4096 bytes of capacity, an allocation that does not fit makes submit throw
// memory_allocation, and no kernel is launched.
TEST_F(BuffersTest, DeviceAllocationBeyondCapacityThrowsFromSubmit) {
  simulated_device small{device_config{.name = "Small simulated GPU", .memory_capacity = 4096}};
  sycl::queue q{small.device(), log.handler()};
  auto fill = [&](sycl::buffer<float>& buf) {
    q.submit([&](sycl::handler& cgh) {
      sycl::accessor a(buf, cgh, sycl::write_only, sycl::no_init);
      cgh.parallel_for(buf.get_range(), [=](sycl::id<1> i) { a[i] = 1.0f; });
    });
  };
  auto expect_allocation_failure = [&](sycl::buffer<float>& buf) {
    // The launch count is read before submitting, so a kernel launched despite the failure would
    // show.
    const std::size_t launches = small.counters().kernel_launches;
    try {
      fill(buf);
      ADD_FAILURE() << "submit did not throw";
    } catch (const sycl::exception& e) {
      EXPECT_EQ(e.code(), sycl::errc::memory_allocation);
    }
    EXPECT_EQ(small.counters().kernel_launches, launches) << "the kernel must not run";
    // No error may also wait for the asynchronous handler.
    EXPECT_EQ(hostsycl::testing::pending_async_errors(), 0u) << "the error is synchronous only";
  };

  // 2048 floats need 8192 bytes, twice the capacity.
  sycl::buffer<float> too_big{sycl::range<1>(2048)};  // 8 KiB
  expect_allocation_failure(too_big);
  EXPECT_EQ(small.counters().bytes_in_use, 0u);
  {
    sycl::buffer<float> first{sycl::range<1>(768)};  // 3 KiB: fits
    fill(first);
    // 3072 + 2048 = 5120 bytes, which exceeds 4096.
    sycl::buffer<float> second{sycl::range<1>(512)};  // 2 KiB: no longer fits beside the first
    expect_allocation_failure(second);
  }
  EXPECT_EQ(small.counters().bytes_in_use, 0u);
  // 1024 floats take 4096 bytes, the whole capacity, which fits once first is freed.
  sycl::buffer<float> after{sycl::range<1>(1024)};
  EXPECT_NO_THROW(fill(after)) << "capacity comes back when buffers go";
}

// Zero-sized buffers, including one over caller memory and a 2-D one with no rows, accept
// accessors and an empty launch.
TEST_F(BuffersTest, ZeroExtentBuffers) {
  for (sycl::queue* q : {&host_q, &gpu_q}) {
    SCOPED_TRACE(q == &gpu_q ? "simulated device" : "host device");
    std::vector<int> caller = {7, 8, 9};
    {
      sycl::buffer<int> empty{sycl::range<1>(0)};
      sycl::buffer<int> over_caller(caller.data(), sycl::range<1>(0));
      sycl::buffer<int, 2> flat{sycl::range<2>(0, 4)};
      q->submit([&](sycl::handler& cgh) {
        sycl::accessor a(empty, cgh, sycl::read_write);
        sycl::accessor b(over_caller, cgh, sycl::read_write);
        sycl::accessor c(flat, cgh, sycl::write_only, sycl::no_init);
        // With range 0 the kernel body never runs, so none of these indexes is ever used.
        cgh.parallel_for(sycl::range<1>(0), [=](sycl::id<1> i) { a[i] = b[i] = c[i[0]][0] = 1; });
      });
      sycl::host_accessor h(over_caller, sycl::read_only);
      EXPECT_EQ(h.size(), 0u);
      EXPECT_EQ(empty.byte_size(), 0u);
      EXPECT_EQ(flat.size(), 0u);
    }
    // A zero-extent buffer over caller memory writes nothing back, so all three values stay as
    // they were.
    EXPECT_EQ(caller, (std::vector<int>{7, 8, 9}));
  }
  EXPECT_EQ(gpu.counters().bytes_in_use, 0u);
}

// Elements aligned more strictly than the usual 64 bytes keep their alignment in buffers and local memory.
TEST_F(BuffersTest, OverAlignedElementsStayAligned) {
  // 256-byte alignment is stricter than the 64 bytes named above.
  struct alignas(256) record {
    float value;
  };
  for (sycl::queue* q : {&host_q, &gpu_q}) {
    SCOPED_TRACE(q == &gpu_q ? "simulated device" : "host device");
    sycl::buffer<record> records{sycl::range<1>(5)};
    auto misaligned = shared_array<int>(*q, 1, 0);
    int* const count = misaligned.get();
    q->submit([&](sycl::handler& cgh) {
      sycl::accessor out(records, cgh, sycl::write_only, sycl::no_init);
      sycl::local_accessor<record, 1> slot(sycl::range<1>(2), cgh);
      // Four work-items run in groups of two, and each checks the address of its buffer element
      // and of its local slot.
      cgh.parallel_for(sycl::nd_range<1>(sycl::range<1>(4), sycl::range<1>(2)), [=](sycl::nd_item<1> item) {
        const auto address = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
        // Work-items may run at the same time, so a misaligned address is counted with a relaxed
        // atomic add; the test expects a count of zero.
        if (address(&out[item.get_global_id(0)]) % 256 != 0 || address(&slot[item.get_local_id(0)]) % 256 != 0)
          sycl::atomic_ref<int, sycl::memory_order::relaxed, sycl::memory_scope::device>(*count).fetch_add(1);
      });
    });
    // count is read directly rather than through an accessor, so the queue must be waited on
    // first.
    q->wait();
    EXPECT_EQ(*count, 0);
    const sycl::host_accessor on_host(records, sycl::read_only);
    // The buffer's host copy keeps the 256-byte alignment as well.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(on_host.get_pointer()) % 256, 0u);
  }
}

}  // namespace
