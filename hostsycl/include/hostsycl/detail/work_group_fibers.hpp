// Runs the work-items of a work-group whose kernel reaches barriers: one fiber per item, all on the calling
// thread. A barrier is a switch back to the group's scheduler, which resumes every item in turn, so each
// round runs every item from one barrier to the next.
#pragma once

#include <cstddef>

namespace sycl::detail {

// Runs one work-item of the current group, given its local linear id.
using work_item_function = void (*)(void* kernel_context, std::size_t local_linear_id);

// Suspends the calling work-item until every item of its group has reached the barrier.
void work_group_barrier();

class work_group_fibers {
 public:
  // Runs one item of a group on a fiber, before the others. Returns true when it stopped at a barrier: it stays
  // suspended there and run_group resumes it. Returns false when it finished without reaching one.
  static bool probe_item(work_item_function run, void* kernel_context, std::size_t local_linear_id);

  // Runs the count items of a group to completion on fibers, each round in the order of their ids; probed, when
  // below count, is the item that probe_item left suspended at its first barrier.
  static void run_group(work_item_function run, void* kernel_context, std::size_t count, std::size_t probed);
};

}  // namespace sycl::detail
