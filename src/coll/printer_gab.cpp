/*
 * Writes a gab as text by fetching its contents from Core_gab and passing them to layouts kept
 * elsewhere. The plain and formatted printers give pairs of count and value to Printer_bag, so a
 * change of the entry layout there changes gabs as well. The two with an element function give the
 * bare values to Printer_seq.
 */
#include "coll/printer_gab.h"

#include "builtins/dispatch.h"
#include "coll/core_gab.h"
#include "coll/printer_bag.h"
#include "coll/printer_seq.h"
#include "core/global.h"
#include "core/type.h"

#define VYR_MODULE "Printer_gab"

namespace Printer_gab {

Value uprbval_outBuffer_gab(std::string& b, CollRecord* s) {
    // Counts may be negative, and the sign is simply part of the count's text: a count of -3 on
    // the value 4 gives "-3.4".
    Printer_bag::plain_entries(b, Core_gab::elements_occ_g(Core_gab::of(s)), s->coll_type->name);
    return Value();
}

Value pfbval_outBufferF_gab(Format::Formatter& f, CollRecord* s) {
    Printer_bag::formatted_entries(f, Core_gab::elements_occ_g(Core_gab::of(s)), s->coll_type->name);
    return Value();
}

Value upobval1_outBuffer_string_string_string_funct_gab(std::string& b, const std::string& open,
                                                        const std::string& sep, const std::string& close, Funct* g,
                                                        CollRecord* s) {
    // g runs once per value whatever its count. Counts of 2 on 1 and -1 on 5, with "[", ";", "]"
    // and a g that returns its argument, give "[ 1;5 ]".
    Printer_seq::plain_with(b, open, sep, close, g, Core_gab::elements_g(Core_gab::of(s)));
    return Value();
}

Value pobval1_outBufferF_int_string_string_string_funct_gab(Format::Formatter& f, int32_t indent,
                                                            const std::string& open, const std::string& sep,
                                                            const std::string& close, Funct* g, CollRecord* s) {
    Printer_seq::formatted_with(f, indent, open, sep, close, g, Core_gab::elements_g(Core_gab::of(s)));
    return Value();
}

namespace {

// The printers of this module's kinds in the lists of the printing
// dispatchers.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // These names are the same as in the other printer modules; the last kind, Gab, is what tells
    // these cases from theirs.
    return {
        {"uprbval", 2, {VYR_MODULE_CASE(uprbval_outBuffer_gab, P::Host, P::Gab)}},
        {"pfbval", 2, {VYR_MODULE_CASE(pfbval_outBufferF_gab, P::Host, P::Gab)}},
        {"upobval1",
         6,
         {VYR_MODULE_CASE(upobval1_outBuffer_string_string_string_funct_gab, P::Host, P::String, P::String, P::String,
                          P::Funct, P::Gab)}},
        {"pobval1",
         7,
         {VYR_MODULE_CASE(pobval1_outBufferF_int_string_string_string_funct_gab, P::Host, P::Int, P::String, P::String,
                          P::String, P::Funct, P::Gab)}},
    };
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: printer_gab.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 16:00:00 $");
    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace Printer_gab
