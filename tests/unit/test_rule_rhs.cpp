// The right-hand sides of transformation and patch rules, rewritten by the
// one front end under each notation: where the two read names alike, and
// the three points where they differ (what a parameter hides, the
// neighbourhood forms, the snapshot of a closure).
#include <gtest/gtest.h>

#include <string>

#include "patch/compile.h"
#include "system_test_support.h"
#include "topo/instancie_pat.h"
#include "vm/printer_term.h"
#include "vm/terme.h"

namespace {

using Instancie_pat::Notation;
using Terme::TermP;

TermP V(const std::string& x) { return Terme::id(x); }
TermP I(int n) { return Terme::cte(Value::of_int(n)); }
TermP A(const std::string& f, std::vector<TermP> args) { return Terme::app(V(f), std::move(args)); }
TermP L(const std::string& x, TermP body) { return Terme::abs(x, std::move(body)); }

std::string shown(const TermP& t) { return Printer_term::term_to_string(t); }

class RuleRhsTest : public ::testing::Test {
protected:
    void SetUp() override { SystemTest::start_once(); }
};

TEST_F(RuleRhsTest, TheTwoNotationsSideBySide) {
    // x is bound twice: slot 3 is the newer binding, slot 1 the older.
    const Instancie_pat::VarIndex index = Instancie_pat::indexation({"x", "y", "x"});
    // What a transformation reads, what a patch reads.
    struct Case {
        const char* what;
        TermP t;
        std::string trans, patch;
    };
    Case cases[] = {
        {"a variable reads its newest slot", V("x"), "($rule_env 3)", "($rule_env 3)"},
        {"self and 'self are the collection", A("f", {V("self"), V("'self")}), "(f ($rule_env 0) ($rule_env 0))",
         "(f ($rule_env 0) ($rule_env 0))"},
        {"an unbound name is a global", V("z"), "z", "z"},
        {"pos of a variable", A("pos", {V("y")}), "($rule_env -2)", "($rule_env -2)"},
        {"'pos of a variable", A("'pos", {V("y")}), "($rule_env -2)", "($rule_env -2)"},
        {"pos of two arguments stays a call", A("pos", {V("y"), V("x")}), "(pos ($rule_env 2) ($rule_env 3))",
         "(pos ($rule_env 2) ($rule_env 3))"},
        {"the assigned name is never rewritten", Terme::update("y", V("x")), "y := ($rule_env 3)",
         "y := ($rule_env 3)"},
        // A transformation's parameter hides both bindings of x, a patch's
        // only the newer.
        {"a parameter hides the variable", L("x", V("x")), "\\x.x", "\\x.($rule_env 1)"},
        {"a redex's abstraction is no closure", Terme::app(L("z", V("y")), {I(1)}), "(\\z.($rule_env 2) 1)",
         "(\\z.($rule_env 2) 1)"},
        // A transformation's closure takes the snapshot of its match.
        {"a closure", L("z", V("y")), "(\\$rule_env.\\z.($rule_env 2) ([funct] $rule_env))", "\\z.($rule_env 2)"},
        {"a closure that reads no variable", L("z", V("z")), "\\z.z", "\\z.z"},
        // The neighbourhood forms are a transformation's.
        {"neighbors of a variable", A("neighbors", {V("y")}), "('neighbors ($rule_env 0) ($rule_env -2))",
         "(neighbors ($rule_env 2))"},
        {"neighbors of an unbound name", A("neighbors", {V("z")}), "(neighbors z)", "(neighbors z)"},
        {"left of a variable", A("'left", {V("x")}), "('left ($rule_env 0) ($rule_env -3))", "('left ($rule_env 3))"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(Instancie_pat::bind_pvar(Notation::transformation(std::nullopt), index, c.t)), c.trans)
            << c.what;
        EXPECT_EQ(shown(Patch::bind_pvar(index, c.t)), c.patch) << c.what;
    }
    // Both compile the abstraction over the accessor.
    EXPECT_EQ(shown(Patch::prepare_rhs(index, V("y"))), "\\$rule_env.($rule_env 2)");
    EXPECT_EQ(shown(Instancie_pat::prepare_rhs(Notation::transformation(std::nullopt), Instancie_pat::RuleIndex(index),
                                               V("y"))),
              "\\$rule_env.($rule_env 2)");
}

TEST_F(RuleRhsTest, ARunIsRewrittenLikeTheNestedCallsItIs) {
    // A run is walked in a loop, not by recursion: each node is rewritten as
    // the one application it is, a node the notation takes over whole ends
    // the run, and a closure in it still takes the snapshot.
    const Instancie_pat::VarIndex index = Instancie_pat::indexation({"x", "y"});
    const Notation trans = Notation::transformation(std::nullopt);
    struct Case {
        const char* what;
        TermP t;
        std::string trans, patch;
    };
    Case cases[] = {
        {"a right run with variables and a closure",
         A("join", {V("x"), A("join", {L("z", V("y")), A("join", {I(1), V("y")})})}),
         "(join ($rule_env 1) (join (\\$rule_env.\\z.($rule_env 2) ([funct] $rule_env)) (join 1 ($rule_env 2))))",
         "(join ($rule_env 1) (join \\z.($rule_env 2) (join 1 ($rule_env 2))))"},
        {"a left run", A("endcons", {A("endcons", {A("endcons", {V("x"), I(1)}), V("y")}), I(2)}),
         "(endcons (endcons (endcons ($rule_env 1) 1) ($rule_env 2)) 2)",
         "(endcons (endcons (endcons ($rule_env 1) 1) ($rule_env 2)) 2)"},
        {"the run's head a variable", A("x", {I(1), A("x", {I(2), A("x", {I(3), V("y")})})}),
         "(($rule_env 1) 1 (($rule_env 1) 2 (($rule_env 1) 3 ($rule_env 2))))",
         "(($rule_env 1) 1 (($rule_env 1) 2 (($rule_env 1) 3 ($rule_env 2))))"},
        {"a node taken over whole inside the run",
         A("neighbor", {A("neighbor", {A("neighbor", {V("f"), V("z")}), V("x")}), I(5)}),
         "(neighbor ('neighbor ($rule_env 0) ($rule_env -1) (neighbor f z)) 5)",
         "(neighbor (neighbor (neighbor f z) ($rule_env 1)) 5)"},
        {"a node taken over whole at the end of the run",
         A("neighbor", {A("neighbor", {A("neighbor", {V("f"), V("y")}), I(4)}), I(5)}),
         "(neighbor (neighbor ('neighbor ($rule_env 0) ($rule_env -2) f) 4) 5)",
         "(neighbor (neighbor (neighbor f ($rule_env 2)) 4) 5)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(Instancie_pat::bind_pvar(trans, index, c.t)), c.trans) << c.what;
        EXPECT_EQ(shown(Patch::bind_pvar(index, c.t)), c.patch) << c.what;
    }
    // A run far deeper than a recursion could go.
    TermP run = V("y");
    for (int i = 0; i < 1 << 17; ++i) run = A("join", {V("x"), std::move(run)});
    TermP r = Instancie_pat::bind_pvar(trans, index, run);
    size_t n = 0;
    TermP t = r;
    for (; t->kind == Terme::TermKind::App && t->head()->name == "join"; t = t->args.back()) {
        ASSERT_EQ(shown(t->args.front()), "($rule_env 1)");
        ++n;
    }
    EXPECT_EQ(n, size_t{1} << 17);
    EXPECT_EQ(shown(t), "($rule_env 2)");
}

TEST_F(RuleRhsTest, TheCellularNeighbourhoodOfATransformation) {
    const Instancie_pat::VarIndex index = Instancie_pat::indexation({"x"});
    const Notation cells = Notation::transformation(std::make_pair(0, 2));
    struct Case {
        TermP t;
        std::string want;
    } cases[] = {
        {A("neighbors", {V("x")}), "('ccells ($rule_env 0) ($rule_env -1) 2)"},
        {A("neighborspos", {V("x")}), "('ccells ($rule_env -1) 2)"},
        // neighbor is no special form of the cellular kinds.
        {A("neighbor", {V("f"), V("x")}), "(neighbor f ($rule_env 1))"},
        {A("faces", {V("x")}), "('faces ($rule_env 0) ($rule_env -1))"},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(Instancie_pat::bind_pvar(cells, index, c.t)), c.want);
}

}  // namespace
