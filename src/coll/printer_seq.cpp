/*
 * Writes runs of values as text and supplies the layouts that other collection printers reuse.
 * Four shared helpers do the work: two print the bare elements and leave the surrounding text to
 * the caller, two also write the caller's opening and closing texts and pass each element through
 * g. The sequence printers are thin wrappers that fetch the run with Elem_array and call a helper.
 * Each helper takes a depth level for its whole run, so nested collections are printed inside it.
 */
#include "coll/printer_seq.h"

#include "builtins/dispatch.h"
#include "coll/elem_array.h"
#include "core/depth_guard.h"
#include "core/global.h"
#include "core/printer.h"
#include "core/type.h"

#define VYR_MODULE "Printer_seq"

namespace Printer_seq {

namespace E = Elem_array;
using Vec = std::vector<Value>;

// Elements are copied before they are printed: an element function may
// change in place the very array that is being printed.

void plain_elements(std::string& b, const ValueRun& e) {
    Depth_guard::Level level("print");
    for (size_t i = 0; i < e.size(); ++i) {
        // The separator is written ahead of every element but the first, so an empty run writes
        // nothing and no separator trails.
        if (i) b += ", ";
        Value x = e[i];
        Printer::uprbval2(b, x);
    }
}

void formatted_elements(Format::Formatter& f, const ValueRun& e) {
    Depth_guard::Level level("print");
    f.open_box(Format::BoxKind::HOV, 0);
    for (size_t i = 0; i < e.size(); ++i) {
        Value x = e[i];
        // The empty third argument is the prefix slot, which bag entries fill with their count and
        // point; plain elements have none.
        if (i) Printer::pfbvalue_separated(f, ",", {}, x);
        else Printer::pfbvalue2(f, x);
    }
    f.close_box();
}

void plain_with(std::string& b, const std::string& open, const std::string& sep, const std::string& close, Funct* g,
                std::span<const Value> e) {
    Depth_guard::Level level("print");
    b += open;
    // Both inner blanks are written whatever the run holds: "[" and "]" around an empty run give
    // "[  ]" with two blanks, around a single 1 "[ 1 ]".
    b += ' ';
    for (size_t i = 0; i < e.size(); ++i) {
        if (i) b += sep;
        Value x = e[i];
        // g gets the copy x, so it may overwrite e[i] without touching its own argument. Its
        // result is a temporary that lasts until the print call returns.
        Printer::uprbval2(b, g->call(x));
    }
    b += ' ';
    b += close;
}

void formatted_with(Format::Formatter& f, int32_t indent, const std::string& open, const std::string& sep,
                    const std::string& close, Funct* g, std::span<const Value> e) {
    Depth_guard::Level level("print");
    f.open_box(Format::BoxKind::B, indent);
    f.print_string(open);
    // No blank follows open here, unlike in plain_with: "[", ";", "]" over 1 and 2 with a g that
    // returns its argument give "[1;2 ]" when no line breaks.
    for (size_t i = 0; i < e.size(); ++i) {
        if (i) {
            f.print_string(sep);
            f.print_cut();
        }
        Value x = e[i];
        Printer::pfbvalue2(f, g->call(x));
    }
    f.print_string(" ");
    f.print_string(close);
    f.close_box();
    // Issued after the box is closed, so this break belongs to the surrounding box and lets the
    // text that follows start on a new line.
    f.print_cut();
}

Value uprbval_outBuffer_seq(std::string& b, CollRecord* s) {
    b += '(';
    plain_elements(b, E::of(s));
    b += "):";
    b += s->coll_type->name;
    return Value();
}

Value pfbval_outBufferF_seq(Format::Formatter& f, CollRecord* s) {
    f.print_string("(");
    // The type name is printed after the element box has closed, so it follows the last element
    // without a break hint of its own.
    formatted_elements(f, E::of(s));
    f.print_string("):");
    f.print_string(s->coll_type->name);
    return Value();
}

Value upobval1_outBuffer_string_string_string_funct_seq(std::string& b, const std::string& open,
                                                        const std::string& sep, const std::string& close, Funct* g,
                                                        CollRecord* s) {
    plain_with(b, open, sep, close, g, E::of(s));
    return Value();
}

Value pobval1_outBufferF_int_string_string_string_funct_seq(Format::Formatter& f, int32_t indent,
                                                            const std::string& open, const std::string& sep,
                                                            const std::string& close, Funct* g, CollRecord* s) {
    formatted_with(f, indent, open, sep, close, g, E::of(s));
    return Value();
}

namespace {

// The printers of this module's kinds in the lists of the printing
// dispatchers.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // Seq as the last kind selects these cases; the kinds before it are the same in each
    // collection module that adds to these lists.
    return {
        {"uprbval", 2, {VYR_MODULE_CASE(uprbval_outBuffer_seq, P::Host, P::Seq)}},
        {"pfbval", 2, {VYR_MODULE_CASE(pfbval_outBufferF_seq, P::Host, P::Seq)}},
        {"upobval1",
         6,
         {VYR_MODULE_CASE(upobval1_outBuffer_string_string_string_funct_seq, P::Host, P::String, P::String, P::String,
                          P::Funct, P::Seq)}},
        {"pobval1",
         7,
         {VYR_MODULE_CASE(pobval1_outBufferF_int_string_string_string_funct_seq, P::Host, P::Int, P::String, P::String,
                          P::String, P::Funct, P::Seq)}},
    };
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: printer_seq.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 15:00:00 $");
    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace Printer_seq
