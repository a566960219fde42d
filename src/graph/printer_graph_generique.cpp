/*
 * Writes node arrays as text, plain or boxed, taking the nodes in index order. The Graph versions
 * turn the graph into a count and a neighbour function, then call the general ones, which do the
 * writing. The element callback must write to the same output, since its text falls between the
 * index and the neighbours.
 */
#include "graph/printer_graph_generique.h"

#include "core/depth_guard.h"
#include "core/global_aux.h"

namespace Printer_graph_generique {

using Core_graph_generique::Graph;

namespace {

std::string indices(std::span<const int32_t> l) {
    return Global::clean_comma_string_of_general_list([](int32_t j) { return std::to_string(j); }, l);
}

}  // namespace

void print(std::string& b, const Element& elt, const Graph& g, const std::string& type_name) {
    print_nodes(b, g.size(), elt, [&](int32_t i) { return g.vois(i); }, type_name);
}

void print2(Format::Formatter& f, const Element& elt, const Graph& g, const std::string& type_name) {
    print2_nodes(f, g.size(), elt, [&](int32_t i) { return g.vois(i); }, type_name, true);
}

void print_nodes(std::string& b, int32_t n, const Element& elt, const Neighbours& vois, const std::string& type_name) {
    // Held for the whole call because elt may print a value that itself contains a graph.
    Depth_guard::Level level("print");
    if (n == 0) {
        b += "[ ]";
    } else {
        b += "[";
        for (int32_t i = 0; i < n; ++i) {
            b += '\t' + std::to_string(i) + " := ";
            elt(i);
            b += " :> " + indices(vois(i)) + "\n";
        }
        // The last node has already ended its line, so this leaves a blank line before the
        // bracket.
        b += "\n]";
    }
    b += " : " + type_name + "\n";
}

void print2_nodes(Format::Formatter& f, int32_t n, const Element& elt, const Neighbours& vois,
                  const std::string& type_name, bool semicolons) {
    Depth_guard::Level level("print");
    f.open_box(Format::BoxKind::B, 1);
    if (n == 0) {
        f.print_string("[ ]");
    } else {
        f.print_string("[ ");
        for (int32_t i = 0; i < n; ++i) {
            f.open_box(Format::BoxKind::B, 1);
            f.print_string(std::to_string(i) + " := ");
            elt(i);
            // With n = 2 and semicolons set, node 0 ends in ";" and node 1 does not.
            f.print_string(" :> " + indices(vois(i)) + (semicolons && i + 1 < n ? ";" : ""));
            f.close_box();
            // The break and space follow the last node too, which puts a space before the closing
            // bracket.
            f.print_cut();
            f.print_string(" ");
        }
        f.print_string("]");
    }
    f.print_string(" : " + type_name);
    f.close_box();
    f.print_cut();
}

}  // namespace Printer_graph_generique
