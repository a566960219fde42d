// The builtin implementations of sets.
//
// Sets are finite collections of distinct values (distinct under the value
// order), kept in a balanced value tree (Core_set), so every traversal,
// conversion and printout meets the elements in ascending order, while the
// quantifiers, filter and partition offer them to the predicate in the
// tree's pre-order (node, left subtree, right subtree).
//
// The implementations are registered at start-up under their design names
// ("Mset._cons_any_set"); the C++ name drops the leading underscore.  They
// take the payloads of the kinds in their names (the record of a
// collection, the host int, the host function) and a whole value where the
// name says "any".  A result "typed as s" carries s's type, a conversion
// into sets the plain 'set, a union, intersection or difference of two sets
// the common type of the two.  Requests without an answer give an
// undefined value with a reason; errors are Global::Erreur, the type error
// of Valeur::error_bad_type, or the shared error path (shape).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "coll/core_set.h"
#include "core/type.h"
#include "core/valeur.h"

namespace Mset {

// ---- values ----

// A set value over contents c, typed t ('set when t is null).
Value make(const Core_set::Contents& c, Type::TypeDescriptor* t = nullptr);
// A new empty set typed 'set.
Value empty();
// 'set's make: a set typed 'set from (position, value) couples.
Value extension_set(const std::vector<Value>& couples);

// ---- construction and conversion ----

Value cons_any_set(const Value& x, CollRecord* s);
Value join_set_set(CollRecord* a, CollRecord* b);
Value join_any_set(const Value& x, CollRecord* s);
Value join_set_any(CollRecord* s, const Value& x);
Value append_set_set(CollRecord* a, CollRecord* b);
Value inter_set_set(CollRecord* a, CollRecord* b);
Value diff_set_set(CollRecord* a, CollRecord* b);
Value diff_set_any(CollRecord* s, const Value& x);
Value iota_int_set(int32_t k, CollRecord* s);
Value setify_set(CollRecord* s);
Value setify_seq(CollRecord* q);
Value setify_any(const Value& x);
Value sequify_set(CollRecord* s);
Value shape_set(CollRecord* s);

// ---- queries ----

Value val2bool_set(CollRecord* s);
Value size_set(CollRecord* s);
Value empty_set(CollRecord* s);
Value member_any_set(const Value& x, CollRecord* s);
Value count_any_set(const Value& x, CollRecord* s);
Value subset_set_set(CollRecord* a, CollRecord* b);
Value hd_set(CollRecord* s);
Value tl_set(CollRecord* s);
Value random_set(CollRecord* s);
Value neighbors_set_int(CollRecord* s, int32_t i);

// ---- traversal ----

Value map_funct_set(Funct* f, CollRecord* s);
Value mapindexed_funct_set(Funct* f, CollRecord* s);
Value iter_funct_set(Funct* f, CollRecord* s);
Value iterindexed_funct_set(Funct* f, CollRecord* s);
Value fold_funct_any_set(Funct* f, const Value& z, CollRecord* s);
Value foldindexed_funct_any_set(Funct* f, const Value& z, CollRecord* s);
Value forall_funct_set(Funct* f, CollRecord* s);
Value exists_funct_set(Funct* f, CollRecord* s);
Value filter_funct_set(Funct* f, CollRecord* s);
Value partition_funct_set(Funct* f, CollRecord* s);
Value partition_int_set(int32_t k, CollRecord* s);
Value partitioneq_funct_set(Funct* f, CollRecord* s);
Value flatten_set(CollRecord* s);

// Start-up: installs 'set's empty, make and conversion functions and
// registers the implementations.
void init();

}  // namespace Mset
