// Presentations of finitely presented abelian groups: the worked examples
// (their coordinates follow from the exact Smith form), normal forms,
// orders, points, and the field table's keys and hash order.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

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
    // A torsion, or a group order, too large for the int kind.
    for (const auto& rels : {std::vector<std::vector<int32_t>>{{1 << 30}}, {{1 << 15, 0}, {0, 1 << 15}}}) {
        try {
            make(static_cast<int>(rels[0].size()), rels);
            ADD_FAILURE() << "accepted";
        } catch (const Global::Erreur& e) {
            EXPECT_NE(e.msg.find("too large intergers are involved"), std::string::npos);
        }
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

// ---- Random groups against an independent Smith normal form -------------
//
// The invariant factors come from the determinantal divisors (d_k, the gcd
// of the k x k minors, gives s_k = d_k / d_(k-1)), and membership in the
// relation lattice from solving A r = x over the rationals: nothing here
// shares code with the Smith reduction of the presentation.

using Matrix = std::vector<std::vector<mpz_class>>;  // row i = generator i, column j = relation j

mpz_class det(const Matrix& m, const std::vector<int>& rows, const std::vector<int>& cols) {
    const size_t k = rows.size();
    if (k == 1) return m[rows[0]][cols[0]];
    mpz_class d = 0;
    std::vector<int> rest(rows.begin() + 1, rows.end());
    for (size_t j = 0; j < k; ++j) {
        std::vector<int> others;
        for (size_t l = 0; l < k; ++l)
            if (l != j) others.push_back(cols[l]);
        mpz_class minor = m[rows[0]][cols[j]] * det(m, rest, others);
        d += j % 2 == 0 ? minor : mpz_class(-minor);
    }
    return d;
}

// The subsets of k elements of {0 .. n-1}.
void subsets(int n, int k, std::vector<int>& cur, const std::function<void(const std::vector<int>&)>& f) {
    if (static_cast<int>(cur.size()) == k) return f(cur);
    for (int i = cur.empty() ? 0 : cur.back() + 1; i < n; ++i) {
        cur.push_back(i);
        subsets(n, k, cur, f);
        cur.pop_back();
    }
}

// The nonzero invariant factors of m, in divisibility order.
std::vector<mpz_class> invariant_factors(const Matrix& m) {
    const int n = static_cast<int>(m.size()), c = static_cast<int>(m[0].size());
    std::vector<mpz_class> factors;
    mpz_class previous = 1;
    for (int k = 1; k <= std::min(n, c); ++k) {
        mpz_class g = 0;
        std::vector<int> rows, cols;
        subsets(n, k, rows, [&](const std::vector<int>& r) {
            subsets(c, k, cols, [&](const std::vector<int>& q) {
                mpz_class d = det(m, r, q);
                mpz_gcd(g.get_mpz_t(), g.get_mpz_t(), d.get_mpz_t());
            });
        });
        if (g == 0) break;
        factors.push_back(g / previous);
        previous = g;
    }
    return factors;
}

// Whether x is an integer combination of the columns of the square,
// invertible m.
bool in_lattice(const Matrix& m, const std::vector<int64_t>& x) {
    const size_t n = m.size();
    std::vector<std::vector<mpq_class>> a(n, std::vector<mpq_class>(n + 1));
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) a[i][j] = m[i][j];
        a[i][n] = mpq_class(mpz_class(std::to_string(x[i])));
    }
    for (size_t col = 0; col < n; ++col) {
        size_t piv = col;
        while (a[piv][col] == 0) ++piv;
        std::swap(a[piv], a[col]);
        for (size_t i = 0; i < n; ++i)
            if (i != col && a[i][col] != 0) {
                mpq_class f = a[i][col] / a[col][col];
                for (size_t j = col; j <= n; ++j) a[i][j] -= f * a[col][j];
            }
    }
    for (size_t i = 0; i < n; ++i)
        if (mpq_class(a[i][n] / a[i][i]).get_den() != 1) return false;
    return true;
}

// The position of the combination x of the generators, built as the
// position syntax builds it.
Vec position_of(const Presentation& p, const std::vector<int64_t>& x) {
    Vec v = Core_gbf::zero(p);
    for (size_t i = 0; i < x.size(); ++i)
        Core_gbf::imp_addn_normalized(p, v, static_cast<int32_t>(x[i]), Core_gbf::generator(p, static_cast<int>(i)));
    return v;
}

struct RandomGroup {
    int n;
    std::vector<std::vector<int32_t>> relations;  // four, of n coefficients in [-99, 99]
    Matrix a;
};

