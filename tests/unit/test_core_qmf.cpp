// Quasi-manifolds: the cell tables and their sharing, storing with and
// without faces, the iteration family, the incidence queries over n-cells
// (orders, marks given back) and their forms relative to a quasi-manifold,
// the declared types and their extension.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cells/core_qmf.h"
#include "cells/type_qmf.h"
#include "core/dispatch_sig.h"
#include "core/environnement.h"
#include "front/init.h"
#include "system_test_support.h"

using namespace Core_qmf;
using GMap3d::CDart;

namespace {

class CoreQmf : public ::testing::Test {
protected:
    void SetUp() override {
        SystemTest::start_once();
        g = Stub_gmap_ml::ml_create_gmap();
    }
    // After every query: no mark reserved, no dart marked.
    void expect_marks_clear() const {
        auto& m = g->map();
        EXPECT_EQ(m.getNbUsedMarks(), 0);
        for (CDart* d = m.getFirstDart(); d; d = d->getNext()) EXPECT_EQ(m.getMarks(d), 0u);
    }
    SGMapVertex* g = nullptr;
};

// The same cells, whatever darts name them.
std::vector<uint64_t> normal_darts(const Cells& l) {
    std::vector<uint64_t> r;
    for (const Ncell& c : l) r.push_back(nf(c).dart.serial);
    return r;
}

std::vector<int> dims(const Cells& l) {
    std::vector<int> r;
    for (const Ncell& c : l) r.push_back(c.dim);
    return r;
}

template <class F>
std::string erreur(F&& f) {
    try {
        f();
    } catch (const Global::Erreur& e) {
        return e.msg;
    }
    return "";
}

template <class F>
bool not_found(F&& f) {
    try {
        f();
    } catch (const Global::NotFound&) {
        return true;
    }
    return false;
}

Value i(int n) { return Value::of_int(n); }

// ---- incidence queries ----

TEST_F(CoreQmf, TetrahedronIncidences) {
    Ncell vol = new_volume(g);
    Stub_gmap_ml::ml_norm(g);
    EXPECT_EQ(dims(faces(vol)), std::vector<int>(4, 2));
    EXPECT_EQ(dims(transitive_faces(vol)), (std::vector<int>{2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0}));
    Ncell v = icells(vol, 0).front();
    EXPECT_EQ(dims(cofaces(v)), std::vector<int>(3, 1));
    Cells around = ccells(v, 1);
    EXPECT_EQ(dims(around), std::vector<int>(3, 0));
    std::vector<uint64_t> a = normal_darts(around);
    EXPECT_EQ(std::count(a.begin(), a.end(), nf(v).dart.serial), 0);
    std::sort(a.begin(), a.end());
    EXPECT_EQ(std::unique(a.begin(), a.end()), a.end());
    // The other vertices are those of the volume but v.
    EXPECT_EQ(transitive_cofaces(v).size(), 3u + 3u + 1u);
    expect_marks_clear();
}

TEST_F(CoreQmf, QueriesAtTheirOwnDimensionAndAtTheEnds) {
    Ncell vol = new_volume(g);
    Ncell e = icells(vol, 1).front();
    Cells self = icells(e, 1);
    ASSERT_EQ(self.size(), 1u);
    EXPECT_EQ(self[0].dart.serial, e.dart.serial);
    EXPECT_TRUE(ccells(e, 1).empty());
    EXPECT_TRUE(faces(icells(vol, 0).front()).empty());
    EXPECT_TRUE(cofaces(vol).empty());
    // The component of the volume: one 4-cell through any of its cells.
    EXPECT_EQ(icells(e, 4).size(), 1u);
    expect_marks_clear();
}

TEST_F(CoreQmf, BareQueriesAnswerInTheReverseOfTheWalk) {
    // A lone edge: its two vertices are met through its darts in coverage
    // order, and answered last met first.
    Ncell e = new_edge(g);
    Cells v = faces(e);
    ASSERT_EQ(v.size(), 2u);
    Cells met;
    auto cov = Stub_gmap_ml::ml_ncell_coverage(e);
    for (; Stub_gmap_ml::ml_cont_coverage(*cov); Stub_gmap_ml::ml_next_dart(*cov))
        met.push_back(Ncell{g, Stub_gmap_ml::ml_get_current_dart(*cov), 0});
    EXPECT_EQ(v[0].dart.serial, met[1].dart.serial);
    EXPECT_EQ(v[1].dart.serial, met[0].dart.serial);
}

TEST_F(CoreQmf, CommonQueries) {
    Ncell tri = new_face(g);
    Stub_gmap_ml::ml_norm(g);
    Cells edges = faces(tri);
    EXPECT_EQ(normal_darts(common_faces(edges[0], edges[0])), normal_darts(faces(edges[0])));
    Cells shared = common_faces(edges[0], edges[1]);
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].dim, 0);
    // The shared vertex is in the order of the second edge's faces.
    std::vector<uint64_t> second = normal_darts(faces(edges[1]));
    EXPECT_NE(std::find(second.begin(), second.end(), nf(shared[0]).dart.serial), second.end());
    Ncell lone = new_edge(g);
    EXPECT_TRUE(common_faces(edges[0], lone).empty());
    EXPECT_EQ(common_cofaces(edges[0], edges[1]).size(), 1u);
    expect_marks_clear();
}

