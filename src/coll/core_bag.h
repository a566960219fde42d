// The contents of bags: a balanced value tree whose payload is the
// multiplicity of each distinct value.
//
// A bag value is the bag kind over a CollRecord whose contents are a
// BagContents holding the bag_tree (node fields left, value, multiplicity,
// right, height, in that order for the structural order).  Every
// multiplicity is at least 1: a value whose last occurrence goes leaves the
// tree, and the operations that take a count are called with counts of at
// least 1.  A multiplicity, or a number of occurrences, beyond the range of
// the language's ints raises Global::Erreur ("Bag: multiplicity overflow",
// "Bag: size overflow") instead of wrapping into a bag that could not exist.
// Contents change only where nothing else sees them (add_here's trees, in
// contents that their holder gives up); the empty bag is one shared object.
//
// Occurrences are never materialised in the tree: a value of multiplicity m
// is one node, and the occurrence-wise traversals repeat it m times.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "coll/vtree.h"
#include "core/interrupt.h"
#include "core/valeur.h"

namespace Core_bag {

using Tree = Vtree::BagTree;
using T = Tree::T;
using N = Tree::N;
using BagContents = Vtree::TreeContents<Vtree::BagTag>;
using Contents = Rc<BagContents>;

// The shared empty contents.
const Contents& empty();
// Contents over a tree (the empty contents for Empty).
Contents make(T tree);
// The tree of a bag value's record.
inline const T& of(const CollRecord* r) { return static_cast<const BagContents&>(*r->contents).tree(); }

// The largest multiplicity, and number of occurrences, of a bag.
inline constexpr int64_t kMaxCount = (int64_t(1) << 30) - 1;
// a + b as a multiplicity; Global::Erreur when it leaves the int range.
int32_t plus(int64_t a, int64_t b);

// ---- the tree primitives of bags ----

inline int height_b(const T& t) { return Tree::height(t); }
inline T create_b(const T& l, const Value& x, int32_t m, const T& r) { return Tree::create(l, x, m, r); }
inline T bal_b(const T& l, const Value& x, int32_t m, const T& r) { return Tree::bal(l, x, m, r); }
inline T join_b(const T& l, const Value& x, int32_t m, const T& r) { return Tree::join(l, x, m, r); }
inline T merge_b(const T& a, const T& b) { return Tree::merge(a, b); }
inline T concat_b(const T& a, const T& b) { return Tree::concat(a, b); }
inline Tree::Split split_b(const Value& x, const T& t) { return Tree::split(x, t); }
inline bool is_empty_b(const T& t) { return !t; }
inline bool mem_b(const Value& x, const T& t) { return Tree::mem(x, t); }
// The multiplicity of x, 0 when absent.
int32_t num_b(const Value& x, const T& t);
T add_b(const Value& x, const T& t);
// The same for a tree its holder gives up: in place where its nodes are
// counted once, the tree add_b builds.
T add_b(const Value& x, T&& t);
// n >= 1 more occurrences of x.
T addn_b(const Value& x, int32_t n, const T& t);
// n >= 1 more occurrences of x in the tree of a slot that is its holder's
// alone, in place (Vtree's add_here; within as there).  An error (of the
// value order, or a multiplicity overflow) leaves the tree as it was.
void addn_here(const Value& x, int32_t n, T& slot, bool within);
inline T singleton_b(const Value& x) { return Tree::singleton(x, 1); }
// One occurrence of x less; all of them.
T remove_b(const Value& x, const T& t);
T remove_all_b(const Value& x, const T& t);
// Every multiplicity times k >= 1, same shape.
T multn_b(int32_t k, const T& t);
T union_b(const T& a, const T& b);
// slot = union_b(a, slot) for a slot that is its holder's alone, its nodes
// counted once changed in place (Vtree's union_here).  An error leaves slot
// holding some other bag.
void union_here(const T& a, T& slot);
T inter_b(const T& a, const T& b);
T diff_b(const T& a, const T& b);
// The multiplicities first (p - q), then the values; a proper prefix is
// smaller.
int compare_b(const T& a, const T& b);
inline bool equal_b(const T& a, const T& b) { return compare_b(a, b) == 0; }
bool subset_b(const T& a, const T& b);
// The values strictly below x, with their multiplicities.
T lower_elts_b(const Value& x, const T& t);
// The number of occurrences (Global::Erreur beyond the int range) and of
// distinct values.
int32_t cardinal_b(const T& t);
inline int set_cardinal_b(const T& t) { return Tree::cardinal(t); }
// Every occurrence in ascending order; (multiplicity, value) per value.
std::vector<Value> elements_b(const T& t);
std::vector<std::pair<int32_t, Value>> elements_occ_b(const T& t);
inline const Value& min_elt_b(const T& t) { return Tree::min_node(t).k; }
inline const Value& max_elt_b(const T& t) { return Tree::max_node(t).k; }

// f(v) on every occurrence in ascending order; f(v, m) on every value.
// The walks over occurrences answer Ctrl-C: a bag of one value may have
// max_int of them, at no cost in memory.
template <class F>
void iter_b(F&& f, const T& t) {
    Tree::iter(t, [&](const N& n) {
        for (int32_t i = 0; i < n.p; ++i) {
            Global::poll_interrupt_sometimes();
            f(n.k);
        }
    });
}
template <class F>
void iter_occurences_b(F&& f, const T& t) {
    Tree::iter(t, [&](const N& n) { f(n.k, n.p); });
}
// From the greatest value down: f(v, acc) per occurrence; f(v, m, acc) per
// value.
template <class A, class F>
A fold_b(F&& f, const T& t, A acc) {
    return Tree::fold(t, std::move(acc), [&](const N& n, A a) {
        for (int32_t i = 0; i < n.p; ++i) {
            Global::poll_interrupt_sometimes();
            a = f(n.k, std::move(a));
        }
        return a;
    });
}
// f(v) on every occurrence from the greatest value down, fold_b's order.
template <class F>
void iter_down_b(F&& f, const T& t) {
    Tree::iter_down(t, [&](const N& n) {
        for (int32_t i = 0; i < n.p; ++i) {
            Global::poll_interrupt_sometimes();
            f(n.k);
        }
    });
}
template <class A, class F>
A fold_occurences_b(F&& f, const T& t, A acc) {
    return Tree::fold(t, std::move(acc), [&](const N& n, A a) { return f(n.k, n.p, std::move(a)); });
}
// For each value v of multiplicity m, after both its subtrees (left first):
// the image f(v, m) added m times to the union of the subtrees' results.
template <class F>
T map_occurences_b(F&& f, const T& t) {
    if (!t) return t;
    T l = map_occurences_b(f, t->l);
    T r = map_occurences_b(f, t->r);
    Value image = f(t->k, t->p);
    return addn_b(image, t->p, union_b(l, r));
}
// The predicate on each distinct value, pre-order, stopping at the first
// answer that decides.
template <class F>
bool for_all_b(F&& p, const T& t) {
    return !Tree::preorder_until(t, [&](const N& n) { return !p(n.k); });
}
template <class F>
bool exists_b(F&& p, const T& t) {
    return Tree::preorder_until(t, [&](const N& n) { return static_cast<bool>(p(n.k)); });
}
// The accepted values with their whole multiplicities, inserted in
// pre-order into Empty (partition: the rejected ones into a second tree).
template <class F>
T filter_b(F&& p, const T& t) {
    T acc;
    Tree::preorder(t, [&](const N& n) {
        if (p(n.k)) acc = addn_b(n.k, n.p, acc);
    });
    return acc;
}
template <class F>
std::pair<T, T> partition_b(F&& p, const T& t) {
    T in, out;
    Tree::preorder(t, [&](const N& n) {
        if (p(n.k)) in = addn_b(n.k, n.p, in);
        else out = addn_b(n.k, n.p, out);
    });
    return {std::move(in), std::move(out)};
}

// The order of two bag values: type uids (-1 or 1), then compare_b; an int.
Value compareVyrVal_bag_bag(CollRecord* a, CollRecord* b);

// Start-up: the empty contents.
void init();

}  // namespace Core_bag
