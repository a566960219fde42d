// Sequences: finite, ordered, immutable runs of values, element i the
// neighbour of elements i - 1 and i + 1.
//
// A sequence value is the seq kind over a CollRecord whose contents are a
// ValueArray (the elements, indices 0 to n - 1) and whose type is 'seq, a
// type derived from it, or 'pRhsSpec.  No operation changes the elements of
// a sequence in place, so sequences share their contents freely (a re-typed
// sequence, pad to the same length, cons or join of an undefined value);
// conversions between sequences and arrays always copy, so the in-place
// set_pos of arrays never reaches a sequence.
//
// Other modules build sequences with Seq::make, the one constructor:
//     Seq::make(std::move(elements))              typed 'seq
//     Seq::make(std::move(elements), some_type)   typed some_type
//
// The builtin implementations are registered at start-up under their design
// names ("Seq._cons_any_seq"); the C++ name drops the leading underscore and
// an apostrophe ("Seq._matrixify2_'intlist_seq" is matrixify2_intlist_seq).
// They take the payloads of the kinds in their names (the record of a
// collection, the host int, the host function, an undefined value's reason)
// and a whole value where the name says "any".  Requests without a sensible
// answer give an undefined value with a reason; the errors they raise are
// Global::Erreur, or the type error of Valeur::error_bad_type.
//
// The matrix builtins treat nested sequences as vectors and matrices: a
// matrix is a sequence of n >= 1 sequences of one length m >= 0; every sum
// and product is an application of a function value.
#pragma once

#include <string>
#include <vector>

#include "core/type.h"
#include "core/valeur.h"

