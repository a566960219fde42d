// The grid of geometric proximity collections: the whole-power routine, the
// norms chosen from a declaration's value, and the incremental neighbour
// lists, checked after every add, remove and replace of a random history
// against the distances computed pair by pair, with the order of the lists
// and of the grid's cells in the worked cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/failure.h"
#include "graph/core_geoprox.h"
#include "graph/type_geoprox.h"

namespace {

using Core_geoprox::Contents;
using Core_geoprox::Norm;
using Core_geoprox::NormKind;
using Core_geoprox::Spec;
using Ints = std::vector<int32_t>;

// A value is a float or a pair of floats (a 2-element seq is not needed:
// the creator is given its coordinates directly).
Spec creator(std::vector<int32_t> dims, bool listed, Norm norm, double r) {
    int32_t d = listed ? static_cast<int32_t>(dims.size()) : dims.front();
    return Core_geoprox::make_creator(dims, listed, norm, r, [d](const Value& v, std::vector<double>& out) {
        // Coordinates packed in one float: the integer part x, the
        // fraction part *1000 y (only in 2-D).
        double f = v.as_float();
        if (d == 1) {
            out.push_back(f);
            return;
        }
        out.push_back(std::floor(f) / 10.0);
        out.push_back((f - std::floor(f)) * 10.0);
    });
}

Norm norm(NormKind k, int32_t whole = 2, double real = 2.0) {
    Norm n;
    n.kind = k;
    n.whole = whole;
    n.real = real;
    return n;
}

Ints values_of(const Contents& c) {
    Ints out;
    for (const auto& e : c.elts) out.push_back(static_cast<int32_t>(e.value.as_float()));
    return out;
}

double distance(const Spec& s, const std::vector<double>& a, const std::vector<double>& b) {
    double acc = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        double d = b[i] - a[i];
        if (s.extents[i] >= 1) {
            double l = s.extents[i] * s.radius;
            d = std::min({std::fabs(d), std::fabs(d + l), std::fabs(d - l)});
        }
        switch (s.norm.kind) {
            case NormKind::One: acc += std::fabs(d); break;
            case NormKind::Two: acc += d * d; break;
            case NormKind::WholePower: acc += std::pow(std::fabs(d), s.norm.whole); break;
            case NormKind::RealPower: acc += std::pow(std::fabs(d), s.norm.real); break;
            case NormKind::Inf: acc = std::max(acc, std::fabs(d)); break;
        }
    }
    return acc;
}

// Every invariant of a contents, and its neighbour sets against the
// distances of every pair.
void check(const Spec& s, const Contents& c, const std::string& where) {
    std::vector<int> listed(c.elts.size(), 0);
    for (const auto& [cell, l] : c.grid) {
        ASSERT_FALSE(l.empty()) << where;
        for (int32_t i : l) {
            ASSERT_TRUE(c.has(i)) << where;
            EXPECT_EQ(c.elts[static_cast<size_t>(i)].cell, cell) << where << ": element " << i;
            ++listed[static_cast<size_t>(i)];
        }
    }
    for (size_t i = 0; i < c.elts.size(); ++i) {
        EXPECT_EQ(listed[i], 1) << where << ": element " << i << " in the grid";
        const Ints& l = c.elts[i].nbrs;
        std::set<int32_t> got(l.begin(), l.end());
        EXPECT_EQ(got.size(), l.size()) << where << ": a repeated neighbour of " << i;
        std::set<int32_t> want;
        for (size_t j = 0; j < c.elts.size(); ++j)
            if (j != i && distance(s, c.elts[j].coords, c.elts[i].coords) < s.thr) want.insert(static_cast<int32_t>(j));
        EXPECT_EQ(got, want) << where << ": the neighbours of " << i;
    }
}

TEST(GeoproxPow, SquaresAndMultipliesFromTheAccumulator) {
    struct Case {
        double acc, x;
        int32_t n;
        double want;
    } cases[] = {{1, 2, 0, 1}, {3, 2, 0, 3}, {1, 2, 1, 2}, {1, 2, 3, 8}, {1, 2, 10, 1024}, {2, 0.5, 2, 0.5}, {1, 3, 5, 243}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Core_geoprox::pow(c.acc, c.x, c.n), c.want) << c.x << "^" << c.n;
}

