// What every test on the runtime starts from: the host device, no asynchronous error pending, and errors to post
// as a device would.
#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>

#include <sycl/sycl.hpp>

#include "hostsycl/testing.hpp"

namespace test_support {

using hostsycl::testing::pending_async_errors;
using hostsycl::testing::post_async_error;

inline sycl::device host_device() { return sycl::device(sycl::cpu_selector_v); }

// Takes every pending asynchronous error and drops it.
void drain_async_errors();

// Pending errors are shared by the whole process: each test starts with none and must leave none, so that a
// stray error is blamed on the test that caused it and never reaches another test's handler.
class runtime_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// A runtime error of SYCL's own kind, with the text.
std::exception_ptr sycl_error(const std::string& text);

}  // namespace test_support
