// The builtin implementations of bags.
//
// A bag is a finite multiset: each distinct value (distinct under the value
// order) is held once with its multiplicity (Core_bag), so traversals meet
// the values in ascending order, a value of multiplicity m m times in a row
// wherever occurrences are visited one by one (iter, fold, map, sequify,
// the element printers), once where values are (biter, bfold, bmap, the
// quantifiers, filter and partition, which take the tree's pre-order).
//
// The implementations are registered at start-up under their design names
// ("Bag._cons_any_bag"); the C++ name drops the leading underscore.  They
// take the payloads of the kinds in their names and a whole value where the
// name says "any".  A result "typed as b" carries b's type, a conversion
// into bags the plain 'bag, a combination of two bags their common type.
// Requests without an answer give an undefined value with a reason; errors
// are Global::Erreur, the type error, or the shared error path (shape).
#pragma once

#include <cstdint>
#include <vector>

#include "coll/core_bag.h"
#include "core/type.h"
#include "core/valeur.h"

namespace Bag {

// ---- values ----

// A bag value over the tree, typed t ('bag when t is null).
Value make(const Core_bag::T& tree, Type::TypeDescriptor* t = nullptr);
// A new empty bag typed 'bag.
Value empty();
// 'bag's make: a bag typed 'bag from (position, value) couples.
Value extension_bag(const std::vector<Value>& couples);

// ---- construction and conversion ----

Value cons_any_bag(const Value& x, CollRecord* b);
Value join_bag_bag(CollRecord* a, CollRecord* b);
Value join_any_bag(const Value& x, CollRecord* b);
Value join_bag_any(CollRecord* b, const Value& x);
Value append_bag_bag(CollRecord* a, CollRecord* b);
Value add_bag_bag(CollRecord* a, CollRecord* b);
Value inter_bag_bag(CollRecord* a, CollRecord* b);
Value diff_bag_bag(CollRecord* a, CollRecord* b);
Value diff_bag_any(CollRecord* b, const Value& x);
Value removeall_any_bag(const Value& x, CollRecord* b);
Value lowerElts_any_bag(const Value& x, CollRecord* b);
Value mult_int_bag(int32_t k, CollRecord* b);
Value mult_int_any(int32_t k, const Value& x);
Value iota_int_bag(int32_t k, CollRecord* b);
Value bagify_bag(CollRecord* b);
Value bagify_seq(CollRecord* q);
Value bagify_any(const Value& x);
Value sequify_bag(CollRecord* b);
Value shape_bag(CollRecord* b);

// ---- queries ----

Value val2bool_bag(CollRecord* b);
Value size_bag(CollRecord* b);
Value empty_bag(CollRecord* b);
Value member_any_bag(const Value& x, CollRecord* b);
Value count_any_bag(const Value& x, CollRecord* b);
Value subset_bag_bag(CollRecord* a, CollRecord* b);
Value hd_bag(CollRecord* b);
Value tl_bag(CollRecord* b);
Value random_bag(CollRecord* b);
Value neighbors_bag_int(CollRecord* b, int32_t i);

// ---- traversal ----

Value map_funct_bag(Funct* f, CollRecord* b);
Value mapindexed_funct_bag(Funct* f, CollRecord* b);
Value iter_funct_bag(Funct* f, CollRecord* b);
Value iterindexed_funct_bag(Funct* f, CollRecord* b);
Value fold_funct_any_bag(Funct* f, const Value& z, CollRecord* b);
Value foldindexed_funct_any_bag(Funct* f, const Value& z, CollRecord* b);
Value bfold_funct_any_bag(Funct* f, const Value& z, CollRecord* b);
Value biter_funct_bag(Funct* f, CollRecord* b);
Value bmap_funct_bag(Funct* f, CollRecord* b);
Value forall_funct_bag(Funct* f, CollRecord* b);
Value exists_funct_bag(Funct* f, CollRecord* b);
Value filter_funct_bag(Funct* f, CollRecord* b);
Value partition_funct_bag(Funct* f, CollRecord* b);
Value partition_int_bag(int32_t k, CollRecord* b);
Value partitioneq_funct_bag(Funct* f, CollRecord* b);
Value flatten_bag(CollRecord* b);

// Start-up: installs 'bag's empty, make and conversion functions and
// registers the implementations.
void init();

}  // namespace Bag
