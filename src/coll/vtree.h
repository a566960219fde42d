// Balanced value trees: the one persistent tree mechanism of the sets, the
// bags, the formal integer combinations (gabs) and the records.
//
// A tree is Empty (a null pointer) or a node (left, key, [payload], right,
// height) whose keys are language values ordered by the value order
// (Value_order::compare, only its sign used).  The four instances differ in
// their payload:
//   Vtree::SetTag  no payload        (set_tree: left, elt, right, height)
//   Vtree::BagTag  int multiplicity  (bag_tree: left, value, multiplicity, right, height)
//   Vtree::GabTag  int count         (gab_tree: left, value, count, right, height)
//   Vtree::RecTag  a value           (rec_map: left, key, value, right, height)
// and the kind modules (Core_set, Core_bag, Core_gab, Core_rec) give the
// payload rules of insertion, union, intersection and difference through
// the rule objects taken by the operations below.
//
// Guarantees:
//   - Persistence.  Nodes that anything else may see are never changed;
//     every operation returns a new tree sharing every untouched subtree
//     with its arguments, and hands back the very tree it was given when
//     nothing changes.
//   - Shapes.  The shapes are observable (the pre-order of for_all, exists,
//     filter and partition, which of two equal keys survives a union, and
//     the structural order, which compares nodes field by field), so every
//     operation builds exactly the tree of the classic algorithms written
//     out in vtree_impl.h: bal tolerates a height difference of 2 between
//     siblings, join rebalances until its root is within tolerance (only the
//     root is checked), merge serves removals and concat arbitrary heights.
//     Deeper nodes of the results of removal, merge, join and the set
//     algebra may differ by more than 2; the order invariant always holds.
//   - Updates in place.  A tree reached through references that are all the
//     only ones (a root held once, by a holder that gives it up, and then
//     nodes counted once each) can be changed in place by add_here, which
//     builds exactly the tree add builds, shape included, reusing the nodes
//     nobody else sees.  Below the first shared node it copies the path as
//     add does, so every other holder keeps its tree.
//   - No undefined behaviour from the order.  The value order is not a
//     strict weak ordering (two functions compare 1 both ways; int, float
//     and bint can form a cycle); the trees only act on its answers, so an
//     inconsistent order gives a badly ordered tree, never a crash.
//   - Counts.  The nodes of the instances drawn from keep the number of
//     nodes (of occurrences, for a bag) below them, counted by the draws
//     and forgotten by the changes in place (SubtreeCount), so that a draw
//     right after a change descends to its rank in O(log n).
//   - Memory.  Nodes come from a pool of fixed-size blocks and are counted
//     with the interpreter's intrusive count, whose deferred release frees
//     a whole tree without recursion.
//
// Throws: Global::NotFound for the smallest or greatest key of Empty;
// Global::InvalidArgument ("Set.set_bal", "Set.bal", "Map.bal", and the
// join texts) where bal or join meet a tree that no operation here builds;
// and whatever the value order or a rule throws.
//
// "union" is a C++ keyword: the operation is spelt union_.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <vector>

#include "coll/value_order.h"
#include "core/failure.h"
#include "core/global.h"
#include "core/hash.h"
#include "core/node_pool.h"
#include "core/rc.h"
#include "core/valeur.h"

