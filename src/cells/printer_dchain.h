// The printers of directed cells and chains (module Printer_dchain).
//
//   dcell, both printers  /u/:[dim=d; face=F; rface=R, coface=C, rcoface=RC]
//   dchain plain          T:{|v1 @ c1, v2 @ c2 |}   (T the type's name)
//   dchain formatted      "T:@[<hv>{| @[<hv>" "%a @@ %a" ",@," ... " @]@,|}@]"
//   dchain with g         the coefficients only, through g: "[ g(v1);g(v2) ]"
//   dchain formatted      a box of the given indentation, the coefficients
//   with g                through g separated by sep and a cut hint
//
// The separators of the cell's text differ from those of Core_dchain's
// string_of_dcell (the position text of the chain topology), which uses
// "; " throughout.  Bindings and coefficients go in increasing uid order;
// a dcell has no printer with g.  Every printer returns the plain undefined
// value.
#pragma once

#include <cstdint>
#include <string>

#include "cells/core_dchain.h"
#include "core/format.h"
#include "core/valeur.h"

namespace Printer_dchain {

// The printed text of the cell u of the complex.
std::string text_of_dcell(const Core_dchain::Dcomplex& k, Core_dchain::Uid u);

Value uprbval_outBuffer_dcell(std::string& b, Payload* c);
Value pfbval_outBufferF_dcell(Format::Formatter& f, Payload* c);
Value uprbval_outBuffer_dchain(std::string& b, CollRecord* ch);
Value pfbval_outBufferF_dchain(Format::Formatter& f, CollRecord* ch);
Value upobval1_outBuffer_string_string_string_funct_dchain(std::string& b, const std::string& open,
                                                           const std::string& sep, const std::string& close, Funct* g,
                                                           CollRecord* ch);
Value pobval1_outBufferF_int_string_string_string_funct_dchain(Format::Formatter& f, int32_t indent,
                                                               const std::string& open, const std::string& sep,
                                                               const std::string& close, Funct* g, CollRecord* ch);

// Start-up: registers the six printers.
void init();

}  // namespace Printer_dchain
