// The contents of formal integer combinations (gabs): a balanced value tree
// whose payload is the signed count of each value.
//
// A gab value is the gab kind over a CollRecord whose contents are a
// GabContents holding the gab_tree (node fields left, value, count, right,
// height, in that order for the structural order).  No entry has the count
// 0: every operation that changes a count removes the entry when the new
// count is 0 and creates none with the count 0.  A count beyond the range of
// the language's ints raises Global::Erreur ("Gab: count overflow") instead
// of wrapping, which could make a count 0.  Contents are immutable; the
// empty combination is one shared object.
//
// The abstract and directed chains use these operations on their
// coefficients, so they are public.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "coll/core_bag.h"
#include "coll/core_set.h"
#include "coll/vtree.h"
#include "core/valeur.h"

namespace Core_gab {

using Tree = Vtree::GabTree;
using T = Tree::T;
using N = Tree::N;
using GabContents = Vtree::TreeContents<Vtree::GabTag>;
using Contents = Rc<GabContents>;

// The shared empty contents.
const Contents& empty();
// Contents over a tree (the empty contents for Empty).
Contents make(T tree);
// The tree of a gab value's record.
inline const T& of(const CollRecord* r) { return static_cast<const GabContents&>(*r->contents).tree(); }

// n as a count; Global::Erreur when it leaves the int range.
int32_t count(int64_t n);

// ---- the tree primitives of gabs ----

inline int height_g(const T& t) { return Tree::height(t); }
inline T create_g(const T& l, const Value& x, int32_t n, const T& r) { return Tree::create(l, x, n, r); }
inline T bal_g(const T& l, const Value& x, int32_t n, const T& r) { return Tree::bal(l, x, n, r); }
inline T join_g(const T& l, const Value& x, int32_t n, const T& r) { return Tree::join(l, x, n, r); }
inline T merge_g(const T& a, const T& b) { return Tree::merge(a, b); }
inline T concat_g(const T& a, const T& b) { return Tree::concat(a, b); }
inline Tree::Split split_g(const Value& x, const T& t) { return Tree::split(x, t); }
inline bool is_empty_g(const T& t) { return !t; }
inline bool mem_g(const Value& x, const T& t) { return Tree::mem(x, t); }
// The count of x, 0 when absent.
int32_t num_g(const Value& x, const T& t);
// The count of x raised by n (removed when it reaches 0); n = 0 changes
// nothing.
T addn_g(const Value& x, int64_t n, const T& t);
inline T add_g(const Value& x, const T& t) { return addn_g(x, 1, t); }
// add_g of a tree given up: the tree add_g builds, its nodes that nothing
// else holds changed in place.
T add_g(const Value& x, T&& t);
inline T sub_g(const Value& x, const T& t) { return addn_g(x, -1, t); }
inline T subn_g(const Value& x, int32_t n, const T& t) { return addn_g(x, -int64_t(n), t); }
T remove_g(const Value& x, const T& t);
inline T singleton_g(const Value& x) { return Tree::singleton(x, 1); }
T union_g(const T& a, const T& b);
T inter_g(const T& a, const T& b);
T diff_g(const T& a, const T& b);
// Every count times n, same shape; n = 0 gives Empty.
T mult_g(int32_t n, const T& t);
// Every count c replaced by f(c), the entries whose new count is 0 dropped.
template <class F>
T map_occ_g(F&& f, const T& t);
// The counts first (p - q), then the values; a proper prefix is smaller.
int compare_g(const T& a, const T& b);
inline bool equal_g(const T& a, const T& b) { return compare_g(a, b) == 0; }
// The sum of the counts (Global::Erreur beyond the int range); the number
// of entries.
int32_t cardinal_g(const T& t);
inline int set_cardinal_g(const T& t) { return Tree::cardinal(t); }
inline std::vector<Value> elements_g(const T& t) { return Tree::elements(t); }
std::vector<std::pair<int32_t, Value>> elements_occ_g(const T& t);
inline const Value& min_elt_g(const T& t) { return Tree::min_node(t).k; }
inline const Value& max_elt_g(const T& t) { return Tree::max_node(t).k; }

template <class F>
void iter_g(F&& f, const T& t) {
    Tree::iter(t, [&](const N& n) { f(n.k); });
}
// f(count, value), ascending.
template <class F>
void iter_occurences_g(F&& f, const T& t) {
    Tree::iter(t, [&](const N& n) { f(n.p, n.k); });
}
// From the greatest value down: f(v, acc); f(count, v, acc).
template <class A, class F>
A fold_g(F&& f, const T& t, A acc) {
    return Tree::fold(t, std::move(acc), [&](const N& n, A a) { return f(n.k, std::move(a)); });
}
template <class A, class F>
A fold_occurences_g(F&& f, const T& t, A acc) {
    return Tree::fold(t, std::move(acc), [&](const N& n, A a) { return f(n.p, n.k, std::move(a)); });
}
template <class F>
bool for_all_g(F&& p, const T& t) {
    return !Tree::preorder_until(t, [&](const N& n) { return !p(n.k); });
}
template <class F>
bool exists_g(F&& p, const T& t) {
    return Tree::preorder_until(t, [&](const N& n) { return static_cast<bool>(p(n.k)); });
}
// The accepted entries with their counts, inserted in pre-order into Empty.
template <class F>
T filter_g(F&& p, const T& t) {
    T acc;
    Tree::preorder(t, [&](const N& n) {
        if (p(n.k)) acc = addn_g(n.k, n.p, acc);
    });
    return acc;
}
template <class F>
std::pair<T, T> partition_g(F&& p, const T& t) {
    T in, out;
    Tree::preorder(t, [&](const N& n) {
        if (p(n.k)) in = addn_g(n.k, n.p, in);
        else out = addn_g(n.k, n.p, out);
    });
    return {std::move(in), std::move(out)};
}

// ---- conversions, same shape ----

// Multiplicities the absolute values of the counts.
Core_bag::T to_bag(const T& t);
// Counts the multiplicities.
T of_bag(const Core_bag::T& t);
// Every value, whatever its count; the cardinal is the number of entries.
Core_set::Contents to_set(const T& t);
// Every element with count 1.
T of_set(const Core_set::SetContents& s);

// The order of two gab values: type uids (-1 or 1), then compare_g; an int.
Value compareVyrVal_gab_gab(CollRecord* a, CollRecord* b);

// Start-up: the empty contents.
void init();

// ---- templates ----

template <class F>
T map_occ_g(F&& f, const T& t) {
    if (!t) return t;
    T l = map_occ_g(f, t->l);
    int32_t c = count(f(t->p));
    T r = map_occ_g(f, t->r);
    return c == 0 ? Tree::concat(l, r) : Tree::join(l, t->k, c, r);
}

}  // namespace Core_gab