namespace Vtree {

struct NoPayload {};

// What a node of a drawn instance knows of its subtree for the draws: the
// number of its nodes (of its occurrences, weighted), or kUnknown.  A draw
// counts what it needs and keeps the counts; a change in place forgets the
// count of every node it changes and of the nodes above (Tree::uncount).
// A node that two trees share has one subtree, so one count serves both.
struct SubtreeCount {
    static constexpr int32_t kUnknown = -1;
    // The largest count a draw sees: a subtree of more occurrences counts
    // as this many.
    static constexpr int32_t kCap = INT32_MAX;
};

// The word after a node's reference count: its height and, in a drawn
// instance, its subtree's count.  A head sits in the padding the reference
// count leaves, so a set's node is six words and a bag's seven.

// The height alone, for the trees nothing draws from.
struct Height {
    static constexpr int32_t kMaxHeight = INT32_MAX;
    int32_t h;
    explicit Height(int32_t h_) : h(h_) {}
};
// A height and a count of a word each, where the payload's word pads the
// node anyway.
struct HeightAndCount {
    static constexpr int32_t kMaxHeight = INT32_MAX;
    int32_t h;
    explicit HeightAndCount(int32_t h_) : h(h_) {}
    int64_t known_count() const { return count_; }
    void keep_count(int64_t n) const { count_ = static_cast<int32_t>(n); }
    void forget_count() const { count_ = SubtreeCount::kUnknown; }

private:
    mutable int32_t count_ = SubtreeCount::kUnknown;
};
// A height and a count sharing one word, for the nodes without a payload.
// The heights that the operations build stay far below the limit (a tree
// of height h, its siblings within 2 of each other, holds some 1.46^h
// nodes).  The count of a subtree too large for the bits is not kept, and
// the draws count it again from the counts below: in a set, the few nodes
// over more than 4 million.  Only for instances whose nodes count once: a
// node's subtree counts at least 1, so 0 is the unknown count.
template <unsigned CountBits>
struct PackedHeightAndCount {
    static constexpr int32_t kMaxHeight = (int32_t{1} << (32 - CountBits)) - 1;
    static constexpr int64_t kMaxKept = (int64_t{1} << CountBits) - 1;
    uint32_t h : 32 - CountBits;
    explicit PackedHeightAndCount(int32_t h_) : h(static_cast<uint32_t>(h_)), count_(0) {}
    int64_t known_count() const { return count_ ? int64_t{count_} : SubtreeCount::kUnknown; }
    void keep_count(int64_t n) const {
        if (n <= kMaxKept) count_ = static_cast<uint32_t>(n);
    }
    void forget_count() const { count_ = 0; }

private:
    mutable uint32_t count_ : CountBits;
};

// Head: the node's height and count (above); drawn: whether random draws
// from the instance's collections; weighted: whether a draw counts each
// node as many times as its payload says (a bag's multiplicities) rather
// than once.
struct SetTag {
    using Payload = NoPayload;
    using Head = PackedHeightAndCount<22>;
    static constexpr bool drawn = true;
    static constexpr bool weighted = false;
    static constexpr const char* bal_failure = "Set.set_bal";
    static constexpr const char* join_failure = "Set.set_join";
};
struct BagTag {
    using Payload = int32_t;
    using Head = HeightAndCount;
    static constexpr bool drawn = true;
    static constexpr bool weighted = true;
    static constexpr const char* bal_failure = "Set.bal";
    static constexpr const char* join_failure = "Set.join";
};
// The payload and texts of bags, in trees of their own; a gab's values are
// drawn alike whatever their counts.
struct GabTag : BagTag {
    static constexpr bool weighted = false;
};
struct RecTag {
    using Payload = Value;
    using Head = Height;
    static constexpr bool drawn = false;
    static constexpr bool weighted = false;
    static constexpr const char* bal_failure = "Map.bal";
    static constexpr const char* join_failure = "Map.join";
};

// The head is a base after RcObj, so that it fills the padding after the
// reference count.
template <class Tag>
struct Node final : RcObj, Tag::Head {
    using P = typename Tag::Payload;
    [[no_unique_address]] P p;
    Rc<const Node> l, r;
    Value k;

    Node(const Rc<const Node>& l_, const Value& k_, const P& p_, const Rc<const Node>& r_, int32_t h_)
        : Tag::Head(h_), p(p_), l(l_), r(r_), k(k_) {}

    static void* operator new(size_t) { return Node_pool::Pool<sizeof(Node), alignof(Node)>::alloc(); }
    static void operator delete(void* q) noexcept { Node_pool::Pool<sizeof(Node), alignof(Node)>::release(q); }
};
static_assert(sizeof(void*) != 8 || (sizeof(Node<SetTag>) == 48 && sizeof(Node<BagTag>) == 56),
              "a head that fills the padding after the reference count");

struct SortedRun;

template <class Tag>
struct Tree {
    using N = Node<Tag>;
    using P = typename Tag::Payload;
    using T = Rc<const N>;
    static constexpr bool has_payload = !std::is_same_v<P, NoPayload>;

