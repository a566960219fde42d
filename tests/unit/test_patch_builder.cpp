// The second notation's pattern builder, its matching order and its
// conversion to a sorted motif, driven by element specifications as the
// grammar hands them over.  Ids grow over the whole run, so cells are read
// by their names and ids only relative to each other.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/global.h"
#include "core/valeur.h"
#include "front/init.h"
#include "patch/patch.h"
#include "patch/pattern_builder.h"
#include "patch/schedule.h"
#include "vm/printer_term.h"
#include "vm/terme.h"
#include "system_test_support.h"
#include "error_test_support.h"

namespace {

using Patch::Connection;
using Patch::PeltSpec;
using Patch::PpatP;
using Terme::TermP;

class PatchBuilder : public ::testing::Test {
protected:
    void SetUp() override { SystemTest::start_once(); }
};

std::string text(const TermP& t) { return Printer_term::term_to_string(t); }

using ErrorTest::error_of;

// An element: value names, then the optional parts.
struct E {
    std::vector<std::string> vals;
    std::vector<std::string> poss = {};
    std::optional<Value> dim = std::nullopt;  // a constant dimension
    TermP dim_term = nullptr;                 // any other dimension term
    std::vector<std::string> dims = {};
    bool consumed = true;
    std::optional<Value> value = std::nullopt;
    std::optional<Value> position = std::nullopt;

    PeltSpec spec() const {
        PeltSpec s;
        s.value_part = {vals, value};
        s.position_part = {poss, position};
        s.dimension_part = {dims, dim ? Terme::cte(*dim) : dim_term};
        s.consumed = consumed;
        return s;
    }
};

E ctx(E e) {
    e.consumed = false;
    return e;
}
E dim(E e, int d) {
    e.dim = Value::of_int(d);
    return e;
}

// A pattern written element by element: a step is an element with its
// connection, a "/" guard or a ":" annotation.
struct Step {
    enum Kind { Elt, Guard, Type } kind;
    Connection k = Connection::Plus;
    E e = {};
    TermP t = nullptr;
    std::string type = {};
};
Step plus(E e) { return {Step::Elt, Connection::Plus, std::move(e)}; }
Step lt(E e) { return {Step::Elt, Connection::Lt, std::move(e)}; }
Step gt(E e) { return {Step::Elt, Connection::Gt, std::move(e)}; }
Step guard(TermP t) { return {Step::Guard, Connection::Plus, {}, std::move(t)}; }
Step type(std::string n) { return {Step::Type, Connection::Plus, {}, nullptr, std::move(n)}; }

PpatP build(const std::vector<Step>& steps) {
    PpatP p;
    for (const Step& s : steps) {
        switch (s.kind) {
            case Step::Elt: p = p ? Patch::make_plus_pat(p, s.k, s.e.spec()) : Patch::make_elt_pat(s.e.spec()); break;
            case Step::Guard: p = Patch::add_guard(p, s.t); break;
            case Step::Type: p = Patch::add_type(p, s.type); break;
        }
    }
    return p;
}
PpatP finalized(const std::vector<Step>& steps, TermP rule_guard = nullptr) {
    return Patch::finalize_pat(build(steps), std::move(rule_guard));
}

const Patch::Pelt& cell(const PpatP& p, const std::string& name) {
    for (const auto& [id, c] : p->cells)
        if (c->val_names.count(name)) return *c;
    throw std::runtime_error("no cell " + name);
}

std::string names_of(const PpatP& p, const Patch::IdSet& ids) {
    std::string r;
    for (int id : ids) r += (r.empty() ? "" : " ") + p->cell(id).name();
    return r;
}

std::string dim_of(const Patch::Pelt& c) { return c.dim ? std::to_string(*c.dim) : "?"; }

TermP x_ = Terme::id("x");
TermP gt_(const std::string& a, int n) {
    return Terme::op_apply2({}, "'>", Terme::id(a), Terme::cte(Value::of_int(n)));
}

// ---- the builder ----

TEST_F(PatchBuilder, ElementsWithoutNamesGetFreshOnesAndNeverMerge) {
    PpatP p = build({plus({{}}), plus({{}})});
    ASSERT_EQ(p->cells.size(), 2u);
    for (const auto& [id, c] : p->cells) {
        ASSERT_EQ(c->val_names.size(), 1u);
        EXPECT_EQ(c->name().rfind("$ppatid_", 0), 0u) << c->name();
    }
    EXPECT_NE(p->cells.begin()->second->name(), p->cells.rbegin()->second->name());
    // The ids follow each other, the last element's cell is last.
    EXPECT_EQ(p->cells.rbegin()->first, p->cells.begin()->first + 1);
    EXPECT_EQ(p->last, p->cells.rbegin()->first);
}

TEST_F(PatchBuilder, AnElementNamingACellMergesIntoIt) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        size_t cells;
        bool consumed;
        std::string dim;
    };
    std::vector<Case> cases = {
        {"x + x", {plus({{"x"}}), plus({{"x"}})}, 1, true, "?"},
        {"~x + x", {plus(ctx({{"x"}})), plus({{"x"}})}, 1, true, "?"},
        {"x + ~x", {plus({{"x"}}), plus(ctx({{"x"}}))}, 1, true, "?"},
        {"~x + ~x", {plus(ctx({{"x"}})), plus(ctx({{"x"}}))}, 1, false, "?"},
        {"x^1 + x", {plus(dim({{"x"}}, 1)), plus({{"x"}})}, 1, true, "1"},
        {"x + x^1", {plus({{"x"}}), plus(dim({{"x"}}, 1))}, 1, true, "1"},
        {"x as y + y", {plus({{"x", "y"}}), plus({{"y"}})}, 1, true, "?"},
        // Position and dimension names never merge.
        {"x.p + y.p", {plus({{"x"}, {"p"}}), plus({{"y"}, {"p"}})}, 2, true, "?"},
    };
    for (const Case& c : cases) {
        PpatP p = finalized(c.steps);
        ASSERT_EQ(p->cells.size(), c.cells) << c.what;
        const Patch::Pelt& x = cell(p, "x");
        EXPECT_EQ(x.consumed, c.consumed) << c.what;
        EXPECT_EQ(dim_of(x), c.dim) << c.what;
    }
}

