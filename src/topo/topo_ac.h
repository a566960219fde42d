// The topologies of the multisets (module Topo_ac): sets and bags.
//
// A set or a bag gives its elements no place of their own: every element is
// the neighbour of every other one.  The positions number the elements in
// increasing value order (a bag, in the plain topology, gives each
// occurrence a position, so the copies of one value are adjacent), a path
// may step from any position to any other that is not used yet, named
// directions are refused, and an element can be found by value, which the
// associative-commutative matchers (src/topo/pattern_ac.h) rely on.  The
// result is the union of the elements no match consumed and the values the
// accepted matches returned, with the transformed collection's type.
//
// multiset_topology is what the associative-commutative matchers see of a
// set or a bag, whichever topology serves it: the search of candidates in
// increasing position order without building the neighbour array (the
// array is built only when match_random asks for a shuffled order).  The
// usable positions are kept in a bit set, so that a candidate search skips
// a long run of used positions a word at a time.
//
// topo_ac holds one position per element (sets, and bags under
// opt_bag_matching false); the kind supplies the contents operations
// through the traits of build_result_of (src/topo/topo_set.h,
// src/topo/topo_bag.h).  The optimised bag topology, one position per
// distinct value with copy counts, lives in src/topo/topo_bag.h.
//
// Throws: Global::Erreur "Error: cannot use direction in set/bag: ..." for a
// step along a named direction (the text also goes to standard error), and
// the errors of the kinds' conversions.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "coll/value_order.h"
#include "core/type.h"
#include "topo/topology.h"

namespace Topo_ac {

using Topology::Neighbours;
using Topology::Path;
using Topology::PathView;
using Topology::Pos;

// Permutes the first k entries of a in place: no exchange for k <= 1, one
// for k = 2, k for k >= 3, each of two distinct entries drawn uniformly.
// Two entries are therefore always exchanged.
void in_place_shuffle_array(int k, Neighbours& a);

// A set of positions 0 .. n-1, one bit each.
class PositionBits {
public:
    void reset(size_t n, bool all);
    void set(Pos p, bool on) {
        uint64_t m = uint64_t(1) << (p & 63);
        uint64_t& w = words_[static_cast<size_t>(p) >> 6];
        w = on ? (w | m) : (w & ~m);
    }
    bool test(Pos p) const { return (words_[static_cast<size_t>(p) >> 6] >> (p & 63)) & 1; }
    // The smallest position >= from in the set, or -1.
    Pos next(Pos from) const;

private:
    std::vector<uint64_t> words_;
    size_t n_ = 0;
};

// Where the values equal to a scalar lie among positions that number the
// values in increasing order, so that a lookup by value need not read every
// position.  The order puts kinds apart, so the values of one scalar kind
// are adjacent and ascending, and a scalar equals no value of another kind
// but an int equals the bint of its value.  A survey of the values, made at
// the first lookup, checks this kind by kind and finds each kind's
// positions: a kind it cannot vouch for, and ints while a bint is there,
// are left to the caller's scan.  So are collections of few positions,
// where the scan costs less than the survey.
class ScalarRuns {
public:
    // Narrows [lo, hi), every position of 0 .. n - 1, to the positions
    // holding values equal to v, when v is a scalar of a kind the survey
    // vouches for; otherwise answers false and leaves them.  at(p) is the
    // value at position p, the same every call until forget.
    template <class At>
    bool narrow(const Value& v, Pos n, const At& at, Pos& lo, Pos& hi);
    // The values are about to change: the next lookup surveys them again.
    void forget() { surveyed_ = false; }

private:
    static constexpr Pos kFewest = 32;
    struct Run {
        Pos lo = -1, hi = -1;
        bool sorted = true;
    };
    // The run of the scalar kinds (bool, int, float, string, symbol), or -1.
    static int slot(Kind k);
    template <class At>
    void survey(Pos n, const At& at);

    bool surveyed_ = false;
    bool bints_ = false;
    Run runs_[5];
};

class multiset_topology : public Topology::topology {
public:
    multiset_topology(Value collection, size_t npositions, Pos init_pos)
        : topology(std::move(collection), npositions, init_pos) {}

    // The candidates of a search from p, in the order neighbors(p) gives
    // them when match_random is 0: the smallest one >= from, or -1.
    virtual Pos next_candidate(Pos p, Pos from) const = 0;
    // Whether p is free or visited, without a state read.
    bool usable_now(Pos p) const { return usable_.test(p); }
    // Elements have no directions between them: undefined, "direction".
    Value direction_from_to(Pos, Pos) override;
    // The accepted matches, newest first.
    void iter_batch(const std::function<void(const Match&)>& f) override;

protected:
    // The first usable position of 0 .. n - 1 that ok accepts, from `from`
    // on and wrapping around, or -1: the used positions are passed a word
    // at a time.
    template <class Ok>
    Pos first_usable_from(Pos from, Pos n, const Ok& ok) const {
        if (n == 0) return -1;
        Pos start = from % n;
        for (Pos k = usable_.next(start); k >= 0; k = usable_.next(k + 1))
            if (ok(k)) return k;
        for (Pos k = usable_.next(0); k >= 0 && k < start; k = usable_.next(k + 1))
            if (ok(k)) return k;
        return -1;
    }
    // The text of the refusal, on standard error and in the Erreur.
    [[noreturn]] static void refuse_directions(const Terme::Relation& dirs);
    // The usable positions (free or visited); the kinds keep it exact.
    PositionBits usable_;
    ScalarRuns runs_;
};

// The position of [lo, hi) that a search from the cursor meets first, going
// up and wrapping around, among those that ok accepts; -1 if none.
template <class Ok>
Pos first_from(Pos cursor, Pos lo, Pos hi, const Ok& ok) {
    Pos from = std::clamp(cursor, lo, hi);
    for (Pos k = from; k < hi; ++k)
        if (ok(k)) return k;
    for (Pos k = lo; k < from; ++k)
        if (ok(k)) return k;
    return -1;
}

class topo_ac : public multiset_topology {
public:
    // The elements in increasing value order, one per position.
    topo_ac(Value collection, std::vector<Value> elements);