    static int cmp(const Value& a, const Value& b) { return Value_order::compare(a, b); }

    // ---- construction primitives ----
    static int height(const T& t) { return t ? t->h : 0; }
    static T node(const T& l, const Value& k, const P& p, const T& r, int h) {
        if (h > N::kMaxHeight) too_tall();
        return T(new N(l, k, p, r, h));
    }
    // The same tree, with its nodes allocated in the order iter_down and
    // fold visit them (greatest key first): a walk then reads memory in
    // order instead of in the order the keys arrived.  The shape, keys and
    // payloads are those of t.
    static T laid_out(const T& t) {
        if (!t) return T();
        T r = laid_out(t->r);
        N* n = new N(T(), t->k, t->p, r, t->h);
        T out(n);
        n->l = laid_out(t->l);
        return out;
    }
    // A node over l and r, no rebalancing.
    static T create(const T& l, const Value& k, const P& p, const T& r);
    static T singleton(const Value& k, const P& p) { return node(T(), k, p, T(), 1); }
    // The node with the same fields as n but the payload p (same height).
    static T with_payload(const N& n, const P& p) { return node(n.l, n.k, p, n.r, n.h); }
    // A node over l and r, rebalanced by one rotation when their heights
    // differ by more than 2.
    static T bal(const T& l, const Value& k, const P& p, const T& r);
    // l < k < r, of any heights.
    static T join(const T& l, const Value& k, const P& p, const T& r);
    // t1 < t2, heights within 2 of each other.
    static T merge(const T& t1, const T& t2);
    // t1 < t2, of any heights.
    static T concat(const T& t1, const T& t2);

    // The keys below x, the node holding a key equal to x (a node of t, or
    // null), the keys above x.
    struct Split {
        T below;
        const N* found;
        T above;
    };
    static Split split(const Value& x, const T& t);

    // ---- queries ----
    static const N* find(const Value& x, const T& t);
    static bool mem(const Value& x, const T& t) { return find(x, t) != nullptr; }
    static bool is_empty(const T& t) { return !t; }
    static const N& min_node(const T& t);  // NotFound on Empty
    static const N& max_node(const T& t);
    static int cardinal(const T& t);       // number of nodes, counted
    static std::vector<Value> elements(const T& t);

    // ---- insertion and removal ----
    //
    // add: on Empty a node (x, fresh) of height 1; at a node with a key equal
    // to x, hit(node) gives the subtree that replaces it (the node itself,
    // a copy with a new payload or key, or its subtrees merged); every node
    // on the path is rebuilt with bal.  remove: on Empty nothing; on a hit,
    // hit(node) gives the replacement (usually merge of its subtrees).
    template <class Hit>
    static T add(const Value& x, const P& fresh, const T& t, Hit& hit);
    template <class Hit>
    static T remove(const Value& x, const T& t, Hit& hit);

    // ---- insertion in place ----
    //
    // add_here(x, fresh, slot, rule, within) puts in slot what add(x, fresh,
    // slot, hit) gives, for a slot whose tree is its holder's alone: the
    // nodes of the path whose count is one are rebuilt in place (bal's
    // rotations included), the others copied as add copies them.
    // Comparisons all come before the first change, so an order that
    // throws leaves the tree as it was.  within says that every node of the
    // tree is within tolerance, as in every tree built by insertions alone
    // (insertion keeps it so): above a node whose height the insertion
    // leaves as it was, bal then rebuilds every node as it stands, and the
    // walk back up stops there.  The rule gives the hits:
    //   T hit(const T& node)      at a shared node with a key equal to x:
    //                             the subtree replacing it, as add's hit;
    //   Step hit_here(T& slot)    at a node of count one: changes it in
    //                             place (or replaces it in its slot);
    //   bool voided() const       after hit: whether the whole insertion
    //                             is to change nothing (a set's element
    //                             already there), and hit_here answers Void
    //                             for the same.
    // The answer: Changed, Settled (changed, the slot's height as it was,
    // within given), Same (the slot holds the very tree it held), or Void
    // (a hit voided the insertion; nothing was changed).
    enum class Step : uint8_t { Same, Changed, Settled, Void };
    template <class Rule>
    static Step add_here(const Value& x, const P& fresh, T& slot, Rule& rule, bool within);
    // Whether the node in slot is counted once, so that its holder may
    // change it (an immortal node never is).
    static bool alone(const T& t) { return t && t->rc == 1; }
    // The node in slot made its holder's own, to be changed: itself when it
    // is counted once, else a copy put in its place.
    static N& own(T& slot) {
        if (slot->rc != 1) slot = node(slot->l, slot->k, slot->p, slot->r, slot->h);
        uncount(*slot);
        return const_cast<N&>(*slot);
    }
    // The usual removal hit: the node's subtrees merged.
    static T drop(const T& n) { return merge(n->l, n->r); }

