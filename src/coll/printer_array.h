// The printers of arrays:
//   plain       [| 1, 2 |]:'array, and [| |]:'array when empty
//   formatted   "[| @[<hov>" elements ",@ " ... "@] |]:" type name
//               ("@]|]:" when empty)
//   with g      as for sequences (src/coll/printer_seq.h)
#pragma once

#include <cstdint>
#include <string>

#include "core/format.h"
#include "core/valeur.h"

namespace Printer_array {

Value uprbval_outBuffer_array(std::string& b, CollRecord* a);
Value pfbval_outBufferF_array(Format::Formatter& f, CollRecord* a);
Value upobval1_outBuffer_string_string_string_funct_array(std::string& b, const std::string& open,
                                                          const std::string& sep, const std::string& close,
                                                          Funct* g, CollRecord* a);
Value pobval1_outBufferF_int_string_string_string_funct_array(Format::Formatter& f, int32_t indent,
                                                              const std::string& open, const std::string& sep,
                                                              const std::string& close, Funct* g, CollRecord* a);

// Start-up: registers the four printers.
void init();

}  // namespace Printer_array
