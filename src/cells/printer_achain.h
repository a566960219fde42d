// The printers of abstract cells and chains (module Printer_achain).
//
//   acell, every printer   /uid/:[dim=d; face=/f1/f2/; coface=/g1/]
//   achain plain           T:{|v1 @ c1, v2 @ c2 |}   (T the type's name)
//   achain formatted       "T:@[<hv>{| @[<hv>" "%a @@ %a" ",@," ... " @]@,|}@]"
//   achain with g          the coefficients only, through g: "[ g(v1);g(v2) ]"
//   achain formatted with  a box of the given indentation, the coefficients
//   g                      through g separated by sep and a cut hint
//
// The bindings print in the chain's order, the coefficients of the forms
// with g in the reverse of it.  Every printer returns the plain undefined
// value.
#pragma once

#include <cstdint>
#include <string>

#include "core/format.h"
#include "core/valeur.h"

namespace Printer_achain {

Value uprbval_outBuffer_acell(std::string& b, Payload* c);
Value pfbval_outBufferF_acell(Format::Formatter& f, Payload* c);
Value upobval1_outBuffer_string_string_string_funct_acell(std::string& b, const std::string& open,
                                                          const std::string& sep, const std::string& close, Funct* g,
                                                          Payload* c);
Value pobval1_outBufferF_int_string_string_string_funct_acell(Format::Formatter& f, int32_t indent,
                                                              const std::string& open, const std::string& sep,
                                                              const std::string& close, Funct* g, Payload* c);
Value uprbval_outBuffer_achain(std::string& b, CollRecord* ch);
Value pfbval_outBufferF_achain(Format::Formatter& f, CollRecord* ch);
Value upobval1_outBuffer_string_string_string_funct_achain(std::string& b, const std::string& open,
                                                           const std::string& sep, const std::string& close, Funct* g,
                                                           CollRecord* ch);
Value pobval1_outBufferF_int_string_string_string_funct_achain(Format::Formatter& f, int32_t indent,
                                                               const std::string& open, const std::string& sep,
                                                               const std::string& close, Funct* g, CollRecord* ch);

// Start-up: registers the eight printers.
void init();

}  // namespace Printer_achain