TEST_F(CoreQmf, CommonTransitiveQueriesKeepOnlyTheSharedCells) {
    // Two vertices of a tetrahedron share one edge, two faces and the
    // volume: the volume's orbit covers every cell, yet the edges and faces
    // of the second vertex alone are not common.
    Ncell vol = new_volume(g);
    Stub_gmap_ml::ml_norm(g);
    Ncell e = icells(vol, 1).front();
    Cells ends = faces(e);
    Cells up = common_transitive_cofaces(ends[0], ends[1]);
    EXPECT_EQ(dims(up), (std::vector<int>{1, 2, 2, 3}));
    EXPECT_EQ(nf(up[0]).dart.serial, nf(e).dart.serial);
    // Two faces share one edge and its two vertices; the face's vertex
    // orbits cover the other face's edges at those vertices only in part.
    Cells tris = faces(vol);
    EXPECT_EQ(dims(common_transitive_faces(tris[0], tris[1])), (std::vector<int>{1, 0, 0}));
    // A triangle and an edge of it: the edge's two vertices.
    Ncell t = new_face(g);
    Stub_gmap_ml::ml_norm(g);
    Ncell side = faces(t).front();
    EXPECT_EQ(dims(common_transitive_faces(t, side)), (std::vector<int>{0, 0}));
    EXPECT_EQ(dims(common_transitive_cofaces(side, t)), std::vector<int>{3});
    expect_marks_clear();
}

TEST_F(CoreQmf, RefusedQueries) {
    Ncell e = new_edge(g);
    SGMapVertex* other = Stub_gmap_ml::ml_create_gmap();
    Ncell f = new_edge(other);
    struct Case {
        std::function<void()> run;
        std::string want;
    } cases[] = {
        {[&] { icells(e, 5); }, "Error: Core_qmf.icells: the incidence dimension must be 0 to 4"},
        {[&] { ccells(e, -1); }, "Error: Core_qmf.ccells: the incidence dimension must be 0 to 4"},
        {[&] { faces(Stub_gmap_ml::null_cell(g)); },
         "Error: Core_qmf.faces: the dimension of the ncell must be 0, 1, 2 or 3"},
        {[&] {
             faces(Ncell{g, e.dart, 4});
         },
         "Error: Core_qmf.faces: the dimension of the ncell must be 0, 1, 2 or 3"},
        {[&] { common_faces(e, f); }, "Error: Core_qmf.common_faces: the two ncells are not in the same gmap"},
    };
    for (const Case& c : cases) EXPECT_EQ(erreur(c.run), c.want);
    expect_marks_clear();
}

