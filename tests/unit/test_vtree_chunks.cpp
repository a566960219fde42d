// The chunks of a partition by count, played over ranks, against the
// insertions they stand for: cutting the first k nodes of the pre-order off
// what is left and inserting both parts, in pre-order, into Empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "coll/core_bag.h"
#include "coll/core_set.h"
#include "coll/seq.h"
#include "coll/vtree_chunks.h"

#include "coll_tree_test_support.h"

namespace {

using ChunksTest = Coll_tree_test::Test;
using Coll_tree_test::I;

// The chunks as the insertions make them, each with its number of nodes;
// total: the sum of the weights, k less than it.
template <class Tree, class Weight, class Cut>
std::vector<std::pair<typename Tree::T, int32_t>> by_insertions(typename Tree::T rest, int32_t k, Weight&& weight,
                                                                Cut&& cut) {
    std::vector<std::pair<typename Tree::T, int32_t>> out;
    for (;;) {
        int64_t left = 0;
        Tree::preorder(rest, [&](const typename Tree::N& n) { left += weight(n); });
        if (k >= left) {
            out.emplace_back(rest, Tree::cardinal(rest));
            return out;
        }
        int32_t offered = 0;
        auto [first, others] = cut([&] { return ++offered <= k; }, rest);
        out.emplace_back(first, Tree::cardinal(first));
        rest = others;
    }
}

template <class Tree>
void expect_same(const std::vector<std::pair<typename Tree::T, int32_t>>& got,
                 const std::vector<std::pair<typename Tree::T, int32_t>>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].second, want[i].second) << what << " chunk " << i;
        EXPECT_EQ(Tree::structural_compare(got[i].first, want[i].first), 0) << what << " chunk " << i;
    }
}

// Sets of scalars of every size up to a few hundred, their trees built by
// insertions in a random order, in ascending order or by unions (whose
// deeper nodes need not be within tolerance), cut by every count that cuts.
TEST_F(ChunksTest, SetChunksAreTheInsertionsOnes) {
    using Tree = Vtree::SetTree;
    std::mt19937 gen(34);
    for (int trial = 0; trial < 300; ++trial) {
        int n = 2 + static_cast<int>(gen() % (trial < 200 ? 40 : 400));
        std::vector<int> xs(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) xs[static_cast<size_t>(i)] = 3 * i - 50;
        if (trial % 3 != 1) std::shuffle(xs.begin(), xs.end(), gen);
        // Some sets hold strings and floats beside the ints.
        auto key = [&](int x) {
            if (trial % 5 != 4 || x % 3 == 0) return I(x);
            return x % 3 == 1 ? Value::string(std::to_string(x)) : Value::of_float(x / 4.0);
        };
        Tree::T t;
        if (trial % 3 == 2) {
            Tree::T a, b;
            for (size_t i = 0; i < xs.size(); ++i) (i % 4 ? a : b) = Core_set::set_add(key(xs[i]), i % 4 ? a : b);
            t = Core_set::set_union(a, b);
        } else {
            for (int x : xs) t = Core_set::set_add(key(x), t);
        }
        ASSERT_TRUE(Vtree_chunks::ascending_scalars<Vtree::SetTag>(t));
        auto one = [](const Tree::N&) { return int64_t(1); };
        auto cut = [](auto&& p, const Tree::T& r) { return Core_set::set_partition([&](const Value&) { return p(); }, r); };
        for (int k = 1; k < n; k += k < 8 ? 1 : 1 + static_cast<int>(gen() % 30)) {
            std::string what = "n " + std::to_string(n) + " k " + std::to_string(k) + " trial " + std::to_string(trial);
            expect_same<Tree>(Vtree_chunks::chunks<Vtree::SetTag>(t, n, k, nullptr), by_insertions<Tree>(t, k, one, cut),
                              what);
        }
    }
}

// Every shape of tree up to 9 nodes, leaning as far as a union may leave
// deeper nodes (a subtree of height 3 or less moves whole when it fits, so
// all of them must come out as their insertions make them), cut by every
// count that cuts.
TEST_F(ChunksTest, EveryShapeOfFewNodes) {
    using Tree = Vtree::SetTree;
    // The trees of n nodes over the ints first .. first + n - 1.
    auto shapes = [](auto& self, int first, int n) -> std::vector<Tree::T> {
        if (n == 0) return {Tree::T()};
        std::vector<Tree::T> out;
        for (int below = 0; below < n; ++below)
            for (const auto& l : self(self, first, below))
                for (const auto& r : self(self, first + below + 1, n - below - 1))
                    out.push_back(Tree::node(l, I(first + below), {}, r, std::max(Tree::height(l), Tree::height(r)) + 1));
        return out;
    };
    auto one = [](const Tree::N&) { return int64_t(1); };
    auto cut = [](auto&& p, const Tree::T& r) { return Core_set::set_partition([&](const Value&) { return p(); }, r); };
    for (int n = 2; n <= 9; ++n)
        for (const auto& t : shapes(shapes, 0, n))
            for (int k = 1; k < n; ++k)
                expect_same<Tree>(Vtree_chunks::chunks<Vtree::SetTag>(t, n, k, nullptr), by_insertions<Tree>(t, k, one, cut),
                                  "n " + std::to_string(n) + " k " + std::to_string(k));
}

