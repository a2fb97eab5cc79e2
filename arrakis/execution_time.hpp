// The text a dune run sends the host when it ends: how long it took, in milliseconds.
#pragma once

#include <string>

#include <fmt/format.h>

namespace arrakis {

// The milliseconds in the shortest text that reads back to the same double.
inline std::string execution_time_text(double milliseconds) {
  return fmt::format("Execution time: {} ms", milliseconds);
}

}  // namespace arrakis
