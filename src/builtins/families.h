// The case lists of the builtins, one function per family of builtins.
// Each returns the definitions of its family in any order; the builtin
// table puts them in index order and checks them against the index.
#pragma once

#include <vector>

#include "builtins/dispatch.h"

namespace Dispatch {

std::vector<Def> arith_defs();    // arithmetic and comparison
std::vector<Def> math_defs();     // mathematical functions
std::vector<Def> string_defs();   // strings, symbols, undefined values, kind predicates
std::vector<Def> random_defs();   // random numbers
std::vector<Def> io_defs();       // channels and the printing dispatchers
std::vector<Def> control_defs();  // truth value, control (the stream module gives the stream builtins)

}  // namespace Dispatch
