#include "coll/printer_array.h"

#include "builtins/dispatch.h"
#include "coll/elem_array.h"
#include "coll/printer_seq.h"
#include "core/global.h"
#include "core/type.h"

namespace Printer_array {

namespace E = Elem_array;

Value uprbval_outBuffer_array(std::string& b, CollRecord* a) {
    const auto& e = E::of(a);
    b += "[| ";
    Printer_seq::plain_elements(b, e);
    b += e.empty() ? "|]:" : " |]:";
    b += a->coll_type->name;
    return Value();
}

Value pfbval_outBufferF_array(Format::Formatter& f, CollRecord* a) {
    const auto& e = E::of(a);
    f.print_string("[| ");
    Printer_seq::formatted_elements(f, e);
    f.print_string(e.empty() ? "|]:" : " |]:");
    f.print_string(a->coll_type->name);
    return Value();
}

Value upobval1_outBuffer_string_string_string_funct_array(std::string& b, const std::string& open,
                                                          const std::string& sep, const std::string& close,
                                                          Funct* g, CollRecord* a) {
    Printer_seq::plain_with(b, open, sep, close, g, E::of(a));
    return Value();
}

Value pobval1_outBufferF_int_string_string_string_funct_array(Format::Formatter& f, int32_t indent,
                                                              const std::string& open, const std::string& sep,
                                                              const std::string& close, Funct* g, CollRecord* a) {
    Printer_seq::formatted_with(f, indent, open, sep, close, g, E::of(a));
    return Value();
}

void init() {
    Global::register_version("$RCSfile: printer_array.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 15:00:00 $");
    namespace P = Dispatch::P;
    VYR_REGISTER_AS("Printer_array._uprbval_'outBuffer_array", uprbval_outBuffer_array, P::Host, P::Array);
    VYR_REGISTER_AS("Printer_array._pfbval_'outBufferF_array", pfbval_outBufferF_array, P::Host, P::Array);
    VYR_REGISTER_AS("Printer_array._upobval1_'outBuffer_string_string_string_funct_array",
                    upobval1_outBuffer_string_string_string_funct_array, P::Host, P::String, P::String, P::String,
                    P::Funct, P::Array);
    VYR_REGISTER_AS("Printer_array._pobval1_'outBufferF_int_string_string_string_funct_array",
                    pobval1_outBufferF_int_string_string_string_funct_array, P::Host, P::Int, P::String, P::String,
                    P::String, P::Funct, P::Array);
}

}  // namespace Printer_array
