// Arrays: the mutable twin of sequences.  An array value is the array kind
// over a CollRecord whose contents are a ValueArray, the element store, and
// whose type is 'array or a type derived from it.
//
// set_pos replaces one element in place, and every value that shares the
// store sees the change.  Stores are shared only by the copies of one array
// value, by pad_left and pad_right to the array's own length (a new array
// value over the same store) and by the one empty array that 'array's empty
// function returns; every other operation builds a new store, and every
// conversion between arrays and sequences copies the elements.  An array
// may thus come to hold itself; printing or comparing it then ends in the
// stack guard's error, and the cycle is never freed.
//
// Apart from set_pos, arrays offer the sequence builtins with the same
// algorithms (src/coll/elem_array.h), their own messages and kinds of
// result.  Naming as in the sequence module: "Marray._take_array_int" is
// Marray::take_array_int.
#pragma once

#include <string>
#include <vector>

#include "core/type.h"
#include "core/valeur.h"

namespace Marray {

// A new array over a new store holding elems, typed t ('array when null).
Value make(std::vector<Value> elems, Type::TypeDescriptor* t = nullptr);
// The shared empty array typed 'array.
const Value& empty();

// 'array's make: an array typed 'array from (position, value) couples.
Value extension_array(const std::vector<Value>& couples);

// ---- the cases proper to arrays ----

Value setpos_array_int_any(CollRecord* a, int32_t i, const Value& v);
Value take_array_int(CollRecord* a, int32_t i);
Value endcons_array_any(CollRecord* a, const Value& x);
// acc := endcons(acc, x), for a caller that owns acc: an array that
// nothing else holds takes x at its end in place.
void endcons_step(Value& acc, const Value& x);
Value copy_array(CollRecord* a);
Value arrayify_array(CollRecord* a);
Value arrayify_seq(CollRecord* s);
Value arrayify_string(const std::string& s);
Value arrayify_any(const Value& x);
Value sequify_array(CollRecord* a);
Value cons_any_array(const Value& x, CollRecord* a);
Value join_array_array(CollRecord* a, CollRecord* b);
Value join_array_any(CollRecord* a, const Value& x);
Value join_any_array(const Value& x, CollRecord* a);
Value shape_array(CollRecord* a);
Value flatten_array(CollRecord* a);
Value neighbors_array_int(CollRecord* a, int32_t i);
Value partition_int_array(int32_t k, CollRecord* a);
Value partition_funct_array(Funct* f, CollRecord* a);
Value sort_funct_array(Funct* cmp, CollRecord* a);
Value sort_funct_any(Funct* cmp, const Value& x);

// ---- the cases computed as for sequences ----

Value append_array_array(CollRecord* a, CollRecord* b);
Value iota_int_array(int32_t k, CollRecord* a);
Value val2bool_array(CollRecord* a);
Value size_array(CollRecord* a);
Value empty_array(CollRecord* a);
Value count_any_array(const Value& x, CollRecord* a);
Value member_any_array(const Value& x, CollRecord* a);
Value compareVyrVal_array_array(CollRecord* a, CollRecord* b);
Value random_array(CollRecord* a);
Value hd_array(CollRecord* a);
Value tl_array(CollRecord* a);
Value last_array(CollRecord* a);
Value left_array_int(CollRecord* a, int32_t i);
Value right_array_int(CollRecord* a, int32_t i);
Value leftq_array_int(CollRecord* a, int32_t i);
Value rightq_array_int(CollRecord* a, int32_t i);
Value map_funct_array(Funct* f, CollRecord* a);
Value mapindexed_funct_array(Funct* f, CollRecord* a);
Value filter_funct_array(Funct* f, CollRecord* a);
Value iter_funct_array(Funct* f, CollRecord* a);
Value iterindexed_funct_array(Funct* f, CollRecord* a);
Value fold_funct_any_array(Funct* f, const Value& z, CollRecord* a);
Value foldindexed_funct_any_array(Funct* f, const Value& z, CollRecord* a);
Value forall_funct_array(Funct* f, CollRecord* a);
Value exists_funct_array(Funct* f, CollRecord* a);
Value reverse_array(CollRecord* a);
Value rotateleft_array(CollRecord* a);
Value rotateright_array(CollRecord* a);
Value padLeft_array_int_any(CollRecord* a, int32_t m, const Value& x);
Value padRight_array_int_any(CollRecord* a, int32_t m, const Value& x);

// Start-up: the constants, 'array's empty, make and conversion, and the
// registration of the implementations.
void init();

}  // namespace Marray
