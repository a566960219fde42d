/*
 * Prints arrays either by appending to a string buffer or by driving a formatter. The elements are
 * fetched through Elem_array and laid out by Printer_seq, so this code adds only the array
 * brackets and the type name. The output is the side effect; each printer returns a default Value.
 */
#include "coll/printer_array.h"

#include "builtins/dispatch.h"
#include "coll/elem_array.h"
#include "coll/printer_seq.h"
#include "core/global.h"
#include "core/type.h"

#define VYR_MODULE "Printer_array"

namespace Printer_array {

namespace E = Elem_array;

Value uprbval_outBuffer_array(std::string& b, CollRecord* a) {
    const auto& e = E::of(a);
    b += "[| ";
    Printer_seq::plain_elements(b, e);
    // The opening already ends in a space, so an empty array closes without another: "[| " and
    // "|]:" join to "[| |]:".
    b += e.empty() ? "|]:" : " |]:";
    // The name is read from the collection's own type, which must not be null here.
    b += a->coll_type->name;
    return Value();
}

Value pfbval_outBufferF_array(Format::Formatter& f, CollRecord* a) {
    const auto& e = E::of(a);
    f.print_string("[| ");
    Printer_seq::formatted_elements(f, e);
    // Chosen as in the plain printer, so that both forms put a single space between the brackets
    // of an empty array.
    f.print_string(e.empty() ? "|]:" : " |]:");
    f.print_string(a->coll_type->name);
    return Value();
}

// The caller supplies all delimiters; neither the array brackets nor the type name is added.
Value upobval1_outBuffer_string_string_string_funct_array(std::string& b, const std::string& open,
                                                          const std::string& sep, const std::string& close,
                                                          Funct* g, CollRecord* a) {
    Printer_seq::plain_with(b, open, sep, close, g, E::of(a));
    return Value();
}

// Differs from the plain version in its target and in the indent, which is passed on to
// Printer_seq.
Value pobval1_outBufferF_int_string_string_string_funct_array(Format::Formatter& f, int32_t indent,
                                                              const std::string& open, const std::string& sep,
                                                              const std::string& close, Funct* g, CollRecord* a) {
    Printer_seq::formatted_with(f, indent, open, sep, close, g, E::of(a));
    return Value();
}

namespace {

// The printers of this module's kinds in the lists of the printing
// dispatchers.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // The buffer and the formatter are both matched by P::Host, so the pattern cannot tell them
    // apart; each printer must stay under the builtin name that supplies its kind of target.
    return {
        {"uprbval", 2, {VYR_MODULE_CASE(uprbval_outBuffer_array, P::Host, P::Array)}},
        {"pfbval", 2, {VYR_MODULE_CASE(pfbval_outBufferF_array, P::Host, P::Array)}},
        {"upobval1",
         6,
         {VYR_MODULE_CASE(upobval1_outBuffer_string_string_string_funct_array, P::Host, P::String, P::String, P::String,
                          P::Funct, P::Array)}},
        {"pobval1",
         7,
         {VYR_MODULE_CASE(pobval1_outBufferF_int_string_string_string_funct_array, P::Host, P::Int, P::String,
                          P::String, P::String, P::Funct, P::Array)}},
    };
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: printer_array.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 15:00:00 $");
    // Passes the builder itself, not a finished list.
    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace Printer_array
