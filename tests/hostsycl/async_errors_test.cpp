/*
 * Tests the runtime's asynchronous error path and its device registry. Errors posted with
 * post_async_error or thrown by kernels go into one pending list that belongs to no single queue.
 * Whichever queue or event is asked first takes the whole list and hands it to its own handler in
 * one call, which empties the list. The queue can be asked through throw_asynchronous, through
 * wait_and_throw, or by destroying its last copy; plain wait does not deliver. Simulated devices
 * stay registered while they live, can fail chosen launches, and are enumerated and selected
 * alongside the host device, and queues on one backend share a context.
 */
#include <sycl/sycl.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "hostsycl/runtime_queries.hpp"

#include "hostsycl_test_support.hpp"

namespace {

using namespace hostsycl_test;

// Wraps a message in a std::runtime_error so that message_of can read it back after delivery.
std::exception_ptr error(const std::string& message) { return std::make_exception_ptr(std::runtime_error(message)); }

// Returns the messages of the logged errors in the order the handler received them, so tests
// compare whole sequences and not only counts.
std::vector<std::string> messages(const error_log& log) {
  std::vector<std::string> out;
  for (const std::exception_ptr& e : log.errors) out.push_back(message_of(e));
  return out;
}

using AsyncErrorsTest = runtime_test;

TEST_F(AsyncErrorsTest, ErrorsArriveInPostingOrderInOneCall) {
  error_log log;
  sycl::queue q(host_device(), log.handler());
  post_async_error(error("first"));
  // The middle error is a sycl::exception rather than a std::runtime_error, so that the runtime's
  // error code can be checked on delivery.
  post_async_error(std::make_exception_ptr(sycl::exception(sycl::make_error_code(sycl::errc::runtime), "second")));
  post_async_error(error("third"));
  EXPECT_EQ(pending_async_errors(), 3u);
  // All three pending errors go to a single handler call, which is why log.calls is 1 and not 3.
  q.throw_asynchronous();
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(messages(log), (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(errc_of(log.errors[1]), sycl::errc::runtime);
  EXPECT_EQ(pending_async_errors(), 0u);
}

TEST_F(AsyncErrorsTest, TheQueueThatAsksGetsEveryPendingError) {
  error_log a_log, b_log;
  sycl::queue a(host_device(), a_log.handler());
  // The item with id 2 throws, so this launch adds a pending error of its own ahead of the posted
  // one.
  a.parallel_for(sycl::range<1>(4), [](sycl::id<1> i) {
    if (i[0] == 2) throw std::runtime_error("kernel on a");
  });
  post_async_error(error("posted"));
  {
    sycl::queue b(host_device(), b_log.handler());  // made after the errors
    // Queue b did not exist when either error arose, yet it collects both, because the pending
    // list is not tied to the queue that caused an error.
    b.wait_and_throw();
    EXPECT_EQ(messages(b_log), (std::vector<std::string>{"kernel on a", "posted"}));
  }
  // Queue a finds the list already drained by b, so its handler is never called.
  a.throw_asynchronous();
  EXPECT_EQ(a_log.calls, 0);
  EXPECT_EQ(b_log.calls, 1) << "destroying b with nothing pending calls nobody";

  // An event delivers to the handler of the queue it came from.
  sycl::queue b(host_device(), b_log.handler());
  sycl::event e = b.parallel_for(sycl::range<1>(1), [](sycl::id<1>) {});
  post_async_error(error("via event"));
  // A wait_and_throw on an event delivers to the handler of the queue the event came from (b),
  // even though this error was posted, not raised by that launch.
  e.wait_and_throw();
  EXPECT_EQ(b_log.calls, 2);
  EXPECT_EQ(message_of(b_log.errors.back()), "via event");
  EXPECT_EQ(a_log.calls, 0);
}

TEST_F(AsyncErrorsTest, NothingPendingMeansNoCall) {
  error_log log;
  {
    sycl::queue q(host_device(), log.handler());
    sycl::event e = q.parallel_for(sycl::range<1>(8), [](sycl::id<1>) {});
    q.throw_asynchronous();
    q.wait_and_throw();
    e.wait_and_throw();
    // The static form waits on a list that holds the same event twice; with nothing pending, even
    // duplicates produce no call.
    sycl::event::wait_and_throw({e, e});
  }
  EXPECT_EQ(log.calls, 0);

  // wait only waits: errors stay pending until someone asks for them.
  sycl::queue q(host_device(), log.handler());
  post_async_error(error("later"));
  q.wait();
  // A default-constructed event also leaves the error pending, as the check on the next line
  // shows.
  sycl::event().wait_and_throw();
  EXPECT_EQ(log.calls, 0);
  EXPECT_EQ(pending_async_errors(), 1u);
  q.throw_asynchronous();
  EXPECT_EQ(log.calls, 1);
}

TEST_F(AsyncErrorsTest, DestroyingTheLastCopyOfAQueueDelivers) {
  error_log log;
  std::optional<sycl::queue> copy;
  {
    sycl::queue original(host_device(), log.handler());
    // Assigning the optional copies the queue, and the copy compares equal to the original, so
    // both refer to the same queue.
    copy = original;
    EXPECT_TRUE(*copy == original);
    post_async_error(error("at the end"));
  }
  // Destroying the original while a copy is alive delivers nothing; the error stays pending until
  // the last copy goes.
  EXPECT_EQ(log.calls, 0) << "a copy still lives";
  EXPECT_EQ(pending_async_errors(), 1u);
  copy.reset();
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(messages(log), (std::vector<std::string>{"at the end"}));
}

TEST_F(AsyncErrorsTest, HandlerThatThrows) {
  int calls = 0;
  // The handler counts its calls and then rethrows the first error of its list, so delivery ends
  // in an exception.
  const sycl::async_handler rethrow_first = [&calls](sycl::exception_list errors) {
    ++calls;
    std::rethrow_exception(*errors.begin());
  };
  {
    sycl::queue q(host_device(), rethrow_first);
    post_async_error(std::make_exception_ptr(std::out_of_range("asked for")));
    // Asked for: the exception reaches the caller.
    EXPECT_THROW(q.wait_and_throw(), std::out_of_range);
    EXPECT_EQ(pending_async_errors(), 0u);
    post_async_error(error("at destruction"));
  }  // nobody to throw to: the destructor must swallow it
  // The handler ran twice, once when asked and once at destruction; the second exception was
  // caught by the runtime and not by the test.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(pending_async_errors(), 0u);
}

struct injection_case {
  const char* name;
  // Launch numbers start at 1 and count from the call to fail_launch; for example, {1, 3} fails
  // the first and third launches after that call.
  std::vector<std::size_t> failing;  // launches from now that fail
};

TEST_F(AsyncErrorsTest, InjectedLaunchFailuresHitExactlyTheirLaunch) {
  // The cases cover the very next launch, a later launch, and two launches with a healthy one
  // between them.
  const injection_case cases[] = {{"next", {1}}, {"second", {2}}, {"fifth", {5}}, {"first and third", {1, 3}}};
  constexpr std::size_t launches = 6;
  for (const injection_case& c : cases) {
    SCOPED_TRACE(c.name);
    error_log log;
    simulated_device gpu{device_config{}};
    sycl::queue q(gpu.device(), log.handler());
    // The array starts at zero, so a launch that was skipped leaves 0 in its slot and a launch
    // that ran leaves 1.
    auto ran = shared_array<int>(q, launches, 0);
    int* r = ran.get();
    for (std::size_t k : c.failing) gpu.fail_launch(k, error("injected at " + std::to_string(k)));
    // Every kind of launch counts: range and nd-range kernels (with a reduction) and fills.
    for (std::size_t j = 0; j < launches; ++j) {
      // The index j cycles through the three launch kinds, so with six launches each kind occurs
      // twice. For the case {1, 3}, launch 1 is a range kernel and launch 3 is a fill.
      if (j % 3 == 0)
        q.parallel_for(sycl::range<1>(4), [=](sycl::id<1> i) {
          if (i[0] == 0) r[j] += 1;
        });
      else if (j % 3 == 1)
        q.submit([&](sycl::handler& cgh) {
          // The range is 8 items in two groups of 4, and only global id 0 adds 1, so the reduction
          // adds exactly 1 to the 0 already in r[j].
          cgh.parallel_for(sycl::nd_range<1>(sycl::range<1>(8), sycl::range<1>(4)),
                           sycl::reduction(r + j, sycl::plus<int>()),
                           [=](sycl::nd_item<1> it, auto& s) { s += it.get_global_id(0) == 0 ? 1 : 0; });
        });
      else
        q.fill(r + j, 1, 1);
    }
    for (std::size_t j = 0; j < launches; ++j) {
      // Slot j belongs to launch j + 1. For the case {1, 3}, slots 0 and 2 stay 0 and the others
      // hold 1.
      const bool failed = std::find(c.failing.begin(), c.failing.end(), j + 1) != c.failing.end();
      EXPECT_EQ(r[j], failed ? 0 : 1) << "launch " << j + 1;
    }
    // The counter includes the launches that failed and the fills, so it reaches 6 in every case.
    EXPECT_EQ(gpu.counters().kernel_launches, launches);
    q.throw_asynchronous();
    std::vector<std::string> expected;
    for (std::size_t k : c.failing) expected.push_back("injected at " + std::to_string(k));
    // The injected errors arrive in the order they were registered, which here is also the order
    // of the launches.
    EXPECT_EQ(messages(log), expected);
  }
}

TEST_F(AsyncErrorsTest, InjectedFailureBelongsToItsDevice) {
  error_log log;
  // The two devices differ only in name; both use the default configuration for everything else.
  simulated_device faulty{device_config{.name = "Faulty"}}, healthy{device_config{.name = "Healthy"}};
  sycl::queue qf(faulty.device(), log.handler()), qh(healthy.device(), log.handler());
  auto ran = shared_array<int>(qh, 3, 0);
  int* r = ran.get();
  // The failure counts only launches on the faulty device, so the earlier launch on the healthy
  // queue does not use it up.
  faulty.fail_launch(1, error("faulty"));
  qh.parallel_for(sycl::range<1>(1), [=](sycl::id<1>) { r[0] = 1; });
  // This is the faulty device's first launch, so it fails and r[1] keeps its 0, while the launch
  // after it runs normally.
  qf.parallel_for(sycl::range<1>(1), [=](sycl::id<1>) { r[1] = 1; });
  qf.parallel_for(sycl::range<1>(1), [=](sycl::id<1>) { r[2] = 1; });
  EXPECT_EQ(r[0], 1);
  EXPECT_EQ(r[1], 0);
  EXPECT_EQ(r[2], 1);
  // Both queues share one log, and asking the healthy queue still delivers the faulty device's
  // error, because the pending list is shared.
  qh.throw_asynchronous();
  EXPECT_EQ(messages(log), (std::vector<std::string>{"faulty"}));
}

TEST(AsyncErrorsDeathTest, DefaultHandlerReportsAndTerminates) {
  // The threadsafe style runs the death statement in a freshly started process, so the terminate
  // call ends only that process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        sycl::queue q(host_device());
        post_async_error(error("nobody handles this"));
        q.throw_asynchronous();
      },
      "Unhandled asynchronous error: nobody handles this");
}

// Handlers are usually written as lambdas in place.
TEST(QueueTest, TakesAHandlerLambda) {
  auto handler = [](sycl::exception_list) {};
  // These are compile-time checks: a queue accepts a std::function-style async_handler, a bare
  // lambda type, and a lambda without a device.
  EXPECT_TRUE((std::is_constructible_v<sycl::queue, sycl::device, sycl::async_handler>));
  EXPECT_TRUE((std::is_constructible_v<sycl::queue, sycl::device, decltype(handler)>));
  EXPECT_TRUE((std::is_constructible_v<sycl::queue, decltype(handler)>));
}

using DevicesTest = runtime_test;

TEST_F(DevicesTest, HostDevice) {
  const std::vector<sycl::device> all = sycl::device::get_devices();
  // Only the host is registered, because no simulated device is alive in this test.
  ASSERT_EQ(all.size(), 1u) << "only the host device is registered";
  const sycl::device host = all[0];
  EXPECT_TRUE(host == host_device());
  // A default-constructed device selects the host when the host is the only device.
  EXPECT_TRUE(host == sycl::device());
  EXPECT_TRUE(host.is_cpu());
  EXPECT_FALSE(host.is_gpu());
  EXPECT_EQ(host.get_info<sycl::info::device::device_type>(), sycl::info::device_type::cpu);
  EXPECT_EQ(host.get_info<sycl::info::device::name>(), "AdaptiveCpp OpenMP host device");
  EXPECT_EQ(host.get_info<sycl::info::device::vendor>(), "the AdaptiveCpp project");
  EXPECT_EQ(host.get_info<sycl::info::device::driver_version>(), "1.2");
  EXPECT_EQ(hostsycl::driver_version(host), "1.2");
  EXPECT_EQ(hostsycl::architecture(host), "<native-cpu>");
  EXPECT_EQ(hostsycl::backend_id(host), hostsycl::openmp_host);
  EXPECT_EQ(host.get_backend(), sycl::backend::omp);
  EXPECT_EQ(host.get_platform().get_backend(), sycl::backend::omp);
  // Property ids 0, 1 and 100 are arbitrary, and the two named ids are included; the host reports
  // UINT64_MAX for all of them.
  const int properties[] = {0, 1, hostsycl::global_memory_size_property, hostsycl::vendor_id_property, 100};
  for (const int property : properties)
    EXPECT_EQ(hostsycl::device_property(host, property), UINT64_MAX) << "property " << property;
  // Every aspect id from 0 to 39 is reported as supported on the host.
  for (int aspect = 0; aspect < 40; ++aspect)
    EXPECT_TRUE(hostsycl::device_supports(host, aspect)) << "aspect " << aspect;
  for (sycl::aspect a :
       {sycl::aspect::cpu, sycl::aspect::fp64, sycl::aspect::atomic64, sycl::aspect::usm_device_allocations,
        sycl::aspect::usm_host_allocations, sycl::aspect::usm_shared_allocations})
    EXPECT_TRUE(host.has(a)) << "aspect " << static_cast<int>(a);
  EXPECT_FALSE(host.has(sycl::aspect::gpu));
}

TEST_F(DevicesTest, SimulatedDeviceDescription) {
  simulated_device hip{
      device_config{.backend_id = hostsycl::hip,
                    .name = "Simulated HIP",
                    .vendor = "Simulated vendor",
                    .driver_version = "5.7",
                    .architecture = "gfx90a",
                    .properties = {{hostsycl::global_memory_size_property, std::uint64_t{1} << 34},
                                   {hostsycl::vendor_id_property, 0x1002}},
                    .aspects = {hostsycl::usm_device_allocations_aspect, hostsycl::usm_host_allocations_aspect,
                                hostsycl::usm_shared_allocations_aspect},
                    .memory_capacity = 1 << 20}};
  const sycl::device d = hip.device();
  EXPECT_TRUE(d.is_gpu());
  EXPECT_FALSE(d.is_cpu());
  EXPECT_EQ(d.get_info<sycl::info::device::name>(), "Simulated HIP");
  EXPECT_EQ(d.get_info<sycl::info::device::vendor>(), "Simulated vendor");
  EXPECT_EQ(d.get_info<sycl::info::device::driver_version>(), "5.7");
  EXPECT_EQ(d.get_info<sycl::info::device::vendor_id>(), 0x1002u);
  // global_mem_size comes from memory_capacity (1 << 20), not from the listed property, which
  // device_property reads back as 1 << 34 below.
  EXPECT_EQ(d.get_info<sycl::info::device::global_mem_size>(), 1u << 20);
  EXPECT_EQ(hostsycl::driver_version(d), "5.7");
  EXPECT_EQ(hostsycl::architecture(d), "gfx90a");
  EXPECT_EQ(hostsycl::backend_id(d), hostsycl::hip);
  EXPECT_EQ(d.get_backend(), sycl::backend::hip);
  EXPECT_EQ(hostsycl::device_property(d, hostsycl::global_memory_size_property), std::uint64_t{1} << 34);
  EXPECT_EQ(hostsycl::device_property(d, hostsycl::vendor_id_property), 0x1002u);
  // A simulated device reads 0 for a property it was not given, while the host reads UINT64_MAX.
  EXPECT_EQ(hostsycl::device_property(d, 5), 0u) << "unlisted properties read 0";
  EXPECT_TRUE(hostsycl::device_supports(d, hostsycl::usm_device_allocations_aspect));
  EXPECT_TRUE(hostsycl::device_supports(d, hostsycl::usm_shared_allocations_aspect));
  EXPECT_FALSE(hostsycl::device_supports(d, hostsycl::host_unified_memory_aspect));
  EXPECT_TRUE(d.has(sycl::aspect::gpu));
  EXPECT_TRUE(d.has(sycl::aspect::usm_shared_allocations));
  // fp64 is not among the listed aspects, so the device does not report it.
  EXPECT_FALSE(d.has(sycl::aspect::fp64));
}

// The host runs a group's items one after another, each a sub-group of its own; a simulated device reports what
// it was given, a GPU's warp unless told otherwise.
TEST_F(DevicesTest, SubGroupSizes) {
  using sizes = std::vector<std::size_t>;
  EXPECT_EQ(host_device().get_info<sycl::info::device::sub_group_sizes>(), sizes{1});
  const simulated_device gpu{device_config{}};
  EXPECT_EQ(gpu.device().get_info<sycl::info::device::sub_group_sizes>(), sizes{32});
  const simulated_device listed{device_config{.sub_group_sizes = {8, 16, 32}}};
  EXPECT_EQ(listed.device().get_info<sycl::info::device::sub_group_sizes>(), (sizes{8, 16, 32}));
  const simulated_device none{device_config{.sub_group_sizes = {}}};
  // An explicitly empty list is kept empty and does not fall back to the default of 32.
  EXPECT_TRUE(none.device().get_info<sycl::info::device::sub_group_sizes>().empty());
}

// Maps devices to their name strings, in order, so that enumeration order can be compared as a
// vector.
std::vector<std::string> names(const std::vector<sycl::device>& devices) {
  std::vector<std::string> out;
  for (const sycl::device& d : devices) out.push_back(d.get_info<sycl::info::device::name>());
  return out;
}

TEST_F(DevicesTest, EnumerationAndSelection) {
  const std::string host = "AdaptiveCpp OpenMP host device";
  {
    simulated_device a{device_config{.backend_id = hostsycl::cuda, .name = "A"}};
    simulated_device b{device_config{.backend_id = hostsycl::opencl, .name = "B"}};
    simulated_device c{device_config{.backend_id = hostsycl::cuda, .name = "C"}};
    simulated_device d{
        device_config{.backend_id = hostsycl::level_zero, .type = sycl::info::device_type::cpu, .name = "D"}};
    // After the host, grouped by backend in the order backends first appeared.
    EXPECT_EQ(names(sycl::device::get_devices()), (std::vector<std::string>{host, "A", "C", "B", "D"}));
    // D has type cpu, so the gpu query leaves it out along with the host, and keeps the backend
    // grouping A, C, B.
    EXPECT_EQ(names(sycl::device::get_devices(sycl::info::device_type::gpu)),
              (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(names(sycl::device::get_devices(sycl::info::device_type::cpu)), (std::vector<std::string>{host, "D"}));
    // A platform lists every device of its backend, so A's platform also holds C.
    EXPECT_EQ(names(a.device().get_platform().get_devices()), (std::vector<std::string>{"A", "C"}));
    std::vector<sycl::backend> backends;
    for (const sycl::platform& p : sycl::platform::get_platforms()) backends.push_back(p.get_backend());
    EXPECT_EQ(backends, (std::vector<sycl::backend>{sycl::backend::omp, sycl::backend::cuda, sycl::backend::opencl,
                                                    sycl::backend::level_zero}));

    // Both the host and D are CPUs; the cpu selector picks the host.
    EXPECT_EQ(sycl::device(sycl::cpu_selector_v).get_info<sycl::info::device::name>(), host) << "the host wins ties";
    EXPECT_TRUE(sycl::device(sycl::gpu_selector_v) == a.device());
    // With GPUs present, the default selector picks the first GPU in enumeration order, A, and not
    // the host.
    EXPECT_TRUE(sycl::device() == a.device()) << "the default prefers a GPU";
    // A custom selector scores each device; B is the only device with a positive score, so it is
    // chosen.
    EXPECT_TRUE(sycl::device([&](const sycl::device& dev) { return dev == b.device() ? 1 : 0; }) == b.device());
    {
      // While hidden_host_device lives, the host drops out of enumeration and selection, so the
      // cpu selector falls to D.
      hostsycl::testing::hidden_host_device hidden;
      EXPECT_EQ(names(sycl::device::get_devices()), (std::vector<std::string>{"A", "C", "B", "D"}));
      EXPECT_TRUE(sycl::device(sycl::cpu_selector_v) == d.device());
    }
    // Leaving the scope restores the host, giving five devices again.
    EXPECT_EQ(sycl::device::get_devices().size(), 5u);
  }
  // Destroying the simulated devices at the end of the scope unregisters them.
  EXPECT_EQ(names(sycl::device::get_devices()), (std::vector<std::string>{host})) << "destroyed devices leave";
  {
    simulated_device gpu{device_config{.name = "Only GPU"}};
    hostsycl::testing::hidden_host_device hidden;
    // With the host hidden and only a GPU left, the cpu selector has no candidate; the constructor
    // must throw a sycl::exception with code runtime, and ADD_FAILURE catches the case where it
    // returns instead.
    try {
      sycl::device cpu(sycl::cpu_selector_v);
      ADD_FAILURE() << "selected " << cpu.get_info<sycl::info::device::name>();
    } catch (const sycl::exception& e) {
      EXPECT_EQ(e.code(), sycl::errc::runtime);
    }
    EXPECT_TRUE(sycl::device() == gpu.device());
  }
  // Once the GPU and the hiding guard are both gone, the default selector returns the host again.
  EXPECT_TRUE(sycl::device() == host_device());
}

TEST_F(DevicesTest, QueuesOnOneBackendShareAContext) {
  error_log log;
  simulated_device a{device_config{.backend_id = hostsycl::cuda, .name = "A"}};
  simulated_device b{device_config{.backend_id = hostsycl::opencl, .name = "B"}};
  simulated_device c{device_config{.backend_id = hostsycl::cuda, .name = "C"}};
  sycl::queue qa(a.device(), log.handler()), qa2(a.device(), log.handler()), qb(b.device(), log.handler()),
      qc(c.device(), log.handler()), qh(host_device(), log.handler()), qh2(host_device(), log.handler());
  EXPECT_TRUE(qa.get_context() == qa2.get_context());
  // A and C are different devices but share the cuda backend, so their queues share one context.
  EXPECT_TRUE(qa.get_context() == qc.get_context());
  EXPECT_FALSE(qa.get_context() == qb.get_context());
  EXPECT_FALSE(qa.get_context() == qh.get_context());
  EXPECT_TRUE(qh.get_context() == qh2.get_context());
  // The shared context lists every device of its backend, in enumeration order.
  EXPECT_EQ(names(qa.get_context().get_devices()), (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(qb.get_context().get_platform().get_backend(), sycl::backend::opencl);

  // A context built directly from a device is a new context that holds only that device, and a
  // queue given this context uses it.
  const sycl::context own(a.device());
  EXPECT_FALSE(own == qa.get_context()) << "a context made for a device is a new one";
  sycl::queue in_own(own, a.device(), log.handler());
  EXPECT_TRUE(in_own.get_context() == own);
  EXPECT_EQ(names(own.get_devices()), (std::vector<std::string>{"A"}));
}

}  // namespace