// ---- tables ----

TEST_F(CoreQmf, AddNcellExtendsAndSharesTables) {
    Ncell e = new_edge(g);
    Qmf q = create_qmf(g, 0);
    EXPECT_EQ(erreur([&] { add(q, e, i(1)); }),
              "Core_qmf.add: the dimension of the qmf is lower than the dimension of the ncell");
    Qmf q2 = add_ncell(q, e, i(1));
    EXPECT_EQ(q.dim, 0);
    EXPECT_EQ(q2.dim, 1);
    EXPECT_EQ(size(q2), 3);
    EXPECT_EQ(size(q), 2);  // the vertices landed in the shared table 0
    for (const Ncell& v : faces(e)) {
        ASSERT_TRUE(mem(q, v));
        EXPECT_TRUE(find(q, v).is_undef());
        EXPECT_TRUE(find(q, v).as_bytes().empty());
    }
    EXPECT_EQ(find(q2, e).as_int(), 1);
}

TEST_F(CoreQmf, KeysAreNormalForms) {
    Ncell e = new_edge(g);
    Qmf q = new_qmf(g);
    Ncell other_dart{g, Stub_gmap_ml::ml_alpha(g, e.dart, 0), 1};
    add(q, e, i(1));
    add(q, other_dart, i(2));
    EXPECT_EQ(size(q), 1);
    EXPECT_EQ(find(q, e).as_int(), 2);
    // A key stored as it is, not in normal form, is out of every lookup.
    Ncell not_normal = nf(e).dart.serial == e.dart.serial ? other_dart : e;
    replace_force(q, not_normal, i(3));
    EXPECT_EQ(size(q), 2);
    EXPECT_EQ(find(q, not_normal).as_int(), 2);
}

// The tables hash a key without building its value: to the generic hash
// of the ncell value, which orders their buckets, for every dimension.
TEST_F(CoreQmf, KeyHashIsTheValuesHash) {
    std::vector<Ncell> cells = {new_vertex(g), new_edge(g), new_face(g), new_volume(g), Stub_gmap_ml::null_cell(g)};
    for (int k = 0; k < 40; ++k) cells.push_back(new_edge(g));
    for (const Ncell& c : cells) {
        Hash::StructuralHasher h;
        Stub_gmap_ml::build_ncell(c).as_payload()->structural_hash(h);
        EXPECT_EQ(NcellKey::hash(c), h.result()) << c.dim;
    }
}

TEST_F(CoreQmf, AddNcellOfATriangleBindsItsFacesOnce) {
    Ncell tri = new_face(g);
    Qmf q = new_qmf(g);
    add_ncell(q, tri, i(7));
    EXPECT_EQ(size_d(2, q), 1);
    EXPECT_EQ(size_d(1, q), 3);
    EXPECT_EQ(size_d(0, q), 3);
    Ncell v = faces(faces(tri)[0])[0];
    add(q, v, i(4));
    add_ncell(q, tri, i(8));
    EXPECT_EQ(size(q), 7);
    EXPECT_EQ(find(q, tri).as_int(), 8);
    EXPECT_EQ(find(q, v).as_int(), 4);  // a bound face keeps its value
}

TEST_F(CoreQmf, UpdateCombinesOrAdds) {
    Ncell tri = new_face(g);
    Qmf q = new_qmf(g);
    auto plus = [](const Value& a, const Value& b) { return Dispatch_sig::add(a, b); };
    Ncell e = faces(tri)[0];
    add(q, e, i(1));
    EXPECT_EQ(update_qmf(q, plus, i(1), e).tables, q.tables);
    EXPECT_EQ(find(q, e).as_int(), 2);
    update_qmf(q, plus, i(5), tri);
    EXPECT_EQ(find(q, tri).as_int(), 5);
    EXPECT_EQ(size(q), 7);
    // A cell above the dimension extends the record that is answered.
    Qmf low = create_qmf(g, 1);
    Qmf high = update_qmf(low, plus, i(5), tri);
    EXPECT_EQ(high.dim, 2);
    EXPECT_EQ(find(high, tri).as_int(), 5);
    SGMapVertex* other = Stub_gmap_ml::ml_create_gmap();
    EXPECT_EQ(erreur([&] { update_qmf(q, plus, i(1), new_vertex(other)); }),
              "Core_qmf.update_qmf: qmf and ncell are not in the same gmap");
    EXPECT_EQ(erreur([&] { add(q, new_vertex(other), i(1)); }), "Core_qmf.add: qmf and ncell are not in the same gmap");
}

