// The patch topology of quasi-manifolds where scripts cannot look: the
// incidence walks against the marking queries of the cells' core, the
// neighbours and cones of the matcher, the darts of a rewritten map, the
// marks and direct-information slots of the argument's map after
// rewritings that succeed and fail, and the refusals a head keeps until the
// map is sewn.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cells/core_qmf.h"
#include "cells/type_qmf.h"
#include "coll/seq.h"
#include "coll/type_seq.h"
#include "core/global.h"
#include "front/init.h"
#include "patch/patch.h"
#include "patch/ptopo_qmf.h"
#include "vm/terme.h"
#include "parser_test_support.h"
#include "system_test_support.h"

namespace {

namespace Ml = Stub_gmap_ml;
using Core_qmf::Ncell;
using Patch::Motif;
using Patch::MotifElt;
using Patch::MotifGuard;
using Ptopology::Pos;

Value I(int i) { return Value::of_int(i); }

// One consumed element x with a guard, rewritten to rhs.
Patch::PatchRules rule(MotifGuard g, Value rhs) {
    Motif m;
    m.elements = {MotifElt{"x", true, {std::move(g)}, false}};
    return {Patch::PatchRule{std::nullopt, Patch::reordonne(m), Terme::emtpy_rule_property(), Terme::cte(rhs),
                             Terme::cte(Value::of_bool(true))}};
}

// A closed tetrahedron on a map of its own, frozen, and a quasi-manifold
// holding each of its cells valued by its dimension.
struct Tetra {
    Ml::SGMapVertex* g = Ml::ml_create_gmap();
    Ncell vol = Ml::ml_new_ncell(g, 3);
    Core_qmf::Qmf q = Core_qmf::create_qmf(g, 3);
    Tetra() {
        Core_qmf::add_ncell(q, vol, I(3));
        Core_qmf::iter([&](const Ncell& c, const Value&) { Core_qmf::replace(q, c, I(c.dim)); }, q);
    }
    Value value() const { return Core_qmf::make_value(q, Type_qmf::qmf()); }
    std::vector<Ncell> cells(int d) const {
        std::vector<Ncell> r;
        Core_qmf::iter_d(
            d, [&](const Ncell& c, const Value&) { r.push_back(c); }, q);
        return r;
    }
};

int darts(Ml::SGMapVertex* g) {
    int n = 0;
    for (GMap3d::CDart* x = g->map().getFirstDart(); x != nullptr; x = x->getNext()) ++n;
    return n;
}

TEST(PtopoQmf, TheIncidenceWalksAnswerAsTheMarkingQueries) {
    SystemTest::start_once();
    Tetra t;
    ASSERT_EQ(Core_qmf::size(t.q), 15);
    for (int k = 0; k <= 3; ++k)
        for (const Ncell& c : t.cells(k))
            for (int d = 0; d <= 3; ++d) {
                SCOPED_TRACE("a cell of dimension " + std::to_string(k) + ", incident cells of " + std::to_string(d));
                std::vector<Ncell> fast = Ptopo_qmf::icells(c, d);
                std::vector<Ncell> marking = Core_qmf::icells(c, d);
                ASSERT_EQ(fast.size(), marking.size());
                for (size_t i = 0; i < fast.size(); ++i) {
                    EXPECT_EQ(fast[i].dart.serial, marking[i].dart.serial);
                    EXPECT_EQ(fast[i].dim, d);
                }
            }
    EXPECT_EQ(t.g->map().getNbUsedMarks(), 0);
}

TEST(PtopoQmf, NeighboursConesAndPositions) {
    SystemTest::start_once();
    Tetra t;
    Ptopo_qmf::ptopo_qmf topo(t.value());
    Ncell f = t.cells(2).front();
    Pos pf = topo.pos_of(f);
    ASSERT_GE(pf, 0);
    std::vector<Pos> seen;
    auto collect = [&](Pos p) {
        seen.push_back(p);
        return false;
    };
    Ptopology::Visit v(collect);
    topo.iter_faces(v, pf);
    ASSERT_EQ(seen.size(), 3u);
    for (Pos e : seen) {
        EXPECT_EQ(topo.dimension(e), 1);
        EXPECT_TRUE(topo.isFaceOf(e, pf));
        EXPECT_TRUE(topo.isCoFaceOf(pf, e));
        EXPECT_FALSE(topo.isFaceOf(pf, e));
    }
    seen.clear();
    topo.iter_cofaces(v, pf);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(topo.dimension(seen[0]), 3);
    // A vertex is a face of no face: dimensions one apart only.
    Pos pv = topo.pos_of(t.cells(0).front());
    EXPECT_FALSE(topo.isFaceOf(pv, pf));
    // The cone of the volume: its 4 faces, 6 edges and 4 vertices, all used.
    Pos pw = topo.pos_of(t.vol);
    std::vector<Pos> cone;
    topo.cone_to_use(pw, cone);
    EXPECT_EQ(cone.size(), 14u);
    for (Pos p : cone) {
        EXPECT_LT(topo.dimension(p), 3);
        EXPECT_TRUE(topo.used(p));
    }
    // Another dart of a cell names the same position.
    Ncell other{f.g, Ml::ml_alpha(f.g, f.dart, 0), 2};
    EXPECT_NE(other.dart.serial, f.dart.serial);
    EXPECT_EQ(topo.pos_of(other), pf);
    // A cell of another map is no position.
    Tetra u;
    EXPECT_EQ(topo.pos_of(u.vol), -1);
}

// A specification: (cell, value, [dim, faces, rfaces, cofaces, rcofaces])
// groups.
Value group(Value cell, Value v, int dim, std::vector<Value> faces, std::vector<Value> cofaces) {
    return Seq::make(
        {std::move(cell), std::move(v),
         Seq::make({I(dim), Seq::make(std::move(faces)), Seq::empty(), Seq::make(std::move(cofaces)), Seq::empty()})},
        Type_seq::pRhsSpec());
}

Value S(const std::string& s) { return Value::symbol(s); }

// A walk hands a cell out under the dart it met it through: its text and
// value as a position are that name's, its own walks start from that dart,
// and it shares the state and value of the cell's position.
TEST(PtopoQmf, ACellMetThroughAnotherDartIsANameOfItsPosition) {
    SystemTest::start_once();
    Tetra t;
    Ptopo_qmf::ptopo_qmf topo(t.value());
    std::vector<Pos> seen;
    auto collect = [&](Pos p) {
        seen.push_back(p);
        return false;
    };
    Ptopology::Visit v(collect);
    auto serials = [](const std::vector<Ncell>& l) {
        std::vector<uint64_t> r;
        for (const Ncell& c : l) r.push_back(c.dart.serial);
        return r;
    };
    int other_names = 0;
    for (int k = 1; k <= 3; ++k)
        for (const Ncell& c : t.cells(k)) {
            Pos pc = topo.pos_of(c);
            seen.clear();
            topo.iter_faces(v, pc);
            std::vector<Ncell> expected = Core_qmf::faces(topo.cell(pc));
            ASSERT_EQ(seen.size(), expected.size());
            for (size_t i = 0; i < seen.size(); ++i) {
                Pos e = seen[i];
                const Ncell& met = expected[i];
                EXPECT_EQ(topo.cell(e).dart.serial, met.dart.serial);
                EXPECT_EQ(topo.prpos(e), Core_qmf::string_of_ncell(met));
                EXPECT_EQ(Ml::get_ncell(topo.vyr_value_from_pos(e)).dart.serial, met.dart.serial);
                Pos own = topo.pos_of(met);
                EXPECT_EQ(topo.state_slot(e), own);
                EXPECT_EQ(topo.get_value_from_pos(e).as_int(), k - 1);
                if (e == own) continue;
                ++other_names;
                // The state is the cell's, whichever name changes it.
                topo.filter(e);
                EXPECT_EQ(topo.state(own), Ptopology::Usage::PosFiltered1);
                topo.unfilter(own);
                EXPECT_EQ(topo.state(e), Ptopology::Usage::PosFree);
                // Its cofaces are walked from the dart it was met through.
                std::vector<Pos> up;
                auto collect_up = [&](Pos p) {
                    up.push_back(p);
                    return false;
                };
                Ptopology::Visit vu(collect_up);
                topo.iter_cofaces(vu, e);
                std::vector<uint64_t> got;
                for (Pos p : up) got.push_back(topo.cell(p).dart.serial);
                EXPECT_EQ(got, serials(Core_qmf::cofaces(met)));
            }
        }
    EXPECT_GT(other_names, 0);
}

TEST(PtopoQmf, ANewTetrahedronIsTwentyFourDartsClosedButForAlpha3) {
    SystemTest::start_once();
    // A lone vertex, replaced by a tetrahedron of new cells: vertices p0..p3,
    // edges eij, faces fk (the face without pk), the volume w.
    Ml::SGMapVertex* g = Ml::ml_create_gmap();
    Ncell v = Ml::ml_new_ncell(g, 0);
    Core_qmf::Qmf q = Core_qmf::create_qmf(g, 3);
    Core_qmf::add(q, v, I(0));
    std::vector<Value> groups;
    auto p = [](int i) { return S('p' + std::to_string(i)); };
    auto e = [](int i, int j) { return S('e' + std::to_string(std::min(i, j)) + std::to_string(std::max(i, j))); };
    for (int i = 0; i < 4; ++i) groups.push_back(group(p(i), I(0), 0, {}, {}));
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) groups.push_back(group(e(i, j), I(1), 1, {p(i), p(j)}, {}));
    for (int k = 0; k < 4; ++k) {
        std::vector<int> c;
        for (int i = 0; i < 4; ++i)
            if (i != k) c.push_back(i);
        groups.push_back(
            group(S('f' + std::to_string(k)), I(2), 2, {e(c[0], c[1]), e(c[1], c[2]), e(c[0], c[2])}, {S("w")}));
    }
    groups.push_back(group(S("w"), I(3), 3, {}, {}));
    Value spec = Seq::make(std::move(groups), Type_seq::pRhsSpec());
    Value r =
        Patch::patch(rule(MotifGuard::chr("dim", Terme::cte(I(0))), spec))(Core_qmf::make_value(q, Type_qmf::qmf()));
    const Core_qmf::Qmf& out = Core_qmf::of(r);
    ASSERT_NE(out.g, g);
    EXPECT_EQ(out.dim, 3);
    EXPECT_EQ(darts(out.g), 24);
    EXPECT_TRUE(Ml::ml_check_gmap(out.g));
    for (GMap3d::CDart* x = out.g->map().getFirstDart(); x != nullptr; x = x->getNext()) {
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(x->isFree(i));
        EXPECT_TRUE(x->isFree(3));
    }
    int per_dim[4] = {Core_qmf::size_d(0, out), Core_qmf::size_d(1, out), Core_qmf::size_d(2, out),
                      Core_qmf::size_d(3, out)};
    EXPECT_EQ(per_dim[0], 4);
    EXPECT_EQ(per_dim[1], 6);
    EXPECT_EQ(per_dim[2], 4);
    EXPECT_EQ(per_dim[3], 1);
    Core_qmf::iter([&](const Ncell& c, const Value& x) { EXPECT_EQ(x.as_int(), c.dim); }, out);
    // The argument keeps its one dart and its value.
    EXPECT_EQ(darts(g), 1);
    EXPECT_EQ(Core_qmf::size(q), 1);
}

