/*
 * Prints a proximity graph in three ways: as plain text in a string, as laid-out text on a
 * formatter, and as its bare values between the caller's delimiters. The first two share the
 * generic node-array printers, which call back for the value of node i, so only the value
 * rendering is chosen here. The dispatchers reach all three through the cases that init adds.
 */
#include "graph/printer_prox.h"

#include "builtins/dispatch.h"
#include "coll/printer_seq.h"
#include "core/global.h"
#include "core/printer.h"
#include "core/type.h"
#include "graph/core_prox.h"
#include "graph/printer_graph_generique.h"

#define VYR_MODULE "Printer_prox"

namespace Printer_prox {

Value uprbval_outBuffer_prox(std::string& b, CollRecord* g) {
    const Core_graph_generique::Graph& c = Core_prox::of(g);
    // The callback has to write to the same b that print fills, so that each value lands at its
    // place in the text.
    Printer_graph_generique::print(
        b, [&](int32_t i) { Printer::uprbval2(b, c.deco(i)); }, c, g->coll_type->name);
    return Value();
}

Value pfbval_outBufferF_prox(Format::Formatter& f, CollRecord* g) {
    const Core_graph_generique::Graph& c = Core_prox::of(g);
    Printer_graph_generique::print2(
        f, [&](int32_t i) { Printer::pfbvalue2(f, c.deco(i)); }, c, g->coll_type->name);
    return Value();
}

Value pobval1_outBufferF_int_string_string_string_funct_prox(Format::Formatter& f, int32_t indent,
                                                             const std::string& open, const std::string& sep,
                                                             const std::string& close, Funct* fn, CollRecord* g) {
    // Only the value array is passed on, so neighbours and type name do not appear in this form.
    Printer_seq::formatted_with(f, indent, open, sep, close, fn, Core_prox::of(g).values);
    return Value();
}

namespace {

// The printers of this module's kinds in the lists of the printing
// dispatchers.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // The number is the argument count and the kinds follow the C++ parameters: 7 for pobval1 is
    // host, indent, three strings, function and graph.
    return {
        {"uprbval", 2, {VYR_MODULE_CASE(uprbval_outBuffer_prox, P::Host, P::Prox)}},
        {"pfbval", 2, {VYR_MODULE_CASE(pfbval_outBufferF_prox, P::Host, P::Prox)}},
        {"pobval1",
         7,
         {VYR_MODULE_CASE(pobval1_outBufferF_int_string_string_string_funct_prox, P::Host, P::Int, P::String, P::String,
                          P::String, P::Funct, P::Prox)}},
    };
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: printer_prox.cpp,v $", "$Revision: 1.1 $", "$Date: 2027-01-05 10:00:00 $");
    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace Printer_prox
