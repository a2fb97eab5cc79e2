// The one way the table calls an export: the call's pointers, each cast to the type of its parameter, in order.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

#include "host_kit/export_call.hpp"
#include "pelorin_terrain.h"

template <typename Function>
struct export_parameters;

// An export's parameters after its queue: pointers, then the record, then (for all but MedianFilter) callbacks.
template <typename... Parameters>
struct export_parameters<RunStatus(PelorinQueue*, Parameters...)> {
  using types = std::tuple<Parameters...>;
  static constexpr std::size_t count = sizeof...(Parameters);
  static constexpr bool with_callbacks = std::is_same_v<std::tuple_element_t<count - 1, types>, const Callbacks*>;
  static constexpr std::size_t pointers = count - (with_callbacks ? 2 : 1);
};

// An export_invoker for the export of type Function (e.g. decltype(ThermalSimulation)).
template <typename Function>
RunStatus invoke_export(void* function, const call_pointers& call) {
  using parameters = export_parameters<Function>;
  using types = typename parameters::types;
  if (call.arguments.size() != parameters::pointers)
    throw std::invalid_argument("a call with the wrong number of arguments");
  const auto export_function = reinterpret_cast<Function*>(function);
  const auto record = static_cast<std::tuple_element_t<parameters::pointers, types>>(call.record);
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    if constexpr (parameters::with_callbacks)
      return export_function(call.queue, static_cast<std::tuple_element_t<I, types>>(call.arguments[I])..., record,
                             call.callbacks);
    else
      return export_function(call.queue, static_cast<std::tuple_element_t<I, types>>(call.arguments[I])..., record);
  }
  (std::make_index_sequence<parameters::pointers>{});
}
