// The two topologies of bags (module Topo_bag).
//
// topo_bag gives every occurrence a position of its own (a value held three
// times has three adjacent positions, src/topo/topo_ac.h).  optimized_topo_bag
// gives every distinct value one position and counts how many of its
// copies are free, visited and used, so that a scan meets each distinct
// value once: a step of the Gillespie strategy then costs in the number of
// species, not of molecules.  Both put every element next to every other
// one (in the optimised topology a value is its own neighbour while one of
// its copies is free or visited) and build equal results for equal matches.
//
// The transformation front uses the optimised topology unless the parameter
// opt_bag_matching is false; a nested pattern entering a bag always gets
// the plain one.
//
// Throws, besides the errors of src/topo/topo_ac.h: "bag awaited, received
// : ..." for a merge of a value that is not a bag, and in the optimised
// topology "Topo_bag: use: lack of free element" (visit), "Topo_bag: use:
// lack of usable element", "Topo_bag: unuse: lack of used element" for a
// copy the position does not have, and "Topo_bag: state: function
// deprecated with this optimization" (resp. update_state) for the state
// reads, which have no meaning there.
#pragma once

#include <string>
#include <vector>

#include "coll/core_bag.h"
#include "topo/topo_ac.h"

namespace Topo_bag {

using Topology::Pos;

// The contents operations of bags, for Topo_ac::build_result_of.
struct BagKind {
    using C = Core_bag::T;
    static constexpr Kind kind = Kind::Bag;
    static C empty() { return C(); }
    static C add(const Value& v, C b) { return v.is_undef() ? b : Core_bag::add_b(v, std::move(b)); }
    static C union_(const C& a, const C& b) { return Core_bag::union_b(a, b); }
    static C usable(const Topo_ac::topo_ac& topo) { return Topo_ac::add_usable<BagKind>(topo); }
    // "bag awaited, received : " and the value for a value of another kind.
    static C from_coll(const Value& v);
    static Value to_coll(const C& c, Type::TypeDescriptor* t);
};

class topo_bag final : public Topo_ac::topo_ac {
public:
    explicit topo_bag(const Value& bag);

    int occurence(const Value& v) override { return Core_bag::num_b(v, tree_); }
    Topology::Species all_occurences() override { return tree_; }
    bool dispose_get_NvalueS_from_pos() override { return true; }
    // c positions holding v, p among them, found in the run of adjacent
    // copies around p: upwards first, then downwards.
    std::optional<Found> get_NposS_from_pos(Pos p, int c, const Value& v) override;
    Value build_result() override { return Topo_ac::build_result_of<BagKind>(*this); }

private:
    Core_bag::T tree_;
};

class optimized_topo_bag final : public Topo_ac::multiset_topology {
public:
    // The copies of a position: free + visited + used_1 + used_2 is the
    // multiplicity of the value, and no count is negative.
    struct copy_counts {
        int32_t free_count = 0;
        int32_t visited_count = 0;
        int32_t used_1_count = 0;  // consumed, free before
        int32_t used_2_count = 0;  // consumed, visited before
        Value value;
    };

    explicit optimized_topo_bag(const Value& bag);
    // The topology of a bag in the transformation front.  A Gillespie run
    // makes one per event: the object of the last one that no one holds
    // any more is made anew rather than freed and allocated again.
    static std::shared_ptr<Topology::topology> make(const Value& bag);

    // ---- the copies ----

    Topology::Usage state(Pos p) override;
    void update_state(Topology::Usage (*f)(Topology::Usage), Pos p) override;
    std::string string_of_usage_position(Pos p) override;
    void visit(Pos p) override;
    void unvisit(Pos p) override;
    // A visited copy first, so that the copy the rule application visited
    // is the one consumed.
    void use(Pos p) override;
    void unuse(Pos p) override;
    bool used(Pos p) override { return c(p).used_1_count != 0 || c(p).used_2_count != 0; }
    bool visited(Pos p) override { return c(p).visited_count != 0; }
    bool usable(Pos p) override { return c(p).visited_count != 0 || c(p).free_count != 0; }
    // Callers move only to usable positions; any other is an internal error.
    void move(Pos p) override;
    void unvisit_all() override;
    const copy_counts& counts(Pos p) const { return used_counts_[static_cast<size_t>(p)]; }

    // ---- the kind's operations ----

    bool next_usable(Pos from, Pos& found) override;
    void some_neighbors(Pos p, const Terme::Relation& dirs, Topology::Neighbours& out) override;
    Value get_value_from_pos(Pos p) override { return c(p).value; }
    Value vyr_value_from_pos(Pos p) override { return Value::of_int(p); }
    std::string prpos(Pos p) override { return std::to_string(p); }
    Value build_result() override;
    // The result in the bag's own record when this topology holds the bag
    // alone (its holder gave it up): no bag is made, and none freed.
    Value build_last_result() override;
    Pos next_candidate(Pos p, Pos from) const override;

    // ---- queries ----

    std::optional<Pos> find(const Value& v) override;
    // The first position from the cursor with c usable copies of v: that
    // position c times, for c uses.
    std::optional<Found> findN(int c, const Value& v) override;
    bool dispose_get_NvalueS_from_pos() override { return true; }
    std::optional<Found> get_NposS_from_pos(Pos p, int c, const Value& v) override;
    int occurence(const Value& v) override { return Core_bag::num_b(v, tree_); }
    Topology::Species all_occurences() override { return tree_; }

    // Every position's value and counts on standard output.
    void affiche_used();

private:
    // n: the number of distinct values of the bag.
    optimized_topo_bag(const Value& bag, int n);
    struct Recycle;
    // The counts of the tree's values, room made for n at first.
    void fill(int n);
    copy_counts& c(Pos p) { return used_counts_[static_cast<size_t>(p)]; }
    const copy_counts& c(Pos p) const { return used_counts_[static_cast<size_t>(p)]; }
    // The tree of build_result; the nodes of *spent, a tree nobody else
    // sees, may be taken for it.
    Core_bag::T result_tree(Type::TypeDescriptor* t, Core_bag::T* spent);
    void track(Pos p) { usable_.set(p, c(p).visited_count != 0 || c(p).free_count != 0); }
    // The first position from the cursor on, wrapping around, with count
    // usable copies of v, or -1.
    Pos first_holding(int count, const Value& v);
    int size() const { return static_cast<int>(used_counts_.size()); }

    Core_bag::T tree_;
    std::vector<copy_counts> used_counts_;
};

// Start-up: the bag topologies in the transformation front (rule list 5
// under opt_ac, else 1; the optimised topology under opt_bag_matching) and
// the plain one in nested patterns.
void init();

}  // namespace Topo_bag
