/*
 * Checks the queue's asynchronous error handler. Each error that is posted to a library queue and
 * delivered by throw_asynchronous becomes one error text on the device part's current record, in
 * posting order, and also raises async_error_flag. SYCL errors get a fixed prefix, standard
 * exceptions give their what() text, and anything else gives a fixed unknown text. Setting
 * suppress_next_async_errors drops one whole delivery, and the flag then lowers itself.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "frame_test_support.hpp"

namespace {

using namespace frame_test;
using hostsycl::testing::pending_async_errors;
using strings = std::vector<std::string>;

using QueueAsyncHandlerTest = frame_fixture;

TEST_F(QueueAsyncHandlerTest, EveryErrorBecomesOneTextInOrder) {
  struct {
    const char* what;
    std::vector<std::exception_ptr> errors;
    strings texts;
  } const cases[] = {
      {"SYCL errors",
       {sycl_error("first"), sycl_error("second")},
       {"Caught asynchronous SYCL exception: first", "Caught asynchronous SYCL exception: second"}},
      {"standard exception", {std::make_exception_ptr(std::runtime_error("boom"))}, {"boom"}},
      {"anything else", {std::make_exception_ptr(42)}, {"Unknown exception occurred."}},
      {"mixed",
       {std::make_exception_ptr(std::out_of_range("range")), std::make_exception_ptr(1.5), sycl_error("")},
       {"range", "Unknown exception occurred.", "Caught asynchronous SYCL exception: "}},
  };
  sycl::queue queue = library_queue();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // host_a and the flag keep their state across deliveries, so each case resets them before it
    // posts its errors.
    host_a::clear();
    async_error_flag = false;
    // All errors of a case are posted before a single throw_asynchronous, so the mixed case checks
    // that one delivery holding several errors keeps their order.
    for (const std::exception_ptr& e : c.errors) post_async_error(e);
    queue.throw_asynchronous();
    EXPECT_EQ(host_a::error, c.texts);
    EXPECT_TRUE(async_error_flag);
    EXPECT_EQ(pending_async_errors(), 0u);
  }
  // No case writes an info text, so the handler reports on the error channel only.
  EXPECT_TRUE(host_a::info.empty());
}

TEST_F(QueueAsyncHandlerTest, SuppressionDropsExactlyOneDelivery) {
  sycl::queue queue = library_queue();
  // Both probes arrive in one delivery, so this one flag drops both of them, while the later
  // delivery of "real" is reported as usual.
  suppress_next_async_errors = true;
  post_async_error(sycl_error("probe 1"));
  post_async_error(sycl_error("probe 2"));
  queue.throw_asynchronous();
  EXPECT_TRUE(host_a::error.empty());
  EXPECT_FALSE(async_error_flag);
  EXPECT_FALSE(suppress_next_async_errors);
  EXPECT_EQ(pending_async_errors(), 0u);

  post_async_error(sycl_error("real"));
  queue.throw_asynchronous();
  EXPECT_EQ(host_a::error, strings{"Caught asynchronous SYCL exception: real"});
  EXPECT_TRUE(async_error_flag);
}

TEST_F(QueueAsyncHandlerTest, TextsGoToTheDevicePartsCurrentRecord) {
  sycl::queue queue = library_queue();
  // The flow part's record is replaced here and later the device part's record is replaced too.
  // Only the second swap moves texts, so delivery follows whatever record the device part holds at
  // that moment.
  module_callbacks(module_id::flow) = host_b::record();
  post_async_error(sycl_error("one"));
  queue.throw_asynchronous();
  module_callbacks(module_id::device) = host_b::record();
  post_async_error(sycl_error("two"));
  queue.throw_asynchronous();
  EXPECT_EQ(host_a::error, strings{"Caught asynchronous SYCL exception: one"});
  EXPECT_EQ(host_b::error, strings{"Caught asynchronous SYCL exception: two"});
}

}  // namespace
