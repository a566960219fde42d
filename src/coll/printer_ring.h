// The printers of rings, in stored order from index 0, as those of
// sequences (src/coll/printer_seq.h): (2, 3, 1):'ring, ():'ring.
#pragma once

#include <cstdint>
#include <string>

#include "core/format.h"
#include "core/valeur.h"

namespace Printer_ring {

Value uprbval_outBuffer_ring(std::string& b, CollRecord* r);
Value pfbval_outBufferF_ring(Format::Formatter& f, CollRecord* r);
Value upobval1_outBuffer_string_string_string_funct_ring(std::string& b, const std::string& open,
                                                         const std::string& sep, const std::string& close, Funct* g,
                                                         CollRecord* r);
Value pobval1_outBufferF_int_string_string_string_funct_ring(Format::Formatter& f, int32_t indent,
                                                             const std::string& open, const std::string& sep,
                                                             const std::string& close, Funct* g, CollRecord* r);

// Start-up: registers the four printers.
void init();

}  // namespace Printer_ring
