/*
 * Builds the triangulation's insertion order by computing each point's squared distance to the
 * centre and its coordinates once into a record, then sorting the records with inserted_before.
 */
#include "insertion_order.hpp"

#include <algorithm>
#include <cstddef>

#include "huge_page_arrays.hpp"

namespace mesh_rasterizer {

std::vector<insertion_point> insertion_sequence(const std::vector<point_index>& ids,
                                                const std::vector<double>& coordinates, const plane_point& centre) {
  std::vector<insertion_point> sequence;
  // Reserving before the resize gives the room its huge-page advice before resize writes to it and
  // first touches the pages.
  reserve_on_huge_pages(sequence, ids.size());
  sequence.resize(ids.size());
  for (std::size_t k = 0; k < ids.size(); ++k) {
    const plane_point p = point_at(coordinates, ids[k]);
    sequence[k] = {squared_distance(p, centre), p, ids[k]};
  }
  // A lambda, not the function's address, so that the sort inlines the comparison.
  std::sort(sequence.begin(), sequence.end(),
            [](const insertion_point& a, const insertion_point& b) { return inserted_before(a, b); });
  return sequence;
}

}  // namespace mesh_rasterizer
