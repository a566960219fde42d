#include "graph/printer_graph_generique.h"

#include "coll/depth_guard.h"
#include "core/global_aux.h"

namespace Printer_graph_generique {

using Core_graph_generique::Graph;

namespace {

std::string indices(const Graph& g, int32_t i) {
    return Global::clean_comma_string_of_general_list([](int32_t j) { return std::to_string(j); }, g.vois(i));
}

}  // namespace

void print(std::string& b, const Element& elt, const Graph& g, const std::string& type_name) {
    Depth_guard::Level level("print");
    if (g.size() == 0) {
        b += "[ ]";
    } else {
        b += "[";
        for (int32_t i = 0; i < g.size(); ++i) {
            b += "\t" + std::to_string(i) + " := ";
            elt(i);
            b += " :> " + indices(g, i) + "\n";
        }
        b += "\n]";
    }
    b += " : " + type_name + "\n";
}

void print2(Format::Formatter& f, const Element& elt, const Graph& g, const std::string& type_name) {
    Depth_guard::Level level("print");
    f.open_box(Format::BoxKind::B, 1);
    if (g.size() == 0) {
        f.print_string("[ ]");
    } else {
        f.print_string("[ ");
        for (int32_t i = 0; i < g.size(); ++i) {
            f.open_box(Format::BoxKind::B, 1);
            f.print_string(std::to_string(i) + " := ");
            elt(i);
            f.print_string(" :> " + indices(g, i) + (i + 1 < g.size() ? ";" : ""));
            f.close_box();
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