TEST(GeoproxNorm, TheDeclarationsValueChoosesTheNorm) {
    struct Case {
        Value v;
        bool ok;
        NormKind kind;
    } cases[] = {
        {Value::of_int(1), true, NormKind::One},
        {Value::of_float(1.0), true, NormKind::One},
        {Value::of_int(2), true, NormKind::Two},
        {Value::of_float(2.0), true, NormKind::Two},
        {Value::of_int(3), true, NormKind::WholePower},
        {Value::of_float(3.0), true, NormKind::RealPower},
        {Value::of_float(0.5), true, NormKind::RealPower},
        {Value::of_float(std::numeric_limits<double>::infinity()), true, NormKind::Inf},
        {Value::of_int(0), false, NormKind::One},
        {Value::of_int(-2), false, NormKind::One},
        {Value::of_float(0.0), false, NormKind::One},
        {Value::of_float(-std::numeric_limits<double>::infinity()), false, NormKind::One},
        {Value::of_float(std::nan("")), false, NormKind::One},
        {Value::string("inf"), false, NormKind::One},
    };
    for (const Case& c : cases) {
        std::optional<Norm> n = Type_geoprox::norm_of(c.v);
        ASSERT_EQ(n.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(n->kind, c.kind);
        }
    }
    EXPECT_DOUBLE_EQ(Core_geoprox::threshold(norm(NormKind::Two), 1.5), 2.25);
    EXPECT_DOUBLE_EQ(Core_geoprox::threshold(norm(NormKind::WholePower, 3), 2.0), 8.0);
    EXPECT_DOUBLE_EQ(Core_geoprox::threshold(norm(NormKind::Inf), 1.5), 1.5);
}

TEST(GeoproxGrid, ListsPutTheNewestFirstAndRemoveMovesTheLast) {
    Spec s = creator({1}, false, norm(NormKind::Two), 1.0);
    // 0.0, 0.5, 0.9 all close: each add goes in front of its neighbours.
    auto c = Core_geoprox::nadd(s, {Value::of_float(0.0), Value::of_float(0.5), Value::of_float(0.9)});
    EXPECT_EQ(c->elts[0].nbrs, (Ints{2, 1}));
    EXPECT_EQ(c->elts[1].nbrs, (Ints{2, 0}));
    EXPECT_EQ(c->elts[2].nbrs, (Ints{1, 0}));
    EXPECT_EQ(c->grid.at({0}), (Ints{2, 1, 0}));
    // Removing 0: element 2 takes index 0, in its place in every list.
    auto r = Core_geoprox::remove(*c, 0);
    EXPECT_EQ(values_of(*r), (Ints{0, 0}));
    EXPECT_DOUBLE_EQ(r->elts[0].value.as_float(), 0.9);
    EXPECT_EQ(r->elts[1].nbrs, (Ints{0}));
    EXPECT_EQ(r->elts[0].nbrs, (Ints{1}));
    EXPECT_EQ(r->grid.at({0}), (Ints{0, 1}));
    // The original is untouched.
    EXPECT_EQ(c->size(), 3);
    EXPECT_EQ(c->elts[0].nbrs, (Ints{2, 1}));
    // Replacing by a value at the same point keeps the neighbours, the
    // replaced index going in front of their lists; far away, the old
    // neighbours forget it and the new cell lists it.
    auto same = Core_geoprox::replace(s, *c, 1, Value::of_float(0.5));
    EXPECT_EQ(same->elts[0].nbrs, (Ints{1, 2}));
    EXPECT_EQ(same->elts[1].nbrs, (Ints{2, 0}));
    EXPECT_EQ(same->elts[2].nbrs, (Ints{1, 0}));
    EXPECT_EQ(same->grid.at({0}), (Ints{2, 1, 0}));
    auto far = Core_geoprox::replace(s, *c, 1, Value::of_float(7.5));
    EXPECT_EQ(far->elts[0].nbrs, (Ints{2}));
    EXPECT_EQ(far->elts[2].nbrs, (Ints{0}));
    EXPECT_TRUE(far->elts[1].nbrs.empty());
    EXPECT_EQ(far->grid.at({0}), (Ints{2, 0}));
    EXPECT_EQ(far->grid.at({7}), (Ints{1}));
}