    bool next_usable(Pos from, Pos& found) override;
    void update_state(Topology::Usage (*f)(Topology::Usage), Pos p) override;
    void use(Pos p) override;
    void unuse(Pos p) override;
    void some_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) override;
    Value get_value_from_pos(Pos p) override { return values_[static_cast<size_t>(p)]; }
    Value vyr_value_from_pos(Pos p) override { return Value::of_int(p); }
    std::string prpos(Pos p) override { return std::to_string(p); }
    Pos next_candidate(Pos p, Pos from) const override;

    // The first usable position from the cursor on, wrapping around, that
    // holds a value equal to v.
    std::optional<Pos> find(const Value& v) override;
    // c usable positions holding v and where the cursor goes, by the
    // kind's get_NposS_from_pos from the position find gives.
    std::optional<Found> findN(int c, const Value& v) override;

    int size() const { return static_cast<int>(values_.size()); }
    const Value& element(Pos p) const { return values_[static_cast<size_t>(p)]; }

protected:
    bool holds(Pos p, const Value& v) const;

private:
    std::vector<Value> values_;
};

// ---- ScalarRuns ----

inline int ScalarRuns::slot(Kind k) {
    switch (k) {
        case Kind::Bool: return 0;
        case Kind::Int: return 1;
        case Kind::Float: return 2;
        case Kind::String: return 3;
        case Kind::Symbol: return 4;
        default: return -1;
    }
}

template <class At>
void ScalarRuns::survey(Pos n, const At& at) {
    surveyed_ = true;
    bints_ = false;
    for (Run& r : runs_) r = Run();
    for (Pos p = 0; p < n; ++p) {
        const Value& x = at(p);
        if (x.is(Kind::Bint)) bints_ = true;
        int s = slot(x.kind());
        if (s < 0) continue;
        Run& r = runs_[s];
        if (r.lo < 0) {
            r.lo = p;
        } else if (r.hi != p || Value_order::compare(at(p - 1), x) > 0) {
            r.sorted = false;
        }
        r.hi = p + 1;
    }
}

template <class At>
bool ScalarRuns::narrow(const Value& v, Pos n, const At& at, Pos& lo, Pos& hi) {
    int s = slot(v.kind());
    if (s < 0 || n < kFewest) return false;
    if (!surveyed_) survey(n, at);
    const Run& r = runs_[s];
    if (!r.sorted || (bints_ && v.is_int())) return false;
    if (r.lo < 0) {
        lo = hi = 0;
        return true;
    }
    Value_order::Probe cmp(v);
    // The first position not below v, then the first above it.
    Pos a = r.lo, b = r.hi;
    while (a < b) {
        Pos m = a + (b - a) / 2;
        if (cmp(at(m)) > 0) a = m + 1;
        else b = m;
    }
    lo = a;
    b = r.hi;
    while (a < b) {
        Pos m = a + (b - a) / 2;
        if (cmp(at(m)) >= 0) a = m + 1;
        else b = m;
    }
    hi = a;
    return true;
}

// ---- the result of a multiset ----
//
// K, the contents of the kind: K::C, K::empty(), K::add(v, c) (c unchanged
// for an undefined v), K::union_(a, b), K::from_coll(v) (failing for a
// value of another kind), K::to_coll(c, type), K::kind.

// The value of one accepted match added to acc: a sequence element by
// element from the last to the first (whole under noflat), a collection of
// the kind whose type is t or one of t's fathers merged (unless noflat),
// anything else as one element.
template <class K>
typename K::C ajoute_tous(typename K::C acc, Type::TypeDescriptor* t, const Terme::RuleProperty& props,
                          const Value& v);

// The union of the values of the batch, oldest first, and of the elements
// of the usable positions, typed as the transformed collection.
template <class K>
Value build_result_of(const topo_ac& topo);

// ---- templates ----

Type::TypeDescriptor* type_of(const Topology::topology& t);
const ValueRun& sequence_elements(const Value& seq);

template <class K>
typename K::C ajoute_tous(typename K::C acc, Type::TypeDescriptor* t, const Terme::RuleProperty& props,
                          const Value& v) {
    if (v.is(Kind::Seq)) {
        if (props.noflat) return K::add(v, std::move(acc));
        const ValueRun& e = sequence_elements(v);
        for (auto it = e.rbegin(); it != e.rend(); ++it) acc = K::add(*it, std::move(acc));
        return acc;
    }
    if (v.is(K::kind) && !props.noflat && Type::is_subtype(v.as_coll()->coll_type, t))
        return K::union_(K::from_coll(v), acc);
    return K::add(v, std::move(acc));
}

// The elements of the positions still usable, added one by one in position
// order to the empty contents.
template <class K>
typename K::C add_usable(const topo_ac& topo) {
    typename K::C r = K::empty();
    for (Pos i = 0; i < topo.size(); ++i)
        if (topo.usable_now(i)) r = K::add(topo.element(i), std::move(r));
    return r;
}

template <class K>
Value build_result_of(const topo_ac& topo) {
    Type::TypeDescriptor* t = type_of(topo);
    typename K::C acc = K::empty();
    for (const Topology::topology::Match& m : topo.batch()) acc = ajoute_tous<K>(std::move(acc), t, *m.props, m.value);
    return K::to_coll(K::union_(acc, K::usable(topo)), t);
}

}  // namespace Topo_ac
