/*
 * Prints directed cells and chains by turning them into what the shared layouts of Printer_chain
 * expect. For a full chain it passes the type name, the size and a visitor over the bindings; for
 * the forms with g it passes a vector of coefficients. A cell is turned into text by
 * text_of_dcell, which needs the complex as well as the uid. init() registers the printers with
 * the dispatchers.
 */
#include "cells/printer_dchain.h"

#include <vector>

#include "builtins/dispatch.h"
#include "cells/printer_chain.h"
#include "core/global.h"
#include "core/printer.h"
#include "core/type.h"

#define VYR_MODULE "Printer_dchain"

namespace Printer_dchain {

using Core_dchain::Uid;

namespace {

const Core_dchain::Dchain& chain(const CollRecord* ch) { return Core_dchain::of_chain(ch); }

// Uses the same iter as bindings(), so coefficients keep the order of the full form: a chain
// printed as v1 @ c1, v2 @ c2 gives v1, v2.
std::vector<Value> coefficients(const CollRecord* ch) {
    std::vector<Value> v;
    Core_dchain::iter([&](Uid, const Value& x) { v.push_back(x); }, chain(ch));
    return v;
}

// The bindings in increasing uid, each cell as a dcell of the chain's
// complex (which prints through the dcell printer).
Printer_chain::Visit bindings(const CollRecord* ch) {
    // Only the pointer ch is captured, and the chain is looked up again when the visitor runs, so
    // the record must outlive the visitor. The callers here use it within a single printing call.
    return [ch](const Printer_chain::Binding& f) {
        const Core_dchain::Dchain& c = chain(ch);
        // A binding stores just a uid, which means nothing without its complex, so a cell value is
        // made from the uid and c.cpx for each pair. That value is a temporary which lasts only
        // for the call of f.
        Core_dchain::iter([&](Uid u, const Value& v) { f(v, Core_dchain::dcell_value(u, c.cpx)); }, c);
    };
}

}  // namespace

std::string text_of_dcell(const Core_dchain::Dcomplex& k, Uid u) {
    return Core_dchain::string_of_dcell_sep(k, u, ", ");
}

// The cell carries a pointer to its complex, and it is dereferenced here, so it must not be null.
// The formatted printer below builds the same text and differs only in where it sends it.
Value uprbval_outBuffer_dcell(std::string& b, Payload* c) {
    const Core_dchain::Dcell& x = Core_dchain::of_dcell(c);
    b += text_of_dcell(*x.cpx, x.uid);
    return Value();
}

Value pfbval_outBufferF_dcell(Format::Formatter& f, Payload* c) {
    const Core_dchain::Dcell& x = Core_dchain::of_dcell(c);
    f.print_string(text_of_dcell(*x.cpx, x.uid));
    return Value();
}

// The count and the visitor are both drawn from the same chain, which keeps the promise plain()
// depends on: the count reaches 0 exactly at the last binding.
Value uprbval_outBuffer_dchain(std::string& b, CollRecord* ch) {
    Printer_chain::plain(b, ch->coll_type->name, Core_dchain::size(chain(ch)), bindings(ch));
    return Value();
}

Value pfbval_outBufferF_dchain(Format::Formatter& f, CollRecord* ch) {
    Printer_chain::formatted(f, ch->coll_type->name, Core_dchain::size(chain(ch)), bindings(ch));
    return Value();
}

Value upobval1_outBuffer_string_string_string_funct_dchain(std::string& b, const std::string& open,
                                                           const std::string& sep, const std::string& close, Funct* g,
                                                           CollRecord* ch) {
    Printer_chain::plain_with(b, open, sep, close, g, coefficients(ch));
    return Value();
}

// The coefficients are copied into a vector before formatted_with starts, so g is called after the
// walk over the chain has ended.
Value pobval1_outBufferF_int_string_string_string_funct_dchain(Format::Formatter& f, int32_t indent,
                                                               const std::string& open, const std::string& sep,
                                                               const std::string& close, Funct* g, CollRecord* ch) {
    Printer_chain::formatted_with(f, indent, open, sep, close, g, coefficients(ch));
    return Value();
}

namespace {

// The printers of this module's kinds in the lists of the printing
// dispatchers.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // Each number is the length of the patterns below it: upobval1 takes host, three strings,
    // function and chain, which makes 6, and pobval1 adds an int after the host for 7. A new
    // printer needs its kinds listed in the order of its parameters.
    return {
        {"uprbval",
         2,
         {VYR_MODULE_CASE(uprbval_outBuffer_dcell, P::Host, P::Dcell),
          VYR_MODULE_CASE(uprbval_outBuffer_dchain, P::Host, P::Dchain)}},
        {"pfbval",
         2,
         {VYR_MODULE_CASE(pfbval_outBufferF_dcell, P::Host, P::Dcell),
          VYR_MODULE_CASE(pfbval_outBufferF_dchain, P::Host, P::Dchain)}},
        {"upobval1",
         6,
         {VYR_MODULE_CASE(upobval1_outBuffer_string_string_string_funct_dchain, P::Host, P::String, P::String,
                          P::String, P::Funct, P::Dchain)}},
        {"pobval1",
         7,
         {VYR_MODULE_CASE(pobval1_outBufferF_int_string_string_string_funct_dchain, P::Host, P::Int, P::String,
                          P::String, P::String, P::Funct, P::Dchain)}},
    };
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: printer_dchain.cpp,v $", "$Revision: 1.2 $", "$Date: 2013-11-25 00:59:30 $");
    // Hands over the function uncalled, leaving it to Dispatch to ask for the list.
    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace Printer_dchain
