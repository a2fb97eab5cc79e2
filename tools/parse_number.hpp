// A number given on a tool's command line.
#pragma once

#include <charconv>
#include <stdexcept>
#include <string>
#include <string_view>

// The whole text as a T; throws std::invalid_argument when it is anything else.
template <typename T>
T parse_number(std::string_view text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size())
    throw std::invalid_argument("not a number: " + std::string(text));
  return value;
}
