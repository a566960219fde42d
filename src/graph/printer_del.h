// The printers of Delaunay graphs: the node array's forms
// (graph/printer_graph_generique.h), each element shown with its position,
// "v@ [x, y]" -- on a formatter "@ " is a break, on a buffer it is written
// as it stands -- and the values alone between given delimiters.
// Coordinates are written "%.12g", with a point after a text of digits
// only (1.0 is "1.").
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/format.h"
#include "core/valeur.h"

namespace Printer_del {

Value uprbval_outBuffer_del(std::string& b, CollRecord* g);
Value pfbval_outBufferF_del(Format::Formatter& f, CollRecord* g);
Value pobval1_outBufferF_int_string_string_string_funct_del(Format::Formatter& f, int32_t indent,
                                                            const std::string& open, const std::string& sep,
                                                            const std::string& close, Funct* fn, CollRecord* g);

// The coordinates of a position as the printers write them, "x, y".
std::string coordinates(std::span<const double> p);

// Start-up: registers the three printers.
void init();

}  // namespace Printer_del
