// Accessors: device accessors (made in a command group), host accessors and work-group local accessors. Each is
// a pointer and a range; subscripts are plain pointer arithmetic.
#pragma once

#include <type_traits>

#include "buffer.hpp"
#include "handler.hpp"
#include "hostsycl/detail/local_memory.hpp"
#include "item.hpp"
#include "reduction.hpp"

namespace sycl {
namespace detail {

// read maps to read; write and both discard modes to write; read_write and atomic fall through to
// read_write.
constexpr access_intent intent_of(access_mode mode) {
  return mode == access_mode::read ? access_intent::read
         : mode == access_mode::write || mode == access_mode::discard_write || mode == access_mode::discard_read_write
             ? access_intent::write
             : access_intent::read_write;
}
// Discard modes count as no_init in acquire, like the no_init property.
constexpr bool discards(access_mode mode) {
  return mode == access_mode::discard_write || mode == access_mode::discard_read_write;
}

// What get_multi_ptr returns: on the host every address space is plain memory.
template <typename T>
struct raw_multi_ptr {
  T* pointer;
  T* get() const noexcept { return pointer; }
  operator T*() const noexcept { return pointer; }
};

// The view of one slice of a multi-dimensional accessor, for acc[i][j] subscripts.
template <typename T, int Dims>
class accessor_slice {
 public:
  accessor_slice(T* data, const std::size_t* extents) : data_(data), extents_(extents) {}
  // Each level's stride is the product of the remaining extents after the first: for a 3-D range
  // {4, 5, 6}, acc[i] steps 30, the slice's [j] steps 6 and the last [k] steps 1, so the element
  // is at i * 30 + j * 6 + k.
  decltype(auto) operator[](std::size_t i) const {
    if constexpr (Dims == 1) {
      return data_[i];
    } else {
      std::size_t stride = extents_[1];
      for (int d = 2; d < Dims; ++d) stride *= extents_[d];
      return accessor_slice<T, Dims - 1>(data_ + i * stride, extents_ + 1);
    }
  }

 private:
  T* data_;
  const std::size_t* extents_;
};

// Indexing shared by all accessors: Derived provides data() and extent().
template <typename T, int Dims, typename Derived>
class indexed_view {
 public:
  // Derived supplies data() and extent() through self(), with no virtual calls.
  T& operator[](const id<Dims>& index) const { return self().data()[linear_index(index, self().extent())]; }
  T& operator[](const item<Dims>& index) const { return (*this)[index.get_id()]; }
  // A single integer on a multi-dimensional accessor returns a slice whose extents start at the
  // second dimension, so acc[i][j] chains through accessor_slice.
  decltype(auto) operator[](std::size_t i) const {
    if constexpr (Dims == 1) {
      return self().data()[i];
    } else {
      const range<Dims>& extent = self().extent();
      std::size_t stride = 1;
      for (int d = 1; d < Dims; ++d) stride *= extent[d];
      return accessor_slice<T, Dims - 1>(self().data() + i * stride, extent.extents() + 1);
    }
  }

  range<Dims> get_range() const { return self().extent(); }
  std::size_t size() const noexcept { return self().extent().size(); }
  std::size_t byte_size() const noexcept { return size() * sizeof(T); }
  T* get_pointer() const noexcept { return self().data(); }
  // The decorated parameter is accepted but ignored; every address space yields the same raw
  // pointer.
  template <access::decorated = access::decorated::no>
  raw_multi_ptr<T> get_multi_ptr() const noexcept {
    return {self().data()};
  }

