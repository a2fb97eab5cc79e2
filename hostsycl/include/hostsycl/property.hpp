// Properties of queues, buffers, accessors and reductions, and the list that carries them.
#pragma once

#include <cstdint>
#include <type_traits>

namespace sycl {
namespace detail {
enum class property_kind : std::uint32_t {
  queue_in_order = 1u << 0,
  queue_enable_profiling = 1u << 1,
  buffer_use_host_ptr = 1u << 2,
  no_init = 1u << 3,
  reduction_initialize_to_identity = 1u << 4,
};

template <property_kind Kind>
struct property_base {
  static constexpr property_kind kind = Kind;
};

template <typename T>
concept property = std::is_same_v<std::remove_cv_t<decltype(T::kind)>, property_kind>;
}  // namespace detail

namespace property {
namespace queue {
struct in_order : detail::property_base<detail::property_kind::queue_in_order> {};
struct enable_profiling : detail::property_base<detail::property_kind::queue_enable_profiling> {};
}  // namespace queue
namespace buffer {
struct use_host_ptr : detail::property_base<detail::property_kind::buffer_use_host_ptr> {};
}  // namespace buffer
namespace reduction {
struct initialize_to_identity : detail::property_base<detail::property_kind::reduction_initialize_to_identity> {};
}  // namespace reduction
struct no_init : detail::property_base<detail::property_kind::no_init> {};
}  // namespace property

inline constexpr property::no_init no_init;

// All properties of this runtime carry no values, so a list is the set of their kinds.
class property_list {
 public:
  template <detail::property... Properties>
  property_list(Properties...) : kinds_((0u | ... | static_cast<std::uint32_t>(Properties::kind))) {}

  template <typename Property>
  bool has_property() const {
    return (kinds_ & static_cast<std::uint32_t>(Property::kind)) != 0;
  }

  template <typename Property>
  Property get_property() const {
    return Property{};
  }

 private:
  std::uint32_t kinds_;
};

}  // namespace sycl