TEST_F(PatchBuilder, MergingTwoCellsKeepsTheSmallerIdEverywhere) {
    // a < c, then b > d : T, then an element named both a and b.
    PpatP p = build(
        {plus({{"a"}}), lt({{"c"}}), plus({{"b"}}), gt({{"d"}}), type("T"), guard(Terme::id("b")), plus({{"b", "a"}})});
    ASSERT_EQ(p->cells.size(), 3u);
    const Patch::Pelt& ab = cell(p, "a");
    EXPECT_EQ(ab.val_names, (Patch::NameSet{"a", "b"}));
    EXPECT_EQ(ab.id, p->cells.begin()->first);
    EXPECT_EQ(p->last, ab.id);
    EXPECT_EQ(names_of(p, ab.cofaces), "c");  // the last "+" joins nothing
    EXPECT_EQ(names_of(p, cell(p, "c").rfaces), "a");
    EXPECT_EQ(names_of(p, ab.faces), "d");
    EXPECT_EQ(names_of(p, cell(p, "d").rcofaces), "a");
    // The type guard named d, the last cell before it; the merge renamed
    // nothing else.
    for (const auto& [id, g] : p->guards) {
        if (g->kind == Patch::Pguard::Kind::Type) {
            EXPECT_EQ(g->cell, cell(p, "d").id);
        }
    }
}

TEST_F(PatchBuilder, MergingRenamesTheCellsOfGuards) {
    // a : T, b ^ (k), then "a as b": both guards now name the merged cell,
    // and its guard set lists both once finalized.
    PpatP p =
        finalized({plus({{"a"}}), type("T"), plus({{"b"}, {}, std::nullopt, Terme::id("k")}), plus({{"a", "b"}})});
    ASSERT_EQ(p->cells.size(), 1u);
    const Patch::Pelt& c = cell(p, "a");
    ASSERT_EQ(p->guards.size(), 2u);
    for (const auto& [id, g] : p->guards) {
        EXPECT_EQ(g->cell, c.id);
        EXPECT_EQ(g->deps, Patch::IdSet{c.id});
    }
    EXPECT_EQ(c.guards.size(), 2u);
}

