// The chunks of a partition by count over a value tree, built without
// comparing a key.
//
// Partition by count (of sets and bags) cuts off the first k nodes that the
// pre-order of a tree offers, inserts them in that order into Empty for the
// chunk, inserts the other nodes in that order into Empty for the rest, and
// starts again on the rest, until k covers what is left.  Done so, every
// round compares keys along the paths of every node left.  When the keys
// of the tree ascend strictly in order under an order that is total over
// them (scalars), a key's comparisons with the others are those of its rank
// in that order, and the insertions can be played over the ranks alone:
// Shapes does that over flat arrays, rebuilding the tree of each round in
// place, and chunks() then makes the value trees of the shapes, every node
// with the key and payload of the node of its rank, the heights those that
// the insertions give.  The trees are exactly the ones the insertions of
// Vtree build (add through bal, tolerance 2).
//
// Cost: what is left after a cut is a row of whole subtrees of the tree
// cut, in ascending order, and each goes in after the greatest node before
// it as its own pre-order: its root, then its left subtree, then its right
// one.  A subtree's nodes all fall between two neighbours already in, its
// root's, so the one free slot between those two takes each of them
// without a descent from the root, and the rebalancing above it stops
// after a few steps on average.  A round still costs about its number of
// nodes: the insertions keep reshaping every level but the lowest (a tree
// of height 3 or less is rebuilt by its own pre-order as it was, but one
// hung whole keeps the nodes above within tolerance too seldom to pay for
// the test), and the trees of a round share few shapes of height 5 or more
// with any tree before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "coll/value_order.h"
#include "coll/vtree.h"

namespace Vtree_chunks {

// The shapes of the chunks over ranks 0 .. n-1.
class Shapes {
public:
    // preorder: the ranks of the tree's nodes in its pre-order; weights:
    // what each rank counts towards the total that k must reach to end the
    // cutting (a bag's multiplicities), or empty for one each.  The first
    // chunk is cut off at once, so k is less than the total.
    Shapes(const std::vector<int32_t>& preorder, const std::vector<int64_t>& weights, int32_t k);

    // The roots of the chunks in the order they were cut, the rest k
    // covered last (-1 for an empty tree).
    const std::vector<int32_t>& roots() const { return roots_; }
    // The number of nodes of each chunk, in the same order.
    const std::vector<int32_t>& sizes() const { return sizes_; }
    int32_t left(int32_t x) const { return at(x).l; }
    int32_t right(int32_t x) const { return at(x).r; }
    int32_t height(int32_t x) const { return at(x).h; }

private:
    // A node of the arrays: its links and its height.
    struct Node {
        int32_t l = -1, r = -1, up = -1, h = 1;
    };
    // A subtree still to insert, with its neighbours in order among the
    // nodes already in (-1 for none).
    struct Pending {
        int32_t x, lo, hi;
    };
    Node& at(int32_t x) { return nodes_[static_cast<size_t>(x)]; }
    const Node& at(int32_t x) const { return nodes_[static_cast<size_t>(x)]; }
    int32_t h(int32_t x) const { return x < 0 ? 0 : at(x).h; }
    void fix_height(Node& n) const {
        int32_t hl = h(n.l), hr = h(n.r);
        n.h = (hl >= hr ? hl : hr) + 1;
    }
    void set_left(int32_t x, int32_t c) {
        at(x).l = c;
        if (c >= 0) at(c).up = x;
    }
    void set_right(int32_t x, int32_t c) {
        at(x).r = c;
        if (c >= 0) at(c).up = x;
    }
    // The links of the tree whose pre-order is given: its root.
    int32_t link(const std::vector<int32_t>& preorder);
    // bal over the node x leaning too far on the left (when left) or on
    // the right: the root of the result.
    int32_t rotate(int32_t x, bool left);
    // The single node x hung under slot (on the left when below), or as
    // the root when slot is -1, and the path above rebalanced.
    inline void hang(int32_t& root, int32_t slot, bool below, int32_t x);
    // The nodes of the subtree p.x inserted in its pre-order into the tree
    // at root.
    void insert(int32_t& root, Pending p);

    std::vector<Node> nodes_;
    std::vector<int32_t> roots_, sizes_;
    std::vector<Pending> pending_;
};

// Whether every key of t is of a scalar kind (Value_order::total_kind) and
// they strictly ascend in order: then the value order over them is the
// order of their ranks.
template <class Tag>
bool ascending_scalars(const typename Vtree::Tree<Tag>::T& t) {
    typename Vtree::Tree<Tag>::Cursor walk(t);
    const auto* last = walk.next();
    if (last && !Value_order::total_kind(last->k)) return false;
    for (const auto* n = last; last && (n = walk.next()); last = n)
        if (!Value_order::total_kind(n->k) || Value_order::compare(last->k, n->k) >= 0) return false;
    return true;
}

namespace detail {
// The walk of chunks(): the node of each rank, the ranks in pre-order and
// their weights, for the subtree n whose ranks start at first; its size.
template <class N, class Weight>
int32_t ranks(const N* n, int32_t first, std::vector<const N*>& nodes, std::vector<int32_t>& preorder,
              std::vector<int64_t>& weights, Weight& weight) {
    if (!n) return 0;
    size_t slot = preorder.size();
    preorder.push_back(0);
    int32_t below = ranks(n->l.get(), first, nodes, preorder, weights, weight);
    int32_t rank = first + below;
    preorder[slot] = rank;
    nodes[static_cast<size_t>(rank)] = n;
    if constexpr (!std::is_same_v<Weight, std::nullptr_t>) weights[static_cast<size_t>(rank)] = weight(*n);
    return below + 1 + ranks(n->r.get(), rank + 1, nodes, preorder, weights, weight);
}
}  // namespace detail

// The chunks of t of n nodes, each with its number of nodes: t's keys
// strictly ascend in order under an order total over them, and they are
// cut k at a time, the rest that k covers last.  weight(node) as for Shapes
// (an int64_t), or nullptr for one each; k is less than the total.
template <class Tag, class Weight>
std::vector<std::pair<typename Vtree::Tree<Tag>::T, int32_t>> chunks(const typename Vtree::Tree<Tag>::T& t,
                                                                      int32_t n, int32_t k, Weight weight) {
    using Tree = Vtree::Tree<Tag>;
    using N = typename Tree::N;
    using T = typename Tree::T;
    std::vector<const N*> nodes(static_cast<size_t>(n));
    std::vector<int32_t> preorder;
    preorder.reserve(static_cast<size_t>(n));
    std::vector<int64_t> weights;
    if constexpr (!std::is_same_v<Weight, std::nullptr_t>) weights.resize(static_cast<size_t>(n));
    detail::ranks(t.get(), 0, nodes, preorder, weights, weight);
    Shapes shapes(preorder, weights, k);
    // Leaves first, so that a subtree is made before the node over it.
    auto make = [&](auto& self, int32_t x) -> T {
        if (x < 0) return T();
        T l = self(self, shapes.left(x));
        T r = self(self, shapes.right(x));
        const N& m = *nodes[static_cast<size_t>(x)];
        return Tree::node(l, m.k, m.p, r, shapes.height(x));
    };
    std::vector<std::pair<T, int32_t>> out;
    out.reserve(shapes.roots().size());
    for (size_t i = 0; i < shapes.roots().size(); ++i) out.emplace_back(make(make, shapes.roots()[i]), shapes.sizes()[i]);
    return out;
}

}  // namespace Vtree_chunks
