// The builtin implementations of group positions (posgbf) and group-based
// fields (gbf).
//
// A field holds one value at each of finitely many points of its group, in
// the project's hash table: iteration, folding, mapping and printing follow
// the table's order, which depends on the points' hashes.  set_pos changes
// a field in place; every other builtin builds a new field.  A position
// given as a vector (weight 0) is stored and found under the point it
// reaches from the origin; set_pos of the undefined value removes the
// binding at that same point.
//
// Positions of two different groups meeting in an operation are an error
// (Global::Erreur with the texts of the design), except for take and
// neighbor, which answer the undefined value "Gbf: take".
//
// The C++ names are the design's without the leading underscore.
#pragma once

#include <string>

#include "coll/core_gbf.h"
#include "core/valeur.h"

namespace Gbf {

Value val2bool_posgbf(Payload* p);
Value add_posgbf_posgbf(Payload* a, Payload* b);
Value sub_posgbf_posgbf(Payload* a, Payload* b);
Value mult_int_posgbf(int32_t n, Payload* p);
Value mult_posgbf_int(Payload* p, int32_t n);
Value order_posgbf(Payload* p);
Value unsmith_posgbf(Payload* p);
Value smith_string(const std::string& name);
Value smith_posgbf(Payload* p);
Value smith_gbf(CollRecord* g);
Value smith_rec(CollRecord* r);
Value sequify_posgbf(Payload* p);
Value sequify_gbf(CollRecord* g);
Value following_any_any(const Value& x, const Value& dirs);
Value compareVyrVal_gbf_gbf(CollRecord* a, CollRecord* b);
Value add_gbf_gbf(CollRecord* a, CollRecord* b);
Value join_gbf_gbf(CollRecord* a, CollRecord* b);
Value merge_funct_gbf_gbf(Funct* f, CollRecord* a, CollRecord* b);
Value setify_gbf(CollRecord* g);
Value bagify_gbf(CollRecord* g);
Value forall_funct_gbf(Funct* f, CollRecord* g);
Value exists_funct_gbf(Funct* f, CollRecord* g);
Value fold_funct_any_gbf(Funct* f, const Value& z, CollRecord* g);
Value foldindexed_funct_any_gbf(Funct* f, const Value& z, CollRecord* g);
Value iter_funct_gbf(Funct* f, CollRecord* g);
Value iterindexed_funct_gbf(Funct* f, CollRecord* g);
Value map_funct_gbf(Funct* f, CollRecord* g);
Value mapindexed_funct_gbf(Funct* f, CollRecord* g);
Value neighbor_gbf_posgbf_posgbf(CollRecord* g, Payload* p, Payload* d);
Value neighbors_gbf_posgbf(CollRecord* g, Payload* p);
Value neighborspos_gbf_posgbf(CollRecord* g, Payload* p);
Value setpos_gbf_posgbf_any(CollRecord* g, Payload* p, const Value& v);
Value setpos_gbf_posgbf_undef(CollRecord* g, Payload* p, const std::string& reason);
Value take_gbf_posgbf(CollRecord* g, Payload* p);
Value empty_gbf(CollRecord* g);
Value member_any_gbf(const Value& x, CollRecord* g);
Value count_any_gbf(const Value& x, CollRecord* g);
Value size_gbf(CollRecord* g);

// Start-up: registers the implementations.
void init();

}  // namespace Gbf
