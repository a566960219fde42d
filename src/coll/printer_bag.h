// The printers of bags, and the entry printing that gabs share with them.
//
//   plain       one entry "%i.%a" (multiplicity, a point, the value) per
//               distinct value, ascending, separated by ", ", between "("
//               and "):" and the type's name: (2.1, 1.3):'bag
//   formatted   "(@[<hov>" entries "%i.%a,@ " ... the last "%i.%a" "@]):" name
//   with g      the sequences' layout over every occurrence: "%s " open,
//               g(e) separated by sep, " %s" close
//   formatted   the sequences' formatted layout over every occurrence
//   with g
//
// Every printer returns the plain undefined value.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/format.h"
#include "core/valeur.h"

namespace Printer_bag {

Value uprbval_outBuffer_bag(std::string& b, CollRecord* s);
Value pfbval_outBufferF_bag(Format::Formatter& f, CollRecord* s);
Value upobval1_outBuffer_string_string_string_funct_bag(std::string& b, const std::string& open,
                                                        const std::string& sep, const std::string& close, Funct* g,
                                                        CollRecord* s);
Value pobval1_outBufferF_int_string_string_string_funct_bag(Format::Formatter& f, int32_t indent,
                                                            const std::string& open, const std::string& sep,
                                                            const std::string& close, Funct* g, CollRecord* s);

// ---- shared with the gabs ----

using Entries = std::vector<std::pair<int32_t, Value>>;
// "(" entries "):" name, in plain form and in formatted form.
void plain_entries(std::string& b, const Entries& e, const std::string& type_name);
void formatted_entries(Format::Formatter& f, const Entries& e, const std::string& type_name);

// Start-up: registers the four printers.
void init();

}  // namespace Printer_bag