namespace Seq {

// ---- values ----

// A new sequence of the elements, typed t ('seq when t is null).
Value make(std::vector<Value> elems, Type::TypeDescriptor* t = nullptr);
// The shared empty sequence typed 'seq.
const Value& empty();
// The elements of a sequence's record.
const ValueRun& elements(const CollRecord* s);

// 'seq's make: a sequence typed 'seq from (position, value) couples.
Value extension_seq(const std::vector<Value>& couples);

// ---- construction and conversion ----

Value cons_any_seq(const Value& x, CollRecord* s);
Value append_seq_seq(CollRecord* a, CollRecord* b);
Value join_seq_seq(CollRecord* a, CollRecord* b);
Value join_any_seq(const Value& x, CollRecord* s);
Value join_seq_any(CollRecord* s, const Value& x);
Value join_any_any(const Value& x, const Value& y);
Value join_undef_undef(const std::string&, const std::string&);
Value join_undef_any(const std::string&, const Value& x);
Value join_any_undef(const Value& x, const std::string&);
// The cases above for arguments given up (a fold's accumulator): a
// sequence that its argument alone holds takes the other argument, or its
// elements, in place and is the answer.  append_seq_seq_owned serves join
// too.
Value cons_any_seq_owned(Value* a);
Value append_seq_seq_owned(Value* a);
Value join_any_seq_owned(Value* a);
Value join_seq_any_owned(Value* a);
// join(xs[0], join(xs[1], ... join(xs[n-2], xs[n-1]))) and the same with
// cons, the calls made from the right as the nested form makes them: what a
// sequence literal and a run of "::" answer (n >= 2; the operands are
// consumed).
Value join_chain(std::vector<Value>& xs);
Value cons_chain(std::vector<Value>& xs);
// acc := join(acc, x), for a caller that owns acc: a sequence that nothing
// else holds takes x, or x's elements, at its end in place.
void join_step(Value& acc, const Value& x);
// acc := join(x, acc) and acc := cons(x, acc), the same at the front (cons also
// in front of an array or a ring).
void join_front_step(Value& acc, const Value& x);
void cons_front_step(Value& acc, const Value& x);
Value sequify_seq(CollRecord* s);
Value sequify_string(const std::string& s);
Value sequify_any(const Value& x);
Value iota_int_seq(int32_t k, CollRecord* s);
Value shape_seq(CollRecord* s);

// ---- queries ----

Value val2bool_seq(CollRecord* s);
Value size_seq(CollRecord* s);
Value empty_seq(CollRecord* s);
Value count_any_seq(const Value& x, CollRecord* s);
Value member_any_seq(const Value& x, CollRecord* s);
Value compareVyrVal_seq_seq(CollRecord* a, CollRecord* b);
Value random_seq(CollRecord* s);
Value hd_seq(CollRecord* s);
Value tl_seq(CollRecord* s);
// acc := tl(acc), rotate_left(acc) and rotate_right(acc) in place, for a
// non-empty sequence or array that acc alone holds (Compile::InPlace); tl
// also for a ring, on the terms of Ring::tl_in_place.
bool tl_in_place(Value& acc);
bool rotate_left_in_place(Value& acc);
bool rotate_right_in_place(Value& acc);
Value last_seq(CollRecord* s);
Value take_seq_int(CollRecord* s, int32_t i);
Value take_seq_any(CollRecord* s, const Value& c);
Value take_any_int(const Value& c, int32_t i);
Value left_seq_int(CollRecord* s, int32_t i);
Value right_seq_int(CollRecord* s, int32_t i);
Value leftq_seq_int(CollRecord* s, int32_t i);
Value rightq_seq_int(CollRecord* s, int32_t i);
Value neighbors_seq_int(CollRecord* s, int32_t i);

// ---- traversal ----

Value map_funct_seq(Funct* f, CollRecord* s);
Value mapindexed_funct_seq(Funct* f, CollRecord* s);
Value iter_funct_seq(Funct* f, CollRecord* s);
Value iterindexed_funct_seq(Funct* f, CollRecord* s);
Value fold_funct_any_seq(Funct* f, const Value& z, CollRecord* s);
Value foldindexed_funct_any_seq(Funct* f, const Value& z, CollRecord* s);
Value forall_funct_seq(Funct* f, CollRecord* s);
Value exists_funct_seq(Funct* f, CollRecord* s);
Value filter_funct_seq(Funct* f, CollRecord* s);

// ---- reordering and restructuring ----

Value sort_funct_seq(Funct* cmp, CollRecord* s);
Value reverse_seq(CollRecord* s);
Value rotateleft_seq(CollRecord* s);
Value rotateright_seq(CollRecord* s);
Value padLeft_seq_int_any(CollRecord* s, int32_t m, const Value& x);
Value padRight_seq_int_any(CollRecord* s, int32_t m, const Value& x);
Value flatten_seq(CollRecord* s);
Value partition_int_seq(int32_t k, CollRecord* s);
Value partition_funct_seq(Funct* f, CollRecord* s);
Value partitioneq_funct_seq(Funct* eq, CollRecord* s);

// ---- matrices ----

Value matrixCheck_seq(CollRecord* s);
Value matrixCheck_any(const Value& x);
Value matrixDim_seq(CollRecord* s);
Value matrixDim_any(const Value& x);
Value rank_seq(CollRecord* s);
Value rank_any(const Value& x);
Value maxRank_seq_seq(CollRecord* a, CollRecord* b);
// The list of dimensions is a sequence of ints.
Value matrixify2_intlist_seq(const Value& dims, CollRecord* y);
Value matrixify2_intlist_any(const Value& dims, const Value& y);
Value transpose_seq(CollRecord* s);
Value outerproduct_funct_funct_seq_seq(Funct* g, Funct* f, CollRecord* a, CollRecord* b);
Value scalarproduct_seq_seq(CollRecord* a, CollRecord* b);
// Bound directly (no dispatch) as the builtins matrixify,
// matrix_vector_product and matrix_matrix_product.
Value matrixify(const Value& x);
Value prodMatrixVector(const Value& a, const Value& b);
Value prodMatrixMatrix(const Value& a, const Value& b);

// Start-up: the constants, 'seq's empty, make and conversion, and the
// registration of the implementations.
void init();

}  // namespace Seq
