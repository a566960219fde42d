// The hashed index of the rewritings (Rebind::Table): lookups that agree
// with the index's own, the pairs a parameter hides while the walk is in
// its body, and the lookups after the walk has left it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "patch/compile.h"
#include "system_test_support.h"
#include "topo/instancie_pat.h"
#include "vm/printer_term.h"
#include "vm/rebind.h"
#include "vm/terme.h"

namespace {

using Rebind::Hiding;
using Rebind::Index;
using Rebind::Table;
using Terme::TermP;

// x is bound three times, newest first; y once.
const Index kIndex = {{"x", 5}, {"y", 4}, {"x", 3}, {"x", 1}, {"self", 0}};

TEST(RebindTable, FindsWhatTheIndexFinds) {
    Table table(kIndex);
    for (const char* name : {"x", "y", "self", "z", ""})
        EXPECT_EQ(table.find(name), Rebind::lookup(kIndex, name)) << name;
    Index empty;
    EXPECT_EQ(Table(empty).find("x"), std::nullopt);
}

TEST(RebindTable, EveryPairIsHiddenUntilTheScopeEnds) {
    Table table(kIndex);
    {
        Table::Shadow hidden(table, "x", Hiding::EveryPair);
        EXPECT_EQ(table.find("x"), std::nullopt);
        EXPECT_EQ(table.find("y"), 4);
        {
            // Hiding again what is hidden changes nothing, nor does the end of it.
            Table::Shadow again(table, "x", Hiding::EveryPair);
            EXPECT_EQ(table.find("x"), std::nullopt);
        }
        EXPECT_EQ(table.find("x"), std::nullopt);
    }
    EXPECT_EQ(table.find("x"), 5);
}

TEST(RebindTable, FirstPairsAreHiddenOneScopeAtATime) {
    Table table(kIndex);
    {
        Table::Shadow a(table, "x", Hiding::FirstPair);
        EXPECT_EQ(table.find("x"), 3);
        {
            Table::Shadow b(table, "x", Hiding::FirstPair);
            EXPECT_EQ(table.find("x"), 1);
            {
                Table::Shadow c(table, "x", Hiding::FirstPair);
                EXPECT_EQ(table.find("x"), std::nullopt);
                Table::Shadow d(table, "x", Hiding::FirstPair);
                EXPECT_EQ(table.find("x"), std::nullopt);
            }
            EXPECT_EQ(table.find("x"), 1);
            Table::Shadow all(table, "x", Hiding::EveryPair);
            EXPECT_EQ(table.find("x"), std::nullopt);
        }
        EXPECT_EQ(table.find("x"), 3);
        // A name the index lacks hides nothing.
        Table::Shadow z(table, "z", Hiding::FirstPair);
        EXPECT_EQ(table.find("z"), std::nullopt);
        EXPECT_EQ(table.find("y"), 4);
    }
    EXPECT_EQ(table.find("x"), 5);
}

TermP V(const std::string& x) { return Terme::id(x); }
TermP A(const std::string& f, std::vector<TermP> args) { return Terme::app(V(f), std::move(args)); }
TermP L(const std::string& x, TermP body) { return Terme::abs(x, std::move(body)); }
std::string shown(const TermP& t) { return Printer_term::term_to_string(t); }

class RebindRewriting : public ::testing::Test {
protected:
    void SetUp() override { SystemTest::start_once(); }
};

// The rewritings read through the table: the names a parameter hides read
// their older slot (a patch) or the global (a transformation) inside the
// body only, and the names after it read their slots again.
TEST_F(RebindRewriting, ScopesEndWithTheirBodies) {
    // x: slots 3 (newer) and 1; y: 2.
    const Instancie_pat::VarIndex index = Instancie_pat::indexation({"x", "y", "x"});
    struct Case {
        const char* what;
        TermP t;
        std::string trans, patch;
    };
    const auto trans = Instancie_pat::Notation::transformation(std::nullopt);
    Case cases[] = {
        {"after the body", A("f", {Terme::app(L("x", V("x")), {V("y")}), V("x")}),
         "(f (\\x.x ($rule_env 2)) ($rule_env 3))", "(f (\\x.($rule_env 1) ($rule_env 2)) ($rule_env 3))"},
        {"nested parameters", Terme::app(L("x", Terme::app(L("x", V("x")), {V("x")})), {V("x")}),
         "(\\x.(\\x.x x) ($rule_env 3))", "(\\x.(\\x.x ($rule_env 1)) ($rule_env 3))"},
        {"a sibling body", A("g", {Terme::app(L("y", V("y")), {V("y")}), Terme::app(L("x", V("y")), {V("x")})}),
         "(g (\\y.y ($rule_env 2)) (\\x.($rule_env 2) ($rule_env 3)))",
         "(g (\\y.y ($rule_env 2)) (\\x.($rule_env 2) ($rule_env 3)))"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shown(Instancie_pat::bind_pvar(trans, index, c.t)), c.trans) << c.what;
        EXPECT_EQ(shown(Patch::bind_pvar(index, c.t)), c.patch) << c.what;
    }
}

}  // namespace
