// The printers of formal integer combinations, in ascending value order:
//
//   plain       one entry "%i.%a" (count, a point, the value) per value,
//               separated by ", ", between "(" and "):" and the type's
//               name: (2.1, -1.5):'gab
//   formatted   "(@[<hov>" entries "%i.%a,@ " ... the last "%i.%a" "@]):" name
//   with g      the sequences' layout over the values (counts not shown)
//   formatted   the sequences' formatted layout over the values
//   with g
//
// Every printer returns the plain undefined value.
#pragma once

#include <cstdint>
#include <string>

#include "core/format.h"
#include "core/valeur.h"

namespace Printer_gab {

Value uprbval_outBuffer_gab(std::string& b, CollRecord* s);
Value pfbval_outBufferF_gab(Format::Formatter& f, CollRecord* s);
Value upobval1_outBuffer_string_string_string_funct_gab(std::string& b, const std::string& open,
                                                        const std::string& sep, const std::string& close, Funct* g,
                                                        CollRecord* s);
Value pobval1_outBufferF_int_string_string_string_funct_gab(Format::Formatter& f, int32_t indent,
                                                            const std::string& open, const std::string& sep,
                                                            const std::string& close, Funct* g, CollRecord* s);

// Start-up: registers the four printers.
void init();

}  // namespace Printer_gab
