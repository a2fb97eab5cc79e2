// The shading object of one Shade run: buffers over the caller's grids and the grids and light samples the stages
// share, and the pipeline that runs the stages the record's switches select.
#pragma once

#include <cstdint>

#include <sycl/sycl.hpp>

#include "frame/module_base.hpp"
#include "parameters.hpp"
#include "photon_map.hpp"

namespace lighting {

class LightingSYCL : public ModuleBase {
 public:
  // Over the caller's grids of params.height x params.width floats; a grid the switches leave untouched may be
  // null. The written ones receive their results when the object goes.
  LightingSYCL(sycl::queue& queue, const float* heights, float* diffuse, float* shadow, float* occlusion,
               float* composed_0, float* composed_1, float* composed_2, const float* albedo_0, const float* albedo_1,
               const float* albedo_2, const Parameters& params, const Callbacks& callbacks);

  // Prepares the surface and the light samples at once, on two host threads, then runs the passes and the
  // composition; submits without waiting for the device. Without a ray pass there is nothing to prepare.
  void process();

 private:
  // The normals and the cleared photon map, then the diffuse light.
  void prepare_surface();
  // The light samples of the shadow pass, then the ambient-occlusion directions.
  void prepare_rays();

  void compute_diffuse_light();
  void init_shadow_samples();
  void init_ao_directions();
  void raytrace_shadows();
  void raytrace_ao();
  void compute_hybrid_ao();
  // With direct light and no ray pass, the diffuse light too.
  void compose_light();

  Parameters params;
  sycl::range<2> range;
  sycl::buffer<float, 2> heights;
  sycl::buffer<float, 2> composed_0, composed_1, composed_2;
  sycl::buffer<float, 2> albedo_0, albedo_1, albedo_2;
  sycl::buffer<sycl::float3, 2> normals;
  sycl::buffer<float, 2> diffuse;
  sycl::buffer<float, 2> shadow;
  sycl::buffer<photon_sum, 2> photon_map;
  sycl::buffer<float, 2> occlusion;
  sycl::buffer<sycl::float3> shadow_directions;
  sycl::buffer<sycl::float2> shadow_offsets;
  sycl::buffer<sycl::float3> ao_directions;  // sized for the directions a run uses; one element when none
  sycl::buffer<sycl::float2> ao_offsets;
  bool has_albedo;
  std::int32_t ao_direction_count = 0;
  std::int32_t shadow_sample_count = 0;
  std::int32_t ao_vertex_count = 0;
};

}  // namespace lighting
