// The builtin implementations of Delaunay graphs (kind del), and the
// Voronoi diagram data of planar ones.
//
// Each is named after its builtin and the kinds of its arguments, without
// the leading underscore ("Del._take_del_int" is Del::take_del_int), and
// takes the payloads of those kinds.  Queries read the node array (node i
// is the element at position i); every operation that makes a graph builds
// a new one of the argument's type and triangulates again, placing each
// element by the type's position function, except join of two graphs,
// cons and delaunayfy, which keep the stored positions of the nodes they
// take from a graph.  Operations that need the type's definition fail for
// a graph of type 'delaunay itself.  Positions outside [0, size) answer the
// undefined value "take out of range".
//
// The Voronoi data (types declared with the flag true, positions in the
// plane): voronoi(g, true) is the seq of the Voronoi vertices as records
// {"x", "y", "l"} (l: the vertex's nodes); voronoi(g, false) the record
// {"coords", "facets", "open"}: every vertex as {"x", "y"}, each node's
// cell as vertex indices in clockwise order ending with its highest vertex,
// and whether each node's cell is unbounded; area the seq of the cell
// areas, the largest float for an unbounded or empty cell.
#pragma once

#include <cstdint>

#include "core/valeur.h"

namespace Del {

Value join_del_del(CollRecord* a, CollRecord* b);
Value join_any_del(const Value& x, CollRecord* g);
Value cons_any_del(const Value& x, CollRecord* g);
Value delaunayfy_del_any(CollRecord* g, const Value& x);

Value hd_del(CollRecord* g);
Value tl_del(CollRecord* g);
Value last_del(CollRecord* g);
Value take_del_int(CollRecord* g, int32_t i);
Value size_del(CollRecord* g);
Value empty_del(CollRecord* g);
Value count_any_del(const Value& x, CollRecord* g);
Value member_any_del(const Value& x, CollRecord* g);
Value neighbors_del_int(CollRecord* g, int32_t i);
Value neighborspos_del_int(CollRecord* g, int32_t i);

Value exists_funct_del(Funct* f, CollRecord* g);
Value forall_funct_del(Funct* f, CollRecord* g);
Value map_funct_del(Funct* f, CollRecord* g);
Value mapindexed_funct_del(Funct* f, CollRecord* g);
Value iter_funct_del(Funct* f, CollRecord* g);
Value iterindexed_funct_del(Funct* f, CollRecord* g);
Value fold_funct_any_del(Funct* f, const Value& z, CollRecord* g);
// f receives the node's position value as the type's function computes
// it, the value and the accumulator, the last node first.
Value foldindexed_funct_any_del(Funct* f, const Value& z, CollRecord* g);

Value setify_del(CollRecord* g);
Value bagify_del(CollRecord* g);
Value sequify_del(CollRecord* g);

// The labelled graph of the nodes, node i labelled "delNode" + i.
Value grfify_del(CollRecord* g);

Value compareVyrVal_del_del(CollRecord* a, CollRecord* b);
// Same type, same size and isomorphic neighbourhoods.
Value isomorphism_del_del(CollRecord* a, CollRecord* b);

Value voronoi_del_bool(CollRecord* g, bool vertices);
Value voronoiarea_del(CollRecord* g);

// Start-up: the registration of the implementations, and the row of
// Core_del::opt_delaunay in the parameter table.
void init();

}  // namespace Del
