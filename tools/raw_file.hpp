// Grids as raw files of native values, the form the tools exchange with other programs.
#pragma once

#include <cstddef>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_kit/float_grid.hpp"

template <typename T>
void write_raw_file(const std::string& path, const std::vector<T>& values) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(T)));
  if (!file) throw std::runtime_error("cannot write " + path);
}

// Throws std::runtime_error unless the file holds exactly count values.
template <typename T>
std::vector<T> read_raw_file(const std::string& path, std::size_t count) {
  std::vector<T> values(count);
  std::ifstream file(path, std::ios::binary);
  file.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(count * sizeof(T)));
  if (!file || file.peek() != std::char_traits<char>::eof())
    throw std::runtime_error(path + " does not hold " + std::to_string(count) + " values");
  return values;
}

// A size x size grid of floats.
inline float_grid read_square_grid(const std::string& path, std::size_t size) {
  float_grid grid(size, size);
  grid.cells = read_raw_file<float>(path, size * size);
  return grid;
}
