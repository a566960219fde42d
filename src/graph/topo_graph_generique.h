// The transformation topology shared by Delaunay and proximity graphs
// (module Topo_graph_generique): positions are node indices, the
// neighbours of a position are the node's neighbour list (a repeated index
// offered as often as it is listed), the element at a position is the
// node's value.  Graphs have no directions and no undefined neighbours.
//
// The scan for a free start goes round the nodes from the given position
// itself; match_random moves only the initial position and shuffles the
// neighbours.  The kinds rebuild their graph from scratch: the values that
// no match consumed, in index order, then the values the matches gave,
// the latest match first (rebuilt_elements).
#pragma once

#include <string>
#include <vector>

#include "graph/core_graph_generique.h"
#include "topo/topology.h"

namespace Topo_graph_generique {

using Topology::Neighbours;
using Topology::Pos;

class topo_graph_generique : public Topology::topology {
public:
    topo_graph_generique(const Value& c, const Core_graph_generique::Graph& g);

    bool next_usable(Pos from, Pos& found) override;
    void some_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) override;
    void some_undef_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) override;
    Value direction_from_to(Pos from, Pos to) override;
    Value get_value_from_pos(Pos p) override { return graph_.deco(p); }
    Value vyr_value_from_pos(Pos p) override { return Value::of_int(p); }
    std::string prpos(Pos p) override { return std::to_string(p); }

protected:
    // The elements of the new graph: the values of the nodes that no match
    // consumed, in index order, then what each match gives, the latest
    // match first -- a sequence its elements, an undefined value nothing,
    // any other value itself when the match took one position (otherwise
    // Global::Erreur un_match_error).
    std::vector<Value> rebuilt_elements(const char* un_match_error) const;

    const Core_graph_generique::Graph& graph_;
};

// The shuffle of a neighbour array: no attempt for n <= 1, one for n = 2,
// n otherwise; an attempt draws two entries and exchanges them when they
// differ (equal draws still count).
void in_place_shuffle_array(int n, Neighbours& a);

}  // namespace Topo_graph_generique
