// Directed cells, complexes and chains: creation and its checks, union and
// difference of complexes, the orders, the texts, the incidence queries and
// the chain operations.  Uids come from the run's one counter, so the
// expected texts are built from the uids the cells got.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cells/core_dchain.h"
#include "core/failure.h"
#include "core/valeur.h"
#include "error_test_support.h"

namespace {

using namespace Core_dchain;

std::string S(Uid u) { return std::to_string(u); }

std::vector<Uid> elems(const SId& s) { return s.elements(); }

using ErrorTest::error_of;

template <class F>
bool not_found(F&& f) {
    try {
        f();
    } catch (const Global::NotFound&) {
        return true;
    }
    return false;
}

// The edge e from a to b, with a and b taken from e's complex.
struct Edge {
    DcellP a0, b0, e;
    Uid a, b;
    Edge()
        : a0(new_vertex()), b0(new_vertex()), e(new_dcell(1, {b0.get()}, {a0.get()}, {}, {})), a(a0->uid), b(b0->uid) {}
    const Dcomplex& k() const { return *e->cpx; }
};

TEST(CoreDchain, TheEdgeExample) {
    Edge x;
    EXPECT_EQ(x.b, x.a + 1);
    EXPECT_EQ(x.e->uid, x.b + 1);
    EXPECT_EQ(string_of_dcell(x.k(), x.e->uid),
              "/" + S(x.e->uid) + "/:[dim=1; face=/" + S(x.b) + "/; rface=/" + S(x.a) + "/; coface=; rcoface=]");
    EXPECT_EQ(string_of_dcell(x.k(), x.a),
              "/" + S(x.a) + "/:[dim=0; face=; rface=; coface=/" + S(x.e->uid) + "/; rcoface=]");
    EXPECT_EQ(string_of_dcell(x.k(), x.b),
              "/" + S(x.b) + "/:[dim=0; face=; rface=; coface=; rcoface=/" + S(x.e->uid) + "/]");
    EXPECT_EQ(string_of_dcell_sep(x.k(), x.a, ", "),
              "/" + S(x.a) + "/:[dim=0; face=; rface=, coface=/" + S(x.e->uid) + "/, rcoface=]");
    // The vertices' own complexes still hold the bare vertices.
    EXPECT_EQ(dcells(*x.a0->cpx).cardinal(), 1);
    EXPECT_TRUE(dcell_cofaces(*x.a0->cpx, x.a).is_empty());
    EXPECT_EQ(dcells(x.k()).cardinal(), 3);
    // Two vertices: the first before the second, their complexes differing
    // first at the uid.
    EXPECT_LT(compare_dcell(*x.a0, *x.b0), 0);
    EXPECT_GT(compare_dcell(*x.b0, *x.a0), 0);
    EXPECT_EQ(compare_dcell(*x.e, *x.e), 0);
}

TEST(CoreDchain, CellsWithoutIncidences) {
    DcellP c = new_dcell(4, {}, {}, {}, {});
    EXPECT_EQ(dcell_dim(*c->cpx, c->uid), 4);
    EXPECT_EQ(dcells(*c->cpx).cardinal(), 1);
    EXPECT_EQ(string_of_intlist(SId()), "");
    EXPECT_EQ(string_of_intlist(Uids{1, 2, 3}), "/1/2/3/");
    EXPECT_EQ(string_of_intlist(SId().add(3).add(1)), "/1/3/");
}

TEST(CoreDchain, ChecksNameTheFirstMisfitAndTakeNoUid) {
    Edge x;
    Uid e = x.e->uid;
    const std::string pre = "Core_dchain: check_dcell_spec: ";
    struct Case {
        int dim;
        Uids f, rf, cf, rcf;
        std::string want;
    };
    const std::vector<Case> cases = {
        {1, {999999}, {}, {}, {}, "no face 999999 in complex"},
        {1, {e}, {}, {}, {}, "dimension mismatch: wait for 0-dcell as faces and get cell " + string_of_dcell(x.k(), e)},
        {1, {x.b}, {999999}, {}, {}, "no rface 999999 in complex"},
        {1,
         {},
         {e},
         {},
         {},
         "dimension mismatch: wait for 0-dcell as rfaces and get cell " + string_of_dcell(x.k(), e)},
        {0, {}, {}, {999999}, {}, "no coface 999999 in complex"},
        {0,
         {},
         {},
         {x.a},
         {},
         "dimension mismatch: wait for 1-dcell as cofaces and get cell " + string_of_dcell(x.k(), x.a)},
        {0, {}, {}, {e}, {999999}, "no rcoface 999999 in complex"},
        {0,
         {},
         {},
         {},
         {x.b},
         "dimension mismatch: wait for 1-dcell as rcofaces and get cell " + string_of_dcell(x.k(), x.b)},
    };
    for (const Case& c : cases) {
        Complex k = copy_dcomplex(x.e->cpx);
        Uid before = created_dcells();
        EXPECT_EQ(error_of([&] { add_dcell(*k, c.dim, c.f, c.rf, c.cf, c.rcf); }), pre + c.want);
        EXPECT_EQ(created_dcells(), before);
        EXPECT_EQ(compare_dcomplex(k, x.e->cpx), 0);
    }
    // A failed new_dcell leaves no trace either: the next cell gets the uid.
    Uid next = created_dcells() + 1;
    EXPECT_EQ(error_of([&] { new_dcell(1, {x.e.get()}, {}, {}, {}); }),
              pre + "dimension mismatch: wait for 0-dcell as faces and get cell " + string_of_dcell(x.k(), e));
    EXPECT_EQ(new_vertex()->uid, next);
}

TEST(CoreDchain, Updates) {
    Edge x;
    Complex k = copy_dcomplex(x.e->cpx);
    update_dcell(*k, x.e->uid, {x.b}, {x.a}, {}, {});
    EXPECT_EQ(compare_dcomplex(k, x.e->cpx), 0);
    EXPECT_EQ(error_of([&] { update_dcell(*k, 999999, {}, {}, {}, {}); }),
              "Core_dchain: update_dcell: no cell 999999 in complex");
    EXPECT_EQ(error_of([&] { update_dcell(*k, x.a, {x.b}, {}, {}, {}); }),
              "Core_dchain: check_dcell_spec: dimension mismatch: wait for -1-dcell as faces and get cell " +
                  string_of_dcell(*k, x.b));
    // Unchecked: a cell among its own faces gets both sides of the incidence.
    unsafe_update_dcell(*k, x.a, {x.a}, {}, {}, {});
    EXPECT_EQ(elems(dcell_faces(*k, x.a)), (Uids{x.a}));
    EXPECT_EQ(elems(dcell_rcofaces(*k, x.a)), (Uids{x.a}));
    // and closure and star still end on that loop.
    EXPECT_EQ(elems(dcell_closure(false, *k, x.a)), (Uids{x.a}));
    EXPECT_EQ(elems(dcell_star(true, *k, x.a)), (Uids{x.a}));
    EXPECT_TRUE(not_found([&] { unsafe_update_dcell(*k, 999999, {}, {}, {}, {}); }));
}

// The mirrors of a new cell or of an update are stored in one descent when
// every listed cell is there, one at a time otherwise: both leave the same
// records, a cell listed twice or in two lists gets each side once, and an
// absent cell is NotFound with the stores before it made.
TEST(CoreDchain, MirrorsStoredTogetherOrOneByOne) {
    Edge x;
    Complex k = copy_dcomplex(x.e->cpx);
    // The edge's ends twice over and in both lists, then a cell of its own
    // among its lists (unchecked).
    Uid f = unsafe_add_dcell(*k, 1, {x.b, x.b, x.a}, {x.a}, {}, {});
    EXPECT_EQ(elems(dcell_faces(*k, f)), (Uids{x.a, x.b}));
    EXPECT_EQ(elems(dcell_rcofaces(*k, x.a)), (Uids{f}));
    EXPECT_EQ(elems(dcell_cofaces(*k, x.a)), (Uids{x.e->uid, f}));
    EXPECT_EQ(elems(dcell_rcofaces(*k, x.b)), (Uids{x.e->uid, f}));
    unsafe_update_dcell(*k, f, {f}, {}, {x.a}, {f, x.b});
    EXPECT_EQ(elems(dcell_faces(*k, f)), (Uids{x.a, x.b, f}));
    EXPECT_EQ(elems(dcell_rcofaces(*k, f)), (Uids{x.b, f}));
    EXPECT_EQ(elems(dcell_rfaces(*k, x.a)), (Uids{f}));
    EXPECT_EQ(elems(dcell_faces(*k, x.b)), (Uids{f}));
    EXPECT_EQ(elems(dcell_rcofaces(*k, x.b)), (Uids{x.e->uid, f}));
    // Many cells: the records of one descent are those of the stores.
    Complex many = copy_dcomplex(k);
    Uids vs;
    for (int i = 0; i < 50; ++i) vs.push_back(unsafe_add_dcell(*many, 0, {}, {}, {}, {}));
    Uid hub = unsafe_add_dcell(*many, 1, vs, Uids(vs.rbegin(), vs.rbegin() + 10), {}, {});
    EXPECT_EQ(elems(dcell_faces(*many, hub)), vs);
    for (size_t i = 0; i < vs.size(); ++i) {
        EXPECT_EQ(elems(dcell_rcofaces(*many, vs[i])), (Uids{hub})) << i;
        EXPECT_EQ(elems(dcell_cofaces(*many, vs[i])), i >= 40 ? Uids{hub} : Uids{}) << i;
    }
    EXPECT_TRUE(many->cells.valid());
    // An absent cell: the records before it in list order are stored, the
    // others not.
    Complex gap = copy_dcomplex(k);
    Uid g = unsafe_add_dcell(*gap, 1, {}, {}, {}, {});
    EXPECT_TRUE(not_found([&] { unsafe_update_dcell(*gap, x.a, {}, {}, {}, {x.e->uid, 999999, g}); }));
    EXPECT_EQ(elems(dcell_rcofaces(*gap, x.a)), (Uids{x.e->uid, f, g, 999999}));
    EXPECT_EQ(elems(dcell_faces(*gap, x.e->uid)), (Uids{x.a, x.b}));
    EXPECT_EQ(elems(dcell_faces(*gap, g)), Uids{});
    Uid before = created_dcells();
    EXPECT_TRUE(not_found([&] { unsafe_add_dcell(*gap, 1, {x.b}, {999999}, {}, {}); }));
    EXPECT_EQ(created_dcells(), before + 1);
    EXPECT_EQ(elems(dcell_faces(*gap, before + 1)), (Uids{x.b}));
    EXPECT_EQ(elems(dcell_rcofaces(*gap, x.b)), (Uids{x.e->uid, f, before + 1}));
}

TEST(CoreDchain, Unions) {
    Edge x;
    const Complex& c = x.e->cpx;
    EXPECT_EQ(union_dcomplex({c}), c);
    EXPECT_EQ(union_dcomplex({c, c, c}), c);
    Complex d = copy_dcomplex(c);
    Complex u = union_dcomplex({c, d});
    EXPECT_NE(u, c);
    EXPECT_NE(u, d);
    EXPECT_EQ(compare_dcomplex(u, c), 0);
    EXPECT_EQ(compare_dcomplex(u, d), 0);
    EXPECT_EQ(error_of([] { union_dcomplex({}); }),
              "Core_dchain: union_dcomplex: union of an empty list of dcomplexes");
    // Two edges on b from two versions of the complex: the union holds both
    // edges, and b's record unites its versions.
    DcellP b1 = DcellP(new Dcell(x.b, c));
    DcellP f = new_dcell(1, {b1.get()}, {new_vertex().get()}, {}, {});
    DcellP g = new_dcell(1, {b1.get()}, {new_vertex().get()}, {}, {});
    Complex w = union_dcomplex({f->cpx, g->cpx, c});
    EXPECT_EQ(elems(dcell_rcofaces(*w, x.b)), (Uids{x.e->uid, f->uid, g->uid}));
    EXPECT_EQ(dcells(*w).cardinal(), 7);
    // The order and grouping of the list do not matter.
    EXPECT_EQ(compare_dcomplex(w, union_dcomplex({c, g->cpx, f->cpx, g->cpx})), 0);
    // A complex and a later version of it, in either order: every record is
    // the later version's own, none rebuilt.
    for (bool later_first : {false, true}) {
        Complex v = later_first ? union_dcomplex({f->cpx, c}) : union_dcomplex({c, f->cpx});
        EXPECT_EQ(compare_dcomplex(v, f->cpx), 0);
        dcells(*f->cpx).iter([&](Uid u, const Spec& s) { EXPECT_EQ(dcells(*v).find(u).get(), s.get()) << u; });
    }
}

TEST(CoreDchain, Differences) {
    Edge x;
    EXPECT_EQ(diff_dcomplex(x.e->cpx, SId()), x.e->cpx);
    Complex k = diff_dcomplex(x.e->cpx, SId::singleton(x.a));
    EXPECT_FALSE(dcell_mem(*k, x.a));
    EXPECT_EQ(elems(dcell_faces(*k, x.e->uid)), (Uids{x.b}));
    EXPECT_TRUE(dcell_rfaces(*k, x.e->uid).is_empty());
    EXPECT_EQ(elems(dcell_cofaces(x.k(), x.a)), (Uids{x.e->uid}));
}

TEST(CoreDchain, RecordOrderIgnoresTheDimension) {
    DcellSpec a(7, 0, SId::singleton(1)), b(7, 3, SId::singleton(1)), c(7, 0, SId::singleton(2));
    EXPECT_EQ(compare_dcell_spec(a, b), 0);
    EXPECT_LT(compare_dcell_spec(a, c), 0);
    DcellSpec shorter(7, 0, SId::singleton(1)), longer(7, 0, SId::singleton(1).add(2));
    EXPECT_LT(compare_dcell_spec(shorter, longer), 0);
    DcellSpec low(6, 0, SId::singleton(9)), high(7, 0);
    EXPECT_LT(compare_dcell_spec(low, high), 0);
}

TEST(CoreDchain, Queries) {
    Edge x;
    const Dcomplex& k = x.k();
    Uid e = x.e->uid;
    struct Case {
        const char* what;
        SId got;
        Uids want;
    };
    const std::vector<Case> cases = {
        {"icells e 0", dcell_icells(false, k, e, 0), {x.b}},
        {"ricells e 0", dcell_icells(true, k, e, 0), {x.a}},
        {"icells a 1", dcell_icells(false, k, x.a, 1), {e}},
        {"ricells b 1", dcell_icells(true, k, x.b, 1), {e}},
        {"icells e 1", dcell_icells(false, k, e, 1), {e}},
        {"icells a -1", dcell_icells(false, k, x.a, -1), {}},
        {"icells a 5", dcell_icells(false, k, x.a, 5), {}},
        {"pneighbors a 1", dcell_pneighbors(false, k, x.a, 1), {x.b}},
        {"prneighbors b 1", dcell_pneighbors(true, k, x.b, 1), {x.a}},
        {"pneighbors b 1", dcell_pneighbors(false, k, x.b, 1), {}},
        {"pneighbors a 0", dcell_pneighbors(false, k, x.a, 0), {}},
        {"closure e", dcell_closure(false, k, e), {x.b, e}},
        {"rclosure e", dcell_closure(true, k, e), {x.a, e}},
        {"star a", dcell_star(false, k, x.a), {x.a, e}},
        {"rstar b", dcell_star(true, k, x.b), {x.b, e}},
        {"star b", dcell_star(false, k, x.b), {x.b}},
        {"common_faces a b", common_faces(k, x.a, x.b), {}},
        {"common_star a b", common_star(false, k, x.a, x.b), {}},
        {"common_rstar a b", common_star(true, k, x.a, x.b), {}},
        {"common_closure e e", common_closure(false, k, e, e), {x.b, e}},
    };
    for (const Case& c : cases) EXPECT_EQ(elems(c.got), c.want) << c.what;
    EXPECT_TRUE(not_found([&] { dcell_closure(false, k, 999999); }));
}

TEST(CoreDchain, TwoEdgesAndALoop) {
    // e from a to b and f from c to b: one end vertex in common.
    Edge x;
    DcellP b = DcellP(new Dcell(x.b, x.e->cpx));
    DcellP f = new_dcell(1, {b.get()}, {new_vertex().get()}, {}, {});
    const Dcomplex& k = *f->cpx;
    EXPECT_EQ(elems(common_faces(k, x.e->uid, f->uid)), (Uids{x.b}));
    EXPECT_TRUE(common_rfaces(k, x.e->uid, f->uid).is_empty());
    EXPECT_EQ(elems(common_icells(false, k, x.e->uid, f->uid, 0)), (Uids{x.b}));
    // Two steps down from a face of dimension 2: the faces of the faces.
    DcellP e = DcellP(new Dcell(x.e->uid, f->cpx));
    DcellP t = new_dcell(2, {e.get(), f.get()}, {}, {}, {});
    EXPECT_EQ(elems(dcell_icells(false, *t->cpx, t->uid, 0)), (Uids{x.b}));
    // A loop edge from v to v: v is not its own successor.
    DcellP v = new_vertex();
    DcellP loop = new_dcell(1, {v.get()}, {v.get()}, {}, {});
    EXPECT_TRUE(dcell_pneighbors(false, *loop->cpx, v->uid, 1).is_empty());
    EXPECT_EQ(elems(dcell_star(false, *loop->cpx, v->uid)), (Uids{v->uid, loop->uid}));
}

Dchain chain_of(const Edge& x, int a, int e, int b) {
    Dchain c = create_dchain(x.e->cpx);
    c.coefs = c.coefs.add(x.a, Value::of_int(a)).add(x.e->uid, Value::of_int(e)).add(x.b, Value::of_int(b));
    return c;
}

std::vector<std::pair<Uid, int>> ints(const Dchain& c) {
    std::vector<std::pair<Uid, int>> r;
    for (const auto& [u, v] : to_list(c)) r.emplace_back(u, v.is_int() ? v.as_int() : -999);
    return r;
}

TEST(CoreDchain, ChainForms) {
    Edge x;
    Dchain k = chain_of(x, 1, 2, 3);
    Uid e = x.e->uid;
    EXPECT_EQ(ints(faces_dchain(k, e)), (std::vector<std::pair<Uid, int>>{{x.b, 3}}));
    EXPECT_EQ(ints(closure_dchain(false, k, e)), (std::vector<std::pair<Uid, int>>{{x.b, 3}, {e, 2}}));
    EXPECT_EQ(ints(star_dchain(false, k, x.a)), (std::vector<std::pair<Uid, int>>{{x.a, 1}, {e, 2}}));
    EXPECT_EQ(faces_dchain(k, x.a).cpx, k.cpx);
    EXPECT_TRUE(faces_dchain(k, x.a).coefs.is_empty());
    // A face without a value in the chain is left out.
    Dchain k2{k.coefs.remove(x.b), k.cpx};
    EXPECT_TRUE(faces_dchain(k2, e).coefs.is_empty());
    // Every chain form names itself when a uid is not in the complex; the r
    // forms of the derived queries report under the plain name.
    const Uid z = 999999;
    struct Case {
        std::string got;
        const char* op;
    };
    const std::vector<Case> cases = {
        {error_of([&] { faces_dchain(k, z); }), "faces_dchain"},
        {error_of([&] { rfaces_dchain(k, z); }), "rfaces_dchain"},
        {error_of([&] { cofaces_dchain(k, z); }), "cofaces_dchain"},
        {error_of([&] { rcofaces_dchain(k, z); }), "rcofaces_dchain"},
        {error_of([&] { icells_dchain(true, k, z, 0); }), "icells_dchain"},
        {error_of([&] { pneighbors_dchain(true, k, z, 0); }), "pneighbors_dchain"},
        {error_of([&] { closure_dchain(true, k, z); }), "closure_dchain"},
        {error_of([&] { star_dchain(false, k, z); }), "star_dchain"},
        {error_of([&] { common_faces_dchain(k, e, z); }), "common_faces_dchain"},
        {error_of([&] { common_rfaces_dchain(k, z, e); }), "common_rfaces_dchain"},
        {error_of([&] { common_cofaces_dchain(k, e, z); }), "common_cofaces_dchain"},
        {error_of([&] { common_rcofaces_dchain(k, e, z); }), "common_rcofaces_dchain"},
        {error_of([&] { common_icells_dchain(true, k, e, z, 0); }), "common_icells_dchain"},
        {error_of([&] { common_pneighbors_dchain(false, k, e, z, 0); }), "common_pneighbors_dchain"},
        {error_of([&] { common_closure_dchain(true, k, e, z); }), "common_closure_dchain"},
        {error_of([&] { common_star_dchain(false, k, z, e); }), "common_star_dchain"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, std::string("Core_dchain: ") + c.op + ": dcell not in dchain");
}

TEST(CoreDchain, ChainOperations) {
    Edge x;
    Dchain k = chain_of(x, 1, 2, 3);
    Uid e = x.e->uid;
    using Pairs = std::vector<std::pair<Uid, int>>;
    auto none = [](Uid, const Value&) -> std::optional<Value> { return std::nullopt; };
    EXPECT_TRUE(map(none, k).coefs.is_empty());
    EXPECT_EQ(map(none, k).cpx, k.cpx);
    auto ten = [](Uid, const Value& v) -> std::optional<Value> { return Value::of_int(10 * v.as_int()); };
    EXPECT_EQ(ints(map_d(0, ten, k)), (Pairs{{x.a, 10}, {x.b, 30}, {e, 2}}));
    EXPECT_EQ(ints(map_d(7, ten, k)), ints(k));
    EXPECT_EQ(ints(map_d(1, none, k)), (Pairs{{x.a, 1}, {x.b, 3}}));
    auto sum = [](Uid, const Value& v, int acc) { return acc * 10 + v.as_int(); };
    EXPECT_EQ(fold(sum, k, 0), 132);
    EXPECT_EQ(fold_d(0, sum, k, 0), 13);
    EXPECT_EQ(fold_d(7, sum, k, 5), 5);
    auto odd = [](Uid, const Value& v) { return v.as_int() % 2 == 1; };
    EXPECT_FALSE(forall(odd, k));
    EXPECT_TRUE(forall_d(0, odd, k));
    EXPECT_TRUE(forall_d(7, odd, k));
    EXPECT_FALSE(exists_d(7, odd, k));
    EXPECT_TRUE(exists(odd, k));
    EXPECT_EQ(size_d(0, k), 2);
    EXPECT_EQ(size_d(7, k), 0);
    EXPECT_EQ(ints(filter(odd, k)), (Pairs{{x.a, 1}, {x.b, 3}}));
    EXPECT_EQ(nth(0, k), hd(k).first);
    EXPECT_EQ(nth(2, k), e);
    EXPECT_TRUE(not_found([&] { nth(3, k); }));
    EXPECT_TRUE(not_found([&] { nth(-1, k); }));
    EXPECT_EQ(nth_d(0, 1, k), x.b);
    EXPECT_EQ(nth_d(1, 0, k), e);
    EXPECT_EQ(last(k).first, e);
    EXPECT_EQ(ints(tl(k)), (Pairs{{x.b, 3}, {e, 2}}));
    EXPECT_EQ(dimension_dchain(k), 1);
    EXPECT_EQ(dimension_dchain(create_dchain(k.cpx)), -1);
    EXPECT_TRUE(skeletons(create_dchain(k.cpx)).empty());
    auto sk = skeletons(k);
    ASSERT_EQ(sk.size(), 2u);
    EXPECT_EQ(sk[0].size(), 2u);
    EXPECT_EQ(sk[0][0].first, x.b);
    EXPECT_EQ(sk[1][0].first, e);
    Dchain one = singelton(k.cpx, x.a, Value::of_int(4));
    EXPECT_EQ(ints(tl(one)), Pairs{});
    EXPECT_TRUE(not_found([&] { hd(create_dchain(k.cpx)); }));
    // A uid the complex lacks: the chain is made, its dimension is not found.
    Dchain stray = singelton(k.cpx, 999999, Value());
    EXPECT_EQ(size(stray), 1);
    EXPECT_TRUE(not_found([&] { size_d(0, stray); }));
}

TEST(CoreDchain, Sums) {
    Edge x;
    Dchain a = chain_of(x, 1, 2, 3);
    auto plus = [](Uid, const Value& p, const Value& q) -> std::optional<Value> {
        if (p.as_int() + q.as_int() == 0) return std::nullopt;
        return Value::of_int(p.as_int() + q.as_int());
    };
    Dchain b{Coefs().add(x.a, Value::of_int(-1)).add(x.b, Value::of_int(1)), a.cpx};
    Dchain s = add(plus, a, b);
    EXPECT_EQ(s.cpx, a.cpx);
    EXPECT_EQ(ints(s), (std::vector<std::pair<Uid, int>>{{x.b, 4}, {x.e->uid, 2}}));
    // Two handles with equal maps: a new handle, equal to both.
    Dchain c{b.coefs, copy_dcomplex(a.cpx)};
    Dchain t = add(plus, a, c);
    EXPECT_NE(t.cpx, a.cpx);
    EXPECT_NE(t.cpx, c.cpx);
    EXPECT_EQ(compare_dcomplex(t.cpx, a.cpx), 0);
    auto by_int = [](const Value& p, const Value& q) { return p.as_int() - q.as_int(); };
    EXPECT_EQ(compare(by_int, s, t), 0);
    EXPECT_LT(compare(by_int, b, a), 0);
}

}  // namespace
