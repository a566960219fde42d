// The printers of proximity graphs: the node array's forms
// (graph/printer_graph_generique.h) with each element's value, and the
// values alone between given delimiters.
#pragma once

#include <cstdint>
#include <string>

#include "core/format.h"
#include "core/valeur.h"

namespace Printer_prox {

Value uprbval_outBuffer_prox(std::string& b, CollRecord* g);
Value pfbval_outBufferF_prox(Format::Formatter& f, CollRecord* g);
Value pobval1_outBufferF_int_string_string_string_funct_prox(Format::Formatter& f, int32_t indent,
                                                             const std::string& open, const std::string& sep,
                                                             const std::string& close, Funct* fn, CollRecord* g);

// Start-up: registers the three printers.
void init();

}  // namespace Printer_prox
