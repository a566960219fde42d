// The printers of geometric proximity collections: one element a line
// (plain) or one box an element (formatted), each "i := value :> its
// neighbour indices", and the values alone between given delimiters.
#pragma once

#include <cstdint>
#include <string>

#include "core/format.h"
#include "core/valeur.h"

namespace Printer_geoprox {

Value uprbval_outBuffer_geoprox(std::string& b, CollRecord* g);
Value pfbval_outBufferF_geoprox(Format::Formatter& f, CollRecord* g);
Value pobval1_outBufferF_int_string_string_string_funct_geoprox(Format::Formatter& f, int32_t indent,
                                                                const std::string& open, const std::string& sep,
                                                                const std::string& close, Funct* fn,
                                                                CollRecord* g);

// Start-up: registers the three printers.
void init();

}  // namespace Printer_geoprox
