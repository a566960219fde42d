// The evaluator: a term becomes checked, optimised combinator code, and the
// code is executed into a value.
//
// Executing a code builds a graph of function values once: combinators and
// their partial applications, and one closure per Cupl node of level L >= 1,
// a curried function of L arguments that acts when the last arrives.  The
// run-time graph never traces and never looks a name up: pure globals are
// read while the graph is built, variables through their slot numbers each
// time their node acts.
#pragma once

#include "vm/combinatorise.h"
#include "vm/terme.h"

namespace Compile {

using Combinatorise::CodeP;

CodeP traduit(const Terme::TermP& t);
Value gcode(const CodeP& c);
Value eval(const Terme::TermP& t);
// An expression sentence at the top level: traces, prints the result, and
// reports the time when it exceeds half a second of user processor time.
Value traduit_evalue(const Terme::TermP& t);

void init();

}  // namespace Compile