TEST(GeoproxGrid, PointsOutsideTheGridAreRefused) {
    Spec s = creator({1}, false, norm(NormKind::Two), 1.0);
    for (double x : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300, -3e9}) {
        EXPECT_THROW(Core_geoprox::add(s, *Core_geoprox::empty_contents(), Value::of_float(x)), Global::Erreur) << x;
    }
    // A ring takes any finite point.
    Spec ring = creator({4}, true, norm(NormKind::Two), 1.0);
    auto c = Core_geoprox::add(ring, *Core_geoprox::empty_contents(), Value::of_float(1e300));
    EXPECT_EQ(c->size(), 1);
}

// Random histories of adds, removes and replaces over every kind of axis
// and norm, the invariants checked after each step.
TEST(GeoproxGrid, RandomHistoriesKeepTheNeighbourhoodExact) {
    struct Case {
        const char* name;
        std::vector<int32_t> dims;
        bool listed;
        Norm norm;
        double r;
    } cases[] = {
        {"open 1-D", {1}, false, norm(NormKind::Two), 1.0},
        {"ring of 2", {2}, true, norm(NormKind::One), 1.0},
        {"one-cell ring", {1}, true, norm(NormKind::Two), 1.0},
        {"ring of 7", {7}, true, norm(NormKind::Inf), 0.5},
        {"open 2-D, norm 2", {2}, false, norm(NormKind::Two), 1.0},
        {"open 2-D, norm 1", {2}, false, norm(NormKind::One), 1.5},
        {"open 2-D, norm 3", {2}, false, norm(NormKind::WholePower, 3), 1.0},
        {"open 2-D, norm 0.5", {2}, false, norm(NormKind::RealPower, 2, 0.5), 2.0},
        {"torus 5 x 3", {5, 3}, true, norm(NormKind::Two), 1.0},
        {"ring and open", {0, 4}, true, norm(NormKind::Inf), 1.0},
    };
    std::mt19937 gen(7);
    for (const Case& k : cases) {
        Spec s = creator(k.dims, k.listed, k.norm, k.r);
        std::uniform_real_distribution<double> coord(-6.0, 6.0), frac(0.0, 0.9999);
        auto random_value = [&] {
            // 1-D: one coordinate; 2-D: x = integer part / 10, y = fraction * 10.
            if (s.dim == 1) return Value::of_float(coord(gen));
            return Value::of_float(std::floor(coord(gen) * 10.0) + frac(gen));
        };
        Rc<Contents> c = Core_geoprox::empty_contents();
        for (int step = 0; step < 300; ++step) {
            int op = static_cast<int>(gen() % 4);
            std::string where = std::string(k.name) + ", step " + std::to_string(step);
            if (op <= 1 || c->size() < 2) {
                c = Core_geoprox::add(s, *c, random_value());
            } else if (op == 2) {
                c = Core_geoprox::remove(*c, static_cast<int32_t>(gen() % static_cast<unsigned>(c->size())));
            } else {
                c = Core_geoprox::replace(s, *c, static_cast<int32_t>(gen() % static_cast<unsigned>(c->size())),
                                          random_value());
            }
            check(s, *c, where);
            if (::testing::Test::HasFailure()) return;
        }
        // Building at once gives the lists of successive adds.
        std::vector<Value> vs = Core_geoprox::elements(*c);
        Rc<Contents> once = Core_geoprox::nadd(s, vs);
        Rc<Contents> added = Core_geoprox::empty_contents();
        for (const Value& v : vs) added = Core_geoprox::add(s, *added, v);
        for (int32_t i = 0; i < once->size(); ++i)
            EXPECT_EQ(once->elts[static_cast<size_t>(i)].nbrs, added->elts[static_cast<size_t>(i)].nbrs) << k.name;
    }
}

}  // namespace
