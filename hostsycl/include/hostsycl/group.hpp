// group and nd_item: a work-item's position in an nd-range kernel, and the barrier of its work-group.
#pragma once

#include "hostsycl/detail/work_group_fibers.hpp"
#include "nd_range.hpp"

namespace sycl {

// group_barrier accepts a scope but ignores it: every barrier synchronizes the whole work-group.
enum class memory_scope { work_item, sub_group, work_group, device, system };
inline constexpr memory_scope memory_scope_work_item = memory_scope::work_item;
inline constexpr memory_scope memory_scope_sub_group = memory_scope::sub_group;
inline constexpr memory_scope memory_scope_work_group = memory_scope::work_group;
inline constexpr memory_scope memory_scope_device = memory_scope::device;
inline constexpr memory_scope memory_scope_system = memory_scope::system;

// Holds values copied from the nd_item: the group's id, the items per group, and the groups per
// dimension. No barrier state lives here.
template <int Dims = 1>
class group {
 public:
  group(const id<Dims>& group_id, const range<Dims>& local, const range<Dims>& group_count)
      : id_(group_id), local_(local), group_count_(group_count) {}

  id<Dims> get_group_id() const { return id_; }
  std::size_t get_group_id(int dimension) const { return id_[dimension]; }
  std::size_t operator[](int dimension) const { return id_[dimension]; }
  range<Dims> get_local_range() const { return local_; }
  std::size_t get_local_range(int dimension) const { return local_[dimension]; }
  range<Dims> get_group_range() const { return group_count_; }
  std::size_t get_group_range(int dimension) const { return group_count_[dimension]; }
  // The group id is linearized within the group counts, the same way nd_item::get_group_linear_id
  // does.
  std::size_t get_group_linear_id() const { return detail::linear_index(id_, group_count_); }
  std::size_t get_local_linear_range() const { return local_.size(); }

 private:
  id<Dims> id_;
  range<Dims> local_;
  range<Dims> group_count_;
};

template <int Dims>
void group_barrier(const group<Dims>&, memory_scope = memory_scope::work_group) {
  detail::work_group_barrier();
}

template <int Dims = 1>
class nd_item {
 public:
  // Only the group id, the local id and the nd_range are stored; global ids and all ranges are
  // derived from them on each call.
  nd_item(const id<Dims>& group_id, const id<Dims>& local_id, const nd_range<Dims>& extent)
      : group_id_(group_id), local_id_(local_id), extent_(extent) {}

  id<Dims> get_global_id() const {
    id<Dims> global;
    for (int d = 0; d < Dims; ++d) global[d] = get_global_id(d);
    return global;
  }
  // Computed as group id × local range + local id. With a local range of 8, item 3 of group 2 has
  // global id 2 × 8 + 3 = 19.
  std::size_t get_global_id(int dimension) const {
    return group_id_[dimension] * extent_.get_local_range()[dimension] + local_id_[dimension];
  }
  // The global id is linearized within the global range, so the result matches the position the
  // same id would have in a range kernel.
  std::size_t get_global_linear_id() const { return detail::linear_index(get_global_id(), get_global_range()); }
  id<Dims> get_local_id() const { return local_id_; }
  std::size_t get_local_id(int dimension) const { return local_id_[dimension]; }
  std::size_t get_local_linear_id() const { return detail::linear_index(local_id_, get_local_range()); }
  // A fresh group is built from the stored group id and the ranges taken from extent_.
  group<Dims> get_group() const { return {group_id_, get_local_range(), get_group_range()}; }
  std::size_t get_group(int dimension) const { return group_id_[dimension]; }
  std::size_t get_group_linear_id() const { return detail::linear_index(group_id_, get_group_range()); }
  range<Dims> get_global_range() const { return extent_.get_global_range(); }
  std::size_t get_global_range(int dimension) const { return extent_.get_global_range()[dimension]; }
  range<Dims> get_local_range() const { return extent_.get_local_range(); }
  std::size_t get_local_range(int dimension) const { return extent_.get_local_range()[dimension]; }
  range<Dims> get_group_range() const { return extent_.get_group_range(); }
  std::size_t get_group_range(int dimension) const { return extent_.get_group_range()[dimension]; }
  nd_range<Dims> get_nd_range() const { return extent_; }

  // This is the same barrier as group_barrier, with the whole group waiting at it.
  void barrier() const { detail::work_group_barrier(); }

 private:
  id<Dims> group_id_;
  id<Dims> local_id_;
  nd_range<Dims> extent_;
};

}  // namespace sycl
