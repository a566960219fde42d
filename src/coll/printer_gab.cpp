#include "coll/printer_gab.h"

#include "builtins/dispatch.h"
#include "coll/core_gab.h"
#include "coll/printer_bag.h"
#include "coll/printer_seq.h"
#include "core/global.h"
#include "core/type.h"

namespace Printer_gab {

Value uprbval_outBuffer_gab(std::string& b, CollRecord* s) {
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
    Printer_seq::plain_with(b, open, sep, close, g, Core_gab::elements_g(Core_gab::of(s)));
    return Value();
}

Value pobval1_outBufferF_int_string_string_string_funct_gab(Format::Formatter& f, int32_t indent,
                                                            const std::string& open, const std::string& sep,
                                                            const std::string& close, Funct* g, CollRecord* s) {
    Printer_seq::formatted_with(f, indent, open, sep, close, g, Core_gab::elements_g(Core_gab::of(s)));
    return Value();
}

void init() {
    Global::register_version("$RCSfile: printer_gab.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 16:00:00 $");
    namespace P = Dispatch::P;
    VYR_REGISTER_AS("Printer_gab._uprbval_'outBuffer_gab", uprbval_outBuffer_gab, P::Host, P::Gab);
    VYR_REGISTER_AS("Printer_gab._pfbval_'outBufferF_gab", pfbval_outBufferF_gab, P::Host, P::Gab);
    VYR_REGISTER_AS("Printer_gab._upobval1_'outBuffer_string_string_string_funct_gab",
                    upobval1_outBuffer_string_string_string_funct_gab, P::Host, P::String, P::String, P::String,
                    P::Funct, P::Gab);
    VYR_REGISTER_AS("Printer_gab._pobval1_'outBufferF_int_string_string_string_funct_gab",
                    pobval1_outBufferF_int_string_string_string_funct_gab, P::Host, P::Int, P::String, P::String,
                    P::String, P::Funct, P::Gab);
}

}  // namespace Printer_gab
