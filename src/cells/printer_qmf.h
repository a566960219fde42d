// The printers of maps, n-cells and quasi-manifolds (module Printer_qmf).
//
//   gmap, every printer    the map's creation number (Core_qmf::string_of_gmap)
//   ncell, every printer   Ncell:(G,D,dim,NF=N,f=F,cof=C) (Core_qmf::string_of_ncell)
//   qmf                    the chain forms of printer_chain.h, the bindings
//                          in visiting order, the coefficients of the forms
//                          with g in the reverse of it
//
// The printers of maps and cells ignore the open, separator and close texts,
// the element function and the indentation.  Every printer returns the
// plain undefined value.
#pragma once

#include <cstdint>
#include <string>

#include "core/format.h"
#include "core/valeur.h"

namespace Printer_qmf {

Value uprbval_outBuffer_gmap(std::string& b, Payload* x);
Value pfbval_outBufferF_gmap(Format::Formatter& f, Payload* x);
Value upobval1_outBuffer_string_string_string_funct_gmap(std::string& b, const std::string& open,
                                                         const std::string& sep, const std::string& close, Funct* g,
                                                         Payload* x);
Value pobval1_outBufferF_int_string_string_string_funct_gmap(Format::Formatter& f, int32_t indent,
                                                             const std::string& open, const std::string& sep,
                                                             const std::string& close, Funct* g, Payload* x);
Value uprbval_outBuffer_ncell(std::string& b, Payload* x);
Value pfbval_outBufferF_ncell(Format::Formatter& f, Payload* x);
Value upobval1_outBuffer_string_string_string_funct_ncell(std::string& b, const std::string& open,
                                                          const std::string& sep, const std::string& close, Funct* g,
                                                          Payload* x);
Value pobval1_outBufferF_int_string_string_string_funct_ncell(Format::Formatter& f, int32_t indent,
                                                              const std::string& open, const std::string& sep,
                                                              const std::string& close, Funct* g, Payload* x);
Value uprbval_outBuffer_qmf(std::string& b, CollRecord* x);
Value pfbval_outBufferF_qmf(Format::Formatter& f, CollRecord* x);
Value upobval1_outBuffer_string_string_string_funct_qmf(std::string& b, const std::string& open, const std::string& sep,
                                                        const std::string& close, Funct* g, CollRecord* x);
Value pobval1_outBufferF_int_string_string_string_funct_qmf(Format::Formatter& f, int32_t indent,
                                                            const std::string& open, const std::string& sep,
                                                            const std::string& close, Funct* g, CollRecord* x);

// Start-up: registers the twelve printers.
void init();

}  // namespace Printer_qmf
