// The printers of the node arrays of Delaunay and proximity graphs, one
// node a line (plain) or one box a node (formatted):
//   plain       "[\t0 := a :> 1, 2\n\t1 := b :> 0\n...\n] : T\n", "[ ] : T\n"
//   formatted   "[ 0 := a :> 1, 2; 1 := b :> 0 ] : T" with a box per node
// Neighbour indices are joined by ", ".  The element printer writes node
// i's element, already bound to the output (a del node shows its position
// after its value).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/format.h"
#include "graph/core_graph_generique.h"

namespace Printer_graph_generique {

using Element = std::function<void(int32_t)>;
using Neighbours = std::function<std::span<const int32_t>(int32_t)>;

void print(std::string& b, const Element& elt, const Core_graph_generique::Graph& g, const std::string& type_name);
void print2(Format::Formatter& f, const Element& elt, const Core_graph_generique::Graph& g,
            const std::string& type_name);

// The same forms over any n nodes whose neighbours vois gives; the
// formatted form ends each node's entry but the last with ";" when asked.
void print_nodes(std::string& b, int32_t n, const Element& elt, const Neighbours& vois, const std::string& type_name);
void print2_nodes(Format::Formatter& f, int32_t n, const Element& elt, const Neighbours& vois,
                  const std::string& type_name, bool semicolons);

}  // namespace Printer_graph_generique
