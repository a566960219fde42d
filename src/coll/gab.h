// The builtin implementations of formal integer combinations (gabs).
//
// A gab is a finite sum n.v + m.w + ... of distinct values with non-zero
// signed counts (Core_gab).  Adding a value raises its count by one,
// subtracting lowers it, and a value whose count reaches zero is dropped;
// two combinations add and subtract term by term and an int scales one.
// Traversals meet the values in ascending order, each once whatever its
// count; the quantifiers, filter and partition take the tree's pre-order.
//
// The implementations are registered at start-up under their design names
// ("Gab._add_gab_gab"); the C++ name drops the leading underscore.  A result
// "typed as g" carries g's type, a conversion into gabs the plain 'gab, a
// combination of two gabs their common type.  Requests without an answer
// give an undefined value with a reason; errors are Global::Erreur, the
// type error, or the shared error path (shape).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "coll/core_gab.h"
#include "core/type.h"
#include "core/valeur.h"

namespace Gab {

// ---- values ----

// A gab value over the tree, typed t ('gab when t is null).
Value make(const Core_gab::T& tree, Type::TypeDescriptor* t = nullptr);
// The empty combination typed 'gab (one shared value).
const Value& empty();
// 'gab's make: a combination typed 'gab from (count, value) couples.
Value extension_gab(const std::vector<Value>& couples);

// ---- arithmetic and construction ----

Value add_gab_gab(CollRecord* a, CollRecord* b);
Value add_gab_any(CollRecord* g, const Value& x);
Value add_any_gab(const Value& x, CollRecord* g);
Value sub_gab_gab(CollRecord* a, CollRecord* b);
Value sub_gab_any(CollRecord* g, const Value& x);
Value mult_int_gab(int32_t n, CollRecord* g);
Value modulo_gab_int(CollRecord* g, int32_t n);
Value append_gab_gab(CollRecord* a, CollRecord* b);
Value join_gab_gab(CollRecord* a, CollRecord* b);
Value join_gab_undef(CollRecord* g, const std::string& reason);
Value join_undef_gab(const std::string& reason, CollRecord* g);
Value join_gab_any(CollRecord* g, const Value& x);
Value join_any_gab(const Value& x, CollRecord* g);
Value cons_undef_gab(const std::string& reason, CollRecord* g);
Value cons_any_gab(const Value& x, CollRecord* g);
Value iota_int_gab(int32_t n, CollRecord* g);
Value inter_gab_gab(CollRecord* a, CollRecord* b);
Value diff_gab_gab(CollRecord* a, CollRecord* b);
Value flatten_gab(CollRecord* g);

// ---- queries ----

Value size_gab(CollRecord* g);
Value empty_gab(CollRecord* g);
Value val2bool_gab(CollRecord* g);
Value take_gab_any(CollRecord* g, const Value& x);
Value count_any_gab(const Value& x, CollRecord* g);
Value member_any_gab(const Value& x, CollRecord* g);
Value hd_gab(CollRecord* g);
Value tl_gab(CollRecord* g);
Value random_gab(CollRecord* g);
Value neighbors_gab_any(CollRecord* g, const Value& x);
Value shape_gab(CollRecord* g);

// ---- conversions ----

Value gabify_gab(CollRecord* g);
Value gabify_seq(CollRecord* q);
Value gabify_set(CollRecord* s);
Value gabify_bag(CollRecord* b);
Value gabify_undef(const std::string& reason);
Value gabify_any(const Value& x);
Value sequify_gab(CollRecord* g);
Value setify_gab(CollRecord* g);
Value bagify_gab(CollRecord* g);

// ---- functions over a combination ----

Value map_funct_gab(Funct* f, CollRecord* g);
Value mapindexed_funct_gab(Funct* f, CollRecord* g);
Value iter_funct_gab(Funct* f, CollRecord* g);
Value iterindexed_funct_gab(Funct* f, CollRecord* g);
Value fold_funct_any_gab(Funct* f, const Value& z, CollRecord* g);
Value foldindexed_funct_any_gab(Funct* f, const Value& z, CollRecord* g);
Value forall_funct_gab(Funct* f, CollRecord* g);
Value exists_funct_gab(Funct* f, CollRecord* g);
Value filter_funct_gab(Funct* f, CollRecord* g);
Value partition_funct_gab(Funct* f, CollRecord* g);
Value partitioneq_funct_gab(Funct* f, CollRecord* g);

// Start-up: the empty combination, 'gab's empty, make and conversion
// functions, and the registration of the implementations.
void init();

}  // namespace Gab
