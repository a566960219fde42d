// The trees of sorted runs: the builds that know the tree which insertions
// of a sorted run make, checked node by node against those insertions, and
// the record rebuilds that take them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "coll/core_rec.h"
#include "coll/vtree.h"
#include "core/valeur.h"

#include "coll_tree_test_support.h"

namespace {

using RunsTest = Coll_tree_test::Test;
using Coll_tree_test::I;
using Core_rec::Field;
using Tree = Core_rec::Tree;
using T = Core_rec::T;
using N = Core_rec::N;

// Two trees alike node by node: the same keys (the very values), payloads,
// heights and shape.  The path of the first difference, or "".
std::string difference(const T& a, const T& b, const std::string& at = "root") {
    if (!a || !b) return !a && !b ? "" : at + ": one side empty";
    if (!a->k.identical(b->k)) return at + ": keys";
    if (!a->p.identical(b->p)) return at + ": payloads";
    if (a->h != b->h) return at + ": heights " + std::to_string(a->h) + " and " + std::to_string(b->h);
    std::string d = difference(a->l, b->l, at + ".l");
    return d.empty() ? difference(a->r, b->r, at + ".r") : d;
}

// The fields of the run: key i is the int base + i, its value the int
// -(base + i).
struct Fields {
    std::vector<Value> keys, values;
    Fields(int base, int n) {
        for (int i = 0; i < n; ++i) {
            keys.push_back(I(base + i));
            values.push_back(I(-(base + i)));
        }
    }
    size_t size() const { return keys.size(); }
    Field operator()(size_t i) const { return {keys[i], values[i]}; }
    // The run inserted one field at a time from its greatest key down, or
    // from its least key up.
    T down() const {
        T t;
        for (size_t i = size(); i-- > 0;) t = Core_rec::add(keys[i], values[i], t);
        return t;
    }
    T up() const {
        T t;
        for (size_t i = 0; i < size(); ++i) t = Core_rec::add(keys[i], values[i], t);
        return t;
    }
};

TEST_F(RunsTest, EveryCountUpTo3000BuildsTheTreeOfTheInsertions) {
    const int most = 3000;
    Fields run(0, most);
    // One insertion more at every count, in either direction: the keys
    // most - n ... most - 1 from the greatest down, 0 ... n - 1 upwards.
    T down, up;
    for (int n = 0; n <= most; ++n) {
        if (n > 0) {
            down = Core_rec::add(run.keys[most - n], run.values[most - n], down);
            up = Core_rec::add(run.keys[n - 1], run.values[n - 1], up);
        }
        auto from = [&](size_t i) { return run(most - n + i); };
        ASSERT_EQ(difference(Tree::inserted_downwards(n, from), down), "") << "down, n = " << n;
        ASSERT_EQ(difference(Tree::inserted_upwards(n, run), up), "") << "up, n = " << n;
    }
}

TEST_F(RunsTest, LargerCountsAndTheCountsWhereThePerfectSideGrows) {
    std::vector<int> counts;
    for (int j = 11; j <= 15; ++j)
        for (int d : {-1, 0, 1}) counts.push_back(3 * (1 << j) + d);
    std::mt19937 rng(20261228);
    for (int k = 0; k < 4; ++k) counts.push_back(3001 + static_cast<int>(rng() % 60000));
    for (int n : counts) {
        Fields run(7, n);
        EXPECT_EQ(difference(Tree::inserted_downwards(n, run), run.down()), "") << "down, n = " << n;
        EXPECT_EQ(difference(Tree::inserted_upwards(n, run), run.up()), "") << "up, n = " << n;
    }
}

// The set and bag instances, whose payloads are none and a count.
TEST_F(RunsTest, SetAndBagTreesOfRunsAreThoseOfTheInsertions) {
    using Vtree::BagTree;
    using Vtree::SetTree;
    struct Elt {
        Value k;
        Vtree::NoPayload p;
    };
    struct Entry {
        Value k;
        int32_t p;
    };
    auto same = [](auto& self, const auto& a, const auto& b) -> bool {
        if (!a || !b) return !a && !b;
        bool payloads = true;
        if constexpr (std::is_same_v<std::decay_t<decltype(a->p)>, int32_t>) payloads = a->p == b->p;
        return a->k.identical(b->k) && payloads && a->h == b->h && self(self, a->l, b->l) && self(self, a->r, b->r);
    };
    for (int n = 0; n <= 300; ++n) {
        SetTree::T up, down;
        BagTree::T counts;
        auto keep = [](const SetTree::T& m) { return m; };
        for (int i = 0; i < n; ++i) {
            up = SetTree::add(I(i), {}, up, keep);
            down = SetTree::add(I(n - 1 - i), {}, down, keep);
            // Occurrence i + 1 of each value, the value's first one kept.
            for (int k = 0; k <= i % 3; ++k) {
                auto more = [](const BagTree::T& m) { return BagTree::with_payload(*m, m->p + 1); };
                counts = BagTree::add(I(i), 1, counts, more);
            }
        }
        auto elt = [](size_t i) { return Elt{I(static_cast<int>(i)), {}}; };
        auto entry = [](size_t i) { return Entry{I(static_cast<int>(i)), static_cast<int32_t>(i % 3) + 1}; };
        EXPECT_TRUE(same(same, SetTree::inserted_upwards(n, elt), up)) << n;
        EXPECT_TRUE(same(same, SetTree::inserted_downwards(n, elt), down)) << n;
        EXPECT_TRUE(same(same, BagTree::inserted_upwards(n, entry), counts)) << n;
    }
}

// The distinct keys of a sorted run, each the first of its equal ones with
// their number, in the order of the insertions.
TEST_F(RunsTest, SortedRunsGroupEqualKeysAndKeepTheirWay) {
    auto run_of = [](const std::vector<Value>& v) {
        return Vtree::sorted_run(v.size(), [&](size_t i) -> const Value& { return v[i]; });
    };
    auto text = [](const std::optional<Vtree::SortedRun>& r) {
        if (!r) return std::string("none");
        std::string t = r->downwards ? "down" : "up";
        for (const Vtree::RunEntry& e : r->entries) t += " " + Coll_tree_test::plain(e.k) + "x" + std::to_string(e.n);
        return t;
    };
    Value zero = Value::of_float(0.0), minus_zero = Value::of_float(-0.0);
    EXPECT_EQ(text(run_of({})), "up");
    EXPECT_EQ(text(run_of({I(4)})), "up 4x1");
    EXPECT_EQ(text(run_of({I(1), I(1), I(2), I(3), I(3), I(3)})), "up 1x2 2x1 3x3");
    EXPECT_EQ(text(run_of({I(3), I(2), I(2), I(1)})), "down 3x1 2x2 1x1");
    EXPECT_EQ(text(run_of({I(2), I(2)})), "up 2x2");
    EXPECT_EQ(text(run_of({I(1), I(2), I(1)})), "none");
    EXPECT_EQ(text(run_of({I(2), I(1), I(3)})), "none");
    EXPECT_EQ(text(run_of({I(1), Value::undef("u")})), "none");
    // Equal floats of two writings: the first one stands for both.
    auto floats = run_of({minus_zero, zero, Value::of_float(1.5)});
    ASSERT_TRUE(floats);
    EXPECT_TRUE(floats->entries[0].k.identical(minus_zero));
    EXPECT_EQ(floats->entries[0].n, 2);
}

TEST_F(RunsTest, WhichRunsAreAscendingOverTotallyOrderedKinds) {
    auto ascending = [](const std::vector<Value>& v) {
        return Tree::ascending_total(v.size(), [&](size_t i) -> const Value& { return v[i]; });
    };
    Value f = Valeur::fun_1([](const Value& x) { return x; });
    Value nan = Value::of_float(std::nan(""));
    EXPECT_TRUE(ascending({}));
    EXPECT_TRUE(ascending({I(3)}));
    // Kinds in their order, each ascending within itself; NaN first of the
    // floats.
    EXPECT_TRUE(ascending({I(-4), I(9), Value::of_bool(false), Value::of_bool(true), nan, Value::of_float(-1.5),
                           Value::string("a"), Value::string("ab"), Value::symbol("a")}));
    EXPECT_FALSE(ascending({I(1), I(1)}));
    EXPECT_FALSE(ascending({I(2), I(1)}));
    EXPECT_FALSE(ascending({Value::symbol("a"), I(1)}));
    // A function, undef or any kind the builtin orders is never taken for
    // granted, even alone.
    EXPECT_FALSE(ascending({f}));
    EXPECT_FALSE(ascending({I(1), Value::undef("u")}));
}

// A record of n fields, with the keys of the kinds given in turn by kind(i).
template <class Key>
T record_of(int n, Key&& key) {
    T t;
    for (int i = 0; i < n; ++i) t = Core_rec::add(key(i), I(i), t);
    return t;
}

// The rebuild as the insertions make it, one field at a time from the
// greatest key down.
template <class Keep>
T inserted_keeping(const T& t, Keep&& keep) {
    return Tree::fold(t, T(), [&](const N& n, T acc) { return keep(n) ? Core_rec::add(n.k, n.p, acc) : acc; });
}

TEST_F(RunsTest, RebuildsKeepingFieldsWithHolesBuildTheTreeOfTheInsertions) {
    std::mt19937 rng(34);
    for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 13, 24, 25, 100, 1000, 3073}) {
        // Keys built in a scrambled order, so that the tree is not the one a
        // run builds.
        T t = record_of(n, [&](int i) { return I(static_cast<int>((static_cast<int64_t>(i) * 7919) % 10007)); });
        std::vector<std::function<bool(const N&)>> keeps = {
            [](const N&) { return true; },
            [](const N&) { return false; },
            [](const N& m) { return m.k.as_int() % 2 == 0; },
            [](const N& m) { return m.k.as_int() % 97 != 5; },
            [&](const N&) { return rng() % 3 != 0; },
        };
        for (size_t k = 0; k < keeps.size(); ++k) {
            // Both walks ask keep in one order: the same draws for both.
            std::mt19937 saved = rng;
            T want = inserted_keeping(t, keeps[k]);
            rng = saved;
            EXPECT_EQ(difference(Core_rec::rebuilt_keeping(t, keeps[k]), want), "") << "n = " << n << ", keep " << k;
        }
        if (n > 0) {
            T want = inserted_keeping(t, [first = true](const N&) mutable { return !std::exchange(first, false); });
            EXPECT_EQ(difference(Core_rec::tl(t), want), "") << "tl, n = " << n;
        }
    }
}

