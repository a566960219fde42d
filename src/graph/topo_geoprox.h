// The transformation topology of geometric proximity collections (module
// Topo_geoprox): positions are element indices, the neighbours of a
// position are its element's neighbour list, and the result is a new
// collection of the same type in which every surviving and new value is
// placed afresh.  The collection's type must have an element creator.
#pragma once

#include <string>

#include "graph/core_geoprox.h"
#include "topo/topology.h"

namespace Topo_geoprox {

using Topology::Neighbours;
using Topology::Pos;

class topo_geoprox final : public Topology::topology {
public:
    explicit topo_geoprox(const Value& g);

    bool next_usable(Pos from, Pos& found) override;
    void some_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) override;
    void some_undef_neighbors(Pos, const Terme::Relation&, Neighbours& out) override { out.clear(); }
    Value direction_from_to(Pos, Pos) override { return Value::undef("geoprox direction"); }
    Value get_value_from_pos(Pos p) override { return contents_.elts[static_cast<size_t>(p)].value; }
    Value vyr_value_from_pos(Pos p) override { return Value::of_int(p); }
    std::string prpos(Pos p) override { return std::to_string(p); }
    // The values, in the order the new collection takes them: those of
    // the oldest match first (each match's values reversed), up to the
    // newest, then the untouched elements from the last to the first.
    Value build_result() override;

private:
    const Core_geoprox::Contents& contents_;
    const Core_geoprox::Spec& spec_;
};

// The shuffle of a neighbour array: nothing for n <= 1, the two entries
// always swapped for n = 2, n swaps of two distinct entries otherwise.
void in_place_shuffle_array(int n, Neighbours& a);

// Start-up: the topology of the geoprox kind in the transformation front.
void init();

}  // namespace Topo_geoprox