    // ---- ranks, for the draws of random ----
    //
    // The nodes of t (weighted: its occurrences), SubtreeCount::kCap when
    // there are more: read off the nodes that know theirs, counted below
    // the others, which keep what they learn.  After a change that built
    // or touched k nodes, the next count visits those k nodes alone.
    static int64_t counted(const T& t);
    // The node of rank i in ascending order (weighted: the node holding
    // occurrence i), or null when t has no more: a descent that the counts
    // steer.
    static const N* ranked(const T& t, int64_t i);
    // n, a node that nothing else holds, is about to change in place, or a
    // node below it is: it forgets its count.
    static void uncount(const N& n) {
        if constexpr (Tag::drawn) n.forget_count();
    }

    // ---- bulk operations ----
    //
    // Union rule:  T insert(const N& single, const T& other)   the one-node
    //                  tree's key and payload inserted into the other tree;
    //              std::optional<P> combine(const N& root, const N* other)
    //                  the payload kept with the taller tree's root key,
    //                  other the equal node of the other tree (or null);
    //                  none drops the key (the halves are merged).
    // Intersection rule: std::optional<P> inter(const N& n1, const N& n2)
    //                  for a key of the first tree present in the second;
    //                  none drops it (the halves are concatenated).
    // Difference rule:  std::optional<P> diff(const N& n1, const N& n2)
    //                  likewise; a key absent from the second is kept.
    template <class Rule>
    static T union_(const T& s1, const T& s2, Rule& rule);
    // slot = union_(s1, slot) for a slot whose tree is its holder's alone:
    // the nodes of slot's tree that union_ would rebuild, where they are
    // counted once, are rebuilt in place, the others as union_ builds them.
    // The rule also gives insert_here(const N& single, T& slot), insert's
    // tree put in slot by add_here.  The comparisons and the rule's calls
    // are union_'s, in its order; when one throws, slot holds a tree that
    // is no longer the one it held.
    template <class Rule>
    static void union_here(const T& s1, T& slot, Rule& rule);
    template <class Rule>
    static T inter(const T& s1, const T& s2, Rule& rule);
    template <class Rule>
    static T diff(const T& s1, const T& s2, Rule& rule);

    // The two ascending entry sequences, entry(n1, n2) deciding each pair;
    // the first non-zero answer is returned unchanged, a proper prefix is
    // smaller (-1 or 1).
    template <class Entry>
    static int compare(const T& a, const T& b, Entry&& entry);
    // Inclusion; ok(n1, n2) is asked first at every pair of equal keys.
    template <class Ok>
    static bool subset(const T& s1, const T& s2, Ok& ok);

    // ---- traversals ----
    // f(node) in ascending key order.
    template <class F>
    static void iter(const T& t, F&& f);
    // acc = f(node, acc) from the greatest key down to the smallest.
    template <class A, class F>
    static A fold(const T& t, A acc, F&& f);
    // f(node) in descending key order, fold's order, for a caller that
    // keeps its accumulator where the steps read it.
    template <class F>
    static void iter_down(const T& t, F&& f);
    // f(node) in pre-order (node, left subtree, right subtree) until it
    // answers true; whether it did.
    template <class F>
    static bool preorder_until(const T& t, F&& f);
    // f(node) in pre-order, every node.
    template <class F>
    static void preorder(const T& t, F&& f) {
        preorder_until(t, [&](const N& n) {
            f(n);
            return false;
        });
    }
    // A tree of the same shape and keys, payloads f(node), f called in
    // ascending key order.
    template <class F>
    static T map_payload(const T& t, F&& f);

