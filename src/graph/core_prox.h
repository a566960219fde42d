// Proximity graphs (kind prox): collections whose two elements are
// neighbours when the predicate of their type holds for the pair.  The
// neighbourhood is never edited: every graph is built from its array of
// values by asking the predicate about every pair, so each operation that
// makes a graph pays the quadratic cost again.
//
// The module keeps the registry of proximity definitions (one predicate per
// user type, never replaced nor removed) and builds graph values.  The
// contents of a prox value is the generic node array
// (graph/core_graph_generique.h): node i holds the i-th value supplied, its
// neighbour list in strictly decreasing index order, symmetric, without i.
#pragma once

#include <string>
#include <vector>

#include "core/type.h"
#include "core/valeur.h"
#include "graph/core_graph_generique.h"

namespace Core_prox {

// ---- definitions ----

// The checks of process alone, made before a declaration registers
// anything: "a proximal definition of that name already exists", the type
// error "funct" for a p that is not a function.
void check_definition(const std::string& name, const Value& p);
// Registers p, a curried predicate of two values, as the definition of
// type name (check_definition first).
void process(const std::string& name, const Value& p);
// name + " does not correspond to any proximal definition" when missing.
const Value& get_defs_from_proximal(const std::string& name);

// ---- contents ----

// The neighbour lists of the values: for i < j, in increasing i then j,
// p applied to value i afresh and its result (the type error "funct"
// unless a function) to value j; a verdict that is exactly true makes them
// neighbours.  Each list is strictly decreasing.
std::vector<std::vector<int32_t>> compute_proximal_neighbors(const Value& p, const std::vector<Value>& values);
// A new graph of type t over the values, node i holding value i.
Value proximal_from_all_sommets(std::vector<Value> values, const Value& p, Type::TypeDescriptor* t);
// The graph of a type's name rebuilt over the values (the definition
// looked up first).
Value rebuild(std::vector<Value> values, Type::TypeDescriptor* t);

inline const Core_graph_generique::Graph& of(const CollRecord* r) { return Core_graph_generique::of(r); }
// The empty proximity graph, typed t.
Value empty(Type::TypeDescriptor* t);

// Appends the elements that v brings to a join, by v's kind: a scalar,
// position, map, n-cell or record itself; a seq in order; a set in
// increasing order; a bag each occurrence; a grf its node data; a del or
// prox its node values; an achain its coefficients (the reverse of its
// table's fold).  Any other kind: "don't know that to do with such a value
// in a proximal join".
void array_of_vyr_value(const Value& v, std::vector<Value>& out);

}  // namespace Core_prox