TEST_F(CoreQmf, LookupsAboveTheDimension) {
    Ncell vol = new_volume(g);
    Qmf q = create_qmf(g, 2);
    EXPECT_TRUE(not_found([&] { find(q, vol); }));
    EXPECT_FALSE(mem(q, vol));
    EXPECT_FALSE(mem(q, Stub_gmap_ml::null_cell(g)));
    EXPECT_EQ(size_d(3, q), 0);
    EXPECT_EQ(erreur([&] { get_ncells_of_dim_in_qmf(3, q); }), "core_qmf: get_ncells_of_dim: dimension is too big...");
    EXPECT_EQ(erreur([&] { nth_d(3, 0, q); }), "core_qmf: nth_d: dimension is too big...");
}

TEST_F(CoreQmf, VisitingOrderAndItsReverse) {
    Ncell tri = new_face(g);
    Qmf q = new_qmf(g);
    add_ncell(q, tri, i(1));
    std::vector<uint64_t> visited;
    iter([&](const Ncell& c, const Value&) { visited.push_back(c.dart.serial); }, q);
    std::vector<int> visited_dims;
    iter([&](const Ncell& c, const Value&) { visited_dims.push_back(c.dim); }, q);
    EXPECT_TRUE(std::is_sorted(visited_dims.begin(), visited_dims.end()));
    std::vector<uint64_t> listed;
    for (const auto& b : to_list(q)) listed.push_back(b.first.dart.serial);
    std::reverse(listed.begin(), listed.end());
    EXPECT_EQ(listed, visited);
    EXPECT_EQ(nth(0, q).first.dart.serial, visited.front());
    EXPECT_EQ(nth(6, q).first.dart.serial, visited.back());
    EXPECT_TRUE(not_found([&] { nth(7, q); }));
    EXPECT_TRUE(not_found([&] { nth(-1, q); }));
    Qmf rest = tl(q);
    EXPECT_EQ(size(rest), 6);
    EXPECT_EQ(size(q), 7);
    EXPECT_EQ(nth(0, rest).first.dart.serial, visited[1]);
}

TEST_F(CoreQmf, ExistsStopsForallGoesOn) {
    Ncell tri = new_face(g);
    Qmf q = new_qmf(g);
    add_ncell(q, tri, i(1));
    int calls = 0;
    EXPECT_TRUE(exists(
        [&](const Ncell&, const Value&) {
            ++calls;
            return true;
        },
        q));
    EXPECT_EQ(calls, 1);
    calls = 0;
    EXPECT_FALSE(forall(
        [&](const Ncell& c, const Value&) {
            ++calls;
            return c.dim != 0;
        },
        q));
    EXPECT_EQ(calls, 1 + 3 + 1);  // one vertex fails its table, the others go on
}

TEST_F(CoreQmf, CopiesAndComparisons) {
    Ncell tri = new_face(g);
    Qmf q = new_qmf(g);
    add_ncell(q, tri, i(1));
    auto cmp = [](const Value& a, const Value& b) { return Dispatch_sig::compare_vyr_value(a, b); };
    Qmf c = copy(q);
    EXPECT_EQ(compare(cmp, q, c), 0);
    add(c, tri, i(2));
    EXPECT_EQ(find(q, tri).as_int(), 1);
    EXPECT_NE(compare(cmp, q, c), 0);
    EXPECT_EQ(compare(cmp, create_qmf(g, 2), create_qmf(g, 3)), -1);
    Qmf m = map([](const Ncell& x, const Value&) { return i(x.dim); }, q);
    EXPECT_EQ(find(m, tri).as_int(), 2);
    EXPECT_EQ(find(q, tri).as_int(), 1);
}