    // ---- trees of sorted runs ----
    //
    // Insertions into Empty, one by one, of a run whose every key compares
    // below every key already there (the run from its greatest key down)
    // all go down the left spine, hit nothing, and build a tree that
    // depends on the number n of keys alone: over the first keys the same
    // tree of fewer, then the root, then a perfect tree of 2^j - 1 keys on
    // the right, where j is 0 up to three keys and otherwise the j with
    // 3 * 2^(j-1) < n <= 3 * 2^j.  The run from its least key up builds the
    // mirror image.  These build that tree directly, with one allocation a
    // node and no comparison: at(i), i from 0 to n - 1, gives the i-th field
    // in ascending key order, anything with the members k and p (a node).
    template <class At>
    static T inserted_downwards(size_t n, At&& at) {
        return spine(0, n, at, false);
    }
    template <class At>
    static T inserted_upwards(size_t n, At&& at) {
        return spine(0, n, at, true);
    }
    // Whether the n keys key(0) ... key(n - 1) are of the kinds whose order
    // is total (Value_order::total_kind) and each below the next: then the
    // order is transitive over them, and inserting them from either end
    // makes exactly the comparisons the two builds above take for granted.
    template <class Key>
    static bool ascending_total(size_t n, Key&& key);
    // The tree that the insertions of a sorted run of keys build (see
    // sorted_run below), payload(entry) the payload of each node.
    template <class Payload>
    static T of_run(const SortedRun& run, Payload&& payload);

    // ---- the structural order and hash ----
    //
    // A tree is the variant Empty | Node: Empty (a constructor without
    // fields) comes first, two nodes compare field by field in the order
    // left, key, [payload], right, height.  The hash visits the same fields
    // from the last to the first.
    static int structural_compare(const T& a, const T& b);
    static void structural_hash(const T& t, Hash::StructuralHasher& h);

    // ---- the ascending walk, without recursion ----
    class Cursor {
    public:
        explicit Cursor(const T& t) { descend(t.get()); }
        // The next node in ascending order, or null at the end.
        const N* next();

    private:
        void descend(const N* n);
        void push(const N* n);
        const N* small_[48];
        std::vector<const N*> big_;
        size_t depth_ = 0;
    };

