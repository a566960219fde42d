/*
 * Writes a record as its keys and values, in plain or formatted form. The four printers share
 * each_field, which walks the record's tree and marks the first field so that separators fall
 * between fields. They differ in how they treat an undefined value: the two with fixed braces stop
 * after the key, the two with the caller's texts print the value regardless.
 */
#include "coll/printer_rec.h"

#include "builtins/dispatch.h"
#include "coll/core_rec.h"
#include "core/global.h"
#include "core/printer.h"

#define VYR_MODULE "Printer_rec"

namespace Printer_rec {

namespace {

using Core_rec::N;

// The fields of r, held for the printing (a printed value may run code).
template <class F>
void each_field(CollRecord* r, F&& f) {
    // t keeps the tree that was current at the start, so the walk goes on over the same nodes if a
    // printed value runs code that updates the record.
    Core_rec::T t = Core_rec::of(r);
    bool first = true;
    Core_rec::Tree::iter(t, [&](const N& n) {
        f(n, first);
        first = false;
    });
}

}  // namespace

Value uprbval_outBuffer_rec(std::string& b, CollRecord* r) {
    b += "{ ";
    each_field(r, [&](const N& n, bool first) {
        if (!first) b += ", ";
        Printer::uprbval2(b, n.k);
        // Leaves only the callback, not the walk: each_field still clears first and moves on. With
        // a = 1 and b undefined, " = " is written for a alone and the next field still gets its ",
        // ".
        if (n.p.is_undef()) return;
        b += " = ";
        Printer::uprbval2(b, n.p);
    });
    b += " }";
    return Value();
}

Value pfbval_outBufferF_rec(Format::Formatter& f, CollRecord* r) {
    f.print_string("{ ");
    f.open_box(Format::BoxKind::HOV, 0);
    each_field(r, [&](const N& n, bool first) {
        if (!first) {
            f.print_string(",");
            f.print_space();
        }
        Printer::pfbvalue2(f, n.k);
        if (n.p.is_undef()) return;
        f.print_string(" = ");
        Printer::pfbvalue2(f, n.p);
    });
    // The box ends before the space hint, so the break ahead of "}" belongs to whatever box
    // surrounds the record, as does the cut after it.
    f.close_box();
    f.print_space();
    f.print_string("}");
    f.print_cut();
    return Value();
}

// The Funct parameter is unnamed because keys and values are printed as they are; it stays in the
// signature to match the six kinds of the upobval1 case.
Value upobval1_outBuffer_string_string_string_funct_rec(std::string& b, const std::string& open,
                                                        const std::string& sep, const std::string& close, Funct*,
                                                        CollRecord* r) {
    b += open;
    b += ' ';
    each_field(r, [&](const N& n, bool first) {
        if (!first) b += sep;
        Printer::uprbval2(b, n.k);
        // No test for undefined here, so each field has the form key, " = ", value.
        b += " = ";
        Printer::uprbval2(b, n.p);
    });
    b += ' ';
    b += close;
    return Value();
}

Value pobval1_outBufferF_int_string_string_string_funct_rec(Format::Formatter& f, int32_t indent,
                                                            const std::string& open, const std::string& sep,
                                                            const std::string& close, Funct*, CollRecord* r) {
    f.open_box(Format::BoxKind::B, indent);
    f.print_string(open);
    f.print_string(" ");
    each_field(r, [&](const N& n, bool first) {
        if (!first) f.print_string(sep);
        // Comes before the first field too, so a line may break right after open and its blank.
        // Later fields have sep ahead of the cut, which leaves sep at the end of the line.
        f.print_cut();
        Printer::pfbvalue2(f, n.k);
        f.print_string(" = ");
        Printer::pfbvalue2(f, n.p);
    });
    f.print_string(" ");
    f.print_string(close);
    f.close_box();
    f.print_cut();
    return Value();
}

namespace {

// The printers of this module's kinds in the lists of the printing
// dispatchers.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // Funct stays among the kinds of the last two cases although those printers ignore it, since
    // callers pass it for each kind of collection.
    return {
        {"uprbval", 2, {VYR_MODULE_CASE(uprbval_outBuffer_rec, P::Host, P::Rec)}},
        {"pfbval", 2, {VYR_MODULE_CASE(pfbval_outBufferF_rec, P::Host, P::Rec)}},
        {"upobval1",
         6,
         {VYR_MODULE_CASE(upobval1_outBuffer_string_string_string_funct_rec, P::Host, P::String, P::String, P::String,
                          P::Funct, P::Rec)}},
        {"pobval1",
         7,
         {VYR_MODULE_CASE(pobval1_outBufferF_int_string_string_string_funct_rec, P::Host, P::Int, P::String, P::String,
                          P::String, P::Funct, P::Rec)}},
    };
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: printer_rec.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 16:00:00 $");
    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace Printer_rec
