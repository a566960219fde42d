/*
 * Writes group positions and the fields that bind values to them. A position becomes text through
 * one helper, which the position printers and the two field printers that show positions share.
 * The four field printers walk the bindings through each_binding, which works on a copy of the
 * table and tells the callback whether it is at the first binding, so that separators fall only
 * between bindings. Printing a value or calling the element function can run other code, which is
 * why the copy is taken before the first callback.
 */
#include "coll/printer_gbf.h"

#include "builtins/dispatch.h"
#include "coll/core_gbf.h"
#include "coll/type_gbf.h"
#include "core/depth_guard.h"
#include "core/global.h"
#include "core/printer.h"

#define VYR_MODULE "Printer_gbf"

namespace Printer_gbf {

namespace {

// Joins the group's name, a mark and the slots. Only the opening mark tells a point from a vector,
// as both end in '>': for slots 2, 0, 0 where point(v) is false, the text after the name is
// ":|2,0,0>".
std::string text(const Core_gbf::Vec& v, const Core_gbf::Presentation& p) {
    std::string s = Type_gbf::name_from_presentation(p);
    s += Core_gbf::point(v) ? ":<" : ":|";
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) s += ',';
        s += std::to_string(v[i]);
    }
    s += '>';
    return s;
}

// The bindings of the field, on a copy of its table (printing a value may
// run code that changes the field in place).
template <class F>
void each_binding(CollRecord* g, F&& f) {
    Core_gbf::Field& fld = Core_gbf::field_of(g);
    // The walk uses t and never returns to fld.table, so a callback that rebinds or removes
    // entries of the field can't disturb the iteration. Such changes don't show in the current
    // print.
    Core_gbf::Cells t = fld.table.copy();
    bool first = true;
    t.iter([&](const Core_gbf::Vec& k, const Value& v) {
        f(k, v, *fld.p, first);
        // Cleared after the callback, so exactly one call sees first as true, and none does when
        // the table is empty.
        first = false;
    });
}

}  // namespace

std::string position_text(Payload* p) {
    // The cast is unchecked: p must be a non-null Position payload, which the Posgbf kind in the
    // dispatch case stands for.
    const auto& pos = *static_cast<const Core_gbf::Position*>(p);
    return text(pos.v, *pos.p);
}

Value uprbval_outBuffer_posgbf(std::string& b, Payload* p) {
    b += position_text(p);
    return Value();
}

Value pfbval_outBufferF_posgbf(Format::Formatter& f, Payload* p) {
    f.print_string(position_text(p));
    return Value();
}

Value uprbval_outBuffer_gbf(std::string& b, CollRecord* g) {
    // level lives until the function returns, so the printing of nested values takes place inside
    // it.
    Depth_guard::Level level("print");
    b += g->coll_type->name;
    b += ":{| ";
    each_binding(g, [&](const Core_gbf::Vec& k, const Value& v, const Core_gbf::Presentation& p, bool first) {
        if (!first) b += ", ";
        Printer::uprbval2(b, v);
        b += " @ ";
        b += text(k, p);
    });
    // The opening and closing texts each bring their own blank, so a field without bindings prints
    // as "{|  |}" with two blanks after its type name and colon.
    b += " |}";
    return Value();
}

Value pfbval_outBufferF_gbf(Format::Formatter& f, CollRecord* g) {
    Depth_guard::Level level("print");
    f.print_string(g->coll_type->name);
    f.print_string(":");
    f.open_box(Format::BoxKind::HV, 0);
    f.print_string("{| ");
    f.open_box(Format::BoxKind::HV, 0);
    each_binding(g, [&](const Core_gbf::Vec& k, const Value& v, const Core_gbf::Presentation& p, bool first) {
        if (!first) {
            // The blank is literal text and the cut adds none, so on one line the entries are
            // separated by exactly ", ".
            f.print_string(", ");
            f.print_cut();
        }
        Printer::pfbvalue2(f, v);
        f.print_string(" @ ");
        f.print_string(text(k, p));
    });
    f.print_string(" ");
    // The inner box holds the entries alone. It is closed before the cut so that the break ahead
    // of "|}" belongs to the outer box, opened just before "{|".
    f.close_box();
    f.print_cut();
    f.print_string("|}");
    f.close_box();
    return Value();
}

Value upobval1_outBuffer_string_string_string_funct_gbf(std::string& b, const std::string& open,
                                                        const std::string& sep, const std::string& close, Funct* fn,
                                                        CollRecord* g) {
    Depth_guard::Level level("print");
    // Holds fn for the whole walk, since a call may run code that drops other references to it.
    Rc<Funct> keep(fn);
    b += open;
    each_binding(g, [&](const Core_gbf::Vec&, const Value& v, const Core_gbf::Presentation&, bool first) {
        if (!first) b += sep;
        // Unlike the sequence layout, no blanks are added inside the texts: values 1 and 2 with
        // "[", ";", "]" and an fn that returns its argument give "[1;2]".
        Printer::uprbval2(b, fn->call(v));
    });
    b += close;
    return Value();
}

Value pobval1_outBufferF_int_string_string_string_funct_gbf(Format::Formatter& f, int32_t indent,
                                                            const std::string& open, const std::string& sep,
                                                            const std::string& close, Funct* fn, CollRecord* g) {
    Depth_guard::Level level("print");
    Rc<Funct> keep(fn);
    // Three boxes are opened and must be closed in turn: the outer one carries the caller's
    // indentation, the middle one spans open to close, and the inner one holds the values. The cut
    // before close comes after the inner box ends, so it breaks in the middle one.
    f.open_box(Format::BoxKind::B, indent);
    f.open_box(Format::BoxKind::HV, 0);
    f.print_string(open);
    f.open_box(Format::BoxKind::HV, 0);
    each_binding(g, [&](const Core_gbf::Vec&, const Value& v, const Core_gbf::Presentation&, bool first) {
        if (!first) {
            f.print_string(sep);
            f.print_cut();
        }
        Printer::pfbvalue2(f, fn->call(v));
    });
    f.close_box();
    f.print_cut();
    f.print_string(close);
    f.close_box();
    f.close_box();
    return Value();
}

namespace {

// The printers of this module's kinds in the lists of the printing
// dispatchers.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // The uprbval and pfbval lists have two cases each, for positions and for fields, told apart
    // by their second kind.
    return {
        {"uprbval",
         2,
         {VYR_MODULE_CASE(uprbval_outBuffer_posgbf, P::Host, P::Posgbf),
          VYR_MODULE_CASE(uprbval_outBuffer_gbf, P::Host, P::Gbf)}},
        {"pfbval",
         2,
         {VYR_MODULE_CASE(pfbval_outBufferF_posgbf, P::Host, P::Posgbf),
          VYR_MODULE_CASE(pfbval_outBufferF_gbf, P::Host, P::Gbf)}},
        {"upobval1",
         6,
         {VYR_MODULE_CASE(upobval1_outBuffer_string_string_string_funct_gbf, P::Host, P::String, P::String, P::String,
                          P::Funct, P::Gbf)}},
        {"pobval1",
         7,
         {VYR_MODULE_CASE(pobval1_outBufferF_int_string_string_string_funct_gbf, P::Host, P::Int, P::String, P::String,
                          P::String, P::Funct, P::Gbf)}},
    };
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: printer_gbf.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 17:00:00 $");
    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace Printer_gbf