TEST_F(CoreQmf, EmptyQuasiManifold) {
    Qmf q = new_qmf(g);
    EXPECT_EQ(q.dim, 3);
    EXPECT_EQ(q.tables->size(), 4u);
    EXPECT_EQ(size(q), 0);
    EXPECT_TRUE(not_found([&] { hd(q); }));
    EXPECT_TRUE(Stub_gmap_ml::ml_is_frozen(g));
    Qmf e = extends_to_dim(create_qmf(g, 1), 2);
    EXPECT_EQ(e.tables->size(), 3u);
}

TEST_F(CoreQmf, StringOfNcell) {
    Ncell e = new_edge(g);
    Stub_gmap_ml::ml_norm(g);
    std::string want = "Ncell:(" + std::to_string(g->serial) + "," + std::to_string(e.dart.serial) +
                       ",1,NF=" + std::to_string(nf(e).dart.serial) +
                       ",f=2,cof=1)";  // the edge lies in a face of its own
    EXPECT_EQ(string_of_ncell(e), want);
    EXPECT_EQ(string_of_ncell(Stub_gmap_ml::null_cell(g)),
              "Ncell:(" + std::to_string(g->serial) + ",0,-1,NF=0,f=0,cof=0)");
    expect_marks_clear();
}

// ---- relative to a quasi-manifold ----

TEST_F(CoreQmf, QueriesOfHeldCells) {
    Ncell tri = new_face(g);
    Qmf q = new_qmf(g);
    Ncell e = faces(tri)[0];
    Ncell v = faces(e)[0];
    add(q, e, i(1));
    add(q, v, i(2));
    // The edge's other vertex is not held: left out.
    Held f = faces_qmf(q, e);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].second.as_int(), 2);
    EXPECT_EQ(f[0].first.dart.serial, nf(v).dart.serial);
    EXPECT_TRUE(cofaces_qmf(q, e).empty());
    Held c = cofaces_qmf(q, v);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].second.as_int(), 1);
    // No table for the cofaces of a face in a qmf of dimension 2.
    Qmf q2 = create_qmf(g, 2);
    add(q2, tri, i(3));
    EXPECT_TRUE(cofaces_qmf(q2, tri).empty());
    testing::internal::CaptureStderr();
    EXPECT_EQ(erreur([&] { icells_qmf(q, tri, 0); }), "Error: Core_qmf.icells_qmf: ncell not in qmf");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Core_qmf.icells_qmf: ncell not in qmf\n");
    expect_marks_clear();
}

