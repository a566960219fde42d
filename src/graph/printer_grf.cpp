/*
 * Prints labelled graphs, with labels in place of node indices. plain_form fixes one layout and
 * takes two writers, so the buffer printer and formatted_print share it; pfbval_outBufferF_grf has
 * its own boxed layout that drops missing parts. A third form prints the values alone. init
 * registers the printers in two places: the kind lists for uprbval and pfbval, the Io family for
 * pobval.
 */
#include "graph/printer_grf.h"

#include "builtins/dispatch.h"
#include "coll/printer_seq.h"
#include "core/depth_guard.h"
#include "core/global.h"
#include "core/printer.h"
#include "core/type.h"
#include "graph/core_grf.h"

#define VYR_MODULE "Printer_grf"

namespace Printer_grf {

using Core_grf::Graph;

namespace {

// The labels of node i's out-neighbours joined by ", ", empty labels
// skipped.
std::string neighbour_labels(const Graph& g, int32_t i) {
    std::string s;
    for (int32_t j : g.neighbors(i)) {
        const std::string& l = g.label(j);
        // Skipping before the separator is written avoids doubled commas: labels "a", "" and "c"
        // give "a, c". It also lets a non-empty s mean that a label was already written.
        if (l.empty()) continue;
        if (!s.empty()) s += ", ";
        s += l;
    }
    return s;
}

// The plain form over a writer of texts and values.
template <class Text, class Val>
void plain_form(const CollRecord* r, Text&& text, Val&& value) {
    Depth_guard::Level level("print");
    const Graph& g = Core_grf::of(r);
    if (g.size() == 0) {
        text("[ ]");
    } else {
        text("[");
        for (int32_t i = 0; i < g.size(); ++i) {
            text("\t");
            text(g.label(i));
            text(" := ");
            Value v = g.data[static_cast<size_t>(i)];
            value(v);
            text(" :> ");
            text(neighbour_labels(g, i));
            text("\n");
        }
        text("\n]");
    }
    text(" : ");
    text(r->coll_type->name);
    text("\n");
}

}  // namespace

Value uprbval_outBuffer_grf(std::string& b, CollRecord* g) {
    plain_form(
        g, [&](const std::string& s) { b += s; }, [&](const Value& v) { Printer::uprbval2(b, v); });
    return Value();
}

void formatted_print(Format::Formatter& f, CollRecord* g) {
    // Tabs and newlines reach the formatter as ordinary strings, with no box or break opened here,
    // so the layout does not adapt to the line width.
    plain_form(
        g, [&](const std::string& s) { f.print_string(s); }, [&](const Value& v) { Printer::pfbvalue2(f, v); });
}

Value pfbval_outBufferF_grf(Format::Formatter& f, CollRecord* r) {
    Depth_guard::Level level("print");
    const Graph& g = Core_grf::of(r);
    f.open_box(Format::BoxKind::B, 1);
    if (g.size() == 0) {
        f.print_string("[ ]");
    } else {
        f.print_string("[ ");
        for (int32_t i = 0; i < g.size(); ++i) {
            f.open_box(Format::BoxKind::B, 1);
            f.print_string(g.label(i));
            Value v = g.data[static_cast<size_t>(i)];
            // A node without a value shows its label alone. If a holds 1 and points to b, and b
            // has neither value nor neighbours, the nodes read "[ a := 1 :> b; b ]".
            if (!v.is_undef()) {
                f.print_string(" := ");
                Printer::pfbvalue2(f, v);
            }
            // Tests the neighbour list and not its text, so a node whose neighbours all have empty
            // labels still gets " :> " with nothing after it.
            if (!g.neighbors(i).empty()) {
                f.print_string(" :> ");
                f.print_string(neighbour_labels(g, i));
            }
            f.print_string(i + 1 < g.size() ? ";" : "");
            f.close_box();
            // Placed between node boxes, so a line can break there while a node's own text stays
            // in its box.
            f.print_cut();
            f.print_string(" ");
        }
        f.print_string("]");
    }
    f.print_string(" : ");
    f.print_string(r->coll_type->name);
    f.close_box();
    f.print_cut();
    return Value();
}

Value pobval_outBufferF_int_string_string_string_funct_grf(Format::Formatter& f, int32_t indent,
                                                           const std::string& open, const std::string& sep,
                                                           const std::string& close, Funct* fn, CollRecord* g) {
    // Hands over the values in node order; labels, neighbours and type name are left out.
    Printer_seq::formatted_with(f, indent, open, sep, close, fn, Core_grf::of(g).data);
    return Value();
}

namespace {

// The printers of this module's kinds in the lists of the printing
// dispatchers.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    return {
        {"uprbval", 2, {VYR_MODULE_CASE(uprbval_outBuffer_grf, P::Host, P::Grf)}},
        {"pfbval", 2, {VYR_MODULE_CASE(pfbval_outBufferF_grf, P::Host, P::Grf)}},
    };
}

// pobval, the formatted printing of graphs.
std::vector<Dispatch::Def> io_defs() {
    namespace P = Dispatch::P;
    // The seven kinds follow the function's parameters in order, from the formatter as P::Host to
    // the graph.
    return {{"pobval",
             7,
             {VYR_MODULE_CASE(pobval_outBufferF_int_string_string_string_funct_grf, P::Host, P::Int, P::String,
                              P::String, P::String, P::Funct, P::Grf)}}};
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: printer_grf.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-28 15:00:00 $");
    Dispatch::add_kind_cases(kind_cases);
    Dispatch::add_family(Dispatch::Family::Io, io_defs);
}

}  // namespace Printer_grf
