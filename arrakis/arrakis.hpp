// The dune simulation: per iteration the surface is blurred, the wind and its shadow derived from it, sand
// carried downwind in hops and slid down slopes steeper than the repose angle; after the last iteration the
// wind's trails are laid into their grid.
#pragma once

#include <sycl/sycl.hpp>

#include "frame/module_base.hpp"
#include "laplacian_level.hpp"
#include "parameters.hpp"

namespace arrakis {

class Arrakis : public ModuleBase {
 public:
  // Over the caller's three grids of params.height x params.width floats, each given its results when the object
  // goes: height (the terrain; comes back with the sand on top), sand and trails (its contents are discarded).
  Arrakis(sycl::queue& queue, float* height, float* sand, float* trails, const Parameters& params,
          const Callbacks& callbacks);

  // Runs the iterations of the record's duration; stops early when the host cancels at a progress report.
  void process();

 private:
  void simulation(float iterations, LaplacianLevel& level);

  sycl::queue kernel_queue;
  sycl::range<2> size;
  LaplacianLevel level;
  Parameters parameters;
};

}  // namespace arrakis