TEST_F(PatchBuilder, RefusalsInTheirOrder) {
    Value s = Value::string("s");
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::string error;
    };
    const std::string plus_clash = "Patch: make_plus_pat: inconsistent pattern definition (there exist some common ";
    std::vector<Case> cases = {
        {"x^\"s\"", {plus({{"x"}, {}, s})}, "Patch: make_elt: non integer dimension"},
        // The dimension is checked before the names.
        {"x.x^\"s\"", {plus({{"x"}, {"x"}, s})}, "Patch: make_elt: non integer dimension"},
        {"x.x",
         {plus({{"x"}, {"x"}})},
         "Patch: make_elt: inconsistent cell definition (there exist some common val identifiers and pos identifiers)"},
        // Value and dimension names of one element are not checked.
        {"x^1 as x", {plus({{"x"}, {}, Value::of_int(1), nullptr, {"x"}})}, "(no error)"},
        {"y + x^\"s\"", {plus({{"y"}}), plus({{"x"}, {}, s})}, "Patch: make_plus_pat: non integer dimension"},
        {"x.p + p", {plus({{"x"}, {"p"}}), plus({{"p"}})}, plus_clash + "val. identifiers and pos. identifiers)"},
        {"x^1 as d + d.d",
         {plus({{"x"}, {}, Value::of_int(1), nullptr, {"d"}}), plus({{"d"}, {"d"}})},
         plus_clash + "val. identifiers and pos. identifiers)"},
        {"x^1 as d + d",
         {plus({{"x"}, {}, Value::of_int(1), nullptr, {"d"}}), plus({{"d"}})},
         plus_clash + "val. identifiers and dim. identifiers)"},
        {"x^1 as d + y.d",
         {plus({{"x"}, {}, Value::of_int(1), nullptr, {"d"}}), plus({{"y"}, {"d"}})},
         plus_clash + "dim. identifiers and pos. identifiers)"},
        {"x^1 + x^2",
         {plus(dim({{"x"}}, 1)), plus(dim({{"x"}}, 2))},
         "Patch: merge_cell: inconsistent cell definition (incompatible dimensions)"},
        // Dimension before position before value.
        {"x^1.1 = 1 + x^2.2 = 2",
         {plus({{"x"}, {}, Value::of_int(1), nullptr, {}, true, Value::of_int(1), Value::of_int(1)}),
          plus({{"x"}, {}, Value::of_int(2), nullptr, {}, true, Value::of_int(2), Value::of_int(2)})},
         "Patch: merge_cell: inconsistent cell definition (incompatible dimensions)"},
        {"x.1 = 1 + x.2 = 2",
         {plus({{"x"}, {}, std::nullopt, nullptr, {}, true, Value::of_int(1), Value::of_int(1)}),
          plus({{"x"}, {}, std::nullopt, nullptr, {}, true, Value::of_int(2), Value::of_int(2)})},
         "Patch: merge_cell: inconsistent cell definition (incompatible positions)"},
        {"x = 1 + x = 2",
         {plus({{"x"}, {}, std::nullopt, nullptr, {}, true, Value::of_int(1)}),
          plus({{"x"}, {}, std::nullopt, nullptr, {}, true, Value::of_int(2)})},
         "Patch: merge_cell: inconsistent cell definition (incompatible values)"},
        {"x = 1 + x = 1",
         {plus({{"x"}, {}, std::nullopt, nullptr, {}, true, Value::of_int(1)}),
          plus({{"x"}, {}, std::nullopt, nullptr, {}, true, Value::of_int(1)})},
         "(no error)"},
        // Merging two cells meets the same checks.
        {"x^1 + y^2 + x as y",
         {plus(dim({{"x"}}, 1)), plus(dim({{"y"}}, 2)), plus({{"x", "y"}})},
         "Patch: merge_cell: inconsistent cell definition (incompatible dimensions)"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of([&] { finalized(c.steps); }), c.error) << c.what;
}

