/*
 * Rasterizes a batch of particles into the height and rock-value grids. rasterize gives
 * for_each_footprint_cell a command-group function that sets up the cell update, the particle and
 * warp accessors and a surface built by the caller, then returns a per-cell function. That
 * function samples the surface at the cell and offers its height and value to the cell update. The
 * sharp form first builds two shapes per particle in temporary buffers; the rounded form needs
 * nothing extra.
 */
#include "rasterization.hpp"

#include "cell_update.hpp"
#include "kernels/accessor_pointer.hpp"
#include "rock_surface.hpp"
#include "sharp_shape.hpp"
#include "sharp_shape_launch.hpp"

namespace debris {

namespace {

// One kernel over the batch's footprint cells: make_surface(cgh) gives the per-cell surface, called as
// surface(particle index, particle, X, Y, warp grids) -> rock_sample.
template <typename MakeSurface>
void rasterize(sycl::queue& queue, const rock_buffers& buffers, const footprint_batch& batch,
               const MakeSurface& make_surface) {
  for_each_footprint_cell(queue, buffers.work_sums, buffers.particles, batch, [&](sycl::handler& cgh) {
    const cell_update update(cgh, buffers.height, buffers.rock_value, buffers.cell_locks);
    const sycl::accessor particles{buffers.particles, cgh, sycl::read_only};
    const sycl::accessor warp_a{buffers.warp_a, cgh, sycl::read_only};
    const sycl::accessor warp_b{buffers.warp_b, cgh, sycl::read_only};
    // Rows and columns are both taken from warp_a, so warp_b must have the same range.
    const auto rows = static_cast<std::uint32_t>(buffers.warp_a.get_range()[0]);
    const auto columns = static_cast<std::uint32_t>(buffers.warp_a.get_range()[1]);
    const auto surface = make_surface(cgh);
    return [=](const footprint_cell& cell) {
      const warp_grids warp{kernels::pointer_of(warp_a), kernels::pointer_of(warp_b), rows, columns};
      const rock_sample rock = surface(cell.particle, particles[cell.particle], cell.x, cell.y, warp);
      update.offer(cell.column, cell.row, rock.z, rock.value);
    };
  });
}

}  // namespace

void rasterize_sharp_rocks(sycl::queue& queue, const rock_buffers& buffers, const footprint_batch& batch,
                           float cell_height_scale) {
  // Each shape buffer holds one entry per particle of the batch, so the surface indexes it by p -
  // first: particle first reads entry 0, and first + 5 reads entry 5.
  sycl::buffer<SharpShape> shapes_a{sycl::range<1>(batch.count)}, shapes_b{sycl::range<1>(batch.count)};
  launch_sharp_shapes(queue, buffers.particles, shapes_a, shapes_b, batch.count, batch.first);
  rasterize(queue, buffers, batch, [&](sycl::handler& cgh) {
    const sycl::accessor a{shapes_a, cgh, sycl::read_only}, b{shapes_b, cgh, sycl::read_only};
    const std::uint32_t first = batch.first;
    return [=](std::uint32_t p, const DebrisParticle& particle, float x, float y, const warp_grids& warp) {
      return faceted_surface(x, y, particle, a[p - first], b[p - first], warp, cell_height_scale);
    };
  });
  // The shapes go with this call: their destruction waits for the rasterization.
}

void rasterize_rounded_rocks(sycl::queue& queue, const rock_buffers& buffers, const footprint_batch& batch,
                             float cell_height_scale) {
  // The rounded surface ignores the particle index and needs no accessors of its own.
  rasterize(queue, buffers, batch, [&](sycl::handler&) {
    return [=](std::uint32_t, const DebrisParticle& particle, float x, float y, const warp_grids& warp) {
      return rounded_surface(x, y, particle, warp, cell_height_scale);
    };
  });
}

}  // namespace debris
