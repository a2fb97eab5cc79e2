// What the drainage modules share, the one header through which the colour transport builds on the flow module:
// the pit-filling passes and pyramid, the seed points and direction table, the batch plan and weight, the walk
// sampler with its inside test and the turn, the order of the walks, exact visit counts and the seeding over a mask
// grid.
#pragma once

#include <cstdint>
#include <vector>

#include <sycl/sycl.hpp>

#include "batch_plan.hpp"
#include "direction_table.hpp"
#include "laplacian_level.hpp"
#include "pit_filling.hpp"
#include "pit_filling_pyramid.hpp"
#include "seed_points.hpp"
#include "visit_counts.hpp"
#include "walk_order.hpp"
#include "walk_sampler.hpp"
#include "walk_turn.hpp"

namespace flow {

// The run's seed points, shuffled, over a width x height grid thinned by seed_mask (one cell: every cell seeds).
// Reads the mask on the host; no kernel writes it, so this waits for none.
std::vector<sycl::vec<float, 2>> scatter_seed_points(sycl::buffer<float, 2>& seed_mask, std::int32_t width,
                                                     std::int32_t height, std::uint32_t seed);

}  // namespace flow
