// The printers of sequences, and the element printing that arrays and rings
// share with them.
//
// Four printers per kind, reached through the print builtins: the plain
// form appended to a text buffer, the formatted form on the
// pretty-printer, and the same two with the caller's opening, separating
// and closing texts and element function g (each element printed as
// g(element)).  The formatted forms put the elements in a box whose break
// hints let a long collection run over several lines.  Every printer
// returns the plain undefined value.
//
//   plain       (1, 2, 3):'seq
//   formatted   "(@[<hov>" elements ",@ " ... "@]):" type name
//   with g      "%s " open, g(e) separated by sep, " %s" close: [ 1;2 ]
//   formatted   a box of the given indentation: open, g(e) separated by
//   with g      sep and a cut hint, " " close, the box closed, a cut hint
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/valeur.h"

namespace Printer_seq {

Value uprbval_outBuffer_seq(std::string& b, CollRecord* s);
Value pfbval_outBufferF_seq(Format::Formatter& f, CollRecord* s);
Value upobval1_outBuffer_string_string_string_funct_seq(std::string& b, const std::string& open,
                                                        const std::string& sep, const std::string& close, Funct* g,
                                                        CollRecord* s);
Value pobval1_outBufferF_int_string_string_string_funct_seq(Format::Formatter& f, int32_t indent,
                                                            const std::string& open, const std::string& sep,
                                                            const std::string& close, Funct* g, CollRecord* s);

// ---- shared with the other kinds whose contents are a run of values ----

// The elements in plain form separated by ", ".
void plain_elements(std::string& b, const ValueRun& e);
// The elements in formatted form separated by ",@ ", in a hov box.
void formatted_elements(Format::Formatter& f, const ValueRun& e);
// The two printers with the caller's texts and element function.
void plain_with(std::string& b, const std::string& open, const std::string& sep, const std::string& close, Funct* g,
                std::span<const Value> e);
void formatted_with(Format::Formatter& f, int32_t indent, const std::string& open, const std::string& sep,
                    const std::string& close, Funct* g, std::span<const Value> e);

// Start-up: registers the four printers.
void init();

}  // namespace Printer_seq
