/*
 * Renders G-maps, cells and quasi-manifolds as text, either appended to a string or sent to a
 * Formatter, with default or caller-chosen separators. A map or a cell is first reduced to one
 * string and then written whole. A quasi-manifold is passed to Printer_chain instead, as a walk
 * over its bindings for the default forms and as a ready list of values for the forms with
 * separators. The printers share no state beyond the sink they are given. The dispatchers learn of
 * them through init, which hands over the table of cases.
 */
#include "cells/printer_qmf.h"

#include "builtins/dispatch.h"
#include "cells/core_qmf.h"
#include "cells/printer_chain.h"
#include "core/global.h"
#include "core/type.h"

#define VYR_MODULE "Printer_qmf"

namespace Printer_qmf {

namespace {

// VYR_TEXT_PRINTERS pastes the kind onto text_of_ to find this helper and the next, so their
// suffixes must stay equal to the kinds given to the macro. Neither checks the payload's kind.
std::string text_of_gmap(Payload* g) { return Core_qmf::string_of_gmap(Stub_gmap_ml::get_gmap(g)); }
std::string text_of_ncell(Payload* c) { return Core_qmf::string_of_ncell(Stub_gmap_ml::get_ncell(c)); }

// Keeps the values and drops the cells, in the order of to_list, which is the reverse of the
// visiting order. Cells visited with values 5, 7, 9 give the vector 9, 7, 5.
std::vector<Value> coefficients(CollRecord* q) {
    std::vector<Value> v;
    // Binding by reference lets the value be moved out of the listed pair instead of copied.
    for (auto& b : Core_qmf::to_list(Core_qmf::of(q))) v.push_back(std::move(b.second));
    return v;
}

// Nothing is walked here: the walk runs when Printer_chain calls the returned function. That
// function holds q as a bare pointer, so it must not be kept after the record is gone; the callers
// below use it within a single print.
Printer_chain::Visit bindings(CollRecord* q) {
    return [q](const Printer_chain::Binding& f) {
        // The arguments change places: iter gives the cell first, while a binding takes the value
        // first and the cell second, wrapped as a Value.
        Core_qmf::iter([&](const Core_qmf::Ncell& c, const Value& v) { f(v, Stub_gmap_ml::build_ncell(c)); },
                       Core_qmf::of(q));
    };
}

}  // namespace

// A map or a cell prints as one text, whatever the printer.
#define VYR_TEXT_PRINTERS(kind)                                                                                        \
    Value uprbval_outBuffer_##kind(std::string& b, Payload* x) {                                                       \
        b += text_of_##kind(x);                                                                                        \
        return Value();                                                                                                \
    }                                                                                                                  \
    Value pfbval_outBufferF_##kind(Format::Formatter& f, Payload* x) {                                                 \
        f.print_string(text_of_##kind(x));                                                                             \
        return Value();                                                                                                \
    }                                                                                                                  \
    Value upobval1_outBuffer_string_string_string_funct_##kind(std::string& b, const std::string&, const std::string&, \
                                                               const std::string&, Funct*, Payload* x) {               \
        return uprbval_outBuffer_##kind(b, x);                                                                         \
    }                                                                                                                  \
    Value pobval1_outBufferF_int_string_string_string_funct_##kind(Format::Formatter& f, int32_t, const std::string&,  \
                                                                   const std::string&, const std::string&, Funct*,     \
                                                                   Payload* x) {                                       \
        return pfbval_outBufferF_##kind(f, x);                                                                         \
    }
// Each use defines four printers, whose names must match both the declarations in the header and
// the cases listed in kind_cases.
VYR_TEXT_PRINTERS(gmap)
VYR_TEXT_PRINTERS(ncell)
#undef VYR_TEXT_PRINTERS

