// The builtin implementations of labelled graphs (src/graph/core_grf.h
// holds the structure).
//
// Each is named after its builtin and the kinds of its arguments, without
// the leading underscore ("Grf._take_grf_int" is Grf::take_grf_int), and
// takes the payloads of those kinds.  A position is a node index (int) or a
// label (a symbol, or a string taken as the label's text); positions the
// graph does not hold answer an undefined value with a reason, never an
// error.  Traversals go through the nodes in index order, which is label
// order, and fold is a left fold.  Graphs made here are typed 'grf, except
// merge and join, typed with the common type of their operands, and map and
// mapindexed, typed as their graph.
#pragma once

#include <string>

#include "core/type.h"
#include "core/valeur.h"
#include "graph/core_grf.h"

namespace Grf {

// A graph value of the graph, typed t ('grf when null).
Value make(Rc<Core_grf::Graph> g, Type::TypeDescriptor* t = nullptr);
// The empty graph typed 'grf.
Value empty();

Value size_grf(CollRecord* g);
Value empty_grf(CollRecord* g);
Value count_any_grf(const Value& x, CollRecord* g);
Value member_any_grf(const Value& x, CollRecord* g);
Value take_grf_int(CollRecord* g, int32_t i);
Value take_grf_symbol(CollRecord* g, const std::string& l);
Value take_grf_string(CollRecord* g, const std::string& l);
Value neighbors_grf_int(CollRecord* g, int32_t i);
Value neighbors_grf_symbol(CollRecord* g, const std::string& l);
Value neighbors_grf_string(CollRecord* g, const std::string& l);
Value neighborspos_grf_int(CollRecord* g, int32_t i);
Value neighborspos_grf_symbol(CollRecord* g, const std::string& l);
Value neighborspos_grf_string(CollRecord* g, const std::string& l);

Value map_funct_grf(Funct* f, CollRecord* g);
Value mapindexed_funct_grf(Funct* f, CollRecord* g);
Value iter_funct_grf(Funct* f, CollRecord* g);
Value iterindexed_funct_grf(Funct* f, CollRecord* g);
Value fold_funct_any_grf(Funct* f, const Value& z, CollRecord* g);
Value foldindexed_funct_any_grf(Funct* f, const Value& z, CollRecord* g);
Value exists_funct_grf(Funct* f, CollRecord* g);
Value forall_funct_grf(Funct* f, CollRecord* g);

Value setify_grf(CollRecord* g);
Value bagify_grf(CollRecord* g);
Value sequify_grf(CollRecord* g);
Value grfify_grf(CollRecord* g);
// A graph from a sequence of records {label = `l, value = v, nghbr = (`m, ...)}.
Value graphprocess_seq(CollRecord* s);

Value merge_funct_grf_grf(Funct* f, CollRecord* a, CollRecord* b);
// The union with the collision rule: an undefined value gives way to the
// other, two equal values give the first, two different ones are
// Global::Erreur "Grf: join: collision of differents values ('%s' and '%s')
// on the same node".
Value join_grf_grf(CollRecord* a, CollRecord* b);
Value isomorphism_grf_grf(CollRecord* a, CollRecord* b);
Value compareVyrVal_grf_grf(CollRecord* a, CollRecord* b);

// Start-up: 'grf's empty graph and the registration of the implementations.
void init();

}  // namespace Grf
