// The topology of quasi-manifolds (module Topo_qmf): how a transformation
// sees a qmf.
//
// One object is built per application, with two dimensions: d for the
// positions and k for the neighbourhood (0 and 1 for an ordinary
// transformation, the pair of trans <d, k> otherwise, the quasi-manifold
// being extended to dimension d first).  The positions are the cells of
// table d, in normal form, numbered in the order of a usage table of as
// many buckets as there are positions; two positions neighbour each other
// when they share a cell of dimension k (Core_qmf::ccells), in the order
// ccells gives them.  Cells of the map that hold no value in table d are
// never offered, and directions have no meaning here.
//
// The scan for a free position follows the usage table from the bucket of
// the previous find, wrapping around (from a random binding at each scan
// when match_random is positive).  The result is a copy of the
// quasi-manifold in which table d is rebuilt: the values no match consumed
// stay, each match writes its value on its path (a sequence one element a
// position, an undefined value included; a lone undefined value removes the
// position's cell from the table).  The map is never changed.
//
// Throws: "Error: cannot use direction in qmf: " with the directions
// (written on standard error too), "in QMF(??), replacement must be of
// same arity" for a replacement whose arity is not its path's.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "cells/core_qmf.h"
#include "topo/topology.h"

namespace Topo_qmf {

using Topology::Neighbours;
using Topology::Pos;

class topo_qmf final : public Topology::topology {
public:
    topo_qmf(const Value& q, int d, int k);

    bool next_usable(Pos from, Pos& found) override;
    void some_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) override;
    void some_undef_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) override;
    Value direction_from_to(Pos from, Pos to) override;
    Value get_value_from_pos(Pos p) override;
    Value vyr_value_from_pos(Pos p) override;
    Value build_result() override;
    std::string prpos(Pos p) override;

private:
    // The usable positions among the neighbours of p, undefined-valued ones
    // only when asked.
    void neighbours(Pos p, const Terme::Relation& dirs, bool undef_only, Neighbours& out);
    void ajoute_tous(Core_qmf::Table& h, const Match& m) const;
    const Core_qmf::Ncell& cell(Pos p) const { return cells_[static_cast<size_t>(p)]; }
    bool is_position(Pos p) const { return p >= 0 && static_cast<size_t>(p) < cells_.size(); }

    Core_qmf::Qmf q_;  // the contents, extended to dimension d
    int d_, k_;
    std::vector<Core_qmf::Ncell> cells_;        // the positions, in usage-table order
    std::vector<Value> values_;                 // their values
    std::vector<int> bucket_;                   // the usage table's bucket of each position
    std::vector<Pos> bucket_first_;             // the first position of each bucket (one more entry)
    int last_index_;                            // the bucket where the next scan starts
    std::unordered_map<uint64_t, Pos> pos_of_;  // position of a normal-form dart's serial
};

// Start-up: the topology of the qmf kind in the transformation front (rule
// list 6, and the first list of trans <a, b>).
void init();

}  // namespace Topo_qmf
