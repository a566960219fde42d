#include "coll/vtree_chunks.h"

#include <algorithm>
#include <numeric>

#include "core/interrupt.h"

namespace Vtree_chunks {

Shapes::Shapes(std::vector<int32_t> preorder, std::vector<int64_t> weights, int32_t k) {
    size_t n = preorder.size();
    left_.assign(n, -1);
    right_.assign(n, -1);
    up_.assign(n, -1);
    height_.assign(n, 1);
    in_chunk_.assign(n, false);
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
            in_chunk_[static_cast<size_t>(order[i].x)] = true;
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

void Shapes::fix_height(int32_t x) {
    int32_t hl = h(left_[static_cast<size_t>(x)]), hr = h(right_[static_cast<size_t>(x)]);
    height_[static_cast<size_t>(x)] = (hl >= hr ? hl : hr) + 1;
}

void Shapes::set_left(int32_t x, int32_t c) {
    left_[static_cast<size_t>(x)] = c;
    if (c >= 0) up_[static_cast<size_t>(c)] = x;
}

void Shapes::set_right(int32_t x, int32_t c) {
    right_[static_cast<size_t>(x)] = c;
    if (c >= 0) up_[static_cast<size_t>(c)] = x;
}

// Vtree's bal, its rotations made by relinking the nodes; the caller links
// the root answered to x's parent.
int32_t Shapes::bal(int32_t x) {
    int32_t l = left(x), r = right(x);
    int32_t hl = h(l), hr = h(r);
    if (hl > hr + 2) {
        int32_t lr = right(l);
        if (h(left(l)) >= h(lr)) {
            // (ll, l, (lr, x, r))
            set_left(x, lr);
            fix_height(x);
            set_right(l, x);
            fix_height(l);
            return l;
        }
        // ((ll, l, lr.l), lr, (lr.r, x, r))
        set_right(l, left(lr));
        fix_height(l);
        set_left(x, right(lr));
        fix_height(x);
        set_left(lr, l);
        set_right(lr, x);
        fix_height(lr);
        return lr;
    }
    if (hr > hl + 2) {
        int32_t rl = left(r);
        if (h(right(r)) >= h(rl)) {
            // ((l, x, rl), r, rr)
            set_right(x, rl);
            fix_height(x);
            set_left(r, x);
            fix_height(r);
            return r;
        }
        // ((l, x, rl.l), rl, (rl.r, r, rr))
        set_right(x, left(rl));
        fix_height(x);
        set_left(r, right(rl));
        fix_height(r);
        set_left(rl, x);
        set_right(rl, r);
        fix_height(rl);
        return rl;
    }
    fix_height(x);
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
    left_[static_cast<size_t>(x)] = right_[static_cast<size_t>(x)] = -1;
    height_[static_cast<size_t>(x)] = 1;
    int32_t at = -1;
    bool below = false;
    auto out = [&](int32_t y) { return y >= 0 && in_chunk_[static_cast<size_t>(y)]; };
    if (p.known && !out(p.lo) && !out(p.hi)) {
        if (p.lo >= 0 && right(p.lo) < 0) at = p.lo;
        else if (p.hi >= 0) at = p.hi, below = true;
    } else {
        for (int32_t y = root; y >= 0; y = below ? left(y) : right(y)) {
            at = y;
            below = x < y;
        }
    }
    if (at < 0) {
        root = x;
        up_[static_cast<size_t>(x)] = -1;
        return;
    }
    (below ? set_left(at, x) : set_right(at, x));
    for (int32_t v = at; v >= 0;) {
        int32_t over = up_[static_cast<size_t>(v)];
        int32_t before = height_[static_cast<size_t>(v)];
        int32_t sub = bal(v);
        if (sub == v && height_[static_cast<size_t>(v)] == before) return;
        if (over < 0) {
            root = sub;
            up_[static_cast<size_t>(sub)] = -1;
            return;
        }
        (left(over) == v ? set_left(over, sub) : set_right(over, sub));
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
        if (int32_t r = right(p.x); r >= 0) stack.push_back({r, p.x, p.hi, true});
        if (int32_t l = left(p.x); l >= 0) stack.push_back({l, p.lo, p.x, true});
    }
}

}  // namespace Vtree_chunks
