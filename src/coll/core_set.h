// The contents of sets: the cardinal and the balanced tree of the elements.
//
// A set value is the set kind over a CollRecord whose contents are a
// SetContents: fields cardinal (the number of elements) and tree (a
// set_tree of coll/vtree.h whose keys are the elements), in this order for
// the structural order.  Contents are immutable; the empty contents is one
// shared object.  Elements are distinct under the value order; of two
// equal elements the operations keep the one the tree rules say (insertion
// keeps the element already there, union the root of the taller tree, the
// intersection the first set's).
//
// The cardinal is kept exact by every operation (the union counts the keys
// the two trees share, the intersection and difference the keys they keep)
// instead of being recounted; builds with assertions recount the tree of
// every result and fail with an internal error when the two differ.
//
// The set_* functions are the tree primitives of the set instance; the
// others work on contents.  Predicates are host functions of one element
// answering a host truth value; they are called in the tree's pre-order.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "coll/core_set_index.h"
#include "coll/vtree.h"
#include "core/valeur.h"

namespace Core_set {

using Tree = Vtree::SetTree;
using T = Tree::T;
using N = Tree::N;

struct SetContents final : Payload {
    int32_t cardinal;
    // The membership cache (coll/core_set_index.h), no part of the value;
    // mem below.  Contents change only where nothing else sees them
    // (add_here), and the cache follows.
    mutable int32_t int_lookups = 0;
    mutable bool index_refused = false;
    // Known that every node of the tree is within tolerance, as in the
    // trees that insertions alone build (Vtree's add_here).
    bool within_tolerance = false;
    mutable std::unique_ptr<IntIndex> index;
    // The ranks of the tree for nth, no part of the value: every change of
    // the elements drops them.
    mutable Vtree::Draws<Vtree::SetTag> draws;
    SetContents(int32_t c, T t);
    ~SetContents() override;
    // The tree of the elements.  Ints that add_here took while the index
    // could tell them apart wait, in the order they came, until something
    // reads the tree: then they go in one by one, as add_here would have
    // put them, so the tree is the one those insertions build.
    const T& tree() const {
        if (!pending_.empty()) settle();
        return tree_;
    }
    T& tree_here() {
        if (!pending_.empty()) settle();
        draws.changed();
        return tree_;
    }
    // The number of elements still waiting (none once the tree is read).
    size_t pending() const { return pending_.size(); }
    // x has just joined the tree: the index takes it too, or goes when x is
    // not an int.
    void joined(const Value& x);
    // The int x, absent from the index, kept waiting.
    void defer(int32_t x);
    // The elements of the tree as it stands and of the waiting ones, for
    // the checks of builds with assertions.
    int counted_unsettled() const;
    int structural_compare(const Payload& other) const override;
    void structural_hash(Hash::StructuralHasher& h) const override;

private:
    void settle() const;
    mutable T tree_;
    mutable std::vector<int32_t> pending_;
};
using Contents = Rc<SetContents>;

// The shared empty contents (cardinal 0, tree Empty).
const Contents& empty();
// Contents over a tree of n elements (the empty contents when n is 0).
Contents make(int32_t n, T tree);
// The same for a tree that insertions alone built from Empty, every node of
// it within tolerance.
Contents make_inserted(int32_t n, T tree);
// The contents of a set value's record.
inline SetContents& of(const CollRecord* r) { return static_cast<SetContents&>(*r->contents); }

// ---- the tree primitives of sets ----

inline int set_height(const T& t) { return Tree::height(t); }
inline T set_create(const T& l, const Value& x, const T& r) { return Tree::create(l, x, {}, r); }
inline T set_bal(const T& l, const Value& x, const T& r) { return Tree::bal(l, x, {}, r); }
inline T set_join(const T& l, const Value& x, const T& r) { return Tree::join(l, x, {}, r); }
inline T set_merge(const T& a, const T& b) { return Tree::merge(a, b); }
inline T set_concat(const T& a, const T& b) { return Tree::concat(a, b); }
inline Tree::Split set_split(const Value& x, const T& t) { return Tree::split(x, t); }
inline bool set_is_empty(const T& t) { return !t; }
inline bool set_mem(const Value& x, const T& t) { return Tree::mem(x, t); }
// x inserted, or the tree itself when an equal element is there.
T set_add(const Value& x, const T& t);
inline T set_singleton(const Value& x) { return Tree::singleton(x, {}); }
// x removed; an absent x changes nothing.
T set_remove(const Value& x, const T& t);
T set_union(const T& a, const T& b);
T set_inter(const T& a, const T& b);
T set_diff(const T& a, const T& b);
// The lexicographic order of the two ascending element sequences.
int set_compare(const T& a, const T& b);
inline bool set_equal(const T& a, const T& b) { return set_compare(a, b) == 0; }
bool set_subset(const T& a, const T& b);
inline int set_cardinal(const T& t) { return Tree::cardinal(t); }
inline std::vector<Value> set_elements(const T& t) { return Tree::elements(t); }
inline const Value& set_min_elt(const T& t) { return Tree::min_node(t).k; }
inline const Value& set_max_elt(const T& t) { return Tree::max_node(t).k; }

// f(x) in ascending order.
template <class F>
void set_iter(F&& f, const T& t) {
    Tree::iter(t, [&](const N& n) { f(n.k); });
}
// f(x, acc) from the greatest element down.
template <class A, class F>
A set_fold(F&& f, const T& t, A acc) {
    return Tree::fold(t, std::move(acc), [&](const N& n, A a) { return f(n.k, std::move(a)); });
}
// Pre-order, stopping at the first answer that decides.
template <class F>
bool set_for_all(F&& p, const T& t) {
    return !Tree::preorder_until(t, [&](const N& n) { return !p(n.k); });
}
template <class F>
bool set_exists(F&& p, const T& t) {
    return Tree::preorder_until(t, [&](const N& n) { return static_cast<bool>(p(n.k)); });
}
// The accepted elements inserted, in pre-order, into Empty (partition: the
// rejected ones into a second tree); counts the insertions made.
template <class F>
T set_filter(F&& p, const T& t, int32_t* count = nullptr);
template <class F>
std::pair<T, T> set_partition(F&& p, const T& t, int32_t* count_in = nullptr, int32_t* count_out = nullptr);

// ---- contents ----

// Whether x is an element of s: set_mem of its tree.  A large set of ints
// asked about ints often enough (a number of times that is a share of its
// cardinal, so that building it costs no more than the lookups it serves)
// gets an index of its elements that answers in place of the tree.
// Only a tree whose elements are all ints, in strictly increasing order,
// gets one: there a search of an int finds exactly the keys equal to it.
// Insertions in place count towards it too, and once it is there the ints
// they bring wait beside the tree (SetContents::tree).
bool mem(const Value& x, const SetContents& s);

Contents add(const Value& x, const Contents& s);
// The same for contents that their holder gives up: when nothing else holds
// them, x goes into them in place and they are the answer.
Contents add(const Value& x, Contents&& s);
// x into contents that nothing but their holder sees, in place: the tree
// add builds (only its nodes counted once are changed, the others copied),
// the cardinal and the index with it; an int new to contents with an index
// waits instead of going into the tree.  Whether x was added; an error of
// the value order leaves the contents as they were.
bool add_here(const Value& x, SetContents& s);
Contents singleton(const Value& x);
Contents remove(const Value& x, const Contents& s);
Contents union_(const Contents& a, const Contents& b);
Contents inter(const Contents& a, const Contents& b);
Contents diff(const Contents& a, const Contents& b);
template <class F>
Contents filter(F&& p, const Contents& s);
template <class F>
std::pair<Contents, Contents> partition(F&& p, const Contents& s);
// Fewer elements first (-1 or 1), then the tree order.
int compare(const Contents& a, const Contents& b);
// The stored cardinal (checked against a recount in builds with assertions).
int32_t cardinal(const SetContents& s);
// The elements in ascending order.
std::vector<Value> elements(const SetContents& s);
inline const Value& min_elt(const SetContents& s) { return set_min_elt(s.tree()); }
inline const Value& max_elt(const SetContents& s) { return set_max_elt(s.tree()); }

// The walks of the elements in order: f(x) from the least up (Tree::iter),
// or from the greatest down (Tree::iter_down and Tree::fold).  A set that
// its index holds whole offers them off the index's bitmap, without the
// pointer chasing of the tree (and without settling the waiting ints).
// Walks over contents held for the walk: then nothing changes the contents
// or the index while f runs (add_here needs contents no one else holds).
template <class F>
void each_up(const SetContents& s, F&& f);
template <class F>
void each_down(const SetContents& s, F&& f);
// The element of rank i in ascending order (0 <= i < cardinal): read off
// the index's bitmap when ordered_index offers it (a draw counting as a
// walk towards building one), else off the ranks of the tree (draws), else
// the element the ascending walk reaches at its step i.
Value nth(const SetContents& s, int32_t i);
// The index, when a walk may read the elements off it: a bitmap that holds
// every element of s, the waiting ones too (contents with an index are all
// ints); else null.  Walks count towards building an index, as lookups do
// (mem).
const IntIndex* ordered_index(const SetContents& s);

// The order of two set values: type uids (-1 or 1), then compare; an int.
Value compareVyrVal_set_set(CollRecord* a, CollRecord* b);

// Start-up: the empty contents.
void init();

// ---- templates ----

namespace detail {
// An insertion that reports whether it added a node.
T add_counted(const Value& x, const T& t, int32_t& added);
// The same into a tree that insertions alone built and that nothing but
// the caller holds, in place (the tree add builds); counts the node added.
void add_private(const Value& x, T& t, int32_t& added);
}  // namespace detail

template <class F>
void each_up(const SetContents& s, F&& f) {
    if (const IntIndex* index = ordered_index(s)) index->ascending([&](int32_t x) { f(Value::of_int(x)); });
    else Tree::iter(s.tree(), [&](const N& n) { f(n.k); });
}

template <class F>
void each_down(const SetContents& s, F&& f) {
    if (const IntIndex* index = ordered_index(s)) index->descending([&](int32_t x) { f(Value::of_int(x)); });
    else Tree::iter_down(s.tree(), [&](const N& n) { f(n.k); });
}

template <class F>
T set_filter(F&& p, const T& t, int32_t* count) {
    T acc;
    int32_t added = 0;
    Tree::preorder(t, [&](const N& n) {
        if (p(n.k)) detail::add_private(n.k, acc, added);
    });
    if (count) *count = added;
    return acc;
}

template <class F>
std::pair<T, T> set_partition(F&& p, const T& t, int32_t* count_in, int32_t* count_out) {
    T in, out;
    int32_t a = 0, b = 0;
    Tree::preorder(t, [&](const N& n) {
        if (p(n.k)) detail::add_private(n.k, in, a);
        else detail::add_private(n.k, out, b);
    });
    if (count_in) *count_in = a;
    if (count_out) *count_out = b;
    return {std::move(in), std::move(out)};
}

template <class F>
Contents filter(F&& p, const Contents& s) {
    int32_t n = 0;
    T t = set_filter(p, s->tree(), &n);
    return make_inserted(n, std::move(t));
}

template <class F>
std::pair<Contents, Contents> partition(F&& p, const Contents& s) {
    int32_t a = 0, b = 0;
    auto [in, out] = set_partition(p, s->tree(), &a, &b);
    return {make_inserted(a, std::move(in)), make_inserted(b, std::move(out))};
}

}  // namespace Core_set
