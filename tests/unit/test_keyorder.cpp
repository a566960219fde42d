/*
 * Checks the persistent ordered set and map of KeyOrder, mostly by replaying random operations on
 * a std::set or std::map and comparing the contents, with valid() called on the resulting trees.
 * Since an update returns a new tree, the tests reassign the result and also check that the older
 * value is unchanged; same_tree tells a shared tree from one that merely has equal contents. The
 * bulk builders and the sharing union are compared with plain adds and the plain union. The last
 * tests cover the helpers built around these containers: wrapping iteration, disjoint union, set
 * image, coordinate order and recorded versions.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/def_dchain.h"
#include "core/def_geoprox.h"
#include "core/def_grf.h"
#include "core/failure.h"
#include "core/global.h"
#include "core/keyorder.h"

namespace {

using IntSet = KeyOrder::Set<int>;
using IntMap = KeyOrder::Map<int, std::string>;

// The elements may come in any order: a case below expects set_of({3, 2, 1}) to compare equal to
// set_of({1, 2, 3}).
IntSet set_of(std::initializer_list<int> xs) { return IntSet::of_range(xs.begin(), xs.end()); }

// Keys are listed in the order iter visits them. The callers compare the result with ascending
// lists, so they check the iteration order as well as the contents.
std::vector<int> keys(const IntMap& m) {
    std::vector<int> r;
    m.iter([&](int k, const std::string&) { r.push_back(k); });
    return r;
}

TEST(KeyOrderSet, AgreesWithAReferenceSet) {
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> key(0, 200);
    IntSet s;
    std::set<int> ref;
    for (int step = 0; step < 3000; ++step) {
        int x = key(gen);
        // Two adds for each removal, over 201 possible keys: the set fills up, so many adds meet a
        // key already present, while some removals meet an absent one.
        if (step % 3 == 2) {
            s = s.remove(x);
            ref.erase(x);
        } else {
            s = s.add(x);
            ref.insert(x);
        }
        // Checked after each step and fatal, so a broken invariant is reported at the operation
        // that caused it and not thousands of steps later.
        ASSERT_TRUE(s.valid()) << step;
    }
    EXPECT_EQ(s.elements(), std::vector<int>(ref.begin(), ref.end()));
    EXPECT_EQ(s.cardinal(), static_cast<int>(ref.size()));
    // Both ends go one past the drawn range 0..200, so -1 and 201 test lookups that fall off
    // either side of the tree.
    for (int x = -1; x <= 201; ++x) EXPECT_EQ(s.mem(x), ref.count(x) == 1);
    EXPECT_EQ(s.min_elt(), *ref.begin());
    EXPECT_EQ(s.max_elt(), *ref.rbegin());
}

TEST(KeyOrderSet, SetAlgebraAgreesWithAReference) {
    std::mt19937 gen(11);
    std::uniform_int_distribution<int> key(0, 60);
    for (int round = 0; round < 40; ++round) {
        IntSet a, b;
        std::set<int> ra, rb;
        // These are numbers of draws, not sizes, since repeated keys collapse. Rounds divisible by
        // 7 give a one element and rounds divisible by 5 leave b empty; rounds 0 and 35 do both.
        // The algebra thus meets very uneven operands too.
        int na = round % 7 == 0 ? 1 : key(gen), nb = round % 5 == 0 ? 0 : key(gen);
        for (int i = 0; i < na; ++i) {
            int x = key(gen);
            a = a.add(x);
            ra.insert(x);
        }
        for (int i = 0; i < nb; ++i) {
            int x = key(gen);
            b = b.add(x);
            rb.insert(x);
        }
        // The standard algorithms need sorted input, which std::set iteration provides, and they
        // write sorted output that can be compared directly with elements().
        std::vector<int> u, n, d;
        std::set_union(ra.begin(), ra.end(), rb.begin(), rb.end(), std::back_inserter(u));
        std::set_intersection(ra.begin(), ra.end(), rb.begin(), rb.end(), std::back_inserter(n));
        std::set_difference(ra.begin(), ra.end(), rb.begin(), rb.end(), std::back_inserter(d));
        IntSet su = a.union_(b), sn = a.inter(b), sd = a.diff(b);
        EXPECT_TRUE(su.valid() && sn.valid() && sd.valid());
        EXPECT_EQ(su.elements(), u);
        EXPECT_EQ(sn.elements(), n);
        EXPECT_EQ(sd.elements(), d);
        // The argument orders are opposite: std::includes takes the containing range first, so rb
        // comes before ra to ask whether a lies within b.
        EXPECT_EQ(a.subset(b), std::includes(rb.begin(), rb.end(), ra.begin(), ra.end()));
        EXPECT_TRUE(sn.subset(a));
        EXPECT_TRUE(a.subset(su));
    }
}

TEST(KeyOrderSet, Persistence) {
    IntSet a = set_of({1, 2, 3});
    IntSet b = a.add(4).remove(1);
    EXPECT_EQ(a.elements(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(b.elements(), (std::vector<int>{2, 3, 4}));
    // Updates that change nothing give the same tree back.
    EXPECT_TRUE(a.add(2).same_tree(a));
    EXPECT_TRUE(a.remove(9).same_tree(a));
}

TEST(KeyOrderSet, BalancingToleratesAHeightDifferenceOfTwo) {
    // 1, 2, 3 added in order stay a chain of height 3; the fourth element
    // rebalances to height 3 again.
    EXPECT_EQ(set_of({1, 2, 3}).height(), 3);
    EXPECT_EQ(set_of({1, 2, 3, 4}).height(), 3);
    IntSet big;
    for (int i = 0; i < 1 << 12; ++i) big = big.add(i);
    EXPECT_TRUE(big.valid());
    // Ascending adds are the case that would degrade an unbalanced tree to a chain of 4096. A
    // perfectly balanced tree of 4096 elements has height 13, so the bound leaves room for the
    // looser balancing without letting the height grow linearly.
    EXPECT_LE(big.height(), 20);
}

TEST(KeyOrderSet, CompareSplitQueries) {
    struct Case {
        IntSet a, b;
        int sign;
    };
    // The order is lexicographic over ascending elements, not by size: {1, 3} is greater than {1,
    // 2, 3} because 3 > 2 at the second position, while {1, 2} is smaller as a proper prefix.
    std::vector<Case> cases = {
        {set_of({}), set_of({}), 0},       {set_of({1, 2}), set_of({1, 2, 3}), -1},
        {set_of({1, 3}), set_of({1, 2, 3}), 1}, {set_of({3, 2, 1}), set_of({1, 2, 3}), 0},
        {set_of({}), set_of({0}), -1},
    };
    for (const auto& c : cases) {
        int r = c.a.compare(c.b);
        // Only the sign of compare is relied on, so it is reduced to -1, 0 or 1 before the
        // comparison.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        EXPECT_EQ(c.a.equal(c.b), c.sign == 0);
    }
    IntSet s = set_of({1, 2, 4, 5});
    auto sp = s.split(3);
    EXPECT_FALSE(sp.present);
    EXPECT_EQ(sp.below.elements(), (std::vector<int>{1, 2}));
    EXPECT_EQ(sp.above.elements(), (std::vector<int>{4, 5}));
    EXPECT_TRUE(s.split(4).present);
    // The accumulator makes the visiting order visible: from 0 it becomes 1, 12, 124, then 1245.
    // Any other order would give different digits.
    EXPECT_EQ(s.fold([](int x, int acc) { return acc * 10 + x; }, 0), 1245);
    EXPECT_EQ(s.filter([](int x) { return x % 2 == 0; }).elements(), (std::vector<int>{2, 4}));
    auto [even, odd] = s.partition([](int x) { return x % 2 == 0; });
    EXPECT_EQ(odd.elements(), (std::vector<int>{1, 5}));
    EXPECT_TRUE(s.exists([](int x) { return x == 4; }));
    EXPECT_FALSE(s.for_all([](int x) { return x < 5; }));
    EXPECT_EQ(s.find(4), 4);
    EXPECT_THROW(s.find(3), Global::NotFound);
    EXPECT_THROW(IntSet().min_elt(), Global::NotFound);
    EXPECT_THROW(IntSet().max_elt(), Global::NotFound);
}

TEST(KeyOrderMap, BasicOperations) {
    IntMap m;
    // The keys are added out of order, and each value is as long as its key, so a value attached
    // to the wrong key shows up in the checks below.
    for (int k : {5, 1, 4, 2, 3}) m = m.add(k, std::string(k, 'x'));
    EXPECT_TRUE(m.valid());
    EXPECT_EQ(keys(m), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(m.find(3), "xxx");
    EXPECT_THROW(m.find(6), Global::NotFound);
    EXPECT_EQ(m.find_opt(6), nullptr);
    // Rebinding a key that is present replaces its value: the new map still has 5 bindings, and
    // the old map keeps "xxx".
    IntMap m2 = m.add(3, "three");
    EXPECT_EQ(m2.find(3), "three");
    EXPECT_EQ(m.find(3), "xxx");
    EXPECT_EQ(m2.cardinal(), 5);
    EXPECT_EQ(keys(m.remove(1).remove(5)), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(m.min_binding().first, 1);
    EXPECT_EQ(m.max_binding().second, "xxxxx");
    EXPECT_THROW(IntMap().min_binding(), Global::NotFound);
    auto sp = m.split(3);
    EXPECT_EQ(sp.present, std::optional<std::string>("xxx"));
    EXPECT_EQ(keys(sp.below), (std::vector<int>{1, 2}));
    EXPECT_EQ(keys(sp.above), (std::vector<int>{4, 5}));
    auto lens = m.map([](const std::string& s) { return static_cast<int>(s.size()); });
    // map has turned each text into its length, which equals its key, so the fold adds up the
    // squares of 1 to 5, that is 55.
    EXPECT_EQ(lens.fold([](int k, int v, int acc) { return acc + k * v; }, 0), 1 + 4 + 9 + 16 + 25);
    EXPECT_EQ(m.bindings().front(), (std::pair<int, std::string>{1, "x"}));
    EXPECT_EQ(keys(m.filter([](int k, const std::string&) { return k > 3; })), (std::vector<int>{4, 5}));
}

TEST(KeyOrderMap, ForAllAndExistsStopAtTheDecidingBinding) {
    IntMap m;
    for (int k = 1; k <= 15; ++k) m = m.add(k, "");
    int calls = 0;
    EXPECT_TRUE(m.exists([&](int, const std::string&) { return ++calls, true; }));
    EXPECT_EQ(calls, 1);
    calls = 0;
    // The predicate fails only for key 1, the smallest, so the walk may pass other keys before it
    // gets there. Fewer than 15 calls proves that it stops early without fixing the exact number.
    EXPECT_FALSE(m.for_all([&](int k, const std::string&) { return ++calls, k != 1; }));
    EXPECT_LT(calls, 15);
}

TEST(KeyOrderMap, MergeUnionCompare) {
    IntMap a = IntMap().add(1, "a1").add(2, "a2").add(4, "a4");
    IntMap b = IntMap().add(2, "b2").add(3, "b3");
    // The function is consulted for keys bound on either side, with nullopt standing for the
    // missing one, and returning nullopt drops the key. Key 1 gives "a1" + "-", key 3 gives "-" +
    // "b3", and key 4 disappears although a binds it.
    auto merged = a.merge(
        [](int k, const std::optional<std::string>& x, const std::optional<std::string>& y) -> std::optional<std::string> {
            if (k == 4) return std::nullopt;
            return x.value_or("-") + y.value_or("-");
        },
        b);
    EXPECT_TRUE(merged.valid());
    EXPECT_EQ(merged.bindings(), (std::vector<std::pair<int, std::string>>{{1, "a1-"}, {2, "a2b2"}, {3, "-b3"}}));
    // Unlike in merge, a key bound on one side passes through unchanged: only key 2 is combined,
    // to "a2b2", and 1, 3 and 4 keep their values.
    auto u = a.union_([](int, const std::string& x, const std::string& y) -> std::optional<std::string> { return x + y; }, b);
    EXPECT_EQ(u.bindings(), (std::vector<std::pair<int, std::string>>{{1, "a1"}, {2, "a2b2"}, {3, "b3"}, {4, "a4"}}));

    auto by_text = [](const std::string& x, const std::string& y) { return x.compare(y); };
    EXPECT_EQ(a.compare(by_text, a.add(4, "a4")), 0);
    EXPECT_LT(a.compare(by_text, a.add(4, "a5")), 0);
    EXPECT_LT(a.remove(4).compare(by_text, a), 0);  // a proper prefix first
    EXPECT_LT(a.compare(by_text, a.remove(1)), 0);  // its first key, 1, is below 2
}

// The sharing union: the same bindings as the plain one for a function that
// gives back a value bound twice, and a map united with a later version of
// itself gives that version back whole.
TEST(KeyOrderMap, SharingUnion) {
    // Returning x when both values are equal is what allows sharing: the combined value then
    // matches what the operands already hold. For differing values the concatenation also shows
    // the argument order.
    auto f = [](int, const std::string& x, const std::string& y) -> std::optional<std::string> {
        return x == y ? x : x + y;
    };
    std::mt19937 gen(7);
    for (int round = 0; round < 50; ++round) {
        IntMap a, b;
        int n = 1 + static_cast<int>(gen() % 200);
        for (int i = 0; i < n; ++i) {
            int k = static_cast<int>(gen() % 300);
            std::string v = 'v' + std::to_string(gen() % 3);
            if (gen() % 2) a = a.add(k, v);
            // When b gets the key it takes a's candidate value or "w" with equal chance, so keys
            // bound on both sides cover both the equal and the differing branch of f.
            if (gen() % 2) b = b.add(k, gen() % 2 ? v : std::string("w"));
        }
        IntMap u = a.union_shared(f, b);
        EXPECT_TRUE(u.valid());
        EXPECT_EQ(u.bindings(), a.union_(f, b).bindings());
    }
    IntMap m;
    for (int k = 0; k < 1000; ++k) m = m.add(k, "v" + std::to_string(k));
    // The later versions add a key past the end, add one before the start and rebind 500 to an
    // equal value, or remove and re-add 10. No binding of m is lost or changed in value, so the
    // union must have exactly the bindings of the later map.
    for (IntMap later : {m.add(5000, "n"), m.add(-3, "n").add(500, "v500"), m.remove(10).add(10, "v10")}) {
        IntMap u = m.union_shared(f, later);
        EXPECT_TRUE(u.valid());
        EXPECT_EQ(u.bindings(), later.bindings());
    }
    EXPECT_TRUE(m.union_shared(f, m).same_tree(m));
    // A version of the same shape whose changed bindings hold equal values.
    IntMap renewed = m.add(500, "v500").add(999, "v999");
    // Adding an equal string to a map still builds a new tree, unlike adding a present element to
    // a set. Without this check the next expectation could pass trivially, with m and renewed
    // being the same tree.
    EXPECT_FALSE(renewed.same_tree(m));
    EXPECT_TRUE(m.union_shared(f, renewed).same_tree(renewed));
}

TEST(KeyOrderMap, OfSortedBuildsABalancedMap) {
    // Sizes 0 to 69 include the perfect tree sizes 1, 3, 7, 15, 31 and 63 and their neighbours,
    // where the split into subtrees changes shape.
    for (int n = 0; n < 70; ++n) {
        std::vector<std::pair<int, std::string>> b;
        // The keys run -50, -47, -44 and so on. Key 1 is reached at i = 17, so the add(1) below
        // inserts for n up to 17 and replaces from 18 on; -50 is the first key whenever n > 0.
        for (int i = 0; i < n; ++i) b.emplace_back(3 * i - 50, std::to_string(i));
        IntMap m = IntMap::of_sorted(b);
        EXPECT_TRUE(m.valid()) << n;
        EXPECT_EQ(m.bindings(), b);
        EXPECT_EQ(m.cardinal(), n);
        // It goes on as any map does.
        EXPECT_TRUE(m.add(1, "x").remove(-50).valid()) << n;
    }
}

// The keys of a map node before its subtrees: with the ascending order of
// the keys, the shape of the tree.
std::vector<int> preorder(const IntMap& m) {
    std::vector<int> r;
    // This relies on for_all visiting a node before its subtrees, whereas iter goes in ascending
    // order. The callback returns true so that the walk never stops early.
    m.for_all([&](int k, const std::string&) {
        r.push_back(k);
        return true;
    });
    return r;
}

TEST(KeyOrderMap, OfAscendingAddsBuildsTheTreeOfTheAdds) {
    // Every count up to 3000, then counts around the growths of the perfect
    // side (3 * 2^j and one more).
    std::vector<int> counts;
    for (int n = 0; n <= 3000; ++n) counts.push_back(n);
    for (int j = 10; j <= 14; ++j)
        for (int d = -1; d <= 1; ++d) counts.push_back(3 * (1 << j) + d);
    IntMap added;
    // The number of bindings currently in added. A higher count extends the previous tree and only
    // a lower one starts over, which avoids rebuilding thousands of trees from nothing.
    int built = 0;
    for (int n : counts) {
        if (n < built) {
            added = IntMap();
            built = 0;
        }
        for (; built < n; ++built) added = added.add(2 * built - 7, "v" + std::to_string(built));
        std::vector<std::pair<int, std::string>> b = added.bindings();
        IntMap m = IntMap::of_ascending_adds(b);
        ASSERT_TRUE(m.valid()) << n;
        ASSERT_EQ(m.height(), added.height()) << n;
        ASSERT_EQ(preorder(m), preorder(added)) << n;
        ASSERT_EQ(m.bindings(), b) << n;
    }
}

TEST(KeyOrderMap, AddAllBindsAsTheAddsDo) {
    std::mt19937 gen(11);
    for (int round = 0; round < 300; ++round) {
        IntMap m;
        std::map<int, std::string> ref;
        // The two cycles differ in length, so sparse and crowded maps both occur. Round 59 makes
        // 59 draws from 60 keys; round 200 makes 20 draws from the single key 0 and leaves one
        // binding.
        const int size = round % 60, range = 1 + round % 200;
        for (int i = 0; i < size; ++i) {
            int k = static_cast<int>(gen() % range);
            m = m.add(k, "old" + std::to_string(k));
            ref[k] = "old" + std::to_string(k);
        }
        // Going through a std::map makes the batch ascending and free of duplicate keys before it
        // is handed to add_all as a vector.
        std::map<int, std::string> batch;
        const int count = static_cast<int>(gen() % 12);
        for (int i = 0; i < count; ++i) {
            // Gives keys from -2 to range + 2, while m holds keys from 0 to range - 1, so a batch
            // can rebind, fill gaps and extend the map at both ends.
            int k = static_cast<int>(gen() % (range + 5)) - 2;
            batch[k] = "new" + std::to_string(k);
        }
        std::vector<std::pair<int, std::string>> b(batch.begin(), batch.end());
        for (const auto& [k, v] : batch) ref[k] = v;
        IntMap before = m;
        IntMap after = m.add_all(b);
        ASSERT_TRUE(after.valid()) << round;
        ASSERT_EQ(after.bindings(), (std::vector<std::pair<int, std::string>>(ref.begin(), ref.end()))) << round;
        // The map it was given is as it was, and an empty batch is that map.
        ASSERT_TRUE(before.same_tree(m));
        std::vector<std::pair<int, std::string>> none;
        ASSERT_TRUE(m.add_all(none).same_tree(m));
    }
}

TEST(KeyOrderMap, SplitKeepsALeafOnItsSide) {
    IntMap leaf = IntMap::singleton(5, "five");
    auto below = leaf.split(9), above = leaf.split(1), at = leaf.split(5);
    EXPECT_TRUE(below.below.same_tree(leaf));
    EXPECT_TRUE(below.above.is_empty());
    EXPECT_FALSE(below.present);
    EXPECT_TRUE(above.above.same_tree(leaf));
    EXPECT_TRUE(above.below.is_empty());
    EXPECT_EQ(at.present, std::optional<std::string>("five"));
    EXPECT_TRUE(at.below.is_empty() && at.above.is_empty());
    // Deeper down, the sides are the keys on either side whatever the shape.
    IntMap m;
    // 17 and 40 have no common factor, so k * 17 mod 40 takes each value from 0 to 39 once, in a
    // scattered order: 0, 17, 34, 11 and so on.
    for (int k = 0; k < 40; ++k) m = m.add((k * 17) % 40, std::to_string(k));
    for (int x = -1; x <= 40; ++x) {
        auto s = m.split(x);
        ASSERT_TRUE(s.below.valid() && s.above.valid()) << x;
        ASSERT_EQ(s.below.cardinal(), std::clamp(x, 0, 40)) << x;
        // The clamps cover split points outside the keys: x = -1 leaves 0 below and 40 above, x =
        // 40 the reverse. Inside, x = 5 gives 5 below, 34 above and the key itself, 40 in total.
        ASSERT_EQ(s.above.cardinal(), 39 - std::clamp(x, -1, 39)) << x;
        ASSERT_EQ(s.present.has_value(), x >= 0 && x < 40) << x;
    }
}

TEST(DefDchain, IterFromWrapsAround) {
    struct Case {
        std::vector<int> keys;
        int from;
        std::vector<int> visited;
    };
    // The start need not be a key: from 3 in {1, 2, 4, 5} the walk begins at 4, the next higher
    // one, and wraps to 1 and 2. A start above every key, such as 9, begins at the smallest, and
    // an empty map calls nothing.
    std::vector<Case> cases = {
        {{1, 2, 4, 5}, 3, {4, 5, 1, 2}},
        {{1, 3, 4}, 3, {3, 4, 1}},
        {{1, 3, 4}, 0, {1, 3, 4}},
        {{1, 3, 4}, 9, {1, 3, 4}},
        {{}, 3, {}},
    };
    for (const auto& c : cases) {
        Def_dchain::MId<int> m;
        for (int k : c.keys) m = m.add(k, 10 * k);
        std::vector<int> seen;
        Def_dchain::iter_from(c.from, [&](Def_dchain::Uid k, int v) {
            EXPECT_EQ(v, 10 * k);
            seen.push_back(static_cast<int>(k));
        }, m);
        EXPECT_EQ(seen, c.visited);
    }
}

TEST(DefDchain, UnionOfDisjointMaps) {
    Def_dchain::MId<int> a = Def_dchain::MId<int>().add(1, 10).add(3, 30);
    Def_dchain::MId<int> b = Def_dchain::MId<int>().add(2, 20).add(4, 40).add(5, 50);
    auto u = Def_dchain::union_(a, b);
    EXPECT_TRUE(u.valid());
    EXPECT_EQ(u.bindings(), (std::vector<std::pair<Def_dchain::Uid, int>>{{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}}));
    try {
        // Key 3 is now bound in both maps, which breaks the precondition that they are disjoint.
        // The union must throw and not pick one of the values, and the text of the failure is
        // pinned too.
        Def_dchain::union_(a, b.add(3, 0));
        ADD_FAILURE() << "no failure";
    } catch (const Global::InvalidArgument& e) {
        EXPECT_EQ(e.text, "Def_dchain: MId: union");
    }
}

TEST(DefDchain, MapOfASet) {
    Def_dchain::SId s = Def_dchain::SId().add(1).add(2).add(3);
    // A constant function sends three elements to one, so the image can be smaller than its
    // source.
    EXPECT_EQ(Def_dchain::map([](Def_dchain::Uid) { return 0; }, s).elements(), (std::vector<Def_dchain::Uid>{0}));
    std::vector<int> order;
    // The function is applied in ascending order of the source, giving 9, 8, 7; the resulting set
    // is sorted again by its own order.
    auto img = Def_dchain::map([&](Def_dchain::Uid x) { order.push_back(static_cast<int>(x)); return 10 - x; }, s);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(img.elements(), (std::vector<Def_dchain::Uid>{7, 8, 9}));
}

TEST(DefGeoprox, CoordinateOrder) {
    using Def_geoprox::compare_coord;
    auto sign = [](int x) { return (x > 0) - (x < 0); };
    // Length decides before any coordinate: one coordinate of 5.0 comes before two zeros.
    // Coordinates are compared from the first only when the lengths match.
    EXPECT_EQ(sign(compare_coord<double>({5.0}, {0.0, 0.0})), -1);
    EXPECT_EQ(sign(compare_coord<double>({1.0, 2.0}, {1.0, 3.0})), -1);
    EXPECT_EQ(sign(compare_coord<double>({1.0, 3.0}, {1.0, 2.0})), 1);
    EXPECT_EQ(sign(compare_coord<double>({-0.0}, {0.0})), 0);
    // NaN needs a place of its own, since < and == are false for it: here it sorts below -1e300
    // and, in the next check, equal to itself, which keeps the order usable for keys.
    EXPECT_EQ(sign(compare_coord<double>({NAN}, {-1e300})), -1);
    EXPECT_EQ(sign(compare_coord<double>({NAN}, {NAN})), 0);
    EXPECT_EQ(sign(compare_coord<int>({}, {})), 0);
    EXPECT_EQ(sign(compare_coord<int>({2, -1, 7}, {2, -1, 8})), -1);
    EXPECT_EQ(sign(compare_coord<int>({9}, {0, 0})), -1);
}

}  // namespace

namespace {

// The three init calls come before the lookups, which expect an entry under each source file name
// with "1.1" as its first component.
TEST(DefModules, RecordTheirVersions) {
    Def_dchain::init();
    Def_geoprox::init();
    Def_grf::init();
    for (const char* file : {"def_dchain.cpp", "def_geoprox.cpp", "def_grf.cpp"})
        EXPECT_EQ(Global::versions().find(file).first, "1.1") << file;
}

}  // namespace
