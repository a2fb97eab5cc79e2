/*
 * Wraps the caller's grids and its own working grids in SYCL buffers and runs the stages that the
 * parameter switches enable. prepare_rays stores the sample counts that the shadow and occlusion
 * passes read later. The passes fill shadow and occlusion, which compose_light then combines with
 * the diffuse light into the three channels.
 */
#include "lighting.hpp"

#include <deque>
#include <memory>

#include "ao_directions.hpp"
#include "ao_launch.hpp"
#include "both_tasks.hpp"
#include "diffuse_light_launch.hpp"
#include "frame/grid_buffers.hpp"
#include "laplacian_level.hpp"
#include "light_composition_launch.hpp"
#include "shadow_launch.hpp"
#include "shadow_samples.hpp"
#include "surface_normals_launch.hpp"

namespace lighting {
namespace {

// The range is rows by columns: height first, then width.
sycl::range<2> range_of(const Parameters& params) {
  return {static_cast<std::size_t>(params.height), static_cast<std::size_t>(params.width)};
}

// Every vertex of the icosphere the occlusion pass builds may be kept; without the pass nothing is.
sycl::range<1> ao_direction_capacity(const Parameters& params) {
  // Without an occlusion pass the direction buffers hold a single unused element.
  if (!occlusion_pass_runs(params)) return sycl::range<1>(1);
  return sycl::range<1>(static_cast<std::size_t>(icosphere_vertex_count(ao_subdivisions_used(params))));
}

}  // namespace

// has_albedo is set only when all three albedo pointers are non-null; with any one missing,
// params.albedo is used for every channel.
LightingSYCL::LightingSYCL(sycl::queue& queue, const float* heights, float* diffuse, float* shadow, float* occlusion,
                           float* composed_0, float* composed_1, float* composed_2, const float* albedo_0,
                           const float* albedo_1, const float* albedo_2, const Parameters& params,
                           const Callbacks& callbacks)
    : ModuleBase(queue, callbacks, module_id::lighting),
      params(params),
      range(range_of(params)),
      heights(make_read_only_buffer(heights, range, queue)),
      composed_0(make_buffer(composed_0, range, queue, true)),
      composed_1(make_buffer(composed_1, range, queue, true)),
      composed_2(make_buffer(composed_2, range, queue, true)),
      albedo_0(make_read_only_buffer(albedo_0, range, queue)),
      albedo_1(make_read_only_buffer(albedo_1, range, queue)),
      albedo_2(make_read_only_buffer(albedo_2, range, queue)),
      normals(range),
      diffuse(make_buffer(diffuse, range, queue, true)),
      shadow(make_buffer(shadow, range, queue, true)),
      photon_map(range),
      occlusion(make_buffer(occlusion, range, queue, true)),
      shadow_directions(sycl::range<1>(shadow_sample_capacity)),
      shadow_offsets(sycl::range<1>(shadow_sample_capacity)),
      ao_directions(ao_direction_capacity(params)),
      ao_offsets(ao_direction_capacity(params)),
      has_albedo(albedo_0 != nullptr && albedo_1 != nullptr && albedo_2 != nullptr) {}

// Without a ray pass nothing but the diffuse light reads the normals, and nothing the photon map: the composition
// then works the diffuse light out from the heights itself, both preparation tasks would have nothing to do, and the
// run makes no grid of its own and moves only the caller's grids.
void LightingSYCL::process() {
  // The two preparation tasks touch disjoint members: normals, photon map and diffuse on one side,
  // sample buffers and counts on the other.
  if (ray_pass_runs(params)) run_both([this] { prepare_surface(); }, [this] { prepare_rays(); });
  if (shadow_pass_runs(params)) raytrace_shadows();
  if (occlusion_pass_runs(params)) {
    // A non-zero ao_mode selects the pyramid path instead of tracing at full resolution.
    if (params.ao_mode != 0)
      compute_hybrid_ao();
    else
      raytrace_ao();
  }
  compose_light();
}

void LightingSYCL::prepare_surface() {
  compute_normals_and_init_photonmap(params, heights, photon_map, normals, queue);
  // The diffuse grid is filled here only with direct light, which is the only case in which the
  // composition reads it.
  if (params.direct_light != 0) compute_diffuse_light();
}

void LightingSYCL::prepare_rays() {
  if (shadow_pass_runs(params)) init_shadow_samples();
  if (occlusion_pass_runs(params)) init_ao_directions();
}

void LightingSYCL::compute_diffuse_light() { lighting::compute_diffuse_light(params, normals, diffuse, queue); }

void LightingSYCL::init_shadow_samples() {
  // raytrace_shadows reads this count; it stays 0 when no shadow pass runs.
  shadow_sample_count = lighting::init_shadow_samples(params, shadow_directions, shadow_offsets);
}

void LightingSYCL::init_ao_directions() {
  const ao_direction_counts counts = lighting::init_ao_directions(params, ao_directions, ao_offsets);
  ao_direction_count = counts.ao_direction_count;
  ao_vertex_count = counts.ao_vertex_count;
}

void LightingSYCL::raytrace_shadows() {
  launch_shadows(queue, params, heights, photon_map, shadow_directions, shadow_offsets, shadow_sample_count, shadow);
}

void LightingSYCL::raytrace_ao() {
  lighting::raytrace_ao(params, heights, normals, occlusion, photon_map, ao_directions, ao_offsets, queue,
                        ao_direction_count, ao_vertex_count);
}

void LightingSYCL::compute_hybrid_ao() {
  // Only the z component of the normals goes into the pyramid, so it is copied into a grid of its
  // own.
  sycl::buffer<float, 2> normal_z(range);
  copy_normal_z(normals, normal_z, queue);
  queue.wait();
  LaplacianLevel root(heights, occlusion, normal_z, queue);
  queue.wait();
  // Finest first; each level is released right after it has been carried up into its parent.
  std::deque<std::unique_ptr<LaplacianLevel>> levels;
  LaplacianLevel* current = &root;
  // Each level is built from the one before it, and current ends at the coarsest. With
  // levels_built at 1 the loop does not run, occlusion is traced on root at full resolution, and
  // nothing is reconstructed.
  const std::int32_t levels_built = pyramid_levels_built(params, range[0], range[1]);
  for (std::int32_t k = 1; k < levels_built; ++k) {
    levels.push_back(current->create_subsequent_level());
    current = levels.back().get();
  }
  {
    // A copy with the coarsest level's size, so the normal and occlusion kernels work on that
    // grid; sums and coarse_normals are released at the end of the block.
    Parameters coarse = params;
    coarse.width = static_cast<std::int32_t>(current->range[1]);
    coarse.height = static_cast<std::int32_t>(current->range[0]);
    sycl::buffer<photon_sum, 2> sums(current->range);
    sycl::buffer<sycl::float3, 2> coarse_normals(current->range);
    compute_normals_and_init_photonmap(coarse, current->heights, sums, coarse_normals, queue);
    lighting::raytrace_ao(coarse, current->heights, coarse_normals, current->occlusion, sums, ao_directions, ao_offsets,
                          queue, ao_direction_count, ao_vertex_count);
  }
  // The coarsest heights travel up as the base.
  current->base_heights = current->heights;
  // The deque's last entry is always current, so each pass reconstructs it into its parent and
  // then frees it; root never enters the deque.
  while (!levels.empty()) {
    current->reconstruct(params);
    current = current->parent;
    levels.pop_back();
  }
}

void LightingSYCL::compose_light() {
  const light_term_buffers terms{diffuse, shadow, occlusion};
  const channel_buffers composed{composed_0, composed_1, composed_2};
  const channel_buffers albedo{albedo_0, albedo_1, albedo_2};
  // With direct light and no ray pass, prepare_surface never ran, so the fused kernel works the
  // diffuse light out itself.
  if (params.direct_light != 0 && !ray_pass_runs(params))
    compose_direct_light(params, heights, terms, composed, albedo, has_albedo, queue);
  else
    lighting::compose_light(params, terms, composed, albedo, has_albedo, queue);
}

}  // namespace lighting
