// The root classes of the matchers (module Topology): `pattern_root`, which
// every matcher inherits, and `pattern_element`, which every matcher but
// the end of a chain inherits.
//
// A rule's pattern is a chain of matcher objects, each holding the matcher
// that must succeed after it (its continuation); the last one is an end
// matcher.  Chains are built once, when the transformation is defined, and
// are immutable: every call works on the topology object it is given, so
// one chain serves every application of its rule, to any collection.
//
// The protocol of filtre(t, path):
//   - on entry the cursor of t is on the position this matcher examines;
//     an element matcher takes it without testing its state (the caller
//     guarantees that it is not used);
//   - on success it answers true, having appended to `path` its own
//     positions and then those of the rest of the chain, every one of them
//     used, and the slots of the matched elements bound;
//   - on failure it answers false, with `path` back at its entry length and
//     every position it or its continuation took released again; slots
//     written during the attempt are not restored.
// filtre_and_process(t, k, acc) enumerates every match instead, calling k
// with each complete path at the end matcher (acc is the path so far), and
// leaves every position in its state of entry.
#pragma once

#include <string>
#include <vector>

#include "topo/topology.h"

namespace Topology {

class pattern_root {
public:
    using Slots = std::vector<int>;

    pattern_root(Slots slots, bool single);
    virtual ~pattern_root();

    virtual bool filtre(topology& t, Path& path) const = 0;
    // The default refuses: "not implemented for this kind of pattern".
    virtual void filtre_and_process(topology& t, const topology::Callback& k, Path& acc) const;
    virtual std::string to_string() const = 0;
    virtual std::string to_full_string() const = 0;
    // The fewest positions a match of this element and the rest takes.
    virtual int minimal_path_length() const = 0;
    // The values every match consumes, with their counts; the default
    // raises DynamicPattern.
    virtual Species required_species() const;
    virtual bool is_end_pattern() const { return false; }
    // The search loop of topology::apply_one_rule (keep_going, the rule
    // whose head this is, its count) over the line or record t, run by the
    // head itself: the same positions tried in the same order, with the same
    // states, polls, bindings, guards and right-hand sides.  True when the
    // search is over; false when the rule's own loop must go on from the
    // state left (at once, for a head without such a loop).
    virtual bool apply_on_line(topology&, bool, const compiled_rule&, int&) const { return false; }

    const Slots& get_patvar() const { return slots_; }
    bool single() const { return single_; }
    bool need_matched_value() const { return need_matched_value_; }
    // "^(" then " N" per slot, then ")".
    std::string string_var() const;
    // to_string and a newline on standard output.
    void print() const;

    // Binds each slot of the list to an element entry for the first
    // position of the path (which must not be empty).
    static void update_elem_variables_from_list(const Slots& slots, topology& t, PathView path);
    void update_elem_variables(topology& t, PathView path) const {
        if (need_matched_value_) update_elem_variables_from_list(slots_, t, path);
    }
    // Binds each own slot to a path entry for the whole path.
    void update_path_variables(topology& t, PathView path) const {
        for (int s : slots_) t.set_path(s, path);
    }
    // Element entries when single, path entries otherwise.
    virtual void update_variables(topology& t, PathView path) const {
        if (single_) update_elem_variables(t, path);
        else update_path_variables(t, path);
    }

protected:
    Slots slots_;
    bool single_;
    bool need_matched_value_;
};

class pattern_element : public pattern_root {
public:
    pattern_element(Slots slots, bool single, MatcherP next)
        : pattern_root(std::move(slots), single), next_(std::move(next)) {}
    const MatcherP& next() const { return next_; }

protected:
    MatcherP next_;
};

}  // namespace Topology
