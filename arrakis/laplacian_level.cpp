/*
 * Builds the dune state's level on the queue: splits bedrock from surface for the caller's grids,
 * and builds and merges a coarser level from halved heights.
 */
#include "laplacian_level.hpp"

#include <cstdint>

#include "pyramid_kernels.hpp"

namespace arrakis {

// Members start in declaration order, so size is read from height_grid before height takes it
// over, and bedrock and sand_delta are allocated at that size.
LaplacianLevel::LaplacianLevel(device_grid&& height_grid, device_grid&& sand_grid, device_grid&& trails_grid,
                               sycl::queue& level_queue)
    : queue(&level_queue),
      size(height_grid->range),
      height(std::move(height_grid)),
      sand(std::move(sand_grid)),
      bedrock(size, level_queue),
      trails(std::move(trails_grid)),
      sand_delta(size, level_queue) {
  init_level();
}

LaplacianLevel::LaplacianLevel(const device_grid& coarse_heights, sycl::queue& level_queue, LaplacianLevel* finer)
    : queue(&level_queue),
      size(coarse_heights->range),
      finer_level(finer),
      height(size, level_queue),
      sand(size, level_queue),
      bedrock(coarse_heights),
      trails(size, level_queue),
      sand_delta(size, level_queue) {
  launch_level_takeover(level_queue, size, height->data, bedrock->data, sand->data, trails->data, sand_delta->data);
}

// In place, per cell: bedrock keeps the given height and height becomes it plus sand, so a cell of
// height 5 with sand 2 ends as bedrock 5, height 7; each work item reads surface before writing
// only its own cell.
void LaplacianLevel::init_level() {
  const auto width = static_cast<std::uint32_t>(size[1]);
  float* const trail = trails->data;
  float* const change = sand_delta->data;
  float* const ground = bedrock->data;
  float* const surface = height->data;
  const float* const thickness = sand->data;
  queue->parallel_for(size, [=](sycl::id<2> cell) {
    const std::size_t i = cell[0] * width + cell[1];
    trail[i] = 0.0f;
    change[i] = 0.0f;
    const float v = surface[i];
    ground[i] = v;
    surface[i] = v + thickness[i];
  });
}

std::unique_ptr<LaplacianLevel> LaplacianLevel::create_subsequent_level() {
  const sycl::range<2> coarse_size = coarse_size_of(size);
  device_grid coarse_heights(coarse_size, *queue);
  launch_halved_heights(*queue, size, height->data, coarse_size, coarse_heights->data);
  // Built with new because the constructor is private; this becomes its finer level.
  std::unique_ptr<LaplacianLevel> coarser(new LaplacianLevel(coarse_heights, *queue, this));
  launch_level_detail(*queue, size, sand_delta->data, height->data, coarser->height->data, coarse_size, trails->data);
  return coarser;
}

// Needs finer_level, which only levels made by create_subsequent_level set; on the caller's level
// it is null.
void LaplacianLevel::reconstruct(const Parameters& params) {
  const reconstruct_grids grids{height->data,
                                sand->data,
                                finer_level->sand_delta->data,
                                sand_delta->data,
                                finer_level->sand_delta->data,
                                finer_level->height->data,
                                finer_level->sand->data};
  launch_reconstruct(*queue, finer_level->size, size, grids, params.detail_limit);
}

}  // namespace arrakis
