// Transformations from chains: the builtin 'trans_of (module Trans_of) and
// its two halves, one per chain kind (Trans_achain, Trans_dchain).
//
// 'trans_of turns a template chain into a search function.  The shape of
// the template (its cells with their dimensions, their incidences, and
// optionally their coefficients) becomes a patch pattern: one consumed
// cell named "n_UID" per template cell, built with the second notation's
// builder, scheduled and compiled as a patch rule is.  Cells the template
// does not bind but that its cells' connected component holds join the
// pattern as plain cells, their dimensions inferred from the incidences.
// The search function, applied to another chain of the same kind, finds
// every occurrence of the pattern in it, rewriting nothing, and answers an
// 'array of chains, one per occurrence, the last found first.  Each such
// chain maps every cell of the pattern's template to the cell it matched;
// an occurrence is listed once for every way the enumeration reaches it
// (an edge matches an unoriented edge twice, once per direction).
//
//   'trans_of true c   coefficients too: a defined template coefficient
//                      must equal the matched cell's coefficient;
//   'trans_of c        the shape only (any non-bool argument is the chain).
//
// A template of another kind answers the undefined value "trans_of: NYI on
// this type of value".  The pattern is compiled once, when 'trans_of is
// applied; every call of the search builds its own topology over its
// argument, so the function may be applied any number of times, to any
// chains, and never changes them.
//
// Throws: Global::Erreur "Trans_achain: trans_of: do not work on an empty
// achain" (dchain alike) when the template binds no cell, the builder's and
// the compiler's errors for an inconsistent template (a uid bound twice with
// two different coefficients under true), and "Trans_achain: trans_of: bad
// argument type KIND" (dchain alike) from the search function.
#pragma once

#include "cells/core_achain.h"
#include "cells/core_dchain.h"
#include "core/valeur.h"
#include "vm/terme.h"

namespace Trans_achain {
// The search function of the template table; b: match coefficients too.
Terme::HostFn transOf(bool b, const Core_achain::Table& template_table);
}  // namespace Trans_achain

namespace Trans_dchain {
Terme::HostFn transOf(bool b, const Core_dchain::Dchain& template_chain);
}  // namespace Trans_dchain

namespace Trans_of {

// The builtin applied to one argument.
Value trans_of(const Value& x);

// Start-up: binds 'trans_of.
void init();

}  // namespace Trans_of
