/*
 * Holds multisets as value trees and supplies the arithmetic that the shared Vtree algorithms
 * apply to multiplicities. Union, intersection and difference pass a Rule, insertion in place
 * passes MoreHere, and other operations pass lambdas; the tree code finds the nodes and rebuilds
 * or changes them. Sums are made in 64 bits and checked against kMaxCount before they are stored.
 * init must run before empty, or before make is given an empty tree, since both use the object it
 * creates.
 */
#include "coll/core_bag.h"

#include <new>

#include "coll/elem_array.h"
#include "core/global.h"

namespace Core_bag {

namespace {

Contents* empty_contents = nullptr;

// The rules of bags: multiplicities add up in a union, the smaller one
// stays in an intersection, the difference keeps what the second bag does
// not take away.
struct Rule {
    T insert(const N& single, const T& other) { return addn_b(single.k, single.p, other); }
    void insert_here(const N& single, T& slot) { addn_here(single.k, single.p, slot, false); }
    // A null other means that the value is in one tree only, and its multiplicity then stays
    // root.p.
    std::optional<int32_t> combine(const N& root, const N* other) { return plus(root.p, other ? other->p : 0); }
    std::optional<int32_t> inter(const N& a, const N& b) { return a.p < b.p ? a.p : b.p; }
    // 5 less 2 leaves 3; 2 less 5, or 2 less 2, gives no payload, so the value is dropped instead
    // of being kept with 0.
    std::optional<int32_t> diff(const N& a, const N& b) {
        if (b.p < a.p) return a.p - b.p;
        return std::nullopt;
    }
};

}  // namespace

const Contents& empty() { return *empty_contents; }

Contents make(T tree) {
    if (!tree) return empty();
    return Contents(new BagContents(std::move(tree)));
}

// Only the upper end is tested, because the operands are multiplicities or the 0 of an absent
// value. 1073741823 + 1 raises, though it would still fit an int32_t.
int32_t plus(int64_t a, int64_t b) {
    int64_t s = a + b;
    if (s > kMaxCount) throw Global::Erreur("Bag: multiplicity overflow");
    return static_cast<int32_t>(s);
}

int32_t num_b(const Value& x, const T& t) {
    const N* n = Tree::find(x, t);
    return n ? n->p : 0;
}

T addn_b(const Value& x, int32_t n, const T& t) {
    // The value already there is kept, with its height.
    auto more = [n](const T& node) { return Tree::with_payload(*node, plus(node->p, n)); };
    return Tree::add(x, n, t, more);
}

T add_b(const Value& x, const T& t) { return addn_b(x, 1, t); }

namespace {

// The rule of a bag's insertion in place: the node of an equal value gets
// the new multiplicity (computed, and checked, before it is changed).
struct MoreHere {
    int32_t n;
    T hit(const T& node) { return Tree::with_payload(*node, plus(node->p, n)); }
    Tree::Step hit_here(T& slot) {
        N& m = Tree::own(slot);
        m.p = plus(m.p, n);
        return Tree::Step::Changed;
    }
    // Adding at least one occurrence can't empty a node, so no node has to be taken out.
    bool voided() const { return false; }
};

}  // namespace

void addn_here(const Value& x, int32_t n, T& slot, bool within) {
    MoreHere rule{n};
    Tree::add_here(x, n, slot, rule, within);
}

T add_b(const Value& x, T&& t) {
    // Moving the tree out of t keeps its root from being counted twice, which would force copies
    // instead of changes in place.
    T r = std::move(t);
    addn_here(x, 1, r, false);
    return r;
}

T remove_b(const Value& x, const T& t) {
    auto one_less = [](const T& node) {
        if (node->p == 1) return Tree::drop(node);
        return Tree::with_payload(*node, node->p - 1);
    };
    return Tree::remove(x, t, one_less);
}

T remove_all_b(const Value& x, const T& t) {
    auto all = [](const T& node) { return Tree::drop(node); };
    return Tree::remove(x, t, all);
}

T multn_b(int32_t k, const T& t) {
    return Tree::map_payload(t, [k](const N& n) {
        // 536870912 * 2 passes the limit by one and raises; the 64-bit product keeps it from
        // wrapping before the test.
        int64_t m = int64_t(n.p) * k;
        if (m > kMaxCount) throw Global::Erreur("Bag: multiplicity overflow");
        return static_cast<int32_t>(m);
    });
}

T union_b(const T& a, const T& b) {
    Rule rule;
    return Tree::union_(a, b, rule);
}

void union_here(const T& a, T& slot) {
    Rule rule;
    Tree::union_here(a, slot, rule);
}

T inter_b(const T& a, const T& b) {
    Rule rule;
    return Tree::inter(a, b, rule);
}

T diff_b(const T& a, const T& b) {
    Rule rule;
    return Tree::diff(a, b, rule);
}

int compare_b(const T& a, const T& b) {
    return Tree::compare(a, b, [](const N& x, const N& y) {
        // Both multiplicities lie between 1 and kMaxCount, so the subtraction can't overflow.
        if (x.p != y.p) return x.p - y.p;
        return Value_order::compare(x.k, y.k);
    });
}

bool subset_b(const T& a, const T& b) {
    auto within = [](const N& x, const N& y) { return x.p <= y.p; };
    return Tree::subset(a, b, within);
}

T lower_elts_b(const Value& x, const T& t) { return Tree::split(x, t).below; }

int32_t cardinal_b(const T& t) {
    // Two values of 536870912 occurrences each are valid nodes, yet their sum is one over the
    // limit and raises.
    int64_t n = Tree::fold(t, int64_t(0), [](const N& node, int64_t acc) { return acc + node.p; });
    if (n > kMaxCount) throw Global::Erreur("Bag: size overflow");
    return static_cast<int32_t>(n);
}

std::vector<Value> elements_b(const T& t) {
    std::vector<Value> out;
    // cardinal_b runs first, so an overflowing size raises before memory is asked for. A few nodes
    // can stand for very many occurrences, and a failed reserve is turned into the too_large
    // error.
    try {
        out.reserve(static_cast<size_t>(cardinal_b(t)));
    } catch (const std::bad_alloc&) {
        Elem_array::too_large("the occurrences of a bag");
    }
    iter_b([&](const Value& v) { out.push_back(v); }, t);
    return out;
}

std::vector<std::pair<int32_t, Value>> elements_occ_b(const T& t) {
    std::vector<std::pair<int32_t, Value>> out;
    iter_occurences_b([&](const Value& v, int32_t m) { out.emplace_back(m, v); }, t);
    return out;
}

Value compareVyrVal_bag_bag(CollRecord* a, CollRecord* b) {
    Global::check_stack();
    if (int c = Valeur::compare_type(a->coll_type, b->coll_type)) return Value::of_int(c);
    return Value::of_int(compare_b(of(a), of(b)));
}

void init() {
    Global::register_version("$RCSfile: core_bag.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 16:00:00 $");
    if (!empty_contents) {
        empty_contents = new Contents(new BagContents(T()));
        (*empty_contents)->within_tolerance = true;
        (*empty_contents)->make_immortal();
    }
}

}  // namespace Core_bag
