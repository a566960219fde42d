// The printers of sets, in ascending element order:
//
//   plain       (1, 2, 3):'set
//   formatted   "(@[<hov>" elements ",@ " ... "@]):" type name
//   with g      "%s " open, g(e) separated by sep, " %s" close
//   formatted   a box of the given indentation: open, g(e) separated by
//   with g      sep and a cut hint, " " close, the box closed, a cut hint
//
// The layout is the sequences' (Printer_seq).  Every printer returns the
// plain undefined value.
#pragma once

#include <cstdint>
#include <string>

#include "core/format.h"
#include "core/valeur.h"

namespace Printer_set {

Value uprbval_outBuffer_set(std::string& b, CollRecord* s);
Value pfbval_outBufferF_set(Format::Formatter& f, CollRecord* s);
Value upobval1_outBuffer_string_string_string_funct_set(std::string& b, const std::string& open,
                                                        const std::string& sep, const std::string& close, Funct* g,
                                                        CollRecord* s);
Value pobval1_outBufferF_int_string_string_string_funct_set(Format::Formatter& f, int32_t indent,
                                                            const std::string& open, const std::string& sep,
                                                            const std::string& close, Funct* g, CollRecord* s);

// Start-up: registers the four printers.
void init();

}  // namespace Printer_set
