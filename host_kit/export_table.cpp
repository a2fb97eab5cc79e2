/*
 * Builds the single table by concatenating each family's rows, with the device functions first. It
 * finds a row by name, and it runs a computing row's export through that row's invoker on a loaded
 * library.
 */
#include "export_table.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include "exports/row_helpers.hpp"

std::span<const export_row> export_table() {
  // The function-local static runs the lambda only on first use, so the family spans are copied
  // once and the returned span stays valid afterwards.
  static const std::vector<export_row> rows = [] {
    std::vector<export_row> all;
    for (const std::span<const export_row> family :
         {device_rows(), median_filter_rows(), erosion_rows(), flow_rows(), debris_rows(), dune_rows(), lighting_rows(),
          mesh_rasterizer_rows(), cellular3d_rows(), stamp_instancer_rows()})
      all.insert(all.end(), family.begin(), family.end());
    return all;
  }();
  return rows;
}

const export_row& export_row_named(std::string_view name) {
  for (const export_row& row : export_table())
    if (name == row.name) return row;
  throw std::out_of_range("no export " + std::string(name));
}

RunStatus run_export_call(const export_row& row, const library& exports, const export_call& call, PelorinQueue* queue,
                          const Callbacks* callbacks) {
  // Device rows leave invoke null, so they are refused here before row.invoke would be called.
  if (row.kind != export_kind::computing) throw std::invalid_argument(std::string(row.name) + " runs no call");
  // The export's address is looked up by the row's name on every run.
  return row.invoke(exports.symbol<void>(row.name), call.pointers(queue, callbacks));
}
