// The printed forms that the three chain kinds share (achain, dchain and
// qmf alike): every binding as "coefficient @ cell", after the type's name.
//
//   plain       T:{|v1 @ c1, v2 @ c2 |}        (T:{||} when empty)
//   formatted   "T:@[<hv>{| @[<hv>" "%a @@ %a" ",@," ... " @]@,|}@]"
//   with g      the coefficients only, each through g: "[ g(v1);g(v2) ]"
//   formatted   a box of the given indentation: "%s " open, the images
//   with g      separated by "%s@," of sep, then " %s@]@," close
//
// A kind hands its bindings in its own order as a visit of (coefficient,
// cell value) pairs, and its number of bindings: the last one is the one
// after which the count reaches 0.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/format.h"
#include "core/valeur.h"

namespace Printer_chain {

using Binding = std::function<void(const Value& coef, const Value& cell)>;
using Visit = std::function<void(const Binding&)>;

void plain(std::string& b, const std::string& type, int count, const Visit& visit);
void formatted(Format::Formatter& f, const std::string& type, int count, const Visit& visit);
void plain_with(std::string& b, const std::string& open, const std::string& sep, const std::string& close, Funct* g,
                const std::vector<Value>& coefs);
void formatted_with(Format::Formatter& f, int32_t indent, const std::string& open, const std::string& sep,
                    const std::string& close, Funct* g, const std::vector<Value>& coefs);

}  // namespace Printer_chain
