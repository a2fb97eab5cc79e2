// How an eroded coarser level's cell comes back into its finer level: the upsampled height, layer and erosion
// with the finer level's detail band put back, the layer burying or exposing part of the detail.
#pragma once

#include <sycl/sycl.hpp>

namespace parallel_erosion {

struct merged_cell {
  float height, deposition, erosion;
};

// h, s and e are the upsampled coarse height, deposition and erosion, d the finer detail and r the coarse
// level's cell ratio.
inline merged_cell merge_cell(float h, float s, float e, float d, float r) {
  merged_cell out{h, s, sycl::fmax(e - d, 0.0f)};
  if (s <= 0.0f) {
    out.height = h + d;  // no layer: the plain Laplacian reconstruction
  } else if (s - d <= 0.0f) {
    // The detail reaches above the layer: the more the level eroded here, the less of it comes back.
    const float w = sycl::fmax(sycl::fmin(r / e, 1.0f), 0.1f);
    out.height = sycl::fma(w, d - s, h);
    out.deposition = 0.0f;
  } else if (d > 0.0f) {
    // A layer thicker than the detail buries part of it; the weight turns negative on layers above 8 r.
    const float w = sycl::fmin(2.0f * r / s - 0.25f, 1.0f);
    out.height = sycl::fma(w, d, h);
    out.deposition = sycl::fma(-w, d, s);
  }
  return out;
}

}  // namespace parallel_erosion
