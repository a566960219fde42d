// The topology of directed chains (module Topo_dchain): how a
// transformation sees a dchain.
//
// One object serves one application, with two dimensions: d for the
// positions, k for the cells through which positions neighbour each other
// (d = 0 and k = 1 for an ordinary transformation: vertices that share an
// edge).  The positions are the cells of dimension d that carry a
// coefficient, numbered densely in increasing uid order; the neighbours of
// a position are its pneighbors through k over the plain relations (faces
// and cofaces), in increasing uid order, shuffled when match_random is
// positive.  The scan for a free position is circular and resumes at the
// position of the previous find (itself included).
//
// The result is a new chain on the same complex and of the same type: the
// cells no match used keep their coefficients, every match contributes the
// cells its value gives (an undefined value removes the matched cells, a
// sequence or an array gives one value per matched cell, in path order,
// an undefined element removing its cell; any other value replaces the one
// matched cell).  The input chain is never changed, nor is the complex.
//
// Throws Global::Erreur: "Topo_dchain: cannot use direction in dchain",
// "Topo_dchain: some_undef_neighbors: NYI", "Topo_dchain: replacement must
// be of same arity" (while the result is built: no value is produced).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cells/core_dchain.h"
#include "topo/topology.h"

namespace Topo_dchain {

using Topology::Neighbours;
using Topology::Pos;

class topo_dchain final : public Topology::topology {
public:
    topo_dchain(const Value& chain, int d, int k);

    bool next_usable(Pos from, Pos& found) override;
    void some_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) override;
    void some_undef_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) override;
    Value direction_from_to(Pos from, Pos to) override;
    Value get_value_from_pos(Pos p) override;
    Value vyr_value_from_pos(Pos p) override;
    Value build_result() override;
    std::string prpos(Pos p) override;

    // The cells and coefficients one accepted match contributes.
    Core_dchain::Coefs subch(const Match& m) const;

private:
    using Bindings = std::vector<std::pair<Core_dchain::Uid, Value>>;
    // f(i, value) for each defined value the match puts on the i-th point
    // of its path, in path order, after its arity is checked.
    template <class F>
    void replacements(const Match& m, F&& f) const;
    struct Positions {
        std::vector<Core_dchain::Uid> uids;  // increasing
        std::vector<Value> values;
        // The complex's index, when the walk read it, and the rank of each
        // position in it.
        const Core_dchain::DimIndex* index = nullptr;
        std::vector<int32_t> ranks;
    };
    static Positions positions_of(const Value& chain, int d);
    topo_dchain(const Value& chain, Positions pos, int d, int k);

    // The position of a uid, or -1 when it is no position.
    Pos index_of(Core_dchain::Uid u) const;
    // some_neighbors through the complex's index; false (out untouched but
    // cleared) when the index no longer answers for the complex or lacks a
    // cell, and the records must be read from the tree.
    bool indexed_neighbors(Pos p, Neighbours& out);
    bool valid(Pos p) const { return p >= 0 && static_cast<size_t>(p) < uids_.size(); }

    const Core_dchain::Dchain& chain_;
    Core_dchain::Complex k_;
    std::vector<Core_dchain::Uid> uids_;
    std::vector<Value> values_;
    int d_;
    int kdim_;
    Pos last_index_ = 0;
    // The complex's index as the application began (its map kept alive),
    // the rank of each position in it and the position of each rank (-1
    // for the cells that are no position).
    std::shared_ptr<const Core_dchain::DimIndex> index_;
    std::vector<int32_t> ranks_;
    std::vector<Pos> pos_of_rank_;
};

// A topology object over a dchain, for the engine.
std::shared_ptr<Topology::topology> make(const Value& chain, int d, int k);

// Start-up: registers the topology with the transformation engine.
void init();

}  // namespace Topo_dchain
