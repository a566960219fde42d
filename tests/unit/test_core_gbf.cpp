// Presentations of finitely presented abelian groups: the worked examples
// (their coordinates follow from the exact Smith form), normal forms,
// orders, points, and the field table's keys and hash order.
#include <gtest/gtest.h>

#include "coll/core_gbf.h"
#include "core/failure.h"

namespace {

using Core_gbf::Presentation;
using Core_gbf::Vec;

const Presentation* make(int n, std::vector<std::vector<int32_t>> rels) {
    return Core_gbf::create_presentation(n, rels);
}

// NEWS: West, South, East, North; East + West = 0, North + South = 0.
const Presentation* news() {
    static const Presentation* p = make(4, {{1, 0, 1, 0}, {0, 1, 0, 1}});
    return p;
}

TEST(CoreGbf, News) {
    const Presentation& p = *news();
    EXPECT_EQ(p.rank, 3);
    EXPECT_EQ(p.order, 0);
    EXPECT_EQ(p.degree, 4);
    EXPECT_TRUE(p.torsions.empty());
    EXPECT_EQ(p.orders, (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(p.images, (std::vector<Vec>{{-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    // West, South, North, East.
    EXPECT_EQ(p.directions, (std::vector<Vec>{{-1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {1, 0, 0}}));
    // P's rows 2 and 3.
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(Array2D::get(p.relators.p, 2, j), mpq_class(std::vector<int>{-1, 0, 1, 0}[j]));
        EXPECT_EQ(Array2D::get(p.relators.p, 3, j), mpq_class(std::vector<int>{0, -1, 0, 1}[j]));
    }
    // to_graph maps (x, y, w) back to West 0, South 0, East x, North y, weight w.
    std::vector<int32_t> back = Linear::Int::mul_matvec(p.to_graph, std::vector<int32_t>{2, 1, 1});
    EXPECT_EQ(back, (std::vector<int32_t>{0, 0, 2, 1, 1}));
}

TEST(CoreGbf, Moore) {
    // NW, SW, W, S, SE, NE, E, N.
    const Presentation* p = make(8, {{0, 0, 1, 0, 0, 0, 1, 0},
                                     {0, 0, 0, 1, 0, 0, 0, 1},
                                     {1, 0, 0, 0, 1, 0, 0, 0},
                                     {0, 1, 0, 0, 0, 1, 0, 0},
                                     {0, 0, 0, 0, 0, -1, 1, 1},
                                     {0, 0, 0, 1, -1, 0, 1, 0},
                                     {-1, 0, 1, 0, 0, 0, 0, 1},
                                     {0, -1, 1, 1, 0, 0, 0, 0}});
    EXPECT_EQ(p->rank, 3);
    EXPECT_EQ(p->order, 0);
    EXPECT_EQ(p->orders, std::vector<int32_t>(8, 0));
    EXPECT_EQ(p->images, (std::vector<Vec>{{-1, 1, 0}, {-1, -1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, -1, 0},
                                           {1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    // SW, W, NW, S, N, SE, E, NE.
    EXPECT_EQ(p->directions, (std::vector<Vec>{{-1, -1, 0}, {-1, 0, 0}, {-1, 1, 0}, {0, -1, 0}, {0, 1, 0},
                                               {1, -1, 0}, {1, 0, 0}, {1, 1, 0}}));
}

TEST(CoreGbf, SmallGroups) {
    struct Case {
        const char* what;
        int n;
        std::vector<std::vector<int32_t>> rels;
        std::vector<int32_t> torsions;
        int rank, order;
        std::vector<Vec> images;  // the generators only
        std::vector<Vec> directions;
        std::vector<int32_t> orders;
    };
    const Case cases[] = {
        {"6a = 0", 1, {{6}}, {6}, 2, 6, {{1, 0}}, {{1, 0}, {5, 0}}, {6}},
        {"2a = 0", 2, {{2, 0}}, {2}, 3, 0, {{1, 0, 0}, {0, 1, 0}}, {{0, -1, 0}, {0, 1, 0}, {1, 0, 0}}, {2, 0}},
        {"a + b + c = 0", 3, {{1, 1, 1}}, {}, 3, 0, {{-1, -1, 0}, {1, 0, 0}, {0, 1, 0}},
         {{-1, -1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}}, {0, 0, 0}},
        {"no relation", 2, {}, {}, 3, 0, {{1, 0, 0}, {0, 1, 0}}, {{-1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {1, 0, 0}},
         {0, 0}},
        // The diagonal is 1, -12: the group order is 12, never negative.
        {"3a = 0, 4b = 0", 2, {{3, 0}, {0, 4}}, {12}, 2, 12, {{4, 0}, {9, 0}}, {{3, 0}, {4, 0}, {8, 0}, {9, 0}},
         {3, 4}},
        // a = 0: the zero vector is a direction.
        {"a = 0", 2, {{1, 0}}, {}, 2, 0, {{0, 0}, {1, 0}}, {{-1, 0}, {0, 0}, {1, 0}}, {1, 0}},
        {"trivial", 1, {{1}}, {}, 1, 1, {{0}}, {{0}}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Presentation* p = make(c.n, c.rels);
        EXPECT_EQ(p->torsions, c.torsions);
        EXPECT_EQ(p->rank, c.rank);
        EXPECT_EQ(p->order, c.order);
        EXPECT_EQ(std::vector<Vec>(p->images.begin(), p->images.end() - 1), c.images);
        EXPECT_EQ(p->images.back(), Core_gbf::origin(*p));
        EXPECT_EQ(p->directions, c.directions);
        EXPECT_EQ(p->orders, c.orders);
    }
}

TEST(CoreGbf, UidsCountCreationsThatSucceed) {
    const Presentation* a = make(1, {{6}});
    const Presentation* b = make(1, {{6}});
    EXPECT_EQ(b->uid, a->uid + 1);
    EXPECT_THROW(make(2, {{1}}), Global::Erreur);
    try {
        make(2, {{1}});
    } catch (const Global::Erreur& e) {
        EXPECT_EQ(e.msg, "Core_gbf: create_presentation: unable");
    }
    // A torsion too large for the int kind.
    try {
        make(1, {{1 << 30}});
        FAIL();
    } catch (const Global::Erreur& e) {
        EXPECT_NE(e.msg.find("too large intergers are involved"), std::string::npos);
    }
    EXPECT_EQ(make(1, {{6}})->uid, b->uid + 1);
}

TEST(CoreGbf, OrdersNormalFormsAndPoints) {
    const Presentation* c6 = make(1, {{6}});
    EXPECT_EQ(Core_gbf::order(*c6, {0, 1}), 0);   // the origin
    EXPECT_EQ(Core_gbf::order(*c6, {0, 0}), 1);   // the zero vector
    EXPECT_EQ(Core_gbf::order(*c6, {4, 0}), 3);
    Vec v{-1, 0};
    EXPECT_EQ(Core_gbf::normalize(*c6, v), (Vec{5, 0}));
    EXPECT_EQ(Core_gbf::order(*news(), {0, 1, 0}), 0);  // a free coordinate

    struct P {
        Vec in, out;
    };
    for (const P& c : {P{{2, 4, 2}, {1, 2, 1}}, P{{-3, 0, -3}, {1, 0, 1}}, P{{4, 0, 0}, {4, 0, 1}},
                       P{{5, 7, 1}, {5, 7, 1}}}) {
        Vec w = c.in;
        EXPECT_EQ(Core_gbf::to_point(*news(), w), c.out);
    }
    // Neighbours: the NEWS origin's, West, South, North, East.
    EXPECT_EQ(Core_gbf::neighbors(*news(), {0, 0, 1}),
              (std::vector<Vec>{{-1, 0, 1}, {0, -1, 1}, {0, 1, 1}, {1, 0, 1}}));
}

TEST(CoreGbf, FieldKeysAndHashOrder) {
    const Presentation* p = news();
    Core_gbf::Field f(Core_gbf::empty_field(), p);
    Core_gbf::Position east({1, 0, 0}, p), east_point({1, 0, 1}, p), origin({0, 0, 1}, p);
    // A vector is stored under the point it reaches.
    Core_gbf::set(f, east, Value::of_int(2));
    Core_gbf::set(f, origin, Value::of_int(1));
    ASSERT_NE(Core_gbf::get(f, east_point), nullptr);
    EXPECT_EQ(Core_gbf::get(f, east)->as_int(), 2);
    // remove and mem take the vector itself.
    EXPECT_FALSE(Core_gbf::mem(f, east));
    Core_gbf::remove(f, east);
    EXPECT_EQ(Core_gbf::size(f), 2);
    // Origin and East sit in buckets 15 and 16 of 17: the origin comes first.
    EXPECT_EQ(Core_gbf::VecTraits::hash({0, 0, 1}) % 17, 15u);
    EXPECT_EQ(Core_gbf::VecTraits::hash({1, 0, 1}) % 17, 16u);
    std::vector<Vec> order;
    f.table.iter([&](const Vec& k, const Value&) { order.push_back(k); });
    EXPECT_EQ(order, (std::vector<Vec>{{0, 0, 1}, {1, 0, 1}}));
    // Another group's positions are refused.
    const Presentation* q = make(4, {{1, 0, 1, 0}, {0, 1, 0, 1}});
    Core_gbf::Position other({0, 0, 1}, q);
    EXPECT_EQ(Core_gbf::get(f, other), nullptr);
    try {
        Core_gbf::set(f, other, Value::of_int(3));
        FAIL();
    } catch (const Global::Erreur& e) {
        EXPECT_EQ(e.msg, "Core_gbf: setpos: incompatible Cayley graphs types");
    }
}

}  // namespace

#include "coll/type_gbf.h"

namespace {

// The arithmetic of generator combinations: merged by name, zero
// coefficients left out.
TEST(GbfCombination, AdditionSubtractionAndProducts) {
    using Type_gbf::Combination;
    using namespace Type_gbf;
    EXPECT_EQ(add(gen("a"), mgen("a")), Combination{});
    EXPECT_EQ(add({{"b", 2}}, gen("a")), (Combination{{"a", 1}, {"b", 2}}));
    EXPECT_EQ(sub({}, {{"a", 2}}), (Combination{{"a", -2}}));
    EXPECT_EQ(sub(gen("a"), gen("b")), (Combination{{"a", 1}, {"b", -1}}));
    EXPECT_EQ(sub(gen("a"), {}), gen("a"));
    EXPECT_EQ(mul(0, gen("a")), Combination{});
    EXPECT_EQ(mul(3, {{"a", 1}, {"c", -2}}), (Combination{{"a", 3}, {"c", -6}}));
    EXPECT_EQ(neg(gen("x")), mgen("x"));
    // Names in byte order: upper case before lower case.
    EXPECT_EQ(add(gen("b"), gen("B")), (Combination{{"B", 1}, {"b", 1}}));
}

}  // namespace
