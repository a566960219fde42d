// The printers of labelled graphs, nodes in index (label) order:
//   plain       "[\ta := 1 :> b\n\tb := 2 :> \n\n] : 'grf\n", "[ ] : 'grf\n"
//   formatted   "[ a := 1 :> b; b := 2 ] : 'grf" (a node of undefined value
//               shows no ":=", a node without neighbours no ":>")
//   value list  the values only, each through the given function, between
//               the given delimiters (pobval; grf has no pobval1 case)
// Neighbours are written by label, joined by ", ".
#pragma once

#include <cstdint>
#include <string>

#include "core/format.h"
#include "core/valeur.h"

namespace Printer_grf {

Value uprbval_outBuffer_grf(std::string& b, CollRecord* g);
Value pfbval_outBufferF_grf(Format::Formatter& f, CollRecord* g);
Value pobval_outBufferF_int_string_string_string_funct_grf(Format::Formatter& f, int32_t indent,
                                                           const std::string& open, const std::string& sep,
                                                           const std::string& close, Funct* fn, CollRecord* g);
// The plain form's texts on a formatter, values in their formatted
// rendering.
void formatted_print(Format::Formatter& f, CollRecord* g);

// Start-up: registers the three printers.
void init();

}  // namespace Printer_grf
