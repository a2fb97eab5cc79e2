/*
 * Creates the module's stripe lock words on the device, each set to zero so every stripe starts
 * open.
 */
#include "cell_update.hpp"

namespace debris {

sycl::buffer<std::uint32_t> make_cell_locks(sycl::queue& queue) {
  sycl::buffer<std::uint32_t> locks{sycl::range<1>(cell_lock_stripes)};
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor open{locks, cgh, sycl::write_only, sycl::no_init};
    cgh.fill(open, 0u);
  });
  return locks;
}

}  // namespace debris
