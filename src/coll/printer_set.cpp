/*
 * Prints a set to a string buffer or to a formatter by first copying its elements into a vector
 * and then handing that vector to the sequences' printing code. The two simple printers add the
 * parentheses and the type name around it, while the two that take an element function leave the
 * framing to the texts they are given. At start-up, init hands the dispatcher a function that
 * lists the four as the set cases of the printing builtins.
 */
#include "coll/printer_set.h"

#include "builtins/dispatch.h"
#include "coll/core_set.h"
#include "coll/printer_seq.h"
#include "core/global.h"
#include "core/type.h"

#define VYR_MODULE "Printer_set"

namespace Printer_set {

namespace {
// The elements, held for the print: an element function may drop the last
// reference to the set.
std::vector<Value> elements(const CollRecord* s) { return Core_set::elements(Core_set::of(s)); }
}  // namespace

Value uprbval_outBuffer_set(std::string& b, CollRecord* s) {
    b += '(';
    Printer_seq::plain_elements(b, elements(s));
    b += "):";
    // The name comes from the record's own type, so a set of another type than 'set prints under
    // that type's name.
    b += s->coll_type->name;
    return Value();
}

Value pfbval_outBufferF_set(Format::Formatter& f, CollRecord* s) {
    f.print_string("(");
    Printer_seq::formatted_elements(f, elements(s));
    f.print_string("):");
    f.print_string(s->coll_type->name);
    return Value();
}

Value upobval1_outBuffer_string_string_string_funct_set(std::string& b, const std::string& open,
                                                        const std::string& sep, const std::string& close, Funct* g,
                                                        CollRecord* s) {
    // No type name is added here: open, sep and close are the only framing, and s is not read
    // again once its elements are copied.
    Printer_seq::plain_with(b, open, sep, close, g, elements(s));
    return Value();
}

Value pobval1_outBufferF_int_string_string_string_funct_set(Format::Formatter& f, int32_t indent,
                                                            const std::string& open, const std::string& sep,
                                                            const std::string& close, Funct* g, CollRecord* s) {
    Printer_seq::formatted_with(f, indent, open, sep, close, g, elements(s));
    return Value();
}

namespace {

// The printers of this module's kinds in the lists of the printing
// dispatchers.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // The number after each name equals the count of kinds in its case: 6 for upobval1 is the
    // host, three strings, the function and the set.
    return {
        {"uprbval", 2, {VYR_MODULE_CASE(uprbval_outBuffer_set, P::Host, P::Set)}},
        {"pfbval", 2, {VYR_MODULE_CASE(pfbval_outBufferF_set, P::Host, P::Set)}},
        {"upobval1",
         6,
         {VYR_MODULE_CASE(upobval1_outBuffer_string_string_string_funct_set, P::Host, P::String, P::String, P::String,
                          P::Funct, P::Set)}},
        {"pobval1",
         7,
         {VYR_MODULE_CASE(pobval1_outBufferF_int_string_string_string_funct_set, P::Host, P::Int, P::String, P::String,
                          P::String, P::Funct, P::Set)}},
    };
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: printer_set.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 16:00:00 $");
    // The function is passed, not its result, so the list is built when the dispatcher calls it.
    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace Printer_set
