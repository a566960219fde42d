// The topologies of scalars and records (modules Topo_scalar, Topo_rec).
//
// A scalar (any value that is not a collection, and a formal integer
// combination) has one position, holding the value itself, and no
// neighbour: the first rule whose pattern matches one element rewrites the
// value as a whole.  A record's positions are its fields, in increasing
// key order, without neighbours: each rule replaces the value of one field,
// and the fields no rule matched keep theirs.
#pragma once

#include <vector>

#include "topo/topology.h"

namespace Topo_scalar {

class topo_scalar final : public Topology::topology {
public:
    explicit topo_scalar(const Value& v);

    bool next_usable(Topology::Pos from, Topology::Pos& found) override;
    void unvisit_all() override;
    void some_neighbors(Topology::Pos, const Terme::Relation&, Topology::Neighbours& out) override { out.clear(); }
    Value direction_from_to(Topology::Pos, Topology::Pos) override { return Value(); }
    Value get_value_from_pos(Topology::Pos) override { return collection(); }
    Value vyr_value_from_pos(Topology::Pos) override { return collection(); }
    Value build_result() override;
    std::string prpos(Topology::Pos) override;
};

}  // namespace Topo_scalar

namespace Topo_rec {

class topo_record final : public Topology::topology {
public:
    explicit topo_record(const Value& rec);

    bool next_usable(Topology::Pos from, Topology::Pos& found) override;
    void some_neighbors(Topology::Pos, const Terme::Relation&, Topology::Neighbours& out) override { out.clear(); }
    Value direction_from_to(Topology::Pos, Topology::Pos) override;
    Value get_value_from_pos(Topology::Pos p) override { return values_[static_cast<size_t>(p)]; }
    Value vyr_value_from_pos(Topology::Pos p) override { return fields_[static_cast<size_t>(p)]; }
    Value build_result() override;
    std::string prpos(Topology::Pos p) override;
    // The transitions that may free a field lower free_from_.
    void unuse(Topology::Pos p) override;
    void unvisit(Topology::Pos p) override;
    void update_state(Topology::Usage (*f)(Topology::Usage), Topology::Pos p) override;
    void unvisit_all() override;

private:
    const Value& value_at(Topology::Pos p) override { return values_[static_cast<size_t>(p)]; }
    std::vector<Value> fields_;  // increasing key order
    std::vector<Value> values_;
    // No field before it is free: the starts of one rule take or visit
    // the fields in order, and only the transitions above free one.
    Topology::Pos free_from_ = 0;
};

}  // namespace Topo_rec
