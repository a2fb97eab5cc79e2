// The mesh rasterizer's exports; the point cloud's triangulation is their first piece.
#include "mesh_rasterizer/delaunay_triangulation.hpp"
