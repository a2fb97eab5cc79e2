#include "hostsycl/detail/work_item_order.hpp"

#include <atomic>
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

}  // namespace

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