TEST_F(PatchBuilder, DimensionsAreInferredFromTheIncidences) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::string dims;  // name=dim of each cell, by id, or the error
    };
    std::vector<Case> cases = {
        {"a^0 < e > b", {plus(dim({{"a"}}, 0)), lt({{"e"}}), gt({{"b"}})}, "a=0 e=1 b=0"},
        {"a < e > b^0", {plus({{"a"}}), lt({{"e"}}), gt(dim({{"b"}}, 0))}, "a=0 e=1 b=0"},
        {"e^1 > a < f", {plus(dim({{"e"}}, 1)), gt({{"a"}}), lt({{"f"}})}, "e=1 a=0 f=1"},
        // A chain: each settled cell settles its neighbours next.
        {"a^0 < e > b < f > c",
         {plus(dim({{"a"}}, 0)), lt({{"e"}}), gt({{"b"}}), lt({{"f"}}), gt({{"c"}})},
         "a=0 e=1 b=0 f=1 c=0"},
        {"t^2 > e > v", {plus(dim({{"t"}}, 2)), gt({{"e"}}), gt({{"v"}})}, "t=2 e=1 v=0"},
        // Nothing reaches an unconnected cell.
        {"a^0 < e + z", {plus(dim({{"a"}}, 0)), lt({{"e"}}), plus({{"z"}})}, "a=0 e=1 z=?"},
        {"x < x", {plus({{"x"}}), lt({{"x"}})}, "x=?"},
        {"a^0 < e > b^2",
         {plus(dim({{"a"}}, 0)), lt({{"e"}}), gt(dim({{"b"}}, 2))},
         "Patch: dimension_inference: dimensions mismatch in b^2 (r)face of e^1"},
        {"e^1 < c^1",
         {plus(dim({{"e"}}, 1)), lt(dim({{"c"}}, 1))},
         "Patch: dimension_inference: dimensions mismatch in c^1 (r)coface of e^1"},
        {"x^1 < x", {plus(dim({{"x"}}, 1)), lt({{"x"}})}, "Patch: dimension_inference: x is in its own (r)faces"},
        {"x^1 > x", {plus(dim({{"x"}}, 1)), gt({{"x"}})}, "Patch: dimension_inference: x is in its own (r)faces"},
        // A self-incidence of a cell examined before its dimension is set.
        {"x < x + a^0 < x",
         {plus({{"x"}}), lt({{"x"}}), plus(dim({{"a"}}, 0)), lt({{"x"}})},
         "Patch: dimension_inference: x is in its own (r)faces"},
        // e is examined first, with two neighbours of known dimensions.
        {"e + a^0 < e + c^3 > e",
         {plus({{"e"}}), plus(dim({{"a"}}, 0)), lt({{"e"}}), plus(dim({{"c"}}, 3)), gt({{"e"}})},
         "Patch: dimension_inference: too many possibilities for e dimension: 1, 2, ..."},
    };
    for (const Case& c : cases) {
        std::string got;
        std::string err = error_of([&] {
            PpatP p = finalized(c.steps);
            for (const auto& [id, x] : p->cells) got += (got.empty() ? "" : " ") + x->name() + "=" + dim_of(*x);
        });
        EXPECT_EQ(err == "(no error)" ? got : err, c.dims) << c.what;
    }
}

TEST_F(PatchBuilder, FinalizeMapsNamesAndGuardDependencies) {
    // x.p ^1 as d : T / q > 0, y.p.q, a rule guard.
    TermP g1 = gt_("q", 0);
    TermP g2 = Terme::op_apply2({}, "'+", Terme::id("d"), Terme::id("nobody"));
    TermP g3 = Terme::cte(Valeur::vtrue);
    PpatP p = finalized({plus({{"x"}, {"p"}, Value::of_int(1), nullptr, {"d"}}), type("T"), plus({{"y"}, {"p", "q"}}),
                         guard(g1), guard(g2), guard(g3)},
                        x_);
    const Patch::Pelt& x = cell(p, "x");
    const Patch::Pelt& y = cell(p, "y");
    EXPECT_EQ(p->rule_guard, x_);
    // p names both: the larger id wins.  Dimension names are apart.
    EXPECT_EQ(p->name_map, (std::map<std::string, int>{{"p", y.id}, {"q", y.id}, {"x", x.id}, {"y", y.id}}));
    EXPECT_EQ(p->dim_map, (std::map<std::string, int>{{"d", x.id}}));
    std::vector<Patch::IdSet> deps;
    for (const auto& [id, g] : p->guards) deps.push_back(g->deps);
    // The type guard, q's guard, d's guard (a dimension name depends on its
    // cell), the constant guard.
    EXPECT_EQ(deps, (std::vector<Patch::IdSet>{{x.id}, {y.id}, {x.id}, {}}));
    EXPECT_EQ(x.guards.size(), 2u);
    EXPECT_EQ(y.guards.size(), 1u);
}

