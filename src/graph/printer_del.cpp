/*
 * Prints Delaunay graphs as plain text in a string buffer, as boxes on a formatter, or as bare
 * values between given delimiters. The first two leave the node loop, neighbours and type name to
 * Printer_graph_generique and supply a callback that writes one node's value and position. The
 * output is the side effect, so the printers return a default Value.
 */
#include "graph/printer_del.h"

#include <cstdio>

#include "builtins/dispatch.h"
#include "coll/printer_seq.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/printer.h"
#include "core/type.h"
#include "graph/core_del.h"
#include "graph/printer_graph_generique.h"

#define VYR_MODULE "Printer_del"

namespace Printer_del {

namespace {

std::string coordinate(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.12g", x);
    std::string s = buf;
    // Tests for text made of digits and minus signs alone: 1.0 prints as "1" and becomes "1.",
    // while "0.5", "1e+20" and "nan" hold another character and stay as they are.
    if (s.find_first_not_of("-0123456789") == std::string::npos) s += ".";
    return s;
}

}  // namespace

std::string coordinates(std::span<const double> p) {
    return Global::clean_comma_string_of_general_array(coordinate, p);
}

Value uprbval_outBuffer_del(std::string& b, CollRecord* g) {
    const Core_del::Contents& c = Core_del::of(g);
    Printer_graph_generique::print(
        b,
        [&](int32_t i) {
            // Writes into the same b that print is filling, so the text lands between " := " and "
            // :> ": value a at (1.0, 2.5) reads "a@ [1., 2.5]".
            Printer::uprbval2(b, c.deco(i));
            b += "@ [" + coordinates(c.pos(i)) + "]";
        },
        c, g->coll_type->name);
    return Value();
}

Value pfbval_outBufferF_del(Format::Formatter& f, CollRecord* g) {
    const Core_del::Contents& c = Core_del::of(g);
    Printer_graph_generique::print2(
        f,
        [&](int32_t i) {
            Printer::pfbvalue2(f, c.deco(i));
            // Gives the formatter a place to break the line between value and position.
            f.print_space();
            f.print_string('[' + coordinates(c.pos(i)) + ']');
        },
        c, g->coll_type->name);
    return Value();
}

Value pobval1_outBufferF_int_string_string_string_funct_del(Format::Formatter& f, int32_t indent,
                                                            const std::string& open, const std::string& sep,
                                                            const std::string& close, Funct* fn, CollRecord* g) {
    // Passes the values alone, so positions, neighbours and the type name are absent from this
    // form.
    Printer_seq::formatted_with(f, indent, open, sep, close, fn, Core_del::of(g).values);
    return Value();
}

namespace {

// The printers of this module's kinds in the lists of the printing
// dispatchers.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    return {
        {"uprbval", 2, {VYR_MODULE_CASE(uprbval_outBuffer_del, P::Host, P::Del)}},
        {"pfbval", 2, {VYR_MODULE_CASE(pfbval_outBufferF_del, P::Host, P::Del)}},
        {"pobval1",
         7,
         {VYR_MODULE_CASE(pobval1_outBufferF_int_string_string_string_funct_del, P::Host, P::Int, P::String, P::String,
                          P::String, P::Funct, P::Del)}},
    };
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: printer_del.cpp,v $", "$Revision: 1.1 $", "$Date: 2027-01-05 10:00:00 $");
    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace Printer_del
