// The command line of a tool.
#pragma once

#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

// Runs the arguments after the tool's name through run(arguments), which returns whether what the tool checks
// held: exit status 0, else 1. An exception is printed after the tool's name and gives 2.
template <typename Run>
int run_command_line(const char* tool, int argc, char** argv, const Run& run) {
  try {
    return run(std::vector<std::string_view>(argv + 1, argv + argc)) ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", tool, error.what());
    return 2;
  }
}
