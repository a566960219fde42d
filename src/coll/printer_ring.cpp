#include "coll/printer_ring.h"

#include "builtins/dispatch.h"
#include "coll/core_ring.h"
#include "coll/printer_seq.h"
#include "core/global.h"
#include "core/type.h"

namespace Printer_ring {

Value uprbval_outBuffer_ring(std::string& b, CollRecord* r) {
    b += '(';
    Printer_seq::plain_elements(b, Core_ring::of(r).elems());
    b += "):";
    b += r->coll_type->name;
    return Value();
}

Value pfbval_outBufferF_ring(Format::Formatter& f, CollRecord* r) {
    f.print_string("(");
    Printer_seq::formatted_elements(f, Core_ring::of(r).elems());
    f.print_string("):");
    f.print_string(r->coll_type->name);
    return Value();
}

Value upobval1_outBuffer_string_string_string_funct_ring(std::string& b, const std::string& open,
                                                         const std::string& sep, const std::string& close, Funct* g,
                                                         CollRecord* r) {
    Printer_seq::plain_with(b, open, sep, close, g, Core_ring::of(r).elems());
    return Value();
}

Value pobval1_outBufferF_int_string_string_string_funct_ring(Format::Formatter& f, int32_t indent,
                                                             const std::string& open, const std::string& sep,
                                                             const std::string& close, Funct* g, CollRecord* r) {
    Printer_seq::formatted_with(f, indent, open, sep, close, g, Core_ring::of(r).elems());
    return Value();
}

void init() {
    Global::register_version("$RCSfile: printer_ring.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 15:00:00 $");
    namespace P = Dispatch::P;
    VYR_REGISTER_AS("Printer_ring._uprbval_'outBuffer_ring", uprbval_outBuffer_ring, P::Host, P::Ring);
    VYR_REGISTER_AS("Printer_ring._pfbval_'outBufferF_ring", pfbval_outBufferF_ring, P::Host, P::Ring);
    VYR_REGISTER_AS("Printer_ring._upobval1_'outBuffer_string_string_string_funct_ring",
                    upobval1_outBuffer_string_string_string_funct_ring, P::Host, P::String, P::String, P::String,
                    P::Funct, P::Ring);
    VYR_REGISTER_AS("Printer_ring._pobval1_'outBufferF_int_string_string_string_funct_ring",
                    pobval1_outBufferF_int_string_string_string_funct_ring, P::Host, P::Int, P::String, P::String,
                    P::String, P::Funct, P::Ring);
}

}  // namespace Printer_ring
