// The transformation topology of labelled graphs (module Topo_grf).
//
// Positions are node indices; a path steps from a node to one of its
// out-neighbours, a neighbour listed twice being offered twice.  Graphs
// have no directions.  The result is rebuilt in one of two ways, chosen by
// the parameter static_graph when the result is built:
//   static   the shape stays: each match writes values into the nodes of
//            its path (a flat sequence one element per node, anything else
//            but an undefined value or a flat graph on a one-node path);
//   dynamic  the matches describe subgraphs by label -- a flat sequence
//            becomes the chain of its path's nodes, a flat graph itself,
//            any other value one node -- merged with cmp_v1; the nodes that
//            no match consumed survive with their values and edges, the
//            consumed ones only when some match names them (with an
//            undefined value, so the match's value wins), and the survivors
//            are merged in with cmp_v2.  Old edges of a rewritten node stay
//            beside the new ones.
// The transformed graph is never changed.
#pragma once

#include <string>

#include "topo/topology.h"

namespace Topo_grf {

// The parameter static_graph: which of the two ways rebuilds the result.
inline bool static_graph = true;

using Topology::Neighbours;
using Topology::Pos;

class topo_grf final : public Topology::topology {
public:
    explicit topo_grf(const Value& g);

    bool next_usable(Pos from, Pos& found) override;
    void some_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) override;
    void some_undef_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) override;
    Value direction_from_to(Pos from, Pos to) override;
    Value get_value_from_pos(Pos p) override;
    Value vyr_value_from_pos(Pos p) override;
    Value build_result() override;
    std::string prpos(Pos p) override;

    Value build_result_static();
    Value build_result_dynamic();

private:
    template <class Keep>
    void usable_neighbours(Pos p, const Terme::Relation& dirs, Neighbours& out, Keep&& keep);
};

// The value rules of the dynamic rebuild for a label of both graphs (a from
// what the matches built, b from the other graph): an undefined value
// gives way to the other; then cmp_v1 keeps a when the two are equal and
// fails otherwise, cmp_v2 always fails.
Value cmp_v1(const Value& a, const Value& b);
Value cmp_v2(const Value& a, const Value& b);

// The shuffle of a neighbour array: no attempt for count <= 1, one draw in
// [0, 2) attempts for count = 2, count attempts otherwise; an attempt draws
// two entries and exchanges them when they differ (equal draws still
// count).
void in_place_shuffle_array(int count, Neighbours& a);

// Start-up: the topology of the grf kind in the transformation front, and
// the row of static_graph in the parameter table.
void init();

}  // namespace Topo_grf
