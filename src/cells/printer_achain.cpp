/*
 * Prints abstract cells and chains, either by appending to a plain string or by driving a
 * Format::Formatter that chooses the line breaks. Cells are printed as the text Core_achain makes
 * for them. Chains come in two shapes: the full one walks the table and writes coefficient and
 * cell pairs, and the one with a function g first gathers the coefficients and then prints only
 * their images. init() offers these functions to the printing dispatchers, which pick one by the
 * kinds of the arguments.
 */
#include "cells/printer_achain.h"

#include "builtins/dispatch.h"
#include "cells/core_achain.h"
#include "coll/printer_seq.h"
#include "core/depth_guard.h"
#include "core/global.h"
#include "core/printer.h"
#include "core/type.h"

#define VYR_MODULE "Printer_achain"

namespace Printer_achain {

namespace {

using Core_achain::Binding;

// Takes its order from to_list, not from iter, which is why the forms with g run opposite to the
// full forms: a chain printed as v1 @ c1, v2 @ c2 gives the vector v2, v1 here.
std::vector<Value> coefficients(CollRecord* ch) {
    std::vector<Value> v;
    for (const Binding& b : Core_achain::to_list(Core_achain::table(ch))) v.push_back(b.coef);
    return v;
}

}  // namespace

Value uprbval_outBuffer_acell(std::string& b, Payload* c) {
    b += Core_achain::string_of_acell(Core_achain::of(c));
    return Value();
}

Value pfbval_outBufferF_acell(Format::Formatter& f, Payload* c) {
    // The AcellText temporary lives until the end of this statement, so its view has to be
    // consumed inside it and must not be kept in a variable.
    f.print_string(Core_achain::AcellText(Core_achain::of(c)).view());
    return Value();
}

// A cell has no coefficients to map, so the three delimiters and g are ignored, g is never called,
// and the text is the same as that of the printer without g.
Value upobval1_outBuffer_string_string_string_funct_acell(std::string& b, const std::string&, const std::string&,
                                                          const std::string&, Funct*, Payload* c) {
    return uprbval_outBuffer_acell(b, c);
}

// As in the plain form, the indentation, the delimiters and g play no part; the cell goes out as
// one string without a box of its own.
Value pobval1_outBufferF_int_string_string_string_funct_acell(Format::Formatter& f, int32_t, const std::string&,
                                                              const std::string&, const std::string&, Funct*,
                                                              Payload* c) {
    return pfbval_outBufferF_acell(f, c);
}

// The level object is held for the whole function, so it also covers the printing of coefficients,
// which may themselves be nested values.
Value uprbval_outBuffer_achain(std::string& b, CollRecord* ch) {
    Depth_guard::Level level("print");
    const Core_achain::Table& t = Core_achain::table(ch);
    b += ch->coll_type->name;
    b += ":{|";
    // The last binding is the one after which the count reaches 0.
    int left = Core_achain::size(t);
    // The count decides what follows each pair. With two bindings it falls to 1 after the first,
    // giving ", ", and to 0 after the second, giving " ", hence T:{|v1 @ c1, v2 @ c2 |}. An empty
    // chain never enters the callback and gives T:{||}. This relies on size() agreeing with the
    // number of bindings iter visits.
    Core_achain::iter(
        [&](Core_achain::Acell* c, const Value& v) {
            Printer::uprbval2(b, v);
            b += " @ ";
            b += Core_achain::AcellText(c).view();
            b += --left == 0 ? " " : ", ";
        },
        t);
    b += "|}";
    return Value();
}

Value pfbval_outBufferF_achain(Format::Formatter& f, CollRecord* ch) {
    Depth_guard::Level level("print");
    const Core_achain::Table& t = Core_achain::table(ch);
    // Two boxes are opened here and both are closed by the final fprintf after the loop, so the
    // two format strings must be changed together. In these strings @[ opens a box, @, is a
    // possible line break and @@ prints a single @.
    Format::fprintf(f, "%s:@[<hv>{| @[<hv>", ch->coll_type->name);
    int left = Core_achain::size(t);
    Core_achain::iter(
        [&](Core_achain::Acell* c, const Value& v) {
            Format::fprintf(
                f, "%a @@ %s", [&v](Format::Formatter& g) { Printer::pfbvalue2(g, v); },
                Core_achain::string_of_acell(c));
            // Unlike the plain form, nothing is written after the last pair, because the closing
            // format string already starts with the space.
            if (--left != 0) Format::fprintf(f, ",@,");
        },
        t);
    Format::fprintf(f, " @]@,|}@]");
    return Value();
}

Value upobval1_outBuffer_string_string_string_funct_achain(std::string& b, const std::string& open,
                                                           const std::string& sep, const std::string& close, Funct* g,
                                                           CollRecord* ch) {
    Printer_seq::plain_with(b, open, sep, close, g, coefficients(ch));
    return Value();
}

Value pobval1_outBufferF_int_string_string_string_funct_achain(Format::Formatter& f, int32_t indent,
                                                               const std::string& open, const std::string& sep,
                                                               const std::string& close, Funct* g, CollRecord* ch) {
    Depth_guard::Level level("print");
    // The vector is complete before g is first called, so the loop below does not walk the chain's
    // table while user code runs.
    std::vector<Value> v = coefficients(ch);
    f.open_box(Format::BoxKind::B, indent);
    // The delimiters are passed as %s arguments, so an @ or % inside them is printed as it stands
    // and is not read as a formatting command. With no coefficients the loop is skipped and the
    // two spaces, one after open and one before close, stand side by side.
    Format::fprintf(f, "%s ", open);
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) Format::fprintf(f, "%s@,", sep);
        Value x = g->call(v[i]);
        Printer::pfbvalue2(f, x);
    }
    Format::fprintf(f, " %s@]@,", close);
    return Value();
}

namespace {

// The printers of this module's kinds in the lists of the printing
// dispatchers.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // The number in each entry is the argument count of the dispatcher and equals the length of
    // each pattern under it: pobval1 has host, int, three strings, function and cell or chain,
    // which makes 7. A pattern must follow the parameter order of the function it names.
    return {
        {"uprbval",
         2,
         {VYR_MODULE_CASE(uprbval_outBuffer_acell, P::Host, P::Acell),
          VYR_MODULE_CASE(uprbval_outBuffer_achain, P::Host, P::Achain)}},
        {"pfbval",
         2,
         {VYR_MODULE_CASE(pfbval_outBufferF_acell, P::Host, P::Acell),
          VYR_MODULE_CASE(pfbval_outBufferF_achain, P::Host, P::Achain)}},
        {"upobval1",
         6,
         {VYR_MODULE_CASE(upobval1_outBuffer_string_string_string_funct_acell, P::Host, P::String, P::String, P::String,
                          P::Funct, P::Acell),
          VYR_MODULE_CASE(upobval1_outBuffer_string_string_string_funct_achain, P::Host, P::String, P::String,
                          P::String, P::Funct, P::Achain)}},
        {"pobval1",
         7,
         {VYR_MODULE_CASE(pobval1_outBufferF_int_string_string_string_funct_acell, P::Host, P::Int, P::String,
                          P::String, P::String, P::Funct, P::Acell),
          VYR_MODULE_CASE(pobval1_outBufferF_int_string_string_string_funct_achain, P::Host, P::Int, P::String,
                          P::String, P::String, P::Funct, P::Achain)}},
    };
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: printer_achain.cpp,v $", "$Revision: 1.1 $", "$Date: 2027-01-04 10:00:00 $");
    // The function itself is passed, not its result, so the list is built when Dispatch calls it.
    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace Printer_achain