// Large sets, where subtrees move whole through many rounds: built by
// insertions in a random order, in ascending order and by unions.
TEST_F(ChunksTest, LargeSetsThroughManyRounds) {
    using Tree = Vtree::SetTree;
    std::mt19937 gen(36);
    auto one = [](const Tree::N&) { return int64_t(1); };
    auto cut = [](auto&& p, const Tree::T& r) { return Core_set::set_partition([&](const Value&) { return p(); }, r); };
    for (int trial = 0; trial < 9; ++trial) {
        int n = 800 + static_cast<int>(gen() % 1200);
        std::vector<int> xs(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) xs[static_cast<size_t>(i)] = i;
        if (trial % 3 != 1) std::shuffle(xs.begin(), xs.end(), gen);
        Tree::T t, a, b;
        for (size_t i = 0; i < xs.size(); ++i) {
            if (trial % 3 == 2) (i % 3 ? a : b) = Core_set::set_add(I(xs[i]), i % 3 ? a : b);
            else t = Core_set::set_add(I(xs[i]), t);
        }
        if (trial % 3 == 2) t = Core_set::set_union(a, b);
        for (int k : {7, 16, 100, 1 + static_cast<int>(gen() % 300)})
            expect_same<Tree>(Vtree_chunks::chunks<Vtree::SetTag>(t, n, k, nullptr), by_insertions<Tree>(t, k, one, cut),
                              "n " + std::to_string(n) + " k " + std::to_string(k) + " trial " + std::to_string(trial));
    }
}

// Bags: k counts distinct values but ends the cutting against the number
// of occurrences, so a last cut can take every value left and leave an
// empty rest.
TEST_F(ChunksTest, BagChunksAreTheInsertionsOnes) {
    using Tree = Vtree::BagTree;
    std::mt19937 gen(35);
    for (int trial = 0; trial < 200; ++trial) {
        int n = 1 + static_cast<int>(gen() % 60);
        Tree::T t;
        int64_t total = 0;
        for (int i = 0; i < n; ++i) {
            int m = 1 + static_cast<int>(gen() % (trial % 2 ? 4 : 1));
            t = Core_bag::addn_b(I(static_cast<int>(gen() % 1000) - 500), m, t);
        }
        int distinct = Tree::cardinal(t);
        Tree::preorder(t, [&](const Tree::N& node) { total += node.p; });
        auto weight = [](const Tree::N& node) { return int64_t(node.p); };
        auto cut = [](auto&& p, const Tree::T& r) { return Core_bag::partition_b([&](const Value&) { return p(); }, r); };
        for (int k = 1; k < total; ++k) {
            std::string what = "n " + std::to_string(distinct) + " k " + std::to_string(k) + " trial " + std::to_string(trial);
            expect_same<Tree>(Vtree_chunks::chunks<Vtree::BagTag>(t, distinct, k, weight),
                              by_insertions<Tree>(t, k, weight, cut), what);
        }
    }
}

TEST_F(ChunksTest, OnlyAscendingScalarsAreRanked) {
    using Tree = Vtree::SetTree;
    Tree::T ints, scalars, with_seq;
    for (int x : {5, 1, 9}) ints = Core_set::set_add(I(x), ints);
    scalars = Core_set::set_add(Value::string("a"), Core_set::set_add(Value::of_float(0.5), ints));
    with_seq = Core_set::set_add(Seq::make({I(1)}), ints);
    EXPECT_TRUE(Vtree_chunks::ascending_scalars<Vtree::SetTag>(ints));
    EXPECT_TRUE(Vtree_chunks::ascending_scalars<Vtree::SetTag>(scalars));
    EXPECT_TRUE(Vtree_chunks::ascending_scalars<Vtree::SetTag>(Tree::T()));
    EXPECT_FALSE(Vtree_chunks::ascending_scalars<Vtree::SetTag>(with_seq));
    // A tree out of order (no insertion makes one) is not ranked either.
    Tree::T wrong = Tree::node(Tree::singleton(I(7), {}), I(3), {}, Tree::T(), 2);
    EXPECT_FALSE(Vtree_chunks::ascending_scalars<Vtree::SetTag>(wrong));
}

}  // namespace
