// The builtin implementations of proximity graphs (kind prox).
//
// Each is named after its builtin and the kinds of its arguments, without
// the leading underscore ("Prox._take_prox_int" is Prox::take_prox_int),
// and takes the payloads of those kinds.  Queries read the node array
// (node i is the element at position i); every operation that makes a
// graph builds a new one over its values and asks the type's predicate
// about every pair again.  Positions outside [0, size) answer the
// undefined value "take out of range".
#pragma once

#include <cstdint>

#include "core/valeur.h"

namespace Prox {

// The values of a, then those of b; "cannot join proximal of different
// names A and B" for two types.
Value join_prox_prox(CollRecord* a, CollRecord* b);
// The elements of x (Core_prox::array_of_vyr_value), then g's values.
Value join_any_prox(const Value& x, CollRecord* g);
Value join_prox_any(CollRecord* g, const Value& x);
Value cons_any_prox(const Value& x, CollRecord* g);
Value proxify_prox_any(CollRecord* g, const Value& x);

Value size_prox(CollRecord* g);
Value empty_prox(CollRecord* g);
Value hd_prox(CollRecord* g);
// "tl : cannot be applied on an empty proximal".
Value tl_prox(CollRecord* g);
Value last_prox(CollRecord* g);
Value take_prox_int(CollRecord* g, int32_t i);
Value count_any_prox(const Value& x, CollRecord* g);
Value member_any_prox(const Value& x, CollRecord* g);
Value neighbors_prox_int(CollRecord* g, int32_t i);
Value neighborspos_prox_int(CollRecord* g, int32_t i);

Value exists_funct_prox(Funct* f, CollRecord* g);
Value forall_funct_prox(Funct* f, CollRecord* g);
Value map_funct_prox(Funct* f, CollRecord* g);
Value mapindexed_funct_prox(Funct* f, CollRecord* g);
Value iter_funct_prox(Funct* f, CollRecord* g);
Value iterindexed_funct_prox(Funct* f, CollRecord* g);
Value fold_funct_any_prox(Funct* f, const Value& z, CollRecord* g);
// f i vi acc from the last node to the first.
Value foldindexed_funct_any_prox(Funct* f, const Value& z, CollRecord* g);

Value setify_prox(CollRecord* g);
Value bagify_prox(CollRecord* g);
Value sequify_prox(CollRecord* g);
// The labelled graph of the nodes, node i labelled "proxNode" + i.
Value grfify_prox(CollRecord* g);

Value compareVyrVal_prox_prox(CollRecord* a, CollRecord* b);
Value isomorphism_prox_prox(CollRecord* a, CollRecord* b);

// Start-up: 'proximal's converter and the registration of the
// implementations.
void init();

}  // namespace Prox
