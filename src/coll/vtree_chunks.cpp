#include "coll/vtree_chunks.h"

#include <algorithm>
#include <numeric>

#include "core/interrupt.h"

namespace Vtree_chunks {

Shapes::Shapes(std::vector<int32_t> preorder, std::vector<int64_t> weights, int32_t k) {
    size_t n = preorder.size();
    nodes_.resize(n);
    int64_t total = weights.empty() ? static_cast<int64_t>(n) : std::accumulate(weights.begin(), weights.end(), int64_t(0));
    auto weight = [&](int32_t x) { return weights.empty() ? int64_t(1) : weights[static_cast<size_t>(x)]; };
    // What is left in its pre-order, and the neighbours there of each of
    // its nodes (none known for the tree given, whose nodes all descend).
    std::vector<Placed> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = {preorder[i], -1, -1, false};
    preorder = {};
    for (;;) {
        Global::poll_interrupt();
        size_t cut = std::min(order.size(), static_cast<size_t>(k));
        int32_t chunk = -1;
        for (size_t i = 0; i < cut; ++i) {
            total -= weight(order[i].x);
            at(order[i].x).in_chunk = true;
            insert(chunk, {order[i].x, -1, -1, false});
        }
        roots_.push_back(chunk);
        sizes_.push_back(static_cast<int32_t>(cut));
        int32_t rest = -1;
        for (size_t i = cut; i < order.size(); ++i) insert(rest, order[i]);
        if (k >= total) {
            roots_.push_back(rest);
            sizes_.push_back(static_cast<int32_t>(order.size() - cut));
            return;
        }
        order.clear();
        preorder_of(rest, order);
    }
}

// Vtree's bal, its rotations made by relinking the nodes; the caller links
// the root answered to x's parent.
int32_t Shapes::bal(int32_t x) {
    Node& n = at(x);
    int32_t l = n.l, r = n.r;
    int32_t hl = h(l), hr = h(r);
    if (hl > hr + 2) {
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
    if (hr > hl + 2) {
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
    n.h = (hl >= hr ? hl : hr) + 1;
    return x;
}

// The slot is the one free beside the two neighbours of p.x among the
// nodes already in: under the lower one's right when it has none there,
// else under the upper one's left.  When a neighbour is unknown (or went
// to a chunk, so is not in this tree), the ranks find the slot from the
// root.  Then the path is rebuilt with bal from the slot up; above a node
// whose subtree keeps its root and height nothing changes (every node of a
// tree built by insertions is within tolerance), so the walk stops there.
void Shapes::insert(int32_t& root, const Placed& p) {
    int32_t x = p.x;
    Node& n = at(x);
    n.l = n.r = -1;
    n.h = 1;
    int32_t slot = -1;
    bool below = false;
    auto out = [&](int32_t y) { return y >= 0 && at(y).in_chunk; };
    if (p.known && !out(p.lo) && !out(p.hi)) {
        if (p.lo >= 0 && at(p.lo).r < 0) slot = p.lo;
        else if (p.hi >= 0) slot = p.hi, below = true;
    } else {
        for (int32_t y = root; y >= 0; y = below ? at(y).l : at(y).r) {
            slot = y;
            below = x < y;
        }
    }
    if (slot < 0) {
        root = x;
        n.up = -1;
        return;
    }
    (below ? set_left(slot, x) : set_right(slot, x));
    for (int32_t v = slot; v >= 0;) {
        Node& m = at(v);
        int32_t hl = h(m.l), hr = h(m.r);
        if (hl <= hr + 2 && hr <= hl + 2) {
            // bal keeps the node; the walk goes on while its height grows.
            int32_t grown = (hl >= hr ? hl : hr) + 1;
            if (grown == m.h) return;
            m.h = grown;
            v = m.up;
            continue;
        }
        int32_t over = m.up;
        int32_t sub = bal(v);
        if (over < 0) {
            root = sub;
            at(sub).up = -1;
            return;
        }
        (at(over).l == v ? set_left(over, sub) : set_right(over, sub));
        v = over;
    }
}

// A node's neighbours among the nodes before it in pre-order are its
// nearest ancestors on either side: the lowest one it lies to the right
// of, and the lowest one it lies to the left of.
void Shapes::preorder_of(int32_t root, std::vector<Placed>& out) const {
    std::vector<Placed> stack;
    if (root >= 0) stack.push_back({root, -1, -1, true});
    while (!stack.empty()) {
        Placed p = stack.back();
        stack.pop_back();
        out.push_back(p);
        const Node& n = at(p.x);
        if (n.r >= 0) stack.push_back({n.r, p.x, p.hi, true});
        if (n.l >= 0) stack.push_back({n.l, p.lo, p.x, true});
    }
}

}  // namespace Vtree_chunks