Value uprbval_outBuffer_qmf(std::string& b, CollRecord* q) {
    // The walk is a callback with no length of its own, so the number of bindings is passed beside
    // it, along with the name of the collection's type.
    Printer_chain::plain(b, q->coll_type->name, Core_qmf::size(Core_qmf::of(q)), bindings(q));
    return Value();
}

Value pfbval_outBufferF_qmf(Format::Formatter& f, CollRecord* q) {
    // Takes the same name, count and walk as the string version, so the two differ only in the
    // sink and in how Printer_chain lays the text out.
    Printer_chain::formatted(f, q->coll_type->name, Core_qmf::size(Core_qmf::of(q)), bindings(q));
    return Value();
}

Value upobval1_outBuffer_string_string_string_funct_qmf(std::string& b, const std::string& open, const std::string& sep,
                                                        const std::string& close, Funct* g, CollRecord* q) {
    // Only values are passed on, so g has no access to the cells, and the order is opposite to
    // that of the default form.
    Printer_chain::plain_with(b, open, sep, close, g, coefficients(q));
    return Value();
}

Value pobval1_outBufferF_int_string_string_string_funct_qmf(Format::Formatter& f, int32_t indent,
                                                            const std::string& open, const std::string& sep,
                                                            const std::string& close, Funct* g, CollRecord* q) {
    // Unlike the map and cell printers of this family, this one does pass on the indentation, the
    // three texts and g.
    Printer_chain::formatted_with(f, indent, open, sep, close, g, coefficients(q));
    return Value();
}

namespace {

// The printers of the G-map kinds in the lists of the printing dispatchers.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // Each entry gives a dispatcher's name, its number of arguments and its cases. The number must
    // equal the count of kinds after each function: 2 is the sink and the printed value, 6 adds
    // three strings and a function, and 7 adds the integer as well. The sink, string or Formatter,
    // is listed as Host.
    return {
        {"uprbval",
         2,
         {VYR_MODULE_CASE(uprbval_outBuffer_gmap, P::Host, P::Gmap),
          VYR_MODULE_CASE(uprbval_outBuffer_ncell, P::Host, P::Ncell),
          VYR_MODULE_CASE(uprbval_outBuffer_qmf, P::Host, P::Qmf)}},
        {"pfbval",
         2,
         {VYR_MODULE_CASE(pfbval_outBufferF_gmap, P::Host, P::Gmap),
          VYR_MODULE_CASE(pfbval_outBufferF_ncell, P::Host, P::Ncell),
          VYR_MODULE_CASE(pfbval_outBufferF_qmf, P::Host, P::Qmf)}},
        {"upobval1",
         6,
         {VYR_MODULE_CASE(upobval1_outBuffer_string_string_string_funct_gmap, P::Host, P::String, P::String, P::String,
                          P::Funct, P::Gmap),
          VYR_MODULE_CASE(upobval1_outBuffer_string_string_string_funct_ncell, P::Host, P::String, P::String, P::String,
                          P::Funct, P::Ncell),
          VYR_MODULE_CASE(upobval1_outBuffer_string_string_string_funct_qmf, P::Host, P::String, P::String, P::String,
                          P::Funct, P::Qmf)}},
        {"pobval1",
         7,
         {VYR_MODULE_CASE(pobval1_outBufferF_int_string_string_string_funct_gmap, P::Host, P::Int, P::String, P::String,
                          P::String, P::Funct, P::Gmap),
          VYR_MODULE_CASE(pobval1_outBufferF_int_string_string_string_funct_ncell, P::Host, P::Int, P::String,
                          P::String, P::String, P::Funct, P::Ncell),
          VYR_MODULE_CASE(pobval1_outBufferF_int_string_string_string_funct_qmf, P::Host, P::Int, P::String, P::String,
                          P::String, P::Funct, P::Qmf)}},
    };
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: printer_qmf.cpp,v $", "$Revision: 1.6 $", "$Date: 2013-07-26 14:01:15 $");
    // The function itself is passed, not its result, so the table is built only when Dispatch
    // calls it.
    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace Printer_qmf