// 200 declarations of 3 or 4 generators and four relations, always the
// same ones.
std::vector<RandomGroup> random_groups() {
    std::mt19937 gen(35);
    auto coefficient = [&] { return static_cast<int32_t>(gen() % 199) - 99; };
    std::vector<RandomGroup> groups;
    for (int k = 0; k < 200; ++k) {
        RandomGroup g;
        g.n = 3 + k % 2;
        g.relations.assign(4, std::vector<int32_t>(static_cast<size_t>(g.n)));
        for (auto& r : g.relations)
            for (int32_t& c : r) c = coefficient();
        g.a.assign(static_cast<size_t>(g.n), std::vector<mpz_class>(4));
        for (int i = 0; i < g.n; ++i)
            for (int j = 0; j < 4; ++j) g.a[i][j] = g.relations[j][i];
        groups.push_back(std::move(g));
    }
    return groups;
}

TEST(CoreGbf, RandomGroupsAgreeWithTheirInvariantFactors) {
    std::mt19937 gen(9);
    auto small = [&](int bound) { return static_cast<int64_t>(gen() % (2 * bound + 1)) - bound; };
    for (const RandomGroup& g : random_groups()) {
        SCOPED_TRACE(::testing::PrintToString(g.relations));
        // Every one of these groups fits an int, though the Smith
        // reduction meets far larger numbers for many of them.
        const Presentation* p;
        try {
            p = Core_gbf::create_presentation(g.n, g.relations);
        } catch (const Global::Erreur& e) {
            ADD_FAILURE() << e.msg;
            continue;
        }
        const std::vector<mpz_class> s = invariant_factors(g.a);
        std::vector<int32_t> torsions;
        for (const mpz_class& f : s)
            if (f != 1) torsions.push_back(static_cast<int32_t>(f.get_si()));
        EXPECT_EQ(p->torsions, torsions);
        const int free_rank = g.n - static_cast<int>(s.size());
        EXPECT_EQ(p->rank, static_cast<int>(torsions.size()) + free_rank + 1);
        if (free_rank > 0) continue;

        // Each relation is the zero element; x and x + A r are one element;
        // x and x + e_i are one element exactly when e_i is in the lattice.
        for (int j = 0; j < 4; ++j) {
            std::vector<int64_t> rel(g.relations[j].begin(), g.relations[j].end());
            EXPECT_EQ(position_of(*p, rel), Core_gbf::zero(*p));
        }
        for (int t = 0; t < 5; ++t) {
            std::vector<int64_t> x(static_cast<size_t>(g.n)), y, r(4);
            for (int64_t& c : x) c = small(1000);
            for (int64_t& c : r) c = small(50);
            y = x;
            for (int i = 0; i < g.n; ++i)
                for (int j = 0; j < 4; ++j) y[i] += g.relations[j][i] * r[j];
            const Vec px = position_of(*p, x), py = position_of(*p, y);
            EXPECT_EQ(px, py);
            // to_graph leads back to coefficients of the same element.
            std::vector<int64_t> back(static_cast<size_t>(g.n));
            for (int i = 0; i < g.n; ++i) {
                const int64_t o = p->orders[static_cast<size_t>(i)];
                for (size_t j = 0; j < px.size(); ++j)
                    back[i] = (back[i] + int64_t(Array2D::get(p->to_graph, i, static_cast<int>(j))) * px[j]) % o;
            }
            EXPECT_EQ(position_of(*p, back), px);
            if (g.n == 4) {
                const size_t i = static_cast<size_t>(t % g.n);
                std::vector<int64_t> z = x, e(4, 0);
                z[i] += 1;
                e[i] = 1;
                EXPECT_EQ(position_of(*p, z) == px, in_lattice(g.a, e));
            }
            // Sums and multiples: 2x + y and x - (x + y) are built from
            // coefficients; 1000003 x = 1000 (1000 x) + 3 x from sums.
            std::vector<int64_t> sum(x), diff(x);
            for (size_t i = 0; i < x.size(); ++i) {
                sum[i] = 2 * x[i] + y[i];
                diff[i] = -y[i];
            }
            EXPECT_EQ(Core_gbf::add_normalized(*p, px, Core_gbf::add_normalized(*p, py, px)), position_of(*p, sum));
            EXPECT_EQ(Core_gbf::sub_normalized(*p, px, Core_gbf::add_normalized(*p, py, px)), position_of(*p, diff));
            auto times_1000 = [&](const Vec& v) {
                Vec r = Core_gbf::zero(*p);
                for (int i = 0; i < 1000; ++i) r = Core_gbf::add_normalized(*p, r, v);
                return r;
            };
            Vec three = Core_gbf::add_normalized(*p, px, Core_gbf::add_normalized(*p, px, px));
            EXPECT_EQ(Core_gbf::mul_normalized(*p, 1000003, px),
                      Core_gbf::add_normalized(*p, times_1000(times_1000(px)), three));
        }
    }
}

