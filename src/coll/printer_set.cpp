#include "coll/printer_set.h"

#include "builtins/dispatch.h"
#include "coll/core_set.h"
#include "coll/printer_seq.h"
#include "core/global.h"
#include "core/type.h"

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
    Printer_seq::plain_with(b, open, sep, close, g, elements(s));
    return Value();
}

Value pobval1_outBufferF_int_string_string_string_funct_set(Format::Formatter& f, int32_t indent,
                                                            const std::string& open, const std::string& sep,
                                                            const std::string& close, Funct* g, CollRecord* s) {
    Printer_seq::formatted_with(f, indent, open, sep, close, g, elements(s));
    return Value();
}

void init() {
    Global::register_version("$RCSfile: printer_set.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 16:00:00 $");
    namespace P = Dispatch::P;
    VYR_REGISTER_AS("Printer_set._uprbval_'outBuffer_set", uprbval_outBuffer_set, P::Host, P::Set);
    VYR_REGISTER_AS("Printer_set._pfbval_'outBufferF_set", pfbval_outBufferF_set, P::Host, P::Set);
    VYR_REGISTER_AS("Printer_set._upobval1_'outBuffer_string_string_string_funct_set",
                    upobval1_outBuffer_string_string_string_funct_set, P::Host, P::String, P::String, P::String,
                    P::Funct, P::Set);
    VYR_REGISTER_AS("Printer_set._pobval1_'outBufferF_int_string_string_string_funct_set",
                    pobval1_outBufferF_int_string_string_string_funct_set, P::Host, P::Int, P::String, P::String,
                    P::String, P::Funct, P::Set);
}

}  // namespace Printer_set
