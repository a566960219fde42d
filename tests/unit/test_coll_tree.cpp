// The balanced value tree template: shapes, sharing, which equal key
// survives, the traversal orders and the structural order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "builtins/dispatch.h"
#include "coll/vtree.h"
#include "core/dispatch_sig.h"
#include "core/environnement.h"
#include "core/printer.h"
#include "core/scalar.h"
#include "core/type.h"
#include "core/type_scalar.h"
#include "core/valeur.h"
#include "vm/kombinator.h"

namespace {

using Vtree::SetTree;
using T = SetTree::T;
using N = SetTree::N;

Value i(int n) { return Value::of_int(n); }

class VtreeTest : public ::testing::Test {
protected:
    // The value order of bints goes through the builtins.
    static void SetUpTestSuite() {
        Valeur::init();
        Environnement::init();
        Dispatch_sig::init();
        Type::init();
        Type_scalar::init();
        Printer::init();
        Kombinator::init();
        Scalar::init();
        Dispatch::init();
    }
};

// The set rules: a hit keeps the tree, and the union inserts with add.
struct KeepHit {
    T operator()(const T& n) const { return n; }
};
struct SetRule {
    T insert(const N& single, const T& other) {
        KeepHit keep;
        return SetTree::add(single.k, {}, other, keep);
    }
    std::optional<Vtree::NoPayload> combine(const N&, const N*) { return Vtree::NoPayload{}; }
    std::optional<Vtree::NoPayload> inter(const N&, const N&) { return Vtree::NoPayload{}; }
    std::optional<Vtree::NoPayload> diff(const N&, const N&) { return std::nullopt; }
};

T add(const Value& x, const T& t) {
    KeepHit keep;
    return SetTree::add(x, {}, t, keep);
}
T remove(const Value& x, const T& t) {
    auto drop = [](const T& n) { return SetTree::drop(n); };
    return SetTree::remove(x, t, drop);
}
T of_ints(std::initializer_list<int> xs) {
    T t;
    for (int x : xs) t = add(i(x), t);
    return t;
}
T range(int lo, int hi) {
    T t;
    for (int x = lo; x <= hi; ++x) t = add(i(x), t);
    return t;
}

// The tree written as (left key right), Empty as "-".
std::string shape(const T& t) {
    if (!t) return "-";
    if (!t->l && !t->r) return std::to_string(t->k.as_int());
    return "(" + shape(t->l) + " " + std::to_string(t->k.as_int()) + " " + shape(t->r) + ")";
}

std::vector<int> keys(const T& t) {
    std::vector<int> v;
    SetTree::iter(t, [&](const N& n) { v.push_back(n.k.as_int()); });
    return v;
}

std::vector<int> preorder(const T& t) {
    std::vector<int> v;
    SetTree::preorder(t, [&](const N& n) { v.push_back(n.k.as_int()); });
    return v;
}

// Stored heights right and within 2 at every node.
bool balanced_everywhere(const T& t, int& h) {
    if (!t) {
        h = 0;
        return true;
    }
    int hl, hr;
    if (!balanced_everywhere(t->l, hl) || !balanced_everywhere(t->r, hr)) return false;
    h = (hl > hr ? hl : hr) + 1;
    return h == t->h && hl - hr <= 2 && hr - hl <= 2;
}

TEST_F(VtreeTest, AscendingInsertionShapes) {
    T t = range(1, 10);
    EXPECT_EQ(t->k.as_int(), 4);
    EXPECT_EQ(t->h, 5);
    int h;
    EXPECT_TRUE(balanced_everywhere(t, h));
    EXPECT_EQ(keys(t), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // A difference of 2 is tolerated: three keys in order make a chain.
    EXPECT_EQ(shape(of_ints({1, 2, 3})), "(- 1 (- 2 3))");
    EXPECT_EQ(shape(of_ints({3, 2, 1})), "((1 2 -) 3 -)");
    EXPECT_EQ(shape(range(1, 7)), "((1 2 3) 4 (- 5 (- 6 7)))");
}

TEST_F(VtreeTest, PreorderVisitsTheRootFirstAndStopsEarly) {
    T t = range(1, 7);
    EXPECT_EQ(preorder(t), (std::vector<int>{4, 2, 1, 3, 5, 6, 7}));
    std::vector<int> seen;
    bool stopped = SetTree::preorder_until(t, [&](const N& n) {
        seen.push_back(n.k.as_int());
        return n.k.as_int() == 3;
    });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(seen, (std::vector<int>{4, 2, 1, 3}));
}

TEST_F(VtreeTest, FoldGoesFromTheGreatestKeyDown) {
    std::vector<int> order;
    int r = SetTree::fold(of_ints({2, 3, 1}), 0, [&](const N& n, int acc) {
        order.push_back(n.k.as_int());
        return acc * 10 + n.k.as_int();
    });
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(r, 321);
}

// Laid out again, a tree keeps its shape, keys and heights and shares no
// node with the old one.
TEST_F(VtreeTest, LaidOutKeepsTheShapeAndSharesNothing) {
    for (int n : {0, 1, 2, 3, 7, 100, 5000}) {
        T t;
        for (int x = 0; x < n; ++x) t = add(i((x * 7919) % 10007), t);
        T u = SetTree::laid_out(t);
        EXPECT_EQ(shape(u), shape(t)) << n;
        int h;
        EXPECT_TRUE(balanced_everywhere(u, h)) << n;
        std::vector<const N*> visited;
        SetTree::iter_down(u, [&](const N& m) { visited.push_back(&m); });
        ASSERT_EQ(static_cast<int>(visited.size()), n);
        bool fresh = true;
        SetTree::iter(t, [&](const N& m) {
            for (const N* v : visited) fresh = fresh && v != &m;
        });
        if (n <= 100) {
            EXPECT_TRUE(fresh) << n;
        }
    }
}

TEST_F(VtreeTest, UpdatesShareUntouchedSubtrees) {
    T t = range(1, 10);
    T u = add(i(11), t);
    EXPECT_EQ(keys(t).size(), 10u);
    EXPECT_EQ(keys(u).size(), 11u);
    // Only the path to the new key is new: the left subtree of the root is
    // shared.
    EXPECT_EQ(t->l.get(), u->l.get());
    // A key already there, and the removal of an absent key, give back the
    // tree itself.
    EXPECT_EQ(add(i(5), t).get(), t.get());
    EXPECT_EQ(remove(i(42), t).get(), t.get());
    T w = remove(i(4), t);
    EXPECT_EQ(keys(w), (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(keys(t).size(), 10u);
}

TEST_F(VtreeTest, RemovalsKeepTheOrder) {
    T t = range(1, 50);
    for (int x = 1; x <= 50; x += 3) t = remove(i(x), t);
    std::vector<int> want;
    for (int x = 1; x <= 50; ++x)
        if ((x - 1) % 3) want.push_back(x);
    EXPECT_EQ(keys(t), want);
    EXPECT_EQ(SetTree::cardinal(t), static_cast<int>(want.size()));
    for (int x : want) t = remove(i(x), t);
    EXPECT_FALSE(t);
    EXPECT_THROW(SetTree::min_node(t), Global::NotFound);
}

TEST_F(VtreeTest, SplitAtTheEnds) {
    T t = range(1, 7);
    auto below = SetTree::split(i(0), t);
    EXPECT_FALSE(below.below);
    EXPECT_EQ(below.found, nullptr);
    EXPECT_EQ(keys(below.above), keys(t));
    auto above = SetTree::split(i(9), t);
    EXPECT_EQ(keys(above.below), keys(t));
    EXPECT_FALSE(above.above);
    auto mid = SetTree::split(i(5), t);
    EXPECT_EQ(keys(mid.below), (std::vector<int>{1, 2, 3, 4}));
    ASSERT_NE(mid.found, nullptr);
    EXPECT_EQ(mid.found->k.as_int(), 5);
    EXPECT_EQ(keys(mid.above), (std::vector<int>{6, 7}));
}

TEST_F(VtreeTest, WhichEqualKeySurvives) {
    // int 4 and bint 4 are equal in the value order but are different kinds.
    auto kinds = [](const T& t) {
        std::string s;
        SetTree::iter(t, [&](const N& n) { s += n.k.is_int() ? 'i' : 'b'; });
        return s;
    };
    auto bints = [](std::initializer_list<int> xs) {
        T t;
        for (int x : xs) t = add(Value::bint(x), t);
        return t;
    };
    // Adding keeps the key already there.
    EXPECT_EQ(kinds(add(Value::bint(4), range(1, 7))), "iiiiiii");
    SetRule rule;
    // The root of the taller tree is kept; a one-node tree is inserted into
    // the other, which keeps its own key.
    T ints = range(1, 7), two = bints({4, 5});
    EXPECT_EQ(kinds(SetTree::union_(ints, two, rule)), "iiiiiii");
    EXPECT_EQ(kinds(SetTree::union_(two, ints, rule)), "iiiiiii");
    EXPECT_EQ(kinds(SetTree::union_(bints({4}), ints, rule)), "iiiiiii");
    // At equal heights the first tree's root.
    T a = of_ints({4, 5}), b = bints({4, 5});
    EXPECT_EQ(kinds(SetTree::union_(a, b, rule)), "ii");
    EXPECT_EQ(kinds(SetTree::union_(b, a, rule)), "bb");
    // The intersection keeps the first tree's keys.
    EXPECT_EQ(kinds(SetTree::inter(b, ints, rule)), "bb");
    EXPECT_EQ(kinds(SetTree::inter(ints, b, rule)), "ii");
}

TEST_F(VtreeTest, Algebra) {
    SetRule rule;
    T a = range(1, 20), b = range(10, 30);
    auto seq = [](int lo, int hi) {
        std::vector<int> v;
        for (int x = lo; x <= hi; ++x) v.push_back(x);
        return v;
    };
    EXPECT_EQ(keys(SetTree::union_(a, b, rule)), seq(1, 30));
    EXPECT_EQ(keys(SetTree::inter(a, b, rule)), seq(10, 20));
    EXPECT_EQ(keys(SetTree::diff(a, b, rule)), seq(1, 9));
    EXPECT_EQ(keys(SetTree::diff(b, a, rule)), seq(21, 30));
    EXPECT_EQ(SetTree::diff(a, T(), rule).get(), a.get());
    EXPECT_FALSE(SetTree::inter(a, T(), rule));
    EXPECT_EQ(SetTree::union_(T(), b, rule).get(), b.get());
    auto always = [](const N&, const N&) { return true; };
    EXPECT_TRUE(SetTree::subset(range(3, 8), a, always));
    EXPECT_FALSE(SetTree::subset(b, a, always));
    EXPECT_TRUE(SetTree::subset(T(), T(), always));
    EXPECT_FALSE(SetTree::subset(a, T(), always));
    // concat and merge keep the order whatever the heights.
    EXPECT_EQ(keys(SetTree::concat(range(1, 3), range(4, 40))), seq(1, 40));
    EXPECT_EQ(keys(SetTree::concat(range(1, 40), range(41, 42))), seq(1, 42));
    EXPECT_EQ(keys(SetTree::merge(range(1, 7), range(8, 14))), seq(1, 14));
}

TEST_F(VtreeTest, CompareIsLexicographic) {
    auto entry = [](const N& a, const N& b) { return Value_order::compare(a.k, b.k); };
    EXPECT_LT(SetTree::compare(T(), of_ints({1}), entry), 0);
    EXPECT_EQ(SetTree::compare(of_ints({1, 2, 3}), of_ints({3, 1, 2}), entry), 0);
    EXPECT_LT(SetTree::compare(of_ints({1, 2}), of_ints({1, 3}), entry), 0);
    EXPECT_GT(SetTree::compare(of_ints({1, 2}), of_ints({1}), entry), 0);
    EXPECT_EQ(SetTree::compare(T(), T(), entry), 0);
    // The entry's answer is returned unchanged.
    auto by_difference = [](const N& a, const N& b) { return a.k.as_int() - b.k.as_int(); };
    EXPECT_EQ(SetTree::compare(of_ints({1, 9}), of_ints({1, 2}), by_difference), 7);
}

TEST_F(VtreeTest, StructuralOrderSeesTheShape) {
    T up = of_ints({1, 2, 3}), down = of_ints({3, 2, 1}), up2 = of_ints({1, 2, 3});
    EXPECT_EQ(SetTree::structural_compare(up, up2), 0);
    EXPECT_NE(SetTree::structural_compare(up, down), 0);
    // Empty first; then left subtrees first: up has an empty left subtree.
    EXPECT_LT(SetTree::structural_compare(T(), up), 0);
    EXPECT_LT(SetTree::structural_compare(up, down), 0);
    Hash::StructuralHasher h1, h2, h3;
    SetTree::structural_hash(up, h1);
    SetTree::structural_hash(up2, h2);
    SetTree::structural_hash(down, h3);
    EXPECT_EQ(h1.result(), h2.result());
    EXPECT_NE(h1.result(), h3.result());
}

TEST_F(VtreeTest, TheFastValueOrderAnswersAsTheBuiltin) {
    Value f = Valeur::fun_1([](const Value& x) { return x; });
    Value g = Valeur::fun_1([](const Value& x) { return x; });
    const double nan = std::nan("");
    const Value vals[] = {
        Value(), Value::undef("a"), Value::undef("b"), i(-3), i(0), i(7), Value::bint(7), Value::bint(-9),
        Valeur::vfalse, Valeur::vtrue, Value::of_float(nan), Value::of_float(-0.0), Value::of_float(0.0),
        Value::of_float(1.5), Value::of_float(-1e300), Value::string(""), Value::string("ab"),
        Value::string("a\xE9"), Value::string("ab"), Value::symbol("x"), Value::symbol("y"), f, g,
    };
    for (const Value& a : vals)
        for (const Value& b : vals)
            EXPECT_EQ(Value_order::compare(a, b), Dispatch_sig::compare_vyr_value(a, b))
                << Printer::plain_text(a) << " vs " << Printer::plain_text(b);
}

TEST_F(VtreeTest, LargeTreesAreFreedWithoutRecursion) {
    T t = range(1, 200000);
    EXPECT_EQ(SetTree::cardinal(t), 200000);
    int h;
    EXPECT_TRUE(balanced_everywhere(t, h));
    EXPECT_LE(h, 25);
    t = T();
}

TEST_F(VtreeTest, RanksFindTheNodeOfEachRankAndOccurrence) {
    T t = of_ints({9, 3, 14, 1, 6, 20});
    Vtree::Ranks<Vtree::SetTag> ranks(t);
    // Asked out of order, beyond the end, then again.
    EXPECT_EQ(ranks.ranked(2)->k.as_int(), 6);
    EXPECT_EQ(ranks.ranked(6), nullptr);
    std::vector<int> in_order;
    for (int64_t k = 0; k < 6; ++k) in_order.push_back(ranks.ranked(k)->k.as_int());
    EXPECT_EQ(in_order, keys(t));

    // A bag of 1 (twice), 4 (once), 7 (three times): occurrences 0 1 | 2 | 3 4 5.
    using B = Vtree::BagTree;
    B::T b;
    for (auto [x, m] : std::vector<std::pair<int, int>>{{4, 1}, {1, 2}, {7, 3}}) {
        auto hit = [](const B::T& n) { return n; };
        b = B::add(i(x), m, b, hit);
    }
    Vtree::Ranks<Vtree::BagTag> occ(b);
    EXPECT_EQ(occ.ranked(4)->k.as_int(), 7);
    std::vector<int> held;
    for (int64_t o = 0; o < 6; ++o) held.push_back(occ.ranked(o)->k.as_int());
    EXPECT_EQ(held, (std::vector<int>{1, 1, 4, 7, 7, 7}));
    EXPECT_EQ(occ.ranked(6), nullptr);
}

// The counts of the nodes: of nodes in a set or a gab, of occurrences in a
// bag; kept in nodes that two versions share, and counted again only on
// the path a removal rebuilt.
TEST_F(VtreeTest, CountsSteerTheDescentToEachRank) {
    T t = range(1, 300);
    EXPECT_EQ(t->known_count(), Vtree::SubtreeCount::kUnknown);
    EXPECT_EQ(SetTree::counted(t), 300);
    EXPECT_EQ(t->known_count(), 300);
    for (int k = 0; k < 300; ++k) ASSERT_EQ(SetTree::ranked(t, k)->k.as_int(), k + 1);
    EXPECT_EQ(SetTree::ranked(t, 300), nullptr);
    EXPECT_EQ(SetTree::counted(T()), 0);
    EXPECT_EQ(SetTree::ranked(T(), 0), nullptr);
    T u = remove(i(150), t);
    EXPECT_EQ(t->known_count(), 300);
    EXPECT_EQ(u->known_count(), Vtree::SubtreeCount::kUnknown);
    EXPECT_EQ(SetTree::counted(u), 299);
    EXPECT_EQ(SetTree::ranked(u, 149)->k.as_int(), 151);
    EXPECT_EQ(SetTree::ranked(t, 149)->k.as_int(), 150);

    using B = Vtree::BagTree;
    B::T b;
    auto more = [](const B::T& n) { return B::with_payload(*n, n->p + 1); };
    for (int x : {5, 2, 8, 2, 2, 9}) b = B::add(i(x), 1, b, more);
    EXPECT_EQ(B::counted(b), 6);
    std::vector<int> held;
    for (int64_t o = 0; o < 6; ++o) held.push_back(B::ranked(b, o)->k.as_int());
    EXPECT_EQ(held, (std::vector<int>{2, 2, 2, 5, 8, 9}));
    // Occurrences beyond the largest count kept count as that many.
    B::T huge = B::add(i(1), INT32_MAX, B::add(i(0), INT32_MAX, B::T(), more), more);
    EXPECT_EQ(B::counted(huge), Vtree::SubtreeCount::kCap);

    using G = Vtree::GabTree;
    G::T g;
    auto plus = [](const G::T& n) { return G::with_payload(*n, n->p + 5); };
    for (int x : {5, 2, 8, 2}) g = G::add(i(x), -3, g, plus);
    EXPECT_EQ(G::counted(g), 3);
    EXPECT_EQ(G::ranked(g, 1)->k.as_int(), 5);
}

// A set's node keeps its height and its count in one word: each reads back
// whatever the other holds, up to the largest value of its bits.
TEST_F(VtreeTest, PackedHeadsKeepHeightsAndCountsToTheirLimits) {
    constexpr int32_t tallest = N::kMaxHeight;
    constexpr int64_t largest = N::kMaxKept;
    T tall = SetTree::node(T(), i(1), {}, T(), tallest);
    EXPECT_EQ(tall->h, tallest);
    EXPECT_EQ(tall->known_count(), Vtree::SubtreeCount::kUnknown);
    tall->keep_count(largest);
    EXPECT_EQ(tall->known_count(), largest);
    EXPECT_EQ(tall->h, tallest);
    tall->forget_count();
    tall->keep_count(largest + 1);
    EXPECT_EQ(tall->known_count(), Vtree::SubtreeCount::kUnknown);
    EXPECT_EQ(tall->h, tallest);
    T low = SetTree::node(T(), i(2), {}, T(), 1);
    low->keep_count(largest);
    EXPECT_EQ(low->h, 1);

    // A height beyond the bits is refused, not cut: by the constructor, by
    // bal over two subtrees that tall, and by the rebalancing in place.
    EXPECT_THROW(SetTree::node(T(), i(3), {}, T(), tallest + 1), Global::Failure);
    T other = SetTree::node(T(), i(9), {}, T(), tallest);
    EXPECT_THROW(SetTree::bal(tall, i(5), {}, other), Global::Failure);
    struct Keep {
        T hit(const T& n) { return n; }
        SetTree::Step hit_here(T&) { return SetTree::Step::Same; }
        bool voided() const { return false; }
    } keep;
    T top = SetTree::node(tall, i(5), {}, T(), tallest);
    tall = T();
    EXPECT_THROW(SetTree::add_here(i(7), {}, top, keep, false), Global::Failure);
    ASSERT_TRUE(top && top->l);
    EXPECT_EQ(top->l->h, tallest);
}

// Counts too large for their bits are not kept, and a draw counts them
// again from the counts below: a set's node with a count of a few bits
// still finds every rank, before and after a change.
struct NarrowSetTag : Vtree::SetTag {
    using Head = Vtree::PackedHeightAndCount<5>;
};
TEST_F(VtreeTest, CountsBeyondTheirBitsAreCountedAgain) {
    using Narrow = Vtree::Tree<NarrowSetTag>;
    static_assert(Narrow::N::kMaxKept == 31);
    auto keep = [](const Narrow::T& n) { return n; };
    Narrow::T t;
    for (int x = 1; x <= 300; ++x) t = Narrow::add(i(x), {}, t, keep);
    EXPECT_EQ(Narrow::counted(t), 300);
    EXPECT_EQ(t->known_count(), Vtree::SubtreeCount::kUnknown);
    EXPECT_EQ(Narrow::counted(t), 300);
    // The nodes of small subtrees keep theirs.
    const Narrow::N* small = t.get();
    while (small->l) small = small->l.get();
    EXPECT_EQ(small->known_count(), 1);
    for (int k = 0; k < 300; ++k) ASSERT_EQ(Narrow::ranked(t, k)->k.as_int(), k + 1);
    EXPECT_EQ(Narrow::ranked(t, 300), nullptr);
    auto drop = [](const Narrow::T& n) { return Narrow::drop(n); };
    Narrow::T u = Narrow::remove(i(100), t, drop);
    EXPECT_EQ(Narrow::counted(u), 299);
    EXPECT_EQ(Narrow::ranked(u, 99)->k.as_int(), 101);
    EXPECT_EQ(Narrow::ranked(t, 99)->k.as_int(), 100);
    Vtree::Draws<NarrowSetTag> draws;
    for (int k = 0; k < 2000; ++k) ASSERT_EQ(draws.ranked(u, k % 299)->k.as_int(), k % 299 < 99 ? k % 299 + 1 : k % 299 + 2);
}

TEST_F(VtreeTest, DrawsFindEachRankBeforeAndAfterTheyListTheRanks) {
    // Enough draws, for the height of the tree, to list the ranks, with
    // changes between them.
    T big = range(1, 2000);
    Vtree::Draws<Vtree::SetTag> draws;
    for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < 4000; ++k) ASSERT_EQ(draws.ranked(big, (k * 7919) % 2000)->k.as_int(), (k * 7919) % 2000 + 1);
        EXPECT_EQ(draws.ranked(big, 2000), nullptr);
        big = remove(i(1), big);
        draws.changed();
        for (int k = 0; k < 5; ++k) ASSERT_EQ(draws.ranked(big, k)->k.as_int(), k + 2);
        big = add(i(1), big);
        draws.changed();
    }
    Vtree::Draws<Vtree::SetTag> small;
    T few = range(1, 10);
    for (int k = 0; k < 40; ++k) EXPECT_EQ(small.ranked(few, k % 10)->k.as_int(), k % 10 + 1);
}

}  // namespace
