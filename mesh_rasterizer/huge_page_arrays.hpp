// Large host arrays asked onto huge pages before their first touch. Fresh memory comes in a page at a time on
// first touch, and on a virtual machine each 4 KiB page can cost tens of microseconds: the point-cloud
// triangulation's arrays, some hundred megabytes written once, spent about as long taking their pages as
// inserting their points. With 2 MiB pages they take 512 times fewer. The arrays' contents are the same either way.
#pragma once

#include <cstddef>
#include <vector>

namespace mesh_rasterizer {

// Asks the system to back the whole huge pages within [data, data + bytes) by huge pages when they are first
// touched; the ends outside whole huge pages keep small ones. Does nothing where the system has no such advice,
// and a refusal is no error: the memory works as before.
void advise_huge_pages(void* data, std::size_t bytes);

// Reserves room for count elements and gives that room the advice, before anything is written to it.
template <typename T>
void reserve_on_huge_pages(std::vector<T>& array, std::size_t count) {
  array.reserve(count);
  advise_huge_pages(array.data(), array.capacity() * sizeof(T));
}

}  // namespace mesh_rasterizer