// ---- Slot arithmetic and lookups against their definitions -------------

// Slot i of an exact combination: reduced modulo its torsion, wrapped like
// an int past the torsions.
Vec exact_slots(const Presentation& p, const std::vector<int64_t>& x) {
    Vec r(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        if (i < p.torsions.size()) {
            const int64_t t = p.torsions[i];
            r[i] = static_cast<int32_t>(((x[i] % t) + t) % t);
        } else {
            r[i] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x[i])) << 1) >> 1;
        }
    }
    return r;
}

TEST(CoreGbf, SlotArithmeticIsTheExactSumReduced) {
    // Free only; a torsion and a free coordinate; two torsions; a torsion
    // near 2^30, where two normal slots add up to nearly 2^31.
    const std::vector<const Presentation*> groups = {news(), make(2, {{6, 0}}), make(2, {{12, 0}, {0, 8}}),
                                                     make(1, {{1000000007}})};
    std::mt19937 gen(34);
    auto any_slot = [&]() -> int32_t {
        switch (gen() % 4) {
            case 0: return static_cast<int32_t>(gen() % 7) - 3;
            case 1: return static_cast<int32_t>(gen());  // outside the normal range of a torsion
            default: return static_cast<int32_t>(gen() % (1u << 30)) - (1 << 29);
        }
    };
    for (const Presentation* p : groups) {
        SCOPED_TRACE(p->rank);
        const size_t n = static_cast<size_t>(p->rank);
        for (int round = 0; round < 2000; ++round) {
            Vec a(n), b(n);
            for (size_t i = 0; i < n; ++i) {
                // Mostly normal torsion slots, as positions hold them.
                const bool normal = i < p->torsions.size() && round % 5 != 0;
                a[i] = normal ? static_cast<int32_t>(gen() % static_cast<uint32_t>(p->torsions[i])) : any_slot();
                b[i] = normal ? static_cast<int32_t>(gen() % static_cast<uint32_t>(p->torsions[i])) : any_slot();
            }
            const int32_t m = round % 3 == 0 ? static_cast<int32_t>(gen()) >> 1 : static_cast<int32_t>(gen() % 9) - 4;
            std::vector<int64_t> sum(n), diff(n), prod(n), addn(n);
            for (size_t i = 0; i < n; ++i) {
                sum[i] = int64_t(a[i]) + b[i];
                diff[i] = int64_t(a[i]) - b[i];
                prod[i] = int64_t(m) * a[i];
                addn[i] = int64_t(a[i]) + int64_t(m) * b[i];
            }
            EXPECT_EQ(Core_gbf::add_normalized(*p, a, b), exact_slots(*p, sum));
            EXPECT_EQ(Core_gbf::sub_normalized(*p, a, b), exact_slots(*p, diff));
            EXPECT_EQ(Core_gbf::mul_normalized(*p, m, a), exact_slots(*p, prod));
            Vec c = a;
            EXPECT_EQ(Core_gbf::imp_addn_normalized(*p, c, m, b), exact_slots(*p, addn));
            const Core_gbf::Position pa(a, p), pb(b, p);
            const Value s = Core_gbf::add_positions(pa, pb), d = Core_gbf::sub_positions(pa, pb),
                        t = Core_gbf::mul_position(m, pa);
            EXPECT_EQ(Core_gbf::position_of(s).v, exact_slots(*p, sum));
            EXPECT_EQ(Core_gbf::position_of(d).v, exact_slots(*p, diff));
            EXPECT_EQ(Core_gbf::position_of(t).v, exact_slots(*p, prod));
            EXPECT_EQ(Core_gbf::position_of(t).p, p);
        }
    }
    // A vector of another rank is an internal failure, as before.
    const Core_gbf::Position short_one({1, 0}, news());
    EXPECT_THROW(Core_gbf::add_positions(short_one, short_one), Global::Failure);
    EXPECT_THROW(Core_gbf::mul_position(2, short_one), Global::Failure);
}

