// The text forms of the scalar kinds, for the print dispatchers.
//
// Two targets produce the same characters: the plain-style text buffer
// (members named after uprbval and upobval1) and the formatter (members
// named after pfbval and pobval1).  Two styles: the value style writes a
// symbol with a leading backquote, the element style (the printers of
// collection elements) the bare name; everything else is the same in both:
// "<undef>" or "<undef: reason>", "%d", the big integer in base 10,
// "true"/"false", the "%F" float text, the string's bytes as they are, and
// "[funct]".  Every member returns the plain undefined value; printing never
// fails.  The arguments of the element-style members other than the target
// and the payload are the collections' and are ignored here.
//
// Naming rule: `_uprbval_'outBuffer_int` is uprbval_outBuffer_int (the
// leading underscore and the apostrophe dropped).
#pragma once

#include <cstdint>
#include <string>

#include <gmpxx.h>

#include "core/format.h"
#include "core/valeur.h"

namespace Printer_scalar {

// The value-style and element-style texts of a scalar value (undef to
// funct); other kinds give their kind name in angle brackets.
std::string text_value(const Value& v);
std::string text_element(const Value& v);
std::string text_undef(const std::string& reason);

#define VYR_PRINTER_SCALAR_MEMBERS(kind, T)                                                                  \
    Value uprbval_outBuffer_##kind(std::string& b, T x);                                                     \
    Value pfbval_outBufferF_##kind(Format::Formatter& f, T x);                                               \
    Value upobval1_outBuffer_string_string_string_funct_##kind(std::string& b, const std::string&,           \
                                                               const std::string&, const std::string&,       \
                                                               Funct*, T x);                                 \
    Value pobval1_outBufferF_int_string_string_string_funct_##kind(Format::Formatter& f, int32_t,            \
                                                                   const std::string&, const std::string&,   \
                                                                   const std::string&, Funct*, T x);
VYR_PRINTER_SCALAR_MEMBERS(undef, const std::string&)
VYR_PRINTER_SCALAR_MEMBERS(int, int32_t)
VYR_PRINTER_SCALAR_MEMBERS(bint, const mpz_class&)
VYR_PRINTER_SCALAR_MEMBERS(bool, bool)
VYR_PRINTER_SCALAR_MEMBERS(float, double)
VYR_PRINTER_SCALAR_MEMBERS(string, const std::string&)
VYR_PRINTER_SCALAR_MEMBERS(symbol, const std::string&)
VYR_PRINTER_SCALAR_MEMBERS(funct, Funct*)
#undef VYR_PRINTER_SCALAR_MEMBERS

}  // namespace Printer_scalar
