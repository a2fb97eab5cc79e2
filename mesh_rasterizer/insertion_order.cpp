#include "insertion_order.hpp"

#include <algorithm>

namespace mesh_rasterizer {

void sort_for_insertion(std::vector<point_index>& ids, const std::vector<double>& coordinates,
                        const plane_point& centre) {
  std::sort(ids.begin(), ids.end(), insertion_order(coordinates, centre));
}

}  // namespace mesh_rasterizer