// Two tetrahedra sewn along one face f, each cell valued by its dimension.
struct TwoTetra {
    Ml::SGMapVertex* g = Ml::ml_create_gmap();
    Ncell v1 = Ml::ml_new_ncell(g, 3);
    Ncell v2 = Ml::ml_new_ncell(g, 3);
    Core_qmf::Qmf q;
    TwoTetra() {
        g->map().topoSew3(v1.dart.p, v2.dart.p);
        q = Core_qmf::create_qmf(g, 3);
        Core_qmf::add_ncell(q, v1, I(3));
        Core_qmf::add_ncell(q, v2, I(3));
        Core_qmf::iter([&](const Ncell& c, const Value&) { Core_qmf::replace(q, c, I(c.dim)); }, q);
    }
    Value value() const { return Core_qmf::make_value(q, Type_qmf::qmf()); }
    // A volume replaced by a new one valued x, on the old volume's faces.
    Value new_volume_on(const Ncell& v, int x) const {
        std::vector<Value> faces;
        for (const Ncell& f : Ptopo_qmf::icells(v, 2)) faces.push_back(Ml::build_ncell(f));
        return group(S("w"), I(x), 3, faces, {});
    }
};

// The guard of the element x at the cell c: pos(x) == c.
MotifGuard at(const Ncell& c) {
    return MotifGuard::cond(Terme::app(Terme::id("'=="), {Terme::app(Terme::id("pos"), {Terme::id("x")}),
                                                          Terme::cte(Ml::build_ncell(Core_qmf::nf(c)))}));
}

