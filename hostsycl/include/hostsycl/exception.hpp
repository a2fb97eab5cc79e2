// Error handling: error codes, the exception class, and the list an asynchronous handler receives.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace sycl {

// success is 0 and the rest follow in order from 1 (runtime 1, kernel 2, …). make_error_code pairs
// these values with sycl_category.
enum class errc {
  success = 0,
  runtime,
  kernel,
  accessor,
  nd_range,
  event,
  kernel_argument,
  build,
  invalid,
  memory_allocation,
  platform,
  profiling,
  feature_not_supported,
  kernel_not_supported,
  backend_mismatch,
};

const std::error_category& sycl_category() noexcept;

// Argument-dependent lookup finds this function. Together with the is_error_code_enum
// specialization below, it lets an errc convert implicitly to std::error_code, for example
// exception(errc::kernel, "…").
inline std::error_code make_error_code(errc e) noexcept { return {static_cast<int>(e), sycl_category()}; }

// Virtual inheritance keeps a single std::exception base when a class derives from this and from
// another std::exception type.
class exception : public virtual std::exception {
 public:
  exception(std::error_code code, const std::string& message)
      : code_(code), message_(std::make_shared<std::string>(message)) {}
  exception(std::error_code code, const char* message) : exception(code, std::string(message)) {}
  // The message is whatever sycl_category gives for the code's value.
  explicit exception(std::error_code code) : exception(code, code.message()) {}
  exception(int value, const std::error_category& category, const std::string& message)
      : exception(std::error_code(value, category), message) {}

  const std::error_code& code() const noexcept { return code_; }
  const std::error_category& category() const noexcept { return code_.category(); }
  const char* what() const noexcept override { return message_->c_str(); }

 private:
  std::error_code code_;
  std::shared_ptr<const std::string> message_;  // shared so that copying never throws
};

// Iteration is read-only, since iterator is the vector's const_iterator, so a handler can only
// inspect the errors it receives.
class exception_list {
 public:
  using value_type = std::exception_ptr;
  using reference = value_type&;
  using const_reference = const value_type&;
  using size_type = std::size_t;
  using iterator = std::vector<std::exception_ptr>::const_iterator;
  using const_iterator = iterator;

  exception_list() = default;
  explicit exception_list(std::vector<std::exception_ptr> errors) : errors_(std::move(errors)) {}

  size_type size() const { return errors_.size(); }
  iterator begin() const { return errors_.begin(); }
  iterator end() const { return errors_.end(); }

 private:
  std::vector<std::exception_ptr> errors_;
};

using async_handler = std::function<void(sycl::exception_list)>;

}  // namespace sycl

// This specialization lets std::error_code be built implicitly from errc.
template <>
struct std::is_error_code_enum<sycl::errc> : std::true_type {};
