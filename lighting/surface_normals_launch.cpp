/*
 * Builds the surface kernel of a lighting run on top of surface_normal_row. One shared submitter
 * launches a work item per row: it takes the unit normal of each cell of that row and hands it to
 * a per-row store. In the same pass it zeroes the matching photon-map cell. The two public
 * launchers differ only in the store they make: the whole normal, or only its vertical component.
 * copy_normal_z later pulls that component out of an existing normal grid.
 */
#include "surface_normals_launch.hpp"

#include "kernels/accessor_pointer.hpp"
#include "surface_normals.hpp"

namespace lighting {
namespace {

// One work item per row; store_of(row) gives what stores a cell's normal into that row of the output grid.
template <typename Output, typename StoreOf>
void submit_surface_kernel(const Parameters& params, sycl::buffer<float, 2>& heights,
                           sycl::buffer<photon_sum, 2>& photon_map, sycl::buffer<Output, 2>& output, sycl::queue& queue,
                           const StoreOf& store_of) {
  // Computed once on the host and captured by value into every work item.
  const normal_factors k = normal_factors_of(params);
  const sycl::range<2> range = heights.get_range();
  const auto rows = static_cast<std::int64_t>(range[0]);
  const auto columns = static_cast<std::int64_t>(range[1]);
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor height{heights, cgh, sycl::read_only};
    // Both outputs use no_init, as nothing old is read: the row loop stores every column of every
    // row.
    const sycl::accessor out{output, cgh, sycl::write_only, sycl::no_init};
    const sycl::accessor photons{photon_map, cgh, sycl::write_only, sycl::no_init};
    cgh.parallel_for(sycl::range<1>(range[0]), [=](sycl::id<1> id) {
      const auto r = static_cast<std::int64_t>(id[0]);
      // Rows are reached as r x columns from the base pointer, so the output and photon map must
      // have heights' range (rows, columns).
      Output* out_row = kernels::pointer_of(out) + r * columns;
      photon_sum* photon_row = kernels::pointer_of(photons) + r * columns;
      // store_of sees only the row pointer, so each launcher decides how a normal is laid out in
      // its own element type.
      const auto store = store_of(out_row);
      surface_normal_row(
          kernels::pointer_of(height), r, rows, columns,
          k, [&](std::int64_t c, const unit_normal& normal) __attribute__((always_inline)) {
            store(c, normal);
            // Clearing here spares the photon map a separate kernel.
            photon_row[c] = 0;
          });
    });
  });
}

}  // namespace

void compute_normals_and_init_photonmap(const Parameters& params, sycl::buffer<float, 2>& heights,
                                        sycl::buffer<photon_sum, 2>& photon_map, sycl::buffer<sycl::float3, 2>& normals,
                                        sycl::queue& queue) {
  submit_surface_kernel(params, heights, photon_map, normals, queue, [](sycl::float3* row) {
    // Element by element, the padding too, so that the row's stores form whole vectors.
    return [row](std::int64_t c, const unit_normal& normal) __attribute__((always_inline)) {
      row[c][0] = normal.x;
      row[c][1] = normal.y;
      row[c][2] = normal.z;
      row[c][3] = 0.0f;
    };
  });
}

void compute_slopes_and_init_photonmap(const Parameters& params, sycl::buffer<float, 2>& heights,
                                       sycl::buffer<photon_sum, 2>& photon_map, sycl::buffer<float, 2>& slopes,
                                       sycl::queue& queue) {
  submit_surface_kernel(params, heights, photon_map, slopes, queue, [](float* row) {
    // On flat ground gx = gy = 0, so the normal is (0, 0, 1) and the stored slope is 1.
    return [row](std::int64_t c, const unit_normal& normal) __attribute__((always_inline)) { row[c] = normal.z; };
  });
}

void copy_normal_z(sycl::buffer<sycl::float3, 2>& normals, sycl::buffer<float, 2>& normal_z, sycl::queue& queue) {
  queue.submit([&](sycl::handler& cgh) {
    const sycl::accessor normal{normals, cgh, sycl::read_only};
    const sycl::accessor z{normal_z, cgh, sycl::write_only, sycl::no_init};
    // The kernel runs over normal_z's range, so normals must cover at least that range.
    cgh.parallel_for(normal_z.get_range(), [=](sycl::id<2> cell) { z[cell] = normal[cell].z(); });
  });
}

}  // namespace lighting
