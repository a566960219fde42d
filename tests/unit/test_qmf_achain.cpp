// An abstract chain to a quasi-manifold: the chain's coefficients found on
// the cells of the map that its flags make, the vertex positions, the
// quasi-manifold given (its tables, its frozen map) receiving the cells,
// the refusals made before any dart; and the surface name of a volume
// that shares a vertex with another one.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cells/core_qmf_achain.h"
#include "core/global.h"
#include "gmap/native/stub_gmap_ml.h"
#include "system_test_support.h"

namespace {

using namespace Core_achain;
namespace Ml = Stub_gmap_ml;

class QmfOfAchain : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SystemTest::start_once(); }
};

std::string refusal(const std::function<void()>& f) {
    try {
        f();
    } catch (const Global::Erreur& e) {
        return e.msg;
    }
    return "(accepted)";
}

int darts_of(Ml::SGMapVertex* g) {
    int n = 0;
    std::unique_ptr<Ml::Coverage> c = Ml::ml_all_coverage(g);
    for (; Ml::ml_cont_coverage(*c); Ml::ml_next_dart(*c)) ++n;
    Ml::ml_delete_coverage(c);
    return n;
}

// The x coordinate of a vertex cell.
double x_of(const Ml::Ncell& v) { return Ml::ml_get_coord_from_vertex(v)[0]; }

// The sorted x coordinates of the vertices of a cell.
std::vector<double> xs_below(const Ml::Ncell& c) {
    std::vector<double> r;
    for (const Ml::Ncell& v : Core_qmf::icells(c, 0)) r.push_back(x_of(v));
    std::sort(r.begin(), r.end());
    return r;
}

// The vertex x of the coefficient n: the coefficient's value itself.
std::array<double, 3> along_x(const Value& v) { return {static_cast<double>(v.as_int()), 0.0, 0.0}; }

TEST_F(QmfOfAchain, TriangleCoefficientsLandOnTheirCells) {
    // Vertices a (1) and b (2) bound, c free; the three edges and the face
    // bound.
    Acell* a = new_vertex();
    Acell* b = new_vertex();
    Acell* c = new_vertex();
    Acell* ab = new_edge(a, b);
    Acell* bc = new_edge(b, c);
    Acell* ca = new_edge(c, a);
    Acell* t = new_face(ab, bc, ca);
    Table ac(11);
    std::vector<std::pair<Acell*, int>> bound = {{a, 1}, {b, 2}, {ab, 12}, {bc, 20}, {ca, 10}, {t, 7}};
    for (auto& [cell, n] : bound) add_no_freeze(ac, cell, Value::of_int(n));

    Ml::SGMapVertex* g = Ml::ml_create_gmap();
    Core_qmf::Qmf q = Core_qmf::create_qmf(g, 0);  // frozen, one table
    int calls = 0;
    Core_qmf::Qmf r = to_qmf(
        [&](const Value& v) {
            ++calls;
            return along_x(v);
        },
        ac, q);

    EXPECT_EQ(darts_of(g), 6);
    // Two flags through each bound vertex: the free vertex asks nothing.
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(r.dim, 2);
    EXPECT_EQ(r.g, g);
    EXPECT_EQ(Core_qmf::size(r), 6);
    // The record given keeps its dimension but shares its table 0.
    EXPECT_EQ(q.dim, 0);
    EXPECT_EQ(Core_qmf::size(q), 2);

    // Each key is a normal form, and its value is the coefficient of the
    // chain cell with the same vertices.
    std::map<std::vector<double>, int> expected = {{{1}, 1},     {{2}, 2},     {{1, 2}, 12},
                                                   {{0, 2}, 20}, {{0, 1}, 10}, {{0, 1, 2}, 7}};
    Core_qmf::iter(
        [&](const Ml::Ncell& k, const Value& v) {
            EXPECT_EQ(k.dart.serial, Ml::ml_normal_form(k).dart.serial);
            std::vector<double> at = xs_below(k);
            ASSERT_TRUE(expected.count(at)) << k.dim;
            EXPECT_EQ(v.as_int(), expected[at]) << k.dim;
            expected.erase(at);
        },
        r);
    EXPECT_TRUE(expected.empty());
}

TEST_F(QmfOfAchain, RefusalsComeBeforeAnyDart) {
    Ml::SGMapVertex* g = Ml::ml_create_gmap();
    Core_qmf::Qmf q = Core_qmf::new_qmf(g);
    auto origin = [](const Value&) { return std::array<double, 3>{0.0, 0.0, 0.0}; };

    Table empty(11);
    EXPECT_EQ(refusal([&] { to_qmf(origin, empty, q); }), "Error: Core_achain: toQmf: no vertex below the achain");

    // An edge with no vertex, beside a vertex that has flags.
    Table bare(11);
    add_no_freeze(bare, new_vertex(), Value());
    add_no_freeze(bare, new_acell(1, {}, {}), Value());
    EXPECT_EQ(refusal([&] { to_qmf(origin, bare, q); }),
              "Error: Core_achain: toQmf: a cell of the achain has no vertex below it");

    // A triangle with an edge hanging from one of its vertices: flags of
    // two lengths.
    Acell* a = new_vertex();
    Acell* b = new_vertex();
    Acell* c = new_vertex();
    Acell* t = new_face(new_edge(a, b), new_edge(b, c), new_edge(c, a));
    new_edge(a, new_vertex());
    Table impure(11);
    add_no_freeze(impure, t, Value());
    EXPECT_EQ(refusal([&] { to_qmf(origin, impure, q); }),
              "Error: Core_achain: toQmf: the complex around the achain is not pure");

    EXPECT_EQ(darts_of(g), 0);
    EXPECT_EQ(Core_qmf::size(q), 0);
}

TEST_F(QmfOfAchain, SurfaceNameIsTheVolumesOwn) {
    // A closed tetrahedron and an open volume of one triangle on its last
    // vertex, whose edges were linked to that vertex first: the last
    // coface stored, so the last flag built through the vertex is the open
    // volume's.
    Acell* v[4];
    for (Acell*& x : v) x = new_vertex();
    Acell* p = new_vertex();
    Acell* q = new_vertex();
    Acell* vp = new_edge(v[3], p);
    Acell* qv = new_edge(q, v[3]);
    Acell* open = new_acell(3, {new_face(vp, new_edge(p, q), qv)}, {});
    Acell* e[4][4] = {};
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) e[i][j] = new_edge(v[i], v[j]);
    Cells faces;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            for (int k = j + 1; k < 4; ++k) faces.push_back(new_face(e[i][j], e[j][k], e[i][k]));
    Acell* tetra = new_acell(3, faces, {});

    const std::string sphere = get_surface_name(tetra);
    EXPECT_EQ(sphere, "S(0,0,0): Sph\xE8re");
    EXPECT_NE(get_surface_name(open), sphere);
}

}  // namespace
