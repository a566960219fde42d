// The topology of sets (module Topo_set).
//
// Position i holds the i-th element of the set in increasing value order,
// each element once (src/topo/topo_ac.h).  A set holds every value at most
// once, so a request for two or more copies of a value never succeeds.
// The result joins the unmatched elements and the values of the matches
// into one set: equal values from different matches or from untouched
// elements give one element, and undefined values disappear.
#pragma once

#include "coll/core_set.h"
#include "topo/topo_ac.h"

namespace Topo_set {

// The contents operations of sets, for Topo_ac::build_result_of.
struct SetKind {
    using C = Core_set::Contents;
    static constexpr Kind kind = Kind::Set;
    static C empty() { return Core_set::empty(); }
    static C add(const Value& v, C s) { return v.is_undef() ? s : Core_set::add(v, s); }
    static C union_(const C& a, const C& b) { return Core_set::union_(a, b); }
    // Topo_ac::add_usable, the tree of an ascending run built outright when
    // the elements allow it.
    static C usable(const Topo_ac::topo_ac& topo);
    // "set awaited, received : " and the value for a value of another kind.
    static C from_coll(const Value& v);
    static Value to_coll(const C& c, Type::TypeDescriptor* t);
};

class topo_set final : public Topo_ac::topo_ac {
public:
    explicit topo_set(const Value& set);

    bool dispose_get_NvalueS_from_pos() override { return true; }
    // One copy only: [p] and p when c is 1 and p is usable and holds v.
    std::optional<Found> get_NposS_from_pos(Topology::Pos p, int c, const Value& v) override;
    Value build_result() override { return Topo_ac::build_result_of<SetKind>(*this); }
};

// Start-up: the topology of sets in the transformation front (rule list 4
// under opt_ac, else 1) and in nested patterns.
void init();

}  // namespace Topo_set
