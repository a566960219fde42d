// The transformation front (module Transformation): a transformation's rule
// list, as the parser returns it, becomes a host function from a value to a
// value.
//
// The macro layer calls transform (or transform2 for the two-parameter
// form) once, when the sentence that defines the transformation is parsed,
// and wraps the answer as a constant function value.  Everything that can
// be compiled is compiled then: every rule's pattern becomes chains of
// matchers and its right-hand side, guards, local definitions and delay
// become function values, once per family of kinds, so that an error in a
// rule (a pattern form nothing compiles, a rate that is not a function, an
// unbound name in a right-hand side) is reported when the transformation is
// defined.  Each application of the answered function to a value picks the
// topology of the value's kind, builds one topology object over it and runs
// the rules under the strategy read from 'strategy at that moment; the
// parameters opt_ac and opt_bag_matching are also read per application.
//
// Throws, at definition: Global::Erreur for a rule that does not compile.
// At application: Global::Erreur for every failure of the rules, the
// strategy or the result building; the value of a return statement
// (Valeur::BreakTransformation) becomes the answer.
#pragma once

#include <vector>

#include "vm/terme.h"

namespace Transformation {

using Rules = std::vector<Terme::TransRule>;

// The function of the transformation whose rules are given in their order
// of writing (the first rule first).  The rules' properties are copied: the
// parser's records are never changed.
Terme::HostFn transform(const Rules& rules);

// The two-parameter form trans2 (a, b): the neighbourhood of the cellular
// kinds is (a, b); the answered function accepts only cellular collections.
Terme::HostFn transform2(int a, int b, const Rules& rules);

// Start-up: the module's constants; after the evaluator and the options.
void init();

}  // namespace Transformation
