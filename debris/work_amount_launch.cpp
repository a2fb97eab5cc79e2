/*
 * Running totals of particle work are built on the host; a run's share of them is computed on the
 * device and copied back.
 */
#include "work_amount_launch.hpp"

#include "kernels/accessor_pointer.hpp"

namespace debris {

void store_running_totals(sycl::buffer<DebrisParticle>& particles, sycl::buffer<std::uint64_t>& work_sums,
                          std::uint32_t count) {
  // The host accessors wait for pending kernels that use either buffer.
  const sycl::host_accessor particle{particles, sycl::read_only};
  const sycl::host_accessor sums{work_sums, sycl::write_only, sycl::no_init};
  accumulate_work(particle.get_pointer(), sums.get_pointer(), count);
}

work_amount query_work_amount(sycl::queue& queue, sycl::buffer<std::uint64_t>& work_sums, std::uint32_t count,
                              std::uint32_t first) {
  work_amount result{};
  {
    // The buffer's destruction at the scope's end waits for the task and writes the value back
    // into result.
    sycl::buffer<work_amount> result_buffer(&result, sycl::range<1>(1));
    queue.submit([&](sycl::handler& cgh) {
      const sycl::accessor out{result_buffer, cgh, sycl::write_only, sycl::no_init};
      const sycl::accessor sums{work_sums, cgh, sycl::read_only};
      cgh.single_task([=] { out[0] = work_amount_of(kernels::pointer_of(sums), count, first); });
    });
  }
  return result;
}

}  // namespace debris