 private:
  const Derived& self() const { return static_cast<const Derived&>(*this); }
};

}  // namespace detail

template <typename T, int Dims = 1,
          access_mode Mode = (std::is_const_v<T> ? access_mode::read : access_mode::read_write),
          target Target = target::device>
class accessor
    : public detail::indexed_view<
          std::conditional_t<Mode == access_mode::read, const std::remove_const_t<T>, std::remove_const_t<T>>, Dims,
          accessor<T, Dims, Mode, Target>> {
 public:
  using value_type =
      std::conditional_t<Mode == access_mode::read, const std::remove_const_t<T>, std::remove_const_t<T>>;
  using reference = value_type&;

  accessor() = default;
  template <typename U, typename A>
  accessor(buffer<U, Dims, A>& buf, handler& cgh, const property_list& properties = {})
      : data_(acquire(buf, cgh, properties)), extent_(buf.get_range()) {}
  template <typename U, typename A, typename Tag>
  accessor(buffer<U, Dims, A>& buf, handler& cgh, Tag, const property_list& properties = {})
      : data_(acquire(buf, cgh, properties)), extent_(buf.get_range()) {}

  value_type* data() const { return data_; }
  const range<Dims>& extent() const { return extent_; }

 private:
  template <typename Buffer>
  static value_type* acquire(Buffer& buf, handler& cgh, const property_list& properties) {
    // no_init is set by the no_init property or by a discard mode, and storage().access receives
    // it with the device and the intent.
    const bool no_init = properties.has_property<property::no_init>() || detail::discards(Mode);
    return static_cast<value_type*>(buf.storage().access(cgh.device(), detail::intent_of(Mode), no_init));
  }

  value_type* data_ = nullptr;
  range<Dims> extent_;
};

// Without a tag the accessor is deduced as read_write on the device.
template <typename T, int Dims, typename A>
accessor(buffer<T, Dims, A>&, handler&, const property_list& = {}) -> accessor<T, Dims, access_mode::read_write>;
// With a tag, its mode and target_value choose the accessor's mode and target.
template <typename T, int Dims, typename A, typename Tag>
accessor(buffer<T, Dims, A>&, handler&, Tag, const property_list& = {})
    -> accessor<T, Dims, Tag::mode, Tag::target_value>;

template <typename T, int Dims = 1,
          access_mode Mode = (std::is_const_v<T> ? access_mode::read : access_mode::read_write)>
class host_accessor
    : public detail::indexed_view<
          std::conditional_t<Mode == access_mode::read, const std::remove_const_t<T>, std::remove_const_t<T>>, Dims,
          host_accessor<T, Dims, Mode>> {
 public:
  using value_type =
      std::conditional_t<Mode == access_mode::read, const std::remove_const_t<T>, std::remove_const_t<T>>;

  host_accessor() = default;
  template <typename U, typename A>
  explicit host_accessor(buffer<U, Dims, A>& buf, const property_list& properties = {})
      : data_(acquire(buf, properties)), extent_(buf.get_range()) {}
  template <typename U, typename A, typename Tag>
  host_accessor(buffer<U, Dims, A>& buf, Tag, const property_list& properties = {})
      : data_(acquire(buf, properties)), extent_(buf.get_range()) {}

  value_type* data() const { return data_; }
  const range<Dims>& extent() const { return extent_; }

 private:
  template <typename Buffer>
  static value_type* acquire(Buffer& buf, const property_list& properties) {
    // Same rule as the device accessor, but through host_access, which takes no device.
    const bool no_init = properties.has_property<property::no_init>() || detail::discards(Mode);
    return static_cast<value_type*>(buf.storage().host_access(detail::intent_of(Mode), no_init));
  }

  value_type* data_ = nullptr;
  range<Dims> extent_;
};

template <typename T, int Dims, typename A>
host_accessor(buffer<T, Dims, A>&, const property_list& = {}) -> host_accessor<T, Dims, access_mode::read_write>;
// Only the tag's mode is used; a host accessor has no target.
template <typename T, int Dims, typename A, typename Tag>
host_accessor(buffer<T, Dims, A>&, Tag, const property_list& = {}) -> host_accessor<T, Dims, Tag::mode>;

// Work-group local memory. Made in a command group; each thread's copy of the kernel points into that thread's
// arena (see bind_local_memory).
template <typename T, int Dims = 1>
class local_accessor : public detail::indexed_view<T, Dims, local_accessor<T, Dims>> {
  // Local memory is carved at offsets aligned to alignof(T), which must not exceed the arena's
  // alignment.
  static_assert(alignof(T) <= detail::max_local_alignment, "local memory is not aligned that strictly");

 public:
  using value_type = T;

  // Reserves extent.size() * sizeof(T) bytes in the command group and keeps only the offset; data_
  // stays null until a copy is made while an arena is bound.
  local_accessor(const range<Dims>& extent, handler& cgh)
      : offset_(cgh.add_local_memory(extent.size() * sizeof(T), alignof(T))), extent_(extent) {}
  // Copying while detail::local_memory_binding is set points the copy at the same offset in that
  // arena, which is how each thread's copy of the kernel gets its own memory; with no binding the
  // pointer is copied as is.
  local_accessor(const local_accessor& other)
      : data_(bound_data(other)), offset_(other.offset_), extent_(other.extent_) {}
  local_accessor& operator=(const local_accessor& other) {
    data_ = bound_data(other);
    offset_ = other.offset_;
    extent_ = other.extent_;
    return *this;
  }

  T* data() const { return data_; }
  const range<Dims>& extent() const { return extent_; }

 private:
  static T* bound_data(const local_accessor& other) {
    std::byte* arena = detail::local_memory_binding;
    return arena != nullptr ? reinterpret_cast<T*>(arena + other.offset_) : other.data_;
  }

  T* data_ = nullptr;
  std::size_t offset_;
  range<Dims> extent_;
};

// Reduction into the single element of a buffer.
template <typename T, typename A, typename Op>
auto reduction(buffer<T, 1, A>& variable, handler& cgh, Op combiner, const property_list& properties = {}) {
  // Makes a read_write device accessor in the command group and passes its pointer to the
  // pointer-based reduction.
  accessor<T, 1, access_mode::read_write> target(variable, cgh);
  return reduction(target.data(), combiner, properties);
}

}  // namespace sycl