// The darts of the map sewn to another by alpha 3.
int sewn3(Ml::SGMapVertex* g) {
    int n = 0;
    for (GMap3d::CDart* x = g->map().getFirstDart(); x != nullptr; x = x->getNext()) n += x->isFree(3) ? 0 : 1;
    return n;
}

TEST(PtopoQmf, ANewVolumeIsSewnByAlpha3ToTheCopiedNeighbour) {
    SystemTest::start_once();
    TwoTetra t;
    ASSERT_EQ(Core_qmf::size(t.q), 5 + 9 + 7 + 2);
    ASSERT_EQ(sewn3(t.g), 12);
    Value r = Patch::patch(rule(at(t.v1), t.new_volume_on(t.v1, 9)))(t.value());
    const Core_qmf::Qmf& out = Core_qmf::of(r);
    ASSERT_NE(out.g, t.g);
    // The second volume's 24 darts copied, the new volume's 24 made; the six
    // on the shared face sewn by alpha 3 to the copies.
    EXPECT_EQ(darts(out.g), 48);
    EXPECT_EQ(sewn3(out.g), 12);
    EXPECT_TRUE(Ml::ml_check_gmap(out.g));
    EXPECT_EQ(Core_qmf::size_d(0, out), 5);
    EXPECT_EQ(Core_qmf::size_d(1, out), 9);
    EXPECT_EQ(Core_qmf::size_d(2, out), 7);
    EXPECT_EQ(Core_qmf::size_d(3, out), 2);
    int nine = 0;
    Core_qmf::iter([&](const Ncell& c, const Value& x) { nine += c.dim == 3 && x.as_int() == 9; }, out);
    EXPECT_EQ(nine, 1);
}

