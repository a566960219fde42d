// The builtin implementations of geometric proximity collections (kind
// geoprox).
//
// Each is named after its builtin and the kinds of its arguments, without
// the leading underscore ("Geoprox._take_geoprox_int" is
// Geoprox::take_geoprox_int), and takes the payloads of those kinds.
// Every operation that places elements uses the element creator of the
// collection's type (graph/type_geoprox.h): a type without one, 'geoprox
// itself among them, is refused with the creator lookup's error.  Results
// are new collections; take, neighbors and neighborspos outside [0, size)
// answer the undefined value "take out of range", remove and replace are
// errors there.
#pragma once

#include <cstdint>

#include "core/valeur.h"

namespace Geoprox {

Value cons_any_geoprox(const Value& x, CollRecord* g);
// "remove: index out of range" outside [0, size).
Value remove_geoprox_int(CollRecord* g, int32_t k);
// "replace: index out of range" outside [0, size).
Value replace_geoprox_int_any(CollRecord* g, int32_t k, const Value& x);
// The smaller collection's values added into the larger one (b's into a
// when the sizes are equal), under the common concrete type.
Value append_geoprox_geoprox(CollRecord* a, CollRecord* b);
Value join_geoprox_seq(CollRecord* g, CollRecord* s);
// sequify of x joined into an empty collection of type 'geoprox.
Value geoproxify_any(const Value& x);

Value sequify_geoprox(CollRecord* g);
Value bagify_geoprox(CollRecord* g);
// The labelled graph of the elements, element i labelled "geoproxNode" + i.
Value grfify_geoprox(CollRecord* g);
// The type uids, the sizes, then the bags of the values.
Value compareVyrVal_geoprox_geoprox(CollRecord* a, CollRecord* b);
Value val2bool_geoprox(CollRecord* g);
Value size_geoprox(CollRecord* g);
Value empty_geoprox(CollRecord* g);
Value count_any_geoprox(const Value& x, CollRecord* g);
Value member_any_geoprox(const Value& x, CollRecord* g);
// The undefined value "random: bad argument: empty geoprox" when empty.
Value random_geoprox(CollRecord* g);
Value take_geoprox_int(CollRecord* g, int32_t i);
Value neighbors_geoprox_int(CollRecord* g, int32_t i);
Value neighborspos_geoprox_int(CollRecord* g, int32_t i);

// Left folds in index order.
Value fold_funct_any_geoprox(Funct* f, const Value& z, CollRecord* g);
Value foldindexed_funct_any_geoprox(Funct* f, const Value& z, CollRecord* g);
// An element whose image is undefined is dropped; the others are placed
// afresh, renumbered from 0.
Value map_funct_geoprox(Funct* f, CollRecord* g);
Value mapindexed_funct_geoprox(Funct* f, CollRecord* g);
Value iter_funct_geoprox(Funct* f, CollRecord* g);
Value iterindexed_funct_geoprox(Funct* f, CollRecord* g);

// Start-up: the registration of the implementations.
void init();

}  // namespace Geoprox
