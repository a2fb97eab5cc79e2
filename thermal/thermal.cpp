#include "thermal.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "frame/grid_buffers.hpp"
#include "fused_iterations.hpp"
#include "iteration_rows.hpp"
#include "kernels/accessor_pointer.hpp"
#include "kernels/grid_copy.hpp"
#include "level_schedule.hpp"
#include "resampling/coarsest_first.hpp"

namespace thermal {
namespace {

using kernels::pointer_of;

using read_grid = sycl::accessor<float, 2, sycl::access_mode::read>;
using write_grid = sycl::accessor<float, 2, sycl::access_mode::write>;
using read_write_grid = sycl::accessor<float, 2, sycl::access_mode::read_write>;

// A mask is wrapped only when its flag asks for it, and never written back: the caller's mask is read only.
sycl::buffer<float, 2> mask_buffer(const float* mask, bool used, sycl::range<2> range, const sycl::queue& queue) {
  return used ? make_read_only_buffer(mask, range, queue) : placeholder_buffer<float, 2>();
}

// A level's grids as a release pass takes them.
struct release_access {
  read_grid heights;
  read_write_grid sediment;
  read_write_grid erosion;
  read_grid erosion_mask;
  write_grid descent;
  bool masked;

  release_access(LaplacianLevel& level, sycl::handler& cgh, bool erosion_mask_active)
      : heights(level.heights, cgh, sycl::read_only),
        sediment(level.sediment, cgh, sycl::read_write),
        erosion(level.erosion, cgh, sycl::read_write),
        erosion_mask(level.erosion_mask, cgh, sycl::read_only),
        descent(level.descent, cgh, sycl::write_only, sycl::no_init),
        masked(erosion_mask_active) {}

  release_grids view(float* push_x = nullptr, float* push_y = nullptr) const {
    const sycl::range<2> range = heights.get_range();
    return {pointer_of(heights),
            pointer_of(sediment),
            pointer_of(erosion),
            masked ? pointer_of(erosion_mask) : nullptr,
            pointer_of(descent),
            push_x,
            push_y,
            static_cast<std::int64_t>(range[0]),
            static_cast<std::int64_t>(range[1])};
  }
};

// A level's grids as a transfer pass takes them.
struct transfer_access {
  read_grid heights;
  read_grid sediment;
  read_grid descent;
  read_grid sediment_mask;
  write_grid heights_next;
  write_grid sediment_next;
  bool masked;

  transfer_access(LaplacianLevel& level, sycl::handler& cgh, bool sediment_mask_active)
      : heights(level.heights, cgh, sycl::read_only),
        sediment(level.sediment, cgh, sycl::read_only),
        descent(level.descent, cgh, sycl::read_only),
        sediment_mask(level.sediment_mask, cgh, sycl::read_only),
        heights_next(level.heights_next, cgh, sycl::write_only, sycl::no_init),
        sediment_next(level.sediment_next, cgh, sycl::write_only, sycl::no_init),
        masked(sediment_mask_active) {}

  transfer_grids view(const float* push_x = nullptr, const float* push_y = nullptr) const {
    const sycl::range<2> range = heights.get_range();
    return {pointer_of(heights),
            pointer_of(sediment),
            pointer_of(descent),
            push_x,
            push_y,
            masked ? pointer_of(sediment_mask) : nullptr,
            pointer_of(heights_next),
            pointer_of(sediment_next),
            static_cast<std::int64_t>(range[0]),
            static_cast<std::int64_t>(range[1])};
  }
};

// A level's grids as a fused launch takes them.
struct fused_access {
  read_grid heights;
  read_grid sediment;
  read_write_grid erosion;
  read_grid erosion_mask;
  read_grid sediment_mask;
  write_grid heights_next;
  write_grid sediment_next;
  bool erosion_masked;
  bool sediment_masked;

  fused_access(LaplacianLevel& level, sycl::handler& cgh, const iteration_values& values)
      : heights(level.heights, cgh, sycl::read_only),
        sediment(level.sediment, cgh, sycl::read_only),
        erosion(level.erosion, cgh, sycl::read_write),
        erosion_mask(level.erosion_mask, cgh, sycl::read_only),
        sediment_mask(level.sediment_mask, cgh, sycl::read_only),
        heights_next(level.heights_next, cgh, sycl::write_only, sycl::no_init),
        sediment_next(level.sediment_next, cgh, sycl::write_only, sycl::no_init),
        erosion_masked(values.erosion_mask_active),
        sediment_masked(values.sediment_mask_active) {}

