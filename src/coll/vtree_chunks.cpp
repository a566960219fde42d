#include "coll/vtree_chunks.h"

#include <numeric>

#include "core/interrupt.h"

namespace Vtree_chunks {

Shapes::Shapes(const std::vector<int32_t>& preorder, const std::vector<int64_t>& weights, int32_t k) {
    nodes_.resize(preorder.size());
    int64_t total = weights.empty() ? static_cast<int64_t>(preorder.size())
                                    : std::accumulate(weights.begin(), weights.end(), int64_t(0));
    auto weight = [&](int32_t x) { return weights.empty() ? int64_t(1) : weights[static_cast<size_t>(x)]; };
    int32_t root = link(preorder);
    int32_t left = static_cast<int32_t>(preorder.size());
    // The subtrees hanging off the nodes cut, in ascending order: what is
    // left.
    std::vector<int32_t> stack, rows;
    for (;;) {
        Global::poll_interrupt();
        int32_t taken = 0;
        rows.clear();
        if (root >= 0) stack.push_back(root);
        while (!stack.empty()) {
            int32_t x = stack.back();
            stack.pop_back();
            Node& n = at(x);
            if (taken == k) {
                Node& over = at(n.up);
                (over.l == x ? over.l : over.r) = -1;
                n.up = -1;
                rows.push_back(x);
                continue;
            }
            ++taken;
            total -= weight(x);
            if (n.r >= 0) stack.push_back(n.r);
            if (n.l >= 0) stack.push_back(n.l);
        }
        // The cut nodes, pruned of what is left, are the chunk's tree to
        // insert in its pre-order.
        int32_t chunk = -1;
        insert(chunk, {root, -1, -1});
        roots_.push_back(chunk);
        sizes_.push_back(taken);
        left -= taken;
        // Each subtree left goes above every node before it: after the
        // greatest of them, the greatest node of the subtree before.
        int32_t rest = -1, greatest = -1;
        for (int32_t x : rows) {
            int32_t top = x;
            while (at(top).r >= 0) top = at(top).r;
            insert(rest, {x, greatest, -1});
            greatest = top;
        }
        if (k >= total) {
            roots_.push_back(rest);
            sizes_.push_back(left);
            return;
        }
        root = rest;
    }
}

// A node follows its parent in pre-order; the parent of a node greater
// than the one before is the last node it is greater than on the path back
// up.  Only the links count: every node is inserted again.
int32_t Shapes::link(const std::vector<int32_t>& preorder) {
    std::vector<int32_t> path;
    for (int32_t x : preorder) {
        if (path.empty()) {
            path.push_back(x);
            continue;
        }
        if (x < path.back()) {
            set_left(path.back(), x);
        } else {
            int32_t over = -1;
            while (!path.empty() && x > path.back()) {
                over = path.back();
                path.pop_back();
            }
            set_right(over, x);
        }
        path.push_back(x);
    }
    return preorder.empty() ? -1 : preorder.front();
}

// Vtree's bal at x when its left side (when left) or its right side
// leans by more than 2, the rotations made by relinking the nodes; the
// caller links the root answered to x's parent.
int32_t Shapes::rotate(int32_t x, bool left) {
    Node& n = at(x);
    if (left) {
        int32_t l = n.l;
        Node& L = at(l);
        int32_t lr = L.r;
        if (h(L.l) >= h(lr)) {
            // (ll, l, (lr, x, r))
            set_left(x, lr);
            fix_height(n);
            set_right(l, x);
            fix_height(L);
            return l;
        }
        // ((ll, l, lr.l), lr, (lr.r, x, r))
        Node& LR = at(lr);
        set_right(l, LR.l);
        fix_height(L);
        set_left(x, LR.r);
        fix_height(n);
        set_left(lr, l);
        set_right(lr, x);
        fix_height(LR);
        return lr;
    }
    int32_t r = n.r;
    Node& R = at(r);
    int32_t rl = R.l;
    if (h(R.r) >= h(rl)) {
        // ((l, x, rl), r, rr)
        set_right(x, rl);
        fix_height(n);
        set_left(r, x);
        fix_height(R);
        return r;
    }
    // ((l, x, rl.l), rl, (rl.r, r, rr))
    Node& RL = at(rl);
    set_right(x, RL.l);
    fix_height(n);
    set_left(r, RL.r);
    fix_height(R);
    set_left(rl, x);
    set_right(rl, r);
    fix_height(RL);
    return rl;
}

// The path is rebuilt with bal from the slot up.  Only the side walked up
// from has grown, so only it can lean too far; above a node whose subtree
// keeps its root and height nothing changes, and a rotation gives back the
// height the subtree had before the node came, so the walk stops at either.
inline void Shapes::hang(int32_t& root, int32_t slot, bool below, int32_t x) {
    if (slot < 0) {
        root = x;
        at(x).up = -1;
        return;
    }
    (below ? set_left(slot, x) : set_right(slot, x));
    for (int32_t v = slot, grown = 1;;) {
        Node& m = at(v);
        int32_t other = h(below ? m.r : m.l);
        int32_t over = m.up;
        if (grown <= other + 2) {
            grown = (grown >= other ? grown : other) + 1;
            if (grown == m.h || over < 0) {
                m.h = grown;
                return;
            }
            m.h = grown;
            below = at(over).l == v;
            v = over;
            continue;
        }
        int32_t sub = rotate(v, below);
        if (over < 0) {
            root = sub;
            at(sub).up = -1;
        } else {
            (at(over).l == v ? set_left(over, sub) : set_right(over, sub));
        }
        return;
    }
}

// The free slot between the two neighbours is under the lower one's right
// when it has none there, else under the upper one's left.  A subtree's
// own nodes come between its root and its neighbours, so they are the
// neighbours of its two subtrees.
void Shapes::insert(int32_t& root, Pending p) {
    if (p.x < 0) return;
    pending_.push_back(p);
    while (!pending_.empty()) {
        auto [x, lo, hi] = pending_.back();
        pending_.pop_back();
        int32_t slot = lo;
        bool below = false;
        if (lo < 0 || at(lo).r >= 0) slot = hi, below = true;
        Node& n = at(x);
        if (n.r >= 0) pending_.push_back({n.r, x, hi});
        if (n.l >= 0) pending_.push_back({n.l, lo, x});
        n.l = n.r = -1;
        n.h = 1;
        hang(root, slot, below, x);
    }
}

}  // namespace Vtree_chunks