TEST(PtopoQmf, TwoNewVolumesOnBothSidesOfAFaceAreSewnAcrossInstances) {
    SystemTest::start_once();
    TwoTetra t;
    Patch::PatchRules rules = rule(at(t.v1), t.new_volume_on(t.v1, 9));
    rules.push_back(rule(at(t.v2), t.new_volume_on(t.v2, 8)).front());
    Value r = Patch::patch(rules)(t.value());
    const Core_qmf::Qmf& out = Core_qmf::of(r);
    // Nothing copied: the 48 darts are new, the six pairs on the shared face
    // sewn by alpha 3 by the second instance to the first's.
    EXPECT_EQ(darts(out.g), 48);
    EXPECT_EQ(sewn3(out.g), 12);
    EXPECT_TRUE(Ml::ml_check_gmap(out.g));
    EXPECT_EQ(Core_qmf::size_d(0, out), 5);
    EXPECT_EQ(Core_qmf::size_d(1, out), 9);
    EXPECT_EQ(Core_qmf::size_d(2, out), 7);
    EXPECT_EQ(Core_qmf::size_d(3, out), 2);
    int sum = 0;
    Core_qmf::iter_d(
        3, [&](const Ncell&, const Value& x) { sum += x.as_int(); }, out);
    EXPECT_EQ(sum, 17);
    // The argument's map keeps its darts and its one sewn face.
    EXPECT_EQ(darts(t.g), 48);
    EXPECT_EQ(sewn3(t.g), 12);
}

TEST(PtopoQmf, AQuasiManifoldOfOneVolumeIsPatched) {
    SystemTest::start_once();
    Tetra t;
    Core_qmf::Qmf only = Core_qmf::create_qmf(t.g, 3);
    Core_qmf::add(only, t.vol, I(5));
    ASSERT_EQ(Core_qmf::size(only), 1);
    Value r =
        Patch::patch(rule(MotifGuard::chr("dim", Terme::cte(I(3))), I(6)))(Core_qmf::make_value(only, Type_qmf::qmf()));
    const Core_qmf::Qmf& out = Core_qmf::of(r);
    EXPECT_EQ(Core_qmf::size(out), 1);
    EXPECT_EQ(Core_qmf::find(out, t.vol).as_int(), 6);
}

