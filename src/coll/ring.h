// The builtin implementations of rings (src/coll/core_ring.h holds the
// structure).  Index-based builtins and traversals read the stored order;
// every ring result is rebuilt through Core_ring::ring_of_array, so its
// start agrees with its elements, except that cons and tl change a ring
// given up by its only holder in place (the *_owned cases).  Naming as in the sequence module:
// "Ring._cons_any_ring" is Ring::cons_any_ring.
#pragma once

#include <string>
#include <vector>

#include "core/type.h"
#include "core/valeur.h"

namespace Ring {

// A new ring of the elements, typed t ('ring when null).
Value make(std::vector<Value> elems, Type::TypeDescriptor* t = nullptr);
// The shared empty ring typed 'ring.
const Value& empty();

// 'ring's make: a ring typed 'ring from (index, value) couples.
Value extension_ring(const std::vector<Value>& couples);

// ---- construction and conversion ----

Value ringify_seq(CollRecord* s);
Value sequify_ring(CollRecord* r);
Value cons_any_ring(const Value& x, CollRecord* r);
Value cons_undef_ring(const std::string&, CollRecord* r);
// cons for given-up arguments (a loop's variable): a totally ordered ring
// that nothing else sees takes a totally ordered element in place.
Value cons_any_ring_owned(Value* a);
// The same for a ring that its caller alone holds: whether x went in front
// of it in place (never for an undefined x, which cons_undef_ring serves).
bool cons_in_place(const Value& x, CollRecord* r);
Value append_ring_ring(CollRecord* a, CollRecord* b);
Value iota_int_ring(int32_t k, CollRecord* r);
Value reverse_ring(CollRecord* r);
Value rotateleft_ring(CollRecord* r);
Value rotateright_ring(CollRecord* r);
Value padLeft_ring_int_any(CollRecord* r, int32_t k, const Value& x);
Value padRight_ring_int_any(CollRecord* r, int32_t k, const Value& x);
Value flatten_ring(CollRecord* r);
Value shape_ring(CollRecord* r);

// ---- queries ----

// size, empty and take are answered by the builtins on the contents; these
// give the same answers for callers that prefer an implementation.
Value size_ring(CollRecord* r);
Value empty_ring(CollRecord* r);
Value take_ring_int(CollRecord* r, int32_t i);
Value val2bool_ring(CollRecord* r);
Value hd_ring(CollRecord* r);
Value last_ring(CollRecord* r);
Value tl_ring(CollRecord* r);
// tl for a given-up ring: in place on the terms of cons_any_ring_owned.
Value tl_ring_owned(Value* a);
// The same for a ring that its caller alone holds: whether its first
// element went, in place (never for the empty ring).
bool tl_in_place(CollRecord* r);
Value left_ring_int(CollRecord* r, int32_t i);
Value right_ring_int(CollRecord* r, int32_t i);
Value neighbors_ring_int(CollRecord* r, int32_t i);
Value random_ring(CollRecord* r);
Value member_any_ring(const Value& x, CollRecord* r);
Value count_any_ring(const Value& x, CollRecord* r);
Value compareVyrVal_ring_ring(CollRecord* a, CollRecord* b);

// ---- functions over a ring ----

Value map_funct_ring(Funct* f, CollRecord* r);
Value mapindexed_funct_ring(Funct* f, CollRecord* r);
Value iter_funct_ring(Funct* f, CollRecord* r);
Value iterindexed_funct_ring(Funct* f, CollRecord* r);
Value fold_funct_any_ring(Funct* f, const Value& z, CollRecord* r);
Value foldindexed_funct_any_ring(Funct* f, const Value& z, CollRecord* r);
Value forall_funct_ring(Funct* f, CollRecord* r);
Value exists_funct_ring(Funct* f, CollRecord* r);
Value filter_funct_ring(Funct* f, CollRecord* r);
Value partition_funct_ring(Funct* f, CollRecord* r);
Value partition_int_ring(int32_t k, CollRecord* r);

// Start-up: the constants, 'ring's empty, make and conversion, and the
// registration of the implementations.
void init();

}  // namespace Ring
