#include "coll/vtree_chunks.h"

#include <algorithm>
#include <numeric>

#include "core/interrupt.h"

namespace Vtree_chunks {

Shapes::Shapes(std::vector<int32_t> preorder, std::vector<int64_t> weights, int32_t k) {
    size_t n = preorder.size();
    left_.assign(n, -1);
    right_.assign(n, -1);
    height_.assign(n, 1);
    int64_t total = weights.empty() ? static_cast<int64_t>(n) : std::accumulate(weights.begin(), weights.end(), int64_t(0));
    auto weight = [&](int32_t x) { return weights.empty() ? int64_t(1) : weights[static_cast<size_t>(x)]; };
    // order: what is left, in its pre-order; k is less than its total.
    std::vector<int32_t> order = std::move(preorder);
    for (;;) {
        Global::poll_interrupt();
        size_t cut = std::min(order.size(), static_cast<size_t>(k));
        for (size_t i = 0; i < cut; ++i) total -= weight(order[i]);
        roots_.push_back(build(order.data(), cut));
        sizes_.push_back(static_cast<int32_t>(cut));
        int32_t rest = build(order.data() + cut, order.size() - cut);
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

// Vtree's bal, its rotations made by relinking the nodes.
int32_t Shapes::bal(int32_t x) {
    auto L = [&](int32_t y) -> int32_t& { return left_[static_cast<size_t>(y)]; };
    auto R = [&](int32_t y) -> int32_t& { return right_[static_cast<size_t>(y)]; };
    int32_t l = L(x), r = R(x);
    int32_t hl = h(l), hr = h(r);
    if (hl > hr + 2) {
        int32_t lr = R(l);
        if (h(L(l)) >= h(lr)) {
            // (ll, l, (lr, x, r))
            L(x) = lr;
            fix_height(x);
            R(l) = x;
            fix_height(l);
            return l;
        }
        // ((ll, l, lr.l), lr, (lr.r, x, r))
        R(l) = L(lr);
        fix_height(l);
        L(x) = R(lr);
        fix_height(x);
        L(lr) = l;
        R(lr) = x;
        fix_height(lr);
        return lr;
    }
    if (hr > hl + 2) {
        int32_t rl = L(r);
        if (h(R(r)) >= h(rl)) {
            // ((l, x, rl), r, rr)
            R(x) = rl;
            fix_height(x);
            L(r) = x;
            fix_height(r);
            return r;
        }
        // ((l, x, rl.l), rl, (rl.r, r, rr))
        R(x) = L(rl);
        fix_height(x);
        L(r) = R(rl);
        fix_height(r);
        L(rl) = x;
        R(rl) = r;
        fix_height(rl);
        return rl;
    }
    fix_height(x);
    return x;
}

// Each insertion goes down by the ranks, then back up rebuilding the path
// with bal; above a node whose subtree keeps its root and height nothing
// changes (every node of a tree built by insertions is within tolerance),
// so the walk back stops there.
int32_t Shapes::build(const int32_t* seq, size_t m) {
    int32_t root = -1;
    std::vector<int32_t> path;
    std::vector<bool> went_left;
    for (size_t j = 0; j < m; ++j) {
        int32_t x = seq[j];
        left_[static_cast<size_t>(x)] = right_[static_cast<size_t>(x)] = -1;
        height_[static_cast<size_t>(x)] = 1;
        path.clear();
        went_left.clear();
        for (int32_t at = root; at >= 0;) {
            bool below = x < at;
            path.push_back(at);
            went_left.push_back(below);
            at = below ? left_[static_cast<size_t>(at)] : right_[static_cast<size_t>(at)];
        }
        int32_t sub = x;
        size_t i = path.size();
        bool settled = false;
        while (i-- > 0) {
            int32_t v = path[i];
            (went_left[i] ? left_ : right_)[static_cast<size_t>(v)] = sub;
            int32_t before = height_[static_cast<size_t>(v)];
            sub = bal(v);
            if (sub == v && height_[static_cast<size_t>(v)] == before) {
                settled = true;
                break;
            }
        }
        if (!settled) root = sub;
    }
    return root;
}

void Shapes::preorder_of(int32_t root, std::vector<int32_t>& out) const {
    std::vector<int32_t> stack;
    if (root >= 0) stack.push_back(root);
    while (!stack.empty()) {
        int32_t x = stack.back();
        stack.pop_back();
        out.push_back(x);
        if (int32_t r = right_[static_cast<size_t>(x)]; r >= 0) stack.push_back(r);
        if (int32_t l = left_[static_cast<size_t>(x)]; l >= 0) stack.push_back(l);
    }
}

}  // namespace Vtree_chunks