TEST_F(PatchBuilder, TypeAnnotationsGoToTheElementBeforeThem) {
    PpatP p1 = finalized({plus({{"x"}}), type("T"), plus({{"y"}})});
    PpatP p2 = finalized({plus({{"x"}}), plus({{"y"}}), type("T")});
    EXPECT_EQ(p1->guards.begin()->second->cell, cell(p1, "x").id);
    EXPECT_EQ(p2->guards.begin()->second->cell, cell(p2, "y").id);
}

TEST_F(PatchBuilder, NamesAreReadThroughTheElementName) {
    // x as y . p ^ 1 as d + z . q, the smallest value name x is the element.
    PpatP p = finalized({plus({{"x", "y"}, {"p"}, Value::of_int(1), nullptr, {"d"}}), plus({{"z"}, {"q"}})});
    auto bind = [&](std::vector<std::string> names) {
        std::vector<TermP> args;
        for (const std::string& n : names) args.push_back(Terme::id(n));
        return text(Patch::bind_pattern_names(p, Terme::app(Terme::id("f"), args)));
    };
    EXPECT_EQ(bind({"x", "y", "z"}), "(f x x z)");
    EXPECT_EQ(bind({"p", "q"}), "(f ('pos x) ('pos z))");
    EXPECT_EQ(bind({"d", "other"}), "(f ('dimension ('pos x)) other)");
    // A parameter hides the name.
    TermP lam = Terme::abs("y", Terme::app(Terme::id("g"), {Terme::id("y"), Terme::id("p")}));
    EXPECT_EQ(text(Patch::bind_pattern_names(p, lam)),
              text(Terme::abs("y", Terme::app(Terme::id("g"), {Terme::id("y"), Terme::op_apply1({}, "'pos", x_)}))));
    EXPECT_EQ(Patch::bind_pattern_names(p, nullptr), nullptr);
}

// ---- the schedule ----

std::string order_of(const PpatP& p) {
    std::string r;
    Patch::ScheduleP s = Patch::schedule(p);
    for (int id : s->order) r += (r.empty() ? "" : " ") + p->cell(id).name();
    return r;
}

TEST_F(PatchBuilder, EachCriterionDecidesInItsTurn) {
    using R = Patch::ScheduleRecord;
    R base;
    base.id = 5;
    auto with = [&](std::function<void(R&)> f, int id = 9) {
        R r = base;
        r.id = id;
        f(r);
        return r;
    };
    struct Case {
        const char* what;
        R first;
        R second;
    };
    std::vector<Case> cases = {
        {"a known position", with([](R& r) {
             r.position_known = true;
             r.matched_faces = 0;
         }),
         with(
             [](R& r) {
                 r.matched_faces = 3;
                 r.guards = 4;
             },
             1)},
        {"more matched neighbours", with([](R& r) {
             r.matched_rcofaces = 1;
             r.matched_cofaces = 1;
         }),
         with(
             [](R& r) {
                 r.matched_faces = 1;
                 r.guards = 4;
             },
             1)},
        {"more guards", with([](R& r) {
             r.guards = 2;
             r.unmatched_cofaces = 3;
         }),
         with([](R& r) { r.guards = 1; }, 1)},
        {"fewer unmatched cofaces and rcofaces", with([](R& r) { r.unmatched_cofaces = 1; }),
         with(
             [](R& r) {
                 r.unmatched_rcofaces = 2;
                 r.unmatched_faces = 5;
             },
             1)},
        {"more unmatched faces and rfaces", with([](R& r) {
             r.unmatched_faces = 1;
             r.unmatched_rfaces = 1;
         }),
         with([](R& r) { r.unmatched_faces = 1; }, 1)},
        {"the smaller id", with([](R&) {}, 2), with([](R&) {}, 3)},
    };
    for (const Case& c : cases) {
        EXPECT_LT(Patch::compare_criteria1(c.first, c.second), 0) << c.what;
        EXPECT_GT(Patch::compare_criteria1(c.second, c.first), 0) << c.what;
    }
    EXPECT_EQ(Patch::compare_criteria1(base, base), 0);
}

