/*
 * Drains asynchronous errors before and after each test so that none crosses into another.
 */
#include "tests/support/runtime_fixture.hpp"

namespace test_support {

void drain_async_errors() {
  // Its handler discards whatever throw_asynchronous passes it.
  sycl::queue sink(host_device(), sycl::async_handler([](sycl::exception_list) {}));
  sink.throw_asynchronous();
}

void runtime_test::SetUp() { drain_async_errors(); }

void runtime_test::TearDown() {
  // Checked before draining, since the drain would hide the stray errors.
  EXPECT_EQ(pending_async_errors(), 0u) << "the test left asynchronous errors pending";
  drain_async_errors();
}

std::exception_ptr sycl_error(const std::string& text) {
  return std::make_exception_ptr(sycl::exception(sycl::make_error_code(sycl::errc::runtime), text));
}

}  // namespace test_support