    // Whether the subtrees of t are within the tolerance of 2.
    static bool balanced(const N& t) {
        int d = height(t.l) - height(t.r);
        return d <= 2 && d >= -2;
    }

private:
    static void prefetch(const N* n) {
        if (n) __builtin_prefetch(n, 1);
    }
    [[noreturn]] static void invalid(const char* what) { throw Global::InvalidArgument(what); }
    // The balancing operations never build a tree that tall (see the
    // heads), but a height cut to the head's bits would unbalance every
    // tree above it.
    [[noreturn]] static void too_tall() {
        throw Global::Failure(Global::internal_error("Vtree.node", "a height beyond what the nodes keep"));
    }
    // The node t over new subtrees l and r: t itself when they are its own
    // and it is within tolerance (bal would rebuild it identically).
    static T rebuild(const T& l, const T& t, const T& r) {
        if (l == t->l && r == t->r && balanced(*t)) return t;
        return bal(l, t->k, t->p, r);
    }
    static void reheight(N& n) {
        int hl = height(n.l), hr = height(n.r);
        n.h = (hl >= hr ? hl : hr) + 1;
    }
    // slot = bal(l, k, r) of its node, which is counted once, reusing the
    // nodes of the rotation that are counted once.
    static void bal_here(T& slot);
    // The tree of the sorted-run builds over the fields lo ... lo + n - 1,
    // mirrored or not, and the perfect tree of its right (mirrored: left)
    // side, of n = 2^j - 1 fields.
    template <class At>
    static T spine(size_t lo, size_t n, At& at, bool mirrored);
    template <class At>
    static T perfect(size_t lo, size_t n, At& at);
    // create(l, f.k, f.p, r), the subtrees moved into the node.
    template <class F>
    static T taking(T l, const F& f, T r) {
        int hl = height(l), hr = height(r);
        N* n = new N(T(), f.k, f.p, T(), (hl >= hr ? hl : hr) + 1);
        T out(n);
        n->l = std::move(l);
        n->r = std::move(r);
        return out;
    }
};

// A key of a sorted run and the number of its equal ones.
struct RunEntry {
    Value k;
    int32_t n;
};
// The distinct keys of a sorted run in the order of their insertions, and
// whether that is from the greatest key down.
struct SortedRun {
    std::vector<RunEntry> entries;
    bool downwards = false;
};

// The keys at(0) ... at(n - 1), in the order of their insertions, when they
// are all of the kinds whose order is total (Value_order::total_kind) and
// sorted one way or the other, equal keys next to each other: the distinct
// ones, each the first of its equal ones with their number.  Inserted one
// by one into Empty, such keys all go down one spine, and each equal key
// meets the node of the first of its equal ones at the end of the spine.
// None for any other keys.
template <class At>
std::optional<SortedRun> sorted_run(size_t n, At&& at) {
    SortedRun run;
    int way = 0;
    for (size_t i = 0; i < n; ++i) {
        const Value& x = at(i);
        if (!Value_order::total_kind(x)) return std::nullopt;
        if (!run.entries.empty()) {
            RunEntry& last = run.entries.back();
            int c = Value_order::compare(last.k, x);
            if (c == 0) {
                if (last.n == INT32_MAX) return std::nullopt;
                ++last.n;
                continue;
            }
            c = c < 0 ? 1 : -1;
            if (way == 0) way = c;
            if (c != way) return std::nullopt;
        }
        run.entries.push_back({x, 1});
    }
    run.downwards = way < 0;
    return run;
}

template <class Tag>
template <class Payload>
auto Tree<Tag>::of_run(const SortedRun& run, Payload&& payload) -> T {
    struct Field {
        const Value& k;
        P p;
    };
    size_t m = run.entries.size();
    auto at = [&](size_t i) {
        const RunEntry& e = run.entries[run.downwards ? m - 1 - i : i];
        return Field{e.k, payload(e)};
    };
    return run.downwards ? inserted_downwards(m, at) : inserted_upwards(m, at);
}

using SetTree = Tree<SetTag>;
using BagTree = Tree<BagTag>;
using GabTree = Tree<GabTag>;
using RecTree = Tree<RecTag>;

// A tree of instance To with the shape, keys and heights of t and the
// payloads f(node), f called in ascending key order.
template <class To, class From, class F>
typename Tree<To>::T convert(const typename Tree<From>::T& t, F&& f) {
    if (!t) return {};
    auto l = convert<To, From>(t->l, f);
    typename To::Payload p = f(*t);
    auto r = convert<To, From>(t->r, f);
    return Tree<To>::node(l, t->k, p, r, t->h);
}

// The nodes of a tree in ascending order, for many draws from a tree that
// does not change: the node of a rank, or, weighted, the node of an
// occurrence, read off a list instead of found by a descent.  The list
// grows as far as the draws reach, by an ascending walk that goes on from
// where the last one stopped, so that the draws never walk further than
// one walk of the tree between them.  The nodes are the tree's own: the
// ranks hold good while the tree that their holder keeps is unchanged, and
// their holder drops them when it changes it (Draws).
template <class Tag>
class Ranks {
public:
    using N = typename Tree<Tag>::N;
    explicit Ranks(const typename Tree<Tag>::T& t) : walk_(t) {}
    // The node of rank i, as Tree::ranked gives it, or null when the list
    // cannot reach it.
    const N* ranked(int64_t i) {
        if constexpr (Tag::weighted) {
            while (upto_.empty() || upto_.back() <= i)
                if (!step()) return nullptr;
            return nodes_[static_cast<size_t>(std::upper_bound(upto_.begin(), upto_.end(), i) - upto_.begin())];
        } else {
            auto k = static_cast<size_t>(i);
            while (nodes_.size() <= k)
                if (!step()) return nullptr;
            return nodes_[k];
        }
    }

private:
    // One node further, or false at the end of the tree.  The list is only
    // for speed: when it cannot grow, the draws descend.
    bool step() {
        if (!next_ && !(next_ = walk_.next())) return false;
        try {
            if constexpr (Tag::weighted) upto_.push_back((upto_.empty() ? 0 : upto_.back()) + next_->p);
            nodes_.push_back(next_);
        } catch (const std::bad_alloc&) {
            if (upto_.size() > nodes_.size()) upto_.pop_back();
            return false;
        }
        next_ = nullptr;
        return true;
    }
    typename Tree<Tag>::Cursor walk_;
    // The node the walk reached that the list could not take.
    const N* next_ = nullptr;
    std::vector<const N*> nodes_;
    // upto_[k], weighted: the occurrences of the nodes up to rank k, that
    // one included.
    std::vector<int64_t> upto_;
};

// What a collection keeps for its draws beside the counts in its tree's
// nodes: the number of draws since the tree last changed and, once they
// are many for the tree's height, the ranks of the tree, dropped at every
// change.  A draw descends the counts, O(log n) even right after a change;
// listing the ranks costs a walk of the tree, which only many draws
// between two changes repay.  One word, as every set, bag and gab carries
// it.
template <class Tag>
class Draws {
public:
    using N = typename Tree<Tag>::N;
    Draws() = default;
    Draws(const Draws&) = delete;
    Draws& operator=(const Draws&) = delete;
    ~Draws() { changed(); }
    // The node of rank i of t, the holder's tree, as Tree::ranked gives it.
    const N* ranked(const typename Tree<Tag>::T& t, int64_t i) {
        if (Ranks<Tag>* ranks = listed(t))
            if (const N* n = ranks->ranked(i)) return n;
        return Tree<Tag>::ranked(t, i);
    }
    // The holder's tree is about to change.
    void changed() {
        if (!(state_ & 1)) delete made();
        state_ = kNoDraws;
    }

private:
    // Trees lower than this are never listed; a tree of height h is listed
    // at the 2^(h - 4)th draw since its change, an eighth of the nodes of a
    // tree as full as one of that height can be.
    static constexpr int kListedHeight = 7;
    static constexpr uintptr_t kNoDraws = 1;
    // The ranks of t, listed now if the draws have become many enough, or
    // null.
    Ranks<Tag>* listed(const typename Tree<Tag>::T& t) {
        if (!(state_ & 1)) return made();
        int h = Tree<Tag>::height(t);
        if (h < kListedHeight) return nullptr;
        uintptr_t draws = (state_ >> 1) + 1;
        if (draws >> std::min(h - 4, 48) == 0) {
            state_ = draws << 1 | 1;
            return nullptr;
        }
        try {
            state_ = reinterpret_cast<uintptr_t>(new Ranks<Tag>(t));
        } catch (const std::bad_alloc&) {
            // The ranks are only for speed: without them, draws descend.
            return nullptr;
        }
        return made();
    }
    Ranks<Tag>* made() const { return reinterpret_cast<Ranks<Tag>*>(state_); }
    // Odd: twice the number of draws since the change, plus one; even: the
    // address of the ranks.
    uintptr_t state_ = kNoDraws;
};

// In place of Draws for the trees nothing draws from.
struct NoDraws {
    void changed() {}
};

// The contents of a collection that is a tree alone (bags, gabs, records):
// the tree as the collection's payload.  Its structural order and hash are
// those of the tree.
template <class Tag>
struct TreeContents final : Payload {
    using T = typename Tree<Tag>::T;
    explicit TreeContents(T t) : tree_(std::move(t)) {}
    const T& tree() const { return tree_; }
    // The tree, for its holder to change in place.
    T& tree_here() {
        draws.changed();
        return tree_;
    }
    // Known that every node of the tree is within tolerance (add_here's
    // within); no part of the value.
    bool within_tolerance = false;
    // The ranks of the tree for random, no part of the value.
    [[no_unique_address]] mutable std::conditional_t<Tag::drawn, Draws<Tag>, NoDraws> draws;
    int structural_compare(const Payload& other) const override {
        return Tree<Tag>::structural_compare(tree_, static_cast<const TreeContents&>(other).tree_);
    }
    void structural_hash(Hash::StructuralHasher& h) const override { Tree<Tag>::structural_hash(tree_, h); }

private:
    T tree_;
};

}  // namespace Vtree

#include "coll/vtree_impl.h"