TEST_F(PatchBuilder, TheWalkFollowsTheCriteria) {
    Value v = Value::of_int(7);
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::string order;
    };
    std::vector<Case> cases = {
        {"one cell", {plus({{"x"}})}, "x"},
        // e alone has no cofaces; a and b then tie up to their ids.
        {"a < e > b", {plus({{"a"}}), lt({{"e"}}), gt({{"b"}})}, "e a b"},
        {"b > e < a", {plus({{"b"}}), gt({{"e"}}), lt({{"a"}})}, "b e a"},
        // A known position first, whatever the incidences.
        {"a < e > b.7",
         {plus({{"a"}}), lt({{"e"}}), gt({{"b"}, {}, std::nullopt, nullptr, {}, true, std::nullopt, v})},
         "b e a"},
        // More guards first.
        {"x + y / y", {plus({{"x"}}), plus({{"y"}}), guard(Terme::id("y"))}, "y x"},
        // e and f tie, e first by id; then a and b tie, a first by id, and
        // a leads to f before b is taken.
        {"a < e > b + a < f > b",
         {plus({{"a"}}), lt({{"e"}}), gt({{"b"}}), plus({{"a"}}), lt({{"f"}}), gt({{"b"}})},
         "e a f b"},
        {"x + y", {plus({{"x"}}), plus({{"y"}})}, "x y"},
        // A tree is finished before the next one starts: z, the least
        // candidate once the first tree is done, comes last.
        {"a < e + z + c < e", {plus({{"a"}}), lt({{"e"}}), plus({{"z"}}), plus({{"c"}}), lt({{"e"}})}, "e a c z"},
        {"x < x", {plus({{"x"}}), lt({{"x"}})}, "x"},
    };
    for (const Case& c : cases) {
        std::string got;
        std::string err = error_of([&] { got = order_of(finalized(c.steps)); });
        EXPECT_EQ(err == "(no error)" ? got : err, c.order) << c.what;
    }
}

// ---- the conversion ----

std::string guards_text(const Patch::EltRelations& r) {
    std::string s;
    for (const Patch::MotifGuard& g : r.guards)
        s += std::string(s.empty() ? "" : ", ") +
             (g.kind == Patch::MotifGuard::Kind::Char ? g.characteristic + " = " : "") + text(g.term);
    return s;
}

std::string list(const std::vector<std::string>& l) {
    std::string s = "[";
    for (size_t i = 0; i < l.size(); ++i) s += (i ? " " : "") + l[i];
    return s + "]";
}

// name filtered {guards} faceof rfaceof cofaceof rcofaceof, per element.
std::vector<std::string> motif_text(const PpatP& p) {
    std::vector<std::string> r;
    for (const auto& [name, e] : Patch::convert_for_compatibility(Patch::schedule(p), p)) {
        EXPECT_TRUE(e.tfaceof.empty() && e.trfaceof.empty() && e.tcofaceof.empty() && e.trcofaceof.empty());
        r.push_back(name + (e.filtered ? "" : " ~") + " {" + guards_text(e) + "} " + list(e.faceof) + list(e.rfaceof) +
                    list(e.cofaceof) + list(e.rcofaceof));
    }
    return r;
}