// The multiples of a generator position are those of an equal position
// that is no generator, in every group of the slot test; within the kept
// range the second request hands back the first one's position, outside
// it each request makes its own.
TEST(CoreGbf, GeneratorMultiplesAreThoseOfAnyEqualPosition) {
    const std::vector<const Presentation*> groups = {news(), make(2, {{6, 0}}), make(2, {{12, 0}, {0, 8}}),
                                                     make(1, {{1000000007}})};
    const int32_t ns[] = {-(1 << 30), -1026, -1025, -1024, -1023, -7, -1, 0, 1, 2, 5, 12, 1023, 1024, 1025, (1 << 30) - 1};
    for (const Presentation* p : groups)
        for (int g = 0; g < p->degree; ++g) {
            SCOPED_TRACE(std::to_string(p->uid) + " " + std::to_string(g));
            const Value gen = Core_gbf::generator_position(*p, g);
            EXPECT_TRUE(gen.identical(Core_gbf::generator_position(*p, g)));
            const Core_gbf::Position& pg = Core_gbf::position_of(gen);
            EXPECT_EQ(pg.v, Core_gbf::generator(*p, g));
            const Core_gbf::Position plain(pg.v, p);
            for (int32_t n : ns) {
                const Value first = Core_gbf::mul_position(n, pg), again = Core_gbf::mul_position(n, pg);
                const Value fresh = Core_gbf::mul_position(n, plain);
                EXPECT_EQ(Core_gbf::position_of(first).v, Core_gbf::position_of(fresh).v) << n;
                EXPECT_EQ(Core_gbf::position_of(again).v, Core_gbf::position_of(fresh).v) << n;
                EXPECT_EQ(Core_gbf::position_of(first).p, p);
                EXPECT_EQ(first.identical(again), n >= -1024 && n < 1024) << n;
                EXPECT_FALSE(fresh.identical(Core_gbf::mul_position(n, plain))) << n;
                // A multiple is no generator: its own multiples are made afresh.
                EXPECT_EQ(Core_gbf::position_of(first).generator, -1);
            }
        }
    EXPECT_THROW(Core_gbf::generator_position(*news(), 4), Global::Failure);
    EXPECT_THROW(Core_gbf::generator_position(*news(), -1), Global::Failure);
}

// The hash of a key is the structural hasher's walk over an int array,
// whatever its length; a vector hashed as a point is its point's hash.
TEST(CoreGbf, KeyHashesAreTheStructuralWalk) {
    std::mt19937 gen(7);
    for (size_t n = 0; n <= 14; ++n)
        for (int round = 0; round < 50; ++round) {
            Vec v(n);
            for (int32_t& x : v) x = static_cast<int32_t>(gen());
            Hash::StructuralHasher h;
            if (h.block(0))
                for (size_t i = n; i-- > 0 && !h.exhausted();) h.int_leaf(v[i]);
            EXPECT_EQ(Core_gbf::VecTraits::hash(v), h.result()) << n;
            if (n == 0) continue;
            Vec w = v;
            w.back() = 1;
            EXPECT_EQ(Core_gbf::VecTraits::hash_as_point(v), Core_gbf::VecTraits::hash(w)) << n;
        }
}

// get of a vector finds the binding of its point in either form of the
// table, and nothing where that point is unbound or not in normal form;
// keys of another weight are never a vector's point.
TEST(CoreGbf, VectorsAreLookedUpAtTheirPoints) {
    const Presentation* t4 = make(2, {{4, 0}, {0, 4}});
    struct Case {
        const Presentation* p;
        int bindings;
    };
    for (const Case& c : {Case{news(), 40}, Case{t4, 16}, Case{t4, 3}}) {
        Core_gbf::Field f(Core_gbf::Cells::expecting(c.p, c.bindings), c.p);
        for (int k = 0; k < c.bindings; ++k) {
            const int32_t x = k % 4, y = k / 4 % 4;
            Core_gbf::set(f, Core_gbf::Position(Vec{x, y, 1}, c.p), Value::of_int(k));
        }
        // A point of weight 2 is its own key (set keeps it as it is).
        if (c.p == news()) Core_gbf::set(f, Core_gbf::Position(Vec{6, 2, 2}, c.p), Value::of_int(-1));
        EXPECT_EQ(f.table.dense() != nullptr, c.p == t4 && c.bindings == 16);
        for (int32_t x = -2; x < 7; ++x)
            for (int32_t y = -2; y < 7; ++y) {
                const Core_gbf::Position vec(Vec{x, y, 0}, c.p), pt(Vec{x, y, 1}, c.p);
                const Value* by_vector = Core_gbf::get(f, vec);
                const Value* by_point = f.table.find_opt(pt.v);
                EXPECT_EQ(by_vector, by_point) << x << "," << y;
                EXPECT_EQ(Core_gbf::get(f, pt), by_point);
            }
        if (c.p == news()) {
            EXPECT_EQ(Core_gbf::get(f, Core_gbf::Position(Vec{6, 2, 0}, c.p)), nullptr);
            ASSERT_NE(Core_gbf::get(f, Core_gbf::Position(Vec{6, 2, 2}, c.p)), nullptr);
        }
        // Another group's vector finds nothing.
        const Presentation* other = make(2, {{4, 0}, {0, 4}});
        EXPECT_EQ(Core_gbf::get(f, Core_gbf::Position(Vec{1, 0, 0}, other)), nullptr);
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