// The answers as the builtins give them are the held bindings of the
// queries, the undefined values left out, as values or as cells, on the
// walks of the normal forms and on the old walks of a map whose normal
// forms are stale.
TEST_F(CoreQmf, GivenAnswersAreTheHeldBindings) {
    Ncell vol = new_volume(g);
    Qmf q = new_qmf(g);
    q = add_ncell(q, vol, i(-1));  // its faces: the plain undefined value
    int n = 0;
    iter([&](const Ncell& c, const Value&) {
        if (c.dim < 3 && n++ % 3 == 0) replace(q, c, i(n));
    },
         q);
    auto text = [](const Given& l) {
        std::string r;
        for (const Value& v : l)
            r += (v.is_int() ? std::to_string(v.as_int())
                             : std::to_string(Stub_gmap_ml::get_ncell(v).dart.serial) + "@" +
                                   std::to_string(Stub_gmap_ml::get_ncell(v).dim)) +
                 " ";
        return r;
    };
    auto answers = [&] {
        std::vector<std::string> r;
        iter([&](const Ncell& c, const Value&) {
            for (Give give : {Give::Values, Give::Cells}) {
                const std::pair<Given, Held> pairs[] = {
                    {faces_qmf_given(q, c, give), faces_qmf(q, c)},
                    {transitive_faces_qmf_given(q, c, give), transitive_faces_qmf(q, c)},
                    {cofaces_qmf_given(q, c, give), cofaces_qmf(q, c)},
                    {transitive_cofaces_qmf_given(q, c, give), transitive_cofaces_qmf(q, c)},
                };
                for (const auto& [got, held] : pairs) {
                    EXPECT_EQ(text(got), text(given(held, give)));
                    r.push_back(text(got));
                }
                for (int d = 0; d <= 4; ++d) {
                    EXPECT_EQ(text(icells_qmf_given(q, c, d, give)), text(given(icells_qmf(q, c, d), give)));
                    EXPECT_EQ(text(ccells_qmf_given(q, c, d, give)), text(given(ccells_qmf(q, c, d), give)));
                    r.push_back(text(icells_qmf_given(q, c, d, give)) + "/" + text(ccells_qmf_given(q, c, d, give)));
                }
            }
        },
             q);
        return r;
    };
    const std::vector<std::string> on_norms = answers();
    EXPECT_NE(std::find(on_norms.begin(), on_norms.end(), ""), on_norms.end());
    g->norms_valid = false;
    EXPECT_EQ(answers(), on_norms);
    testing::internal::CaptureStderr();
    EXPECT_EQ(erreur([&] { ccells_qmf_given(create_qmf(g, 3), vol, 0, Give::Cells); }),
              "Error: Core_qmf.ccells_qmf: ncell not in qmf");
    testing::internal::GetCapturedStderr();
    expect_marks_clear();
}

// Walks that meet more cells than the few slots of their sets hold (a
// 40-gon's edges and vertices, the 40 edges and faces around a sphere's
// pole), and the pairs of darts one link apart that share a cell, give on
// the normal forms the answers of the marking walks.
TEST_F(CoreQmf, LongWalksAnswerAsTheMarkingWalks) {
    Ncell gon = Stub_gmap_ml::ml_new_polygon(g, 40);
    auto [north, south] = Stub_gmap_ml::ml_new_sphere(g, 40, 3);
    Ncell ball = cofaces(cofaces(cofaces(north)[0])[0])[0];
    Qmf q = new_qmf(g);
    q = add_ncell(q, gon, i(1));
    q = add_ncell(q, ball, i(2));
    int n = 0;
    iter([&](const Ncell& c, const Value&) {
        if (n++ % 5 == 0) replace(q, c, Value());
    },
         q);
    auto answers = [&] {
        std::vector<std::string> r;
        auto text = [](const Given& l) {
            std::string t;
            for (const Value& v : l)
                t += v.is_int() ? std::to_string(v.as_int()) + " "
                                : std::to_string(nf(Stub_gmap_ml::get_ncell(v)).dart.serial) + " ";
            return t;
        };
        auto bare = [](const Cells& l) {
            std::string t;
            for (uint64_t s : normal_darts(l)) t += std::to_string(s) + " ";
            return t;
        };
        iter([&](const Ncell& c, const Value&) {
            r.push_back(text(faces_qmf_given(q, c, Give::Cells)) + "|" + text(cofaces_qmf_given(q, c, Give::Values)));
            r.push_back(bare(faces(c)) + "|" + bare(cofaces(c)));
            for (int d = 0; d <= 4; ++d) {
                r.push_back(text(icells_qmf_given(q, c, d, Give::Cells)) + "/" +
                            text(ccells_qmf_given(q, c, d, Give::Cells)) + "/" +
                            text(ccells_qmf_given(q, c, d, Give::Values)));
                if (d < 4) r.push_back(bare(icells(c, d)) + "/" + bare(ccells(c, d)));
            }
        },
             q);
        r.push_back(bare(common_faces(north, south)) + "|" + bare(common_cofaces(faces(gon)[0], faces(gon)[1])));
        return r;
    };
    const std::vector<std::string> on_norms = answers();
    EXPECT_NE(std::find_if(on_norms.begin(), on_norms.end(), [](const std::string& a) { return a.size() > 200; }),
              on_norms.end());
    g->norms_valid = false;
    EXPECT_EQ(answers(), on_norms);
    expect_marks_clear();
}