TEST_F(PatchBuilder, TheMotifListsEarlierElementsOnly) {
    using V = std::vector<std::string>;
    EXPECT_EQ(motif_text(finalized({plus({{"x"}})})), (V{"x {} [][][][]"}));
    EXPECT_EQ(motif_text(finalized({plus(ctx({{"a"}})), lt({{"e"}}), gt(ctx({{"b"}}))})),
              (V{"e {} [][][][]", "a ~ {} [][e][][]", "b ~ {} [e][][][]"}));
    // Two earlier elements, in decreasing id order.
    EXPECT_EQ(motif_text(finalized({plus({{"a"}}), lt({{"e"}}), gt({{"b"}}), plus({{"a"}}), lt({{"f"}}), gt({{"b"}})})),
              (V{"e {} [][][][]", "a {} [][e][][]", "f {} [][][a][]", "b {} [f e][][][]"}));
    // A cell among its own rfaces and cofaces lists itself.
    EXPECT_EQ(motif_text(finalized({plus({{"x"}}), lt({{"x"}})})), (V{"x {} [][x][x][]"}));
    // The element of a merged cell is its smallest value name.
    EXPECT_EQ(motif_text(finalized({plus({{"y", "b"}}), gt({{"x"}})})), (V{"b {} [][][][]", "x {} [b][][][]"}));
}

TEST_F(PatchBuilder, ConditionsComeInTheirOrder) {
    using V = std::vector<std::string>;
    Value seven = Value::of_int(7), eight = Value::of_int(8);
    // x ^ 1 . 7 = 8 / (x > 2) : T / (x > 1), with the rule guard apart.
    PpatP p = finalized({plus({{"x"}, {}, Value::of_int(1), nullptr, {}, true, eight, seven}), guard(gt_("x", 2)),
                         type("T"), guard(gt_("x", 1))},
                        gt_("x", 3));
    EXPECT_EQ(motif_text(p), (V{"x {dim = 1, ('== ('pos x) 7), ('== x 8), ('> x 2), (T x), ('> x 1)} [][][][]"}));
}

TEST_F(PatchBuilder, GuardsWaitForTheirLastCell) {
    using V = std::vector<std::string>;
    // Two trees: a guard naming both goes to the second; a guard naming no
    // cell to the first element; a type test to its cell.
    EXPECT_EQ(motif_text(finalized({plus({{"x"}}), plus({{"y"}}), type("T"),
                                    guard(Terme::op_apply2({}, "'<", x_, Terme::id("y"))), guard(gt_("k", 0))})),
              (V{"y {(T y), ('> k 0)} [][][][]", "x {('< x y)} [][][][]"}));
    // Without the type test, y has one guard less and x comes first by id.
    EXPECT_EQ(motif_text(finalized({plus({{"x"}}), plus({{"y"}}), guard(Terme::op_apply2({}, "'<", x_, Terme::id("y"))),
                                    guard(gt_("k", 0))})),
              (V{"x {('> k 0)} [][][][]", "y {('< x y)} [][][][]"}));
    // Names of a cell read through its element name, in placed guards and
    // dimension guards alike.
    EXPECT_EQ(motif_text(finalized(
                  {plus({{"x", "z"}, {"p"}}), guard(Terme::op_apply2({}, "'==", Terme::id("z"), Terme::id("p")))})),
              (V{"x {('== x ('pos x))} [][][][]"}));
}

TEST_F(PatchBuilder, DimensionGuardsTestTheirOwnCell) {
    using V = std::vector<std::string>;
    // x ^ (k): a characteristic of x.  y ^ (d) with d the dimension name
    // of x: it depends on both and, placed at x, becomes a comparison of
    // y's dimension.
    TermP k = Terme::id("k");
    EXPECT_EQ(motif_text(finalized({plus({{"x"}, {}, std::nullopt, k})})), (V{"x {dim = k} [][][][]"}));
    PpatP p = finalized({plus({{"y"}, {}, std::nullopt, Terme::id("d")}), guard(Terme::id("y")),
                         plus({{"x"}, {}, Value::of_int(2), nullptr, {"d"}})});
    EXPECT_EQ(motif_text(p),
              (V{"y {y} [][][][]", "x {dim = 2, ('== ('dimension ('pos y)) ('dimension ('pos x)))} [][][][]"}));
}

}  // namespace