TEST_F(RunsTest, KeepIsAskedFromTheGreatestKeyDownOncePerField) {
    T t = record_of(50, [](int i) { return Value::symbol("k" + std::to_string(100 + i)); });
    std::vector<std::string> asked;
    Core_rec::rebuilt_keeping(t, [&](const N& m) {
        asked.push_back(m.k.as_bytes());
        return true;
    });
    ASSERT_EQ(asked.size(), 50u);
    for (size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(asked[i], "k" + std::to_string(149 - i));
}

// Keys whose order the insertions cannot take for granted: two functions
// each compare above the other, so the insertions build another tree.
TEST_F(RunsTest, KeysOfOtherKindsAreInsertedOneByOne) {
    std::vector<Value> functions;
    for (int i = 0; i < 12; ++i) functions.push_back(Valeur::fun_1([i](const Value&) { return I(i); }));
    std::vector<std::function<Value(int)>> kinds = {
        [&](int i) { return functions[static_cast<size_t>(i) % functions.size()]; },
        [&](int i) { return i % 5 == 0 ? functions[static_cast<size_t>(i / 5) % functions.size()] : I(i); },
        [](int i) { return i == 3 ? Value::undef("u") : I(i); },
    };
    for (size_t k = 0; k < kinds.size(); ++k) {
        T t = record_of(40, kinds[k]);
        auto odd = [](const N& m) { return m.p.as_int() % 2 == 1; };
        EXPECT_EQ(difference(Core_rec::rebuilt_keeping(t, odd), inserted_keeping(t, odd)), "") << "kind " << k;
        auto all = [](const N&) { return true; };
        T want = inserted_keeping(t, all);
        EXPECT_EQ(difference(Core_rec::rebuilt_keeping(t, all), want), "") << "kind " << k;
        if (k == 0) {
            // The tree of a run would have been another.
            std::vector<const N*> fields;
            Tree::iter(t, [&](const N& m) { fields.push_back(&m); });
            T run = Tree::inserted_downwards(fields.size(), [&](size_t i) -> const N& { return *fields[i]; });
            EXPECT_NE(difference(run, want), "");
        }
    }
}

}  // namespace