TEST_F(CoreQmf, ReversedVariantsReverseTheBareOrder) {
    Ncell tri = new_face(g);
    Qmf q = new_qmf(g);
    add_ncell(q, tri, i(0));
    Ncell v = faces(faces(tri)[0])[0];
    std::vector<uint64_t> bare = normal_darts(ccells(v, 1));
    std::vector<uint64_t> held;
    for (const auto& b : ccells_qmf(q, v, 1)) held.push_back(b.first.dart.serial);
    std::reverse(held.begin(), held.end());
    EXPECT_EQ(held, bare);
    std::vector<uint64_t> ordered;
    for (const auto& b : faces_qmf(q, tri)) ordered.push_back(b.first.dart.serial);
    EXPECT_EQ(ordered, normal_darts(faces(tri)));
}

// ---- declared types ----

TEST_F(CoreQmf, DeclaredTypes) {
    Type::TypeDescriptor* t = Type_qmf::create_new_qmf("QmfTestT", g);
    EXPECT_TRUE(Stub_gmap_ml::ml_is_frozen(g));
    Value empty = t->empty();
    ASSERT_TRUE(Valeur::is_qmf(empty));
    EXPECT_EQ(of(empty).g, g);
    EXPECT_EQ(of(empty).dim, 3);
    EXPECT_TRUE(t->pred.as_funct()->call(empty).as_bool());
    EXPECT_TRUE(Type_qmf::qmf()->empty().is_undef());
    testing::internal::CaptureStderr();
    EXPECT_EQ(erreur([&] { Type_qmf::create_new_qmf("QmfTestT", g); }), "Error: type  QmfTestT  already defined.");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.substr(0, err.find('\n')), "Error: type  QmfTestT  already defined.");
    // A name bound as a variable is refused before anything is registered.
    Environnement::addenv("QmfTestV", true, Value());
    SGMapVertex* h = Stub_gmap_ml::ml_create_gmap();
    testing::internal::CaptureStderr();
    EXPECT_EQ(erreur([&] { Type_qmf::create_new_qmf("QmfTestV", h); }),
              "Error: cannot add to env existing variable: QmfTestV with pure mode");
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(Valeur::type_registry().mem("QmfTestV"));
    EXPECT_FALSE(Stub_gmap_ml::ml_is_frozen(h));
}

TEST_F(CoreQmf, Extension) {
    Ncell e = new_edge(g);
    Type::TypeDescriptor* t = Type_qmf::create_new_qmf("QmfTestX", g);
    Ncell v = faces(e)[0];
    auto pair = [](const Ncell& c, Value x) {
        return Valeur::make_seqarr(Kind::Array, {Stub_gmap_ml::build_ncell(c), std::move(x)}, nullptr);
    };
    Value q = t->make({pair(e, i(5)), pair(v, i(7))});
    const Qmf& x = of(q);
    EXPECT_EQ(size(x), 3);
    EXPECT_EQ(find(x, e).as_int(), 5);
    EXPECT_EQ(find(x, v).as_int(), 7);
    Ncell w = faces(e)[1];
    EXPECT_TRUE(find(x, w).is_undef());
    testing::internal::CaptureStderr();
    EXPECT_EQ(erreur([&] {
                  t->make({Valeur::make_seqarr(Kind::Array, {i(1), i(2)}, nullptr)});
              }).rfind("Error: expect a ncell and got :", 0),
              0u);
    testing::internal::GetCapturedStderr();
}

}  // namespace
