// The printers of group positions and group-based fields.
//   a position   NEWS:<0,0,1> (a point), NEWS:|1,0,0> (a vector): the type
//                name of its group, then every slot, weight included
//   a field      NEWS:{| 1 @ NEWS:<0,0,1>, 2 @ NEWS:<1,0,1> |}, the
//                bindings in the table's order
//   formatted    "%s:@[<hv>{| @[<hv>" entries "%a @@ %a" ", @," ... " @]@,|}@]"
//   with texts   open, g(v) for each value (separated), close; the
//                positions are not printed
// Every printer returns the plain undefined value.
#pragma once

#include <cstdint>
#include <string>

#include "core/format.h"
#include "core/valeur.h"

namespace Printer_gbf {

// The text of a position.
std::string position_text(Payload* p);

Value uprbval_outBuffer_posgbf(std::string& b, Payload* p);
Value pfbval_outBufferF_posgbf(Format::Formatter& f, Payload* p);
Value uprbval_outBuffer_gbf(std::string& b, CollRecord* g);
Value pfbval_outBufferF_gbf(Format::Formatter& f, CollRecord* g);
Value upobval1_outBuffer_string_string_string_funct_gbf(std::string& b, const std::string& open,
                                                        const std::string& sep, const std::string& close, Funct* f,
                                                        CollRecord* g);
Value pobval1_outBufferF_int_string_string_string_funct_gbf(Format::Formatter& fm, int32_t indent,
                                                            const std::string& open, const std::string& sep,
                                                            const std::string& close, Funct* f, CollRecord* g);

// Start-up: registers the printers.
void init();

}  // namespace Printer_gbf
