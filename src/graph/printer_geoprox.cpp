/*
 * Prints geometric proximity collections as plain text, as boxes on a formatter, or as bare values
 * between given delimiters. The contents keep value and neighbours together in an element, so the
 * first two use the node-count forms of Printer_graph_generique with one callback for values and
 * another for neighbours. init adds the printers to the dispatchers' lists.
 */
#include "graph/printer_geoprox.h"

#include "builtins/dispatch.h"
#include "coll/printer_seq.h"
#include "core/printer.h"
#include "core/type.h"
#include "graph/core_geoprox.h"
#include "graph/printer_graph_generique.h"

#define VYR_MODULE "Printer_geoprox"

namespace Printer_geoprox {

namespace {

Printer_graph_generique::Neighbours neighbours(const Core_geoprox::Contents& c) {
    // The closure holds c by reference and returns a view of the stored neighbours, without a
    // copy; it must not outlive the contents. The printers here use it within a single call.
    return [&c](int32_t i) -> std::span<const int32_t> { return c.elts[static_cast<size_t>(i)].nbrs; };
}

}  // namespace

Value uprbval_outBuffer_geoprox(std::string& b, CollRecord* g) {
    const Core_geoprox::Contents& c = Core_geoprox::of(g);
    Printer_graph_generique::print_nodes(
        b, c.size(), [&](int32_t i) { Printer::uprbval2(b, c.elts[static_cast<size_t>(i)].value); }, neighbours(c),
        g->coll_type->name);
    return Value();
}

Value pfbval_outBufferF_geoprox(Format::Formatter& f, CollRecord* g) {
    const Core_geoprox::Contents& c = Core_geoprox::of(g);
    // The final false leaves out the ";" between nodes, which the Delaunay form writes through
    // print2.
    Printer_graph_generique::print2_nodes(
        f, c.size(), [&](int32_t i) { Printer::pfbvalue2(f, c.elts[static_cast<size_t>(i)].value); }, neighbours(c),
        g->coll_type->name, false);
    return Value();
}

Value pobval1_outBufferF_int_string_string_string_funct_geoprox(Format::Formatter& f, int32_t indent,
                                                                const std::string& open, const std::string& sep,
                                                                const std::string& close, Funct* fn,
                                                                CollRecord* g) {
    // The values sit inside the elements, so elements supplies them as the separate list that
    // formatted_with takes.
    Printer_seq::formatted_with(f, indent, open, sep, close, fn, Core_geoprox::elements(Core_geoprox::of(g)));
    return Value();
}

namespace {

// The printers of this module's kinds in the lists of the printing
// dispatchers.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // P::Host stands first in these patterns, in the place of the buffer or formatter argument.
    return {
        {"uprbval", 2, {VYR_MODULE_CASE(uprbval_outBuffer_geoprox, P::Host, P::Geoprox)}},
        {"pfbval", 2, {VYR_MODULE_CASE(pfbval_outBufferF_geoprox, P::Host, P::Geoprox)}},
        {"pobval1",
         7,
         {VYR_MODULE_CASE(pobval1_outBufferF_int_string_string_string_funct_geoprox, P::Host, P::Int, P::String,
                          P::String, P::String, P::Funct, P::Geoprox)}},
    };
}

}  // namespace

void init() { Dispatch::add_kind_cases(kind_cases); }

}  // namespace Printer_geoprox
