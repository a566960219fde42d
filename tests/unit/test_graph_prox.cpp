// The neighbourhood of proximity graphs: every pair asked once, smaller
// index first, the predicate applied to the first value afresh each time;
// only the boolean true makes an edge; lists strictly decreasing.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/failure.h"
#include "core/valeur.h"
#include "graph/core_prox.h"

namespace {

using Lists = std::vector<std::vector<int32_t>>;

std::vector<Value> ints(int n) {
    std::vector<Value> v;
    for (int i = 0; i < n; ++i) v.push_back(Value::of_int(i));
    return v;
}

TEST(ProxNeighbours, EveryPairIsAskedOnceInOrder) {
    std::vector<std::pair<int64_t, int64_t>> asked;
    int first_stage = 0;
    // The first stage counts its own applications; the second records the
    // pair and answers true for every pair.
    Value p = Valeur::fun_1([&](const Value& a) {
        ++first_stage;
        return Valeur::fun_1([&asked, a](const Value& b) {
            asked.emplace_back(a.as_int(), b.as_int());
            return Valeur::vtrue;
        });
    });
    Lists l = Core_prox::compute_proximal_neighbors(p, ints(4));
    std::vector<std::pair<int64_t, int64_t>> want = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    EXPECT_EQ(asked, want);
    EXPECT_EQ(first_stage, 6);
    EXPECT_EQ(l, (Lists{{3, 2, 1}, {3, 2, 0}, {3, 1, 0}, {2, 1, 0}}));
}

TEST(ProxNeighbours, OnlyTheBooleanTrueMakesAnEdge) {
    struct Case {
        Value verdict;
        bool edge;
    } cases[] = {{Valeur::vtrue, true},     {Valeur::vfalse, false},       {Value::of_int(1), false},
                 {Value::undef(""), false}, {Value::string("true"), false}};
    for (const Case& c : cases) {
        Value v = c.verdict;
        Value p = Valeur::fun_2([v](const Value&, const Value&) { return v; });
        Lists l = Core_prox::compute_proximal_neighbors(p, ints(2));
        EXPECT_EQ(l, c.edge ? (Lists{{1}, {0}}) : (Lists{{}, {}}));
    }
    // Fewer than two values: the predicate is never asked.
    Value never = Valeur::fun_1([](const Value&) -> Value { throw Global::Erreur("asked"); });
    EXPECT_EQ(Core_prox::compute_proximal_neighbors(never, ints(1)), (Lists{{}}));
    EXPECT_EQ(Core_prox::compute_proximal_neighbors(never, ints(0)), Lists{});
    // A first stage that is not a function is the type error "funct".
    Value half = Valeur::fun_1([](const Value&) { return Value::of_int(1); });
    EXPECT_THROW(Core_prox::compute_proximal_neighbors(half, ints(2)), Global::Erreur);
}

TEST(ProxNeighbours, AnAsymmetricPredicateIsReadSmallerIndexFirst) {
    // a < b holds for every pair asked in index order over increasing values.
    Value less = Valeur::fun_2([](const Value& a, const Value& b) { return Valeur::of_bool(a.as_int() < b.as_int()); });
    Lists l = Core_prox::compute_proximal_neighbors(less, {Value::of_int(5), Value::of_int(1), Value::of_int(9)});
    EXPECT_EQ(l, (Lists{{2}, {2}, {1, 0}}));
}

}  // namespace
