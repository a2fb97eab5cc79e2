#include "hostsycl/detail/work_item_order.hpp"

#include <atomic>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace sycl::detail {
namespace {

// The order set for tests, in two parts; `how` is no_setting while launches follow the environment. A launch
// that reads the two while a test changes them gets one order or the other's seed, any of which is an order.
constexpr std::uint8_t no_setting = 0xff;
std::atomic<std::uint8_t> set_how{no_setting};
std::atomic<std::uint64_t> set_seed{0};

work_item_order environment_order() {
  static const work_item_order order = [] {
    const char* text = std::getenv("HOSTSYCL_WORK_ITEM_ORDER");
    if (text == nullptr || *text == '\0') return work_item_order::in_order();
    if (const std::optional<work_item_order> parsed = parse_work_item_order(text)) return *parsed;
    std::fprintf(stderr,
                 "hostsycl: HOSTSYCL_WORK_ITEM_ORDER=%s is none of reversed, shuffled, shuffled:<seed>; work-items "
                 "run in order\n",
                 text);
    return work_item_order::in_order();
  }();
  return order;
}

std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

}  // namespace

// A keyed permutation of the smallest power-of-two range that holds n, applied again while it lands outside
// [0, n): the cycle through k comes back inside, so this ends, and maps [0, n) onto itself one to one.
std::size_t shuffled_position(std::size_t k, std::size_t n, std::uint64_t seed, std::uint64_t key) {
  const std::uint64_t mixed_key = mix(mix(seed) ^ key);
  const std::uint64_t mask = std::bit_ceil(static_cast<std::uint64_t>(n)) - 1;
  const int half = std::bit_width(mask) / 2 + 1;
  std::uint64_t x = k;
  do {
    // Each step maps [0, mask] onto itself one to one: xor with a constant, multiplication by an odd number
    // modulo a power of two, xor with a right shift.
    for (int round = 0; round < 3; ++round) {
      x = (x ^ std::rotr(mixed_key, 21 * round)) & mask;
      x = (x * 0x9e3779b97f4a7c15ull) & mask;
      x ^= x >> half;
    }
  } while (x >= n);
  return static_cast<std::size_t>(x);
}

std::size_t launch_order::item(std::size_t k, std::size_t n, std::size_t task) const { return at(k, n, task + 1); }

std::optional<work_item_order> parse_work_item_order(std::string_view text) {
  if (text == "reversed") return work_item_order::reversed();
  if (text == "shuffled") return work_item_order::shuffled(0);
  constexpr std::string_view shuffled_with_seed = "shuffled:";
  if (!text.starts_with(shuffled_with_seed)) return std::nullopt;
  const std::string_view digits = text.substr(shuffled_with_seed.size());
  std::uint64_t seed = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seed);
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return work_item_order::shuffled(seed);
}

work_item_order current_work_item_order() {
  const std::uint8_t how = set_how.load(std::memory_order_acquire);
  if (how == no_setting) return environment_order();
  return {static_cast<work_item_order::arrangement>(how), set_seed.load(std::memory_order_relaxed)};
}

std::optional<work_item_order> set_work_item_order(std::optional<work_item_order> order) {
  std::optional<work_item_order> previous;
  if (set_how.load(std::memory_order_relaxed) != no_setting) previous = current_work_item_order();
  if (order) set_seed.store(order->seed, std::memory_order_relaxed);
  set_how.store(order ? static_cast<std::uint8_t>(order->how) : no_setting, std::memory_order_release);
  return previous;
}

}  // namespace sycl::detail
