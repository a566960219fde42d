// The four printers of records.  Fields are printed in ascending key order,
// a field as its key, then " = " and its value, or the key alone when the
// value is undefined (except in the two printers with the caller's texts,
// which print every value):
//   plain       { `a = 1, `b }
//   formatted   "{ @[<hov>" fields ",@ " ... "@]@ }@,"
//   with texts  "%s " open, fields "%s%a = %a" with the separator, " %s" close
//   formatted   an ordinary box of the given indentation: open, fields
//   with texts  "%s@,%a = %a", " %s@]@," close
// The element function of the last two is not used.  Every printer
// returns the plain undefined value.
#pragma once

#include <cstdint>
#include <string>

#include "core/format.h"
#include "core/valeur.h"

namespace Printer_rec {

Value uprbval_outBuffer_rec(std::string& b, CollRecord* r);
Value pfbval_outBufferF_rec(Format::Formatter& f, CollRecord* r);
Value upobval1_outBuffer_string_string_string_funct_rec(std::string& b, const std::string& open,
                                                        const std::string& sep, const std::string& close, Funct* g,
                                                        CollRecord* r);
Value pobval1_outBufferF_int_string_string_string_funct_rec(Format::Formatter& f, int32_t indent,
                                                            const std::string& open, const std::string& sep,
                                                            const std::string& close, Funct* g, CollRecord* r);

// Start-up: registers the four printers.
void init();

}  // namespace Printer_rec
