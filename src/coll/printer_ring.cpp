/*
 * Writes a ring as text by reading its elements through Core_ring and leaving separators, boxes
 * and calls of g to Printer_seq. This code adds only the parentheses and type name of the two
 * printers without an element function. A change to the shared element layout in Printer_seq
 * therefore shows in rings too.
 */
#include "coll/printer_ring.h"

#include "builtins/dispatch.h"
#include "coll/core_ring.h"
#include "coll/printer_seq.h"
#include "core/global.h"
#include "core/type.h"

#define VYR_MODULE "Printer_ring"

namespace Printer_ring {

Value uprbval_outBuffer_ring(std::string& b, CollRecord* r) {
    b += '(';
    // The depth level is taken inside plain_elements, so none is needed here. An empty ring adds
    // nothing at this step, and the closing text follows the parenthesis directly.
    Printer_seq::plain_elements(b, Core_ring::of(r).elems());
    b += "):";
    b += r->coll_type->name;
    return Value();
}

Value pfbval_outBufferF_ring(Format::Formatter& f, CollRecord* r) {
    f.print_string("(");
    // The hov box is opened and closed inside the call, so both parentheses and the type name lie
    // outside it and breaks between elements line up after "(".
    Printer_seq::formatted_elements(f, Core_ring::of(r).elems());
    f.print_string("):");
    f.print_string(r->coll_type->name);
    return Value();
}

Value upobval1_outBuffer_string_string_string_funct_ring(std::string& b, const std::string& open,
                                                         const std::string& sep, const std::string& close, Funct* g,
                                                         CollRecord* r) {
    // elems() is the same run the plain printer uses, so g meets the elements in that order, once
    // per slot, repeated values included.
    Printer_seq::plain_with(b, open, sep, close, g, Core_ring::of(r).elems());
    return Value();
}

Value pobval1_outBufferF_int_string_string_string_funct_ring(Format::Formatter& f, int32_t indent,
                                                             const std::string& open, const std::string& sep,
                                                             const std::string& close, Funct* g, CollRecord* r) {
    Printer_seq::formatted_with(f, indent, open, sep, close, g, Core_ring::of(r).elems());
    return Value();
}

namespace {

// The printers of this module's kinds in the lists of the printing
// dispatchers.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // The kinds must follow the order of the C++ parameters: the buffer or formatter as Host, then
    // the texts, then the function, with the ring last.
    return {
        {"uprbval", 2, {VYR_MODULE_CASE(uprbval_outBuffer_ring, P::Host, P::Ring)}},
        {"pfbval", 2, {VYR_MODULE_CASE(pfbval_outBufferF_ring, P::Host, P::Ring)}},
        {"upobval1",
         6,
         {VYR_MODULE_CASE(upobval1_outBuffer_string_string_string_funct_ring, P::Host, P::String, P::String, P::String,
                          P::Funct, P::Ring)}},
        {"pobval1",
         7,
         {VYR_MODULE_CASE(pobval1_outBufferF_int_string_string_string_funct_ring, P::Host, P::Int, P::String, P::String,
                          P::String, P::Funct, P::Ring)}},
    };
}

}  // namespace

// Passes kind_cases itself, not its result, so the list is built when Dispatch calls it. Until
// this has run, the dispatchers have no ring cases from this module.
void init() {
    Global::register_version("$RCSfile: printer_ring.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 15:00:00 $");
    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace Printer_ring