TEST(PtopoQmf, TheArgumentsMarksAndSlotsAreGivenBackOnEveryPath) {
    SystemTest::start_once();
    Tetra t;
    const int marks = t.g->map().getNbUsedMarks();
    const int slots = t.g->map().getNbUsedDirectInfos();
    Ncell e = t.cells(1).front();
    Ncell a = t.cells(0).front();
    // The volume consumed, and in its place a new edge made of the old
    // vertex a and a new one: its flags are too short (the edge has no face).
    Value too_short = group(S("n"), I(1), 1, {Ml::build_ncell(a), S("m")}, {});
    // A new face on an old edge and the consumed volume, made again.
    Value fine = group(S("t"), I(2), 2, {Ml::build_ncell(e)}, {Ml::build_ncell(t.vol)});
    struct Case {
        const char* what;
        Value rhs;
        bool fails;
    };
    const Case cases[] = {{"a short flag", too_short, true}, {"a new face", fine, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 12; ++round) {
            bool failed = false;
            Value r;
            try {
                r = Patch::patch(rule(MotifGuard::chr("dim", Terme::cte(I(3))), c.rhs))(t.value());
            } catch (const Global::Erreur&) {
                failed = true;
            }
            EXPECT_EQ(failed, c.fails);
            EXPECT_EQ(t.g->map().getNbUsedMarks(), marks);
            EXPECT_EQ(t.g->map().getNbUsedDirectInfos(), slots);
            // The result's own map, which the instances marked cells of, is
            // handed over with no mark taken.
            if (!failed) {
                const Core_qmf::Qmf& out = Core_qmf::of(r);
                ASSERT_NE(out.g, t.g);
                EXPECT_EQ(out.g->map().getNbUsedMarks(), 0);
            }
        }
    }
    // Every mark came back clear: reserved again, none reads on any dart.
    std::vector<int> all;
    while (t.g->map().getNbUsedMarks() < GMap3d::NB_MARKS) all.push_back(t.g->map().getNewMark());
    for (GMap3d::CDart* x = t.g->map().getFirstDart(); x != nullptr; x = x->getNext())
        for (int m : all) EXPECT_FALSE(t.g->map().isMarked(x, m));
    for (int m : all) t.g->map().freeMark(m);
    EXPECT_EQ(Core_qmf::size(t.q), 15);
}

// A head of several elements keeps its refusals while the links of the
// map stay, and asks them again once a right-hand side has sewn what a
// refused candidate reads.  No builtin sews a frozen map: the sewing here
// goes to the layer beneath the frozen-map rule.  Three lone edges, r
// first in the visiting order: the others each have a vertex valued 7,
// which the rule's head e asks for; once the first of them is matched, its
// right-hand side sews r to the lone vertex z, valued 7 and older than r,
// so that r has it for a face and is matched before the third edge.
TEST(PtopoQmf, ARefusalOfSeveralElementsIsAskedAgainOnceTheMapIsSewn) {
    ParserTest::setup();
    std::function<void()> on_match;
    Environnement::addenv("on_match", true, Valeur::fun_1([&](const Value&) {
                              on_match();
                              return I(100);
                          }));
    const Value rule =
        Compile::eval(ParserTest::Reader("patch ( e : [dim = 1] > ~v when v == 7 => on_match(e) ) ;;").next().term);
    for (bool sew : {false, true}) {
        SCOPED_TRACE(sew ? "sewn" : "not sewn");
        Ml::SGMapVertex* g = Ml::ml_create_gmap();
        const Ncell z = Ml::ml_new_ncell(g, 0);
        std::vector<Ncell> edges;
        for (int k = 0; k < 3; ++k) edges.push_back(Ml::ml_new_ncell(g, 1));
        Core_qmf::Qmf q = Core_qmf::create_qmf(g, 3);
        for (const Ncell& e : edges) Core_qmf::add(q, e, I(1));
        std::vector<Ncell> order;
        Core_qmf::iter_d(
            1, [&](const Ncell& c, const Value&) { order.push_back(c); }, q);
        ASSERT_EQ(order.size(), 3u);
        const Ncell r = order[0];
        Core_qmf::add(q, z, I(7));
        for (const Ncell& e : order) {
            const Ncell ends[2] = {{g, e.dart, 0}, {g, Ml::ml_alpha(g, e.dart, 0), 0}};
            Core_qmf::add(q, ends[0], I(0));
            Core_qmf::add(q, ends[1], I(e.dart.serial == r.dart.serial ? 0 : 7));
        }
        int matches = 0;
        on_match = [&] {
            if (sew && matches == 0) Ml::ml_sew(g, r.dart, z.dart, 1);
            ++matches;
        };
        const Value out = rule.as_funct()->call(Core_qmf::make_value(q, Type_qmf::qmf()));
        EXPECT_EQ(matches, sew ? 3 : 2);
        std::vector<int> values;
        for (const Ncell& e : order) values.push_back(Core_qmf::find(Core_qmf::of(out), e).as_int());
        EXPECT_EQ(values, (std::vector<int>{sew ? 100 : 1, 100, 100}));
    }
}

}  // namespace
