// The topology of abstract chains (module Topo_achain): how a
// transformation sees an achain.
//
// One object is built per application, with two dimensions: d for the
// positions and k for the neighbourhood (0 and 1 for an ordinary
// transformation, the pair of trans <d, k> otherwise).  The positions are
// the cells of dimension d that the chain holds, interned as dense
// integers; two positions neighbour each other when they are incident to a
// common cell of dimension k (Core_achain::ccells), and the direction from
// one to the other is the seq of those common k-cells.
//
// The scan for a free position follows the usage table's buckets from the
// bucket of the previous find, wrapping around, so the visiting order is
// the hash order of the cells' uids.  The result is assembled by
// coefficient addition (Achain::add_vyrval): the untouched positions and
// the cells of other dimensions keep their coefficients, a replacement
// that is an achain of the chain's own type under a flat rule is merged
// cell by cell, any other replacement goes to its position.  The input
// chain is never changed.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "cells/core_achain.h"
#include "topo/topology.h"

namespace Topo_achain {

using Topology::Neighbours;
using Topology::Pos;

class topo_achain final : public Topology::topology {
public:
    topo_achain(const Value& chain, int d, int k);

    bool next_usable(Pos from, Pos& found) override;
    void some_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) override;
    void some_undef_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) override;
    Value direction_from_to(Pos from, Pos to) override;
    Value get_value_from_pos(Pos p) override { return coefs_[static_cast<size_t>(p)]; }
    Value vyr_value_from_pos(Pos p) override { return Core_achain::value_of(cells_[static_cast<size_t>(p)]); }
    Value build_result() override;
    std::string prpos(Pos p) override { return Core_achain::string_of_acell(cells_[static_cast<size_t>(p)]); }

private:
    void ajoute_tous(Core_achain::Table& h, const Match& m);

    const Core_achain::Table& chain_;
    Type::TypeDescriptor* type_;
    int d_, k_;
    std::vector<Core_achain::Acell*> cells_;  // the positions
    std::vector<Value> coefs_;                // their coefficients
    std::unordered_map<int32_t, Pos> pos_of_uid_;
    // The positions of each bucket of the usage table, in bucket order.
    std::vector<std::vector<Pos>> buckets_;
    int last_index_;
};

// The shuffle of the cell topologies' neighbours: nothing for n <= 1, one
// exchange for n = 2 (so two neighbours are always swapped), n exchanges
// of two distinct entries drawn uniformly for n >= 3.
void in_place_shuffle_array(int n, Neighbours& a);

// Start-up: the topology of the achain kind.
void init();

}  // namespace Topo_achain