  fused_grids view() const {
    const sycl::range<2> range = heights.get_range();
    return {pointer_of(heights),
            pointer_of(sediment),
            pointer_of(erosion),
            erosion_masked ? pointer_of(erosion_mask) : nullptr,
            sediment_masked ? pointer_of(sediment_mask) : nullptr,
            pointer_of(heights_next),
            pointer_of(sediment_next),
            static_cast<std::int64_t>(range[0]),
            static_cast<std::int64_t>(range[1])};
  }
};

// On the CPU a pass over a level of at most this many cells takes a few microseconds: shared out over the threads,
// its rows would cost more in the trips of its grids between the cores' caches than the threads save, so one thread
// runs them all and keeps the grids in its cache from pass to pass. A GPU keeps every level spread out.
constexpr std::size_t one_thread_cells = 64 * 64;

bool runs_on_one_thread(const sycl::queue& queue, sycl::range<2> extent) {
  return extent.size() <= one_thread_cells && queue.get_device().is_cpu();
}

// Runs row(r) for every row of a level of the given extent, on the threads or on one.
template <typename Row>
void for_each_row(sycl::handler& cgh, sycl::range<2> extent, bool one_thread, const Row& row) {
  const std::size_t rows = extent[0];
  if (one_thread)
    cgh.single_task([=] {
      for (std::size_t r = 0; r < rows; ++r) row(r);
    });
  else
    cgh.parallel_for(sycl::range<1>(rows), [=](sycl::id<1> r) { row(r[0]); });
}

}  // namespace

Thermal::Thermal(sycl::queue& queue, float* heights, float* sediment, float* erosion, const float* erosion_mask,
                 const float* sediment_mask, const Parameters& params, const Callbacks& callbacks)
    : ModuleBase(queue, callbacks, module_id::thermal),
      range(static_cast<std::size_t>(params.height), static_cast<std::size_t>(params.width)),
      root(make_buffer(heights, range, queue, true), make_buffer(sediment, range, queue, true),
           make_buffer(erosion, range, queue, true), mask_buffer(erosion_mask, params.use_erosion_mask, range, queue),
           mask_buffer(sediment_mask, params.use_sediment_mask, range, queue), queue),
      params(params) {}

void Thermal::process() {
  const level_schedule schedule = make_level_schedule(params);
  const auto plan = [&](const LaplacianLevel& level, int index) {
    plan_work(static_cast<double>(level.range.size()) * static_cast<double>(schedule.iterations(index)));
  };
  plan(root, schedule.coarser_levels);
  // A cancelled run still merges every level back.
  resampling::run_coarsest_first(
      root, schedule.coarser_levels,
      [&](LaplacianLevel& finer, int depth) {
        std::unique_ptr<LaplacianLevel> level = finer.create_subsequent_level(params);
        plan(*level, schedule.coarser_levels - depth);
        return level;
      },
      [&](LaplacianLevel& level, int index) {
        if (!cancelled) simulation(schedule.iterations(index), level, index);
      },
      [&](LaplacianLevel& level) { level.reconstruct_previous_level(params); }, [] { return false; });
}

void Thermal::simulation(std::int32_t iterations, LaplacianLevel& level, int level_index) {
  const iteration_values values(params, level);
  const iteration_values without_talus = values.without_talus();
  const talus_schedule schedule(iterations, level_index, level.parent == nullptr);
  // The coarser levels of a CPU run fused, up to a size; the root's closing iterations have kernels of their own,
  // and a GPU has work-items enough for every pass.
  const auto cells = static_cast<std::int64_t>(level.range.size());
  if (level.parent != nullptr && queue.get_device().is_cpu() && cells <= max_fused_level_cells) {
    fused_simulation(iterations, level, values, without_talus, schedule);
    return;
  }
  // Scratch of the closing iterations; storage comes with their first use.
  sycl::buffer<float, 2> push_x(level.range);
  sycl::buffer<float, 2> push_y(level.range);
  std::int32_t done = 0;
  while (done < iterations) {
    if (schedule.closing_window(done))
      closing_iteration(level, push_x, push_y, values);
    else
      regular_iteration(level, schedule.talus_on(done) ? values : without_talus);
    std::swap(level.heights, level.heights_next);
    std::swap(level.sediment, level.sediment_next);
    ++done;
    if (count_work(static_cast<double>(cells))) break;
  }
  // The root's latest state belongs in the grids over the caller's memory, which every exchange moves.
  if (level.parent == nullptr && done % 2 == 1) {
    kernels::copy_grid(queue, level.heights, level.heights_next);
    kernels::copy_grid(queue, level.sediment, level.sediment_next);
  }
}

void Thermal::fused_simulation(std::int32_t iterations, LaplacianLevel& level, const iteration_values& values,
                               const iteration_values& without_talus, const talus_schedule& schedule) {
  const auto rows = static_cast<std::int64_t>(level.range[0]);
  const auto columns = static_cast<std::int64_t>(level.range[1]);
  const strip_layout layout =
      make_strip_layout(rows, columns, queue.get_device().get_info<sycl::info::device::max_compute_units>());
  const std::int64_t per_strip = layout.scratch_floats(columns);
  sycl::buffer<float, 1> scratch(sycl::range<1>(static_cast<std::size_t>(layout.strips * per_strip)));
  const double cells = static_cast<double>(level.range.size());
  for (std::int32_t done = 0; done < iterations;) {
    // A launch ends at the iteration whose count brings a report, so the reports, the cancel queries and where a
    // cancelled level stops are those of one iteration per launch.
    const auto count = static_cast<std::int32_t>(steps_until_report(cells, std::min(layout.depth, iterations - done)));
    queue.submit([&](sycl::handler& cgh) {
      const fused_access grids(level, cgh, values);
      const sycl::accessor strips{scratch, cgh, sycl::read_write, sycl::no_init};
      const regular_values talus{values.law, values.talus_drop};
      const regular_values flat{without_talus.law, without_talus.talus_drop};
      const float removal = values.sediment_removal;
      const std::int32_t first = done;
      cgh.parallel_for(sycl::range<1>(static_cast<std::size_t>(layout.strips)), [=](sycl::id<1> strip) {
        fused_strip(grids.view(), layout, static_cast<std::int64_t>(strip[0]), count, removal,
                    pointer_of(strips) + static_cast<std::int64_t>(strip[0]) * per_strip,
                    [&](std::int32_t i) { return schedule.talus_on(first + i) ? talus : flat; });
      });
    });
    std::swap(level.heights, level.heights_next);
    std::swap(level.sediment, level.sediment_next);
    done += count;
    if (count_steps(cells, count)) break;
  }
}

void Thermal::regular_iteration(LaplacianLevel& level, const iteration_values& values) {
  const bool one_thread = runs_on_one_thread(queue, level.range);
  queue.submit([&](sycl::handler& cgh) {
    const release_access grids(level, cgh, values.erosion_mask_active);
    const weathering_law law = values.law;
    const float talus_drop = values.talus_drop;
    for_each_row(cgh, level.range, one_thread,
                 [=](std::size_t r) { regular_release_row(grids.view(), r, law, talus_drop); });
  });
  queue.submit([&](sycl::handler& cgh) {
    const transfer_access grids(level, cgh, values.sediment_mask_active);
    const float removal = values.sediment_removal;
    for_each_row(cgh, level.range, one_thread, [=](std::size_t r) { regular_transfer_row(grids.view(), r, removal); });
  });
}

void Thermal::closing_iteration(LaplacianLevel& level, sycl::buffer<float, 2>& push_x, sycl::buffer<float, 2>& push_y,
                                const iteration_values& values) {
  const bool one_thread = runs_on_one_thread(queue, level.range);
  queue.submit([&](sycl::handler& cgh) {
    const release_access grids(level, cgh, values.erosion_mask_active);
    const write_grid pushes_x(push_x, cgh, sycl::write_only, sycl::no_init);
    const write_grid pushes_y(push_y, cgh, sycl::write_only, sycl::no_init);
    const weathering_law law = values.law;
    for_each_row(cgh, level.range, one_thread, [=](std::size_t r) {
      closing_release_row(grids.view(pointer_of(pushes_x), pointer_of(pushes_y)), r, law);
    });
  });
  queue.submit([&](sycl::handler& cgh) {
    const transfer_access grids(level, cgh, values.sediment_mask_active);
    const read_grid pushes_x(push_x, cgh, sycl::read_only);
    const read_grid pushes_y(push_y, cgh, sycl::read_only);
    const float removal = values.sediment_removal;
    for_each_row(cgh, level.range, one_thread, [=](std::size_t r) {
      closing_transfer_row(grids.view(pointer_of(pushes_x), pointer_of(pushes_y)), r, removal);
    });
  });
}

}  // namespace thermal
