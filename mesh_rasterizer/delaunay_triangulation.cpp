#include "delaunay_triangulation.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "huge_page_arrays.hpp"

namespace mesh_rasterizer {
namespace {

using index = DelaunayTriangulation::index;
constexpr index none = DelaunayTriangulation::none;

[[noreturn, gnu::cold]] void throw_cannot_link() { throw std::runtime_error("Cannot link edge"); }

index next_half_edge(index e) { return e % 3 == 2 ? e - 2 : e + 1; }
index previous_half_edge(index e) { return e % 3 == 0 ? e + 2 : e - 1; }

// The indices of the points with finite coordinates, and the middle of their bounding box.
struct usable_points {
  std::vector<index> ids;
  plane_point middle;
};

usable_points finite_points(const std::vector<double>& coordinates) {
  const index n = coordinates.size() / 2;
  usable_points usable{{}, {}};
  reserve_on_huge_pages(usable.ids, n);
  double min_x = std::numeric_limits<double>::max();
  double min_y = std::numeric_limits<double>::max();
  double max_x = std::numeric_limits<double>::lowest();
  double max_y = std::numeric_limits<double>::lowest();
  for (index k = 0; k < n; ++k) {
    const plane_point p = point_at(coordinates, k);
    // Such a point has no place in the plane, and would break the insertion order.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    if (p.x < min_x) min_x = p.x;
    if (p.y < min_y) min_y = p.y;
    if (p.x > max_x) max_x = p.x;
    if (p.y > max_y) max_y = p.y;
    usable.ids.push_back(k);
  }
  usable.middle = {(min_x + max_x) * 0.5, (min_y + max_y) * 0.5};
  return usable;
}

struct seed_triangle {
  index i0, i1, i2;
};

// The point nearest the middle, its nearest distinct neighbour, and the point that makes the smallest circle with
// those two; the first in index order wins each tie.
seed_triangle seed_of(const std::vector<double>& coordinates, const usable_points& usable) {
  if (usable.ids.empty()) throw not_triangulation();
  index i0 = usable.ids.front();
  double least = squared_distance(usable.middle, point_at(coordinates, i0));
  for (const index k : usable.ids) {
    const double d = squared_distance(usable.middle, point_at(coordinates, k));
    if (d < least) {
      i0 = k;
      least = d;
    }
  }
  const plane_point p0 = point_at(coordinates, i0);

  index i1 = none;
  least = std::numeric_limits<double>::infinity();
  for (const index k : usable.ids) {
    if (k == i0) continue;
    const double d = squared_distance(p0, point_at(coordinates, k));
    if (d < least && d > 0.0) {
      i1 = k;
      least = d;
    }
  }
  if (i1 == none) throw not_triangulation();
  const plane_point p1 = point_at(coordinates, i1);

  index i2 = none;
  least = std::numeric_limits<double>::max();
  for (const index k : usable.ids) {
    if (k == i0 || k == i1) continue;
    const double r = squared_circumradius(p0, p1, point_at(coordinates, k));
    if (r < least) {
      i2 = k;
      least = r;
    }
  }
  if (i2 == none) throw not_triangulation();
  return {i0, i1, i2};
}

}  // namespace

DelaunayTriangulation::DelaunayTriangulation(const std::vector<double>& coordinates_) : coordinates(coordinates_) {
  const usable_points usable = finite_points(coordinates);
  seed_triangle seed = seed_of(coordinates, usable);
  if (counterclockwise(point_at(coordinates, seed.i0), point_at(coordinates, seed.i1), point_at(coordinates, seed.i2)))
    std::swap(seed.i1, seed.i2);
  const plane_point p0 = point_at(coordinates, seed.i0);
  const plane_point p1 = point_at(coordinates, seed.i1);
  const plane_point p2 = point_at(coordinates, seed.i2);
  seed_center = circumcentre(p0, p1, p2);

  // Positions 0, 1 and 2 are the seed; its points come again in the sequence, where they are skipped.
  const std::vector<insertion_point> sequence = insertion_sequence(usable.ids, coordinates, seed_center);
  const index n = sequence.size() + 3;
  reserve_on_huge_pages(ordered_, n);
  reserve_on_huge_pages(point_index_, n);
  for (const index i : {seed.i0, seed.i1, seed.i2}) {
    ordered_.push_back(point_at(coordinates, i));
    point_index_.push_back(i);
  }
  for (const insertion_point& s : sequence) {
    ordered_.push_back(s.p);
    point_index_.push_back(s.id);
  }

  edge_hash_size = static_cast<index>(std::llround(std::ceil(std::sqrt(static_cast<double>(coordinates.size() / 2)))));
  edge_hash.assign(edge_hash_size, none);
  for (std::vector<index>* hull : {&hull_before, &hull_after, &hull_edge}) {
    reserve_on_huge_pages(*hull, n);
    hull->assign(n, 0);
  }

  hull_entry = 0;
  hull_after[0] = hull_before[2] = 1;
  hull_after[1] = hull_before[0] = 2;
  hull_after[2] = hull_before[1] = 0;
  hull_edge[0] = 0;
  hull_edge[1] = 1;
  hull_edge[2] = 2;
  edge_hash[hash_key(p0)] = 0;
  edge_hash[hash_key(p1)] = 1;
  edge_hash[hash_key(p2)] = 2;

  // A planar triangulation of n points has at most 2n - 5 triangles.
  const index most_triangles = 2 * n - 5;
  reserve_on_huge_pages(triangle_indices, 3 * most_triangles);
  reserve_on_huge_pages(opposite, 3 * most_triangles);
  add_triangle(0, 1, 2, none, none, none);

  plane_point previous{std::nan(""), std::nan("")};
  for (index k = 3; k < n; ++k) {
    const plane_point p = ordered_[k];
    if (k > 3 && nearly_equal(p, previous)) continue;
    previous = p;
    if (nearly_equal(p, p0) || nearly_equal(p, p1) || nearly_equal(p, p2)) continue;
    insert(k, p);
  }
  for (index& corner : triangle_indices) corner = point_index_[corner];
}

void DelaunayTriangulation::insert(index i, const plane_point& p) {
  // A live hull point near p's angle, where the walk to a hull edge that p sees begins.
  const index key = hash_key(p);
  index s = none;
  for (index j = 0; j < edge_hash_size; ++j) {
    s = edge_hash[(key + j) % edge_hash_size];
    if (s != none && hull_after[s] != s) break;
  }

  const index start = hull_before[s];
  index e = start;
  for (index q = hull_after[e]; !counterclockwise(p, point(e), point(q)); q = hull_after[e]) {
    e = q;
    if (e == start) return;  // p sees no hull edge
  }

  index t = add_triangle(e, i, hull_after[e], none, none, hull_edge[e]);
  hull_edge[i] = legalize(t + 2);
  hull_edge[e] = t;

  // The further hull edges that p sees, forwards, then backwards when the walk began on a visible edge.
  index after = hull_after[e];
  for (index q = hull_after[after]; counterclockwise(p, point(after), point(q)); q = hull_after[after]) {
    t = add_triangle(after, i, q, hull_edge[i], none, hull_edge[after]);
    hull_edge[i] = legalize(t + 2);
    hull_after[after] = after;
    after = q;
  }
  if (e == start) {
    for (index q = hull_before[e]; counterclockwise(p, point(q), point(e)); q = hull_before[e]) {
      t = add_triangle(q, i, e, none, hull_edge[e], hull_edge[q]);
      legalize(t + 2);
      hull_edge[q] = t;
      hull_after[e] = e;
      e = q;
    }
  }

  hull_before[i] = e;
  hull_entry = e;
  hull_before[after] = i;
  hull_after[e] = i;
  hull_after[i] = after;
  edge_hash[hash_key(p)] = i;
  edge_hash[hash_key(point(e))] = e;
}

DelaunayTriangulation::index DelaunayTriangulation::hash_key(const plane_point& p) const {
  const double dx = p.x - seed_center.x;
  const double dy = p.y - seed_center.y;
  const double s = dx / (std::fabs(dx) + std::fabs(dy));
  const double angle = dy > 0.0 ? 3.0 - s : 1.0 + s;
  // The centre itself has no angle; the lookup probes on from any slot until it meets a live hull point.
  if (std::isnan(angle)) return 0;
  const auto key = static_cast<index>(std::llround(std::floor(static_cast<double>(edge_hash_size) * 0.25 * angle)));
  return key >= edge_hash_size ? key % edge_hash_size : key;
}

DelaunayTriangulation::index DelaunayTriangulation::add_triangle(index i0, index i1, index i2, index a, index b,
                                                                 index c) {
  const index t = triangle_indices.size();
  triangle_indices.push_back(i0);
  triangle_indices.push_back(i1);
  triangle_indices.push_back(i2);
  link(t, a);
  link(t + 1, b);
  link(t + 2, c);
  return t;
}

void DelaunayTriangulation::link(index a, index b) {
  set_opposite(a, b);
  if (b != none) set_opposite(b, a);
}

void DelaunayTriangulation::set_opposite(index edge, index value) {
  const index size = opposite.size();
  if (edge == size)
    opposite.push_back(value);
  else if (edge < size)
    opposite[edge] = value;
  else
    throw_cannot_link();
}

DelaunayTriangulation::index DelaunayTriangulation::legalize(index a) {
  flip_stack.clear();
  std::size_t pending = 0;
  for (;;) {
    const index ar = previous_half_edge(a);
    const index b = opposite[a];
    if (b == none ||
        !in_circle(point(triangle_indices[ar]), point(triangle_indices[a]), point(triangle_indices[next_half_edge(a)]),
                   point(triangle_indices[previous_half_edge(b)]))) {
      if (pending == 0) return ar;
      a = flip_stack[--pending];
      continue;
    }

    // Flip the shared edge of the two triangles to the other diagonal of their quadrilateral.
    const index bl = previous_half_edge(b);
    const index p0 = triangle_indices[ar];
    const index p1 = triangle_indices[bl];
    triangle_indices[a] = p1;
    triangle_indices[b] = p0;
    const index hbl = opposite[bl];
    if (hbl == none) move_hull_edge(bl, a);
    link(a, hbl);
    link(b, opposite[ar]);
    link(ar, bl);

    const index br = next_half_edge(b);
    if (pending < flip_stack.size())
      flip_stack[pending] = br;
    else
      flip_stack.push_back(br);
    ++pending;
  }
}

// The hull edge that a flip renamed: the hull point that starts it takes the new name. The walk goes backwards,
// since the ring of predecessors stays whole while a point is being inserted (taken points are their own
// successors until the insertion ends).
void DelaunayTriangulation::move_hull_edge(index from, index to) {
  index e = hull_entry;
  do {
    if (hull_edge[e] == from) {
      hull_edge[e] = to;
      return;
    }
    e = hull_before[e];
  } while (e != hull_entry);
}

double DelaunayTriangulation::hull_area() const {
  double sum = 0.0;
  index e = hull_entry;
  do {
    const plane_point p = point(e);
    const plane_point h = point(hull_before[e]);
    sum += (p.x - h.x) * (p.y + h.y);
    e = hull_after[e];
  } while (e != hull_entry);
  return sum;
}

}  // namespace mesh_rasterizer
