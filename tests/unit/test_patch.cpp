// The patch engine driven by motifs and rules built directly, as the front
// end hands them over: the usage states, the ordering of motifs, the
// reading of right-hand-side specifications and the rewriting of abstract
// chains.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "cells/achain.h"
#include "cells/core_achain.h"
#include "coll/seq.h"
#include "coll/type_seq.h"
#include "core/failure.h"
#include "core/global.h"
#include "core/printer.h"
#include "core/valeur.h"
#include "front/init.h"
#include "patch/compile.h"
#include "patch/order.h"
#include "patch/patch.h"
#include "patch/ppattern.h"
#include "patch/ptopo_achain.h"
#include "patch/ptopology.h"
#include "patch/rhs_spec.h"
#include "vm/printer_term.h"
#include "vm/terme.h"
#include "system_test_support.h"
#include "error_test_support.h"

namespace {

using Core_achain::Acell;
using Core_achain::Table;
using Patch::Motif;
using Patch::MotifClause;
using Patch::MotifElt;
using Patch::MotifGuard;
using Ptopology::Usage;
using Ptopology::UsageState;
using Terme::TermP;

// Fixture that puts the global matching and ordering parameters back to fixed values before and
// after a test. Several tests overwrite the three ordering strings and leave them so; without the
// reset, the orders and slot numbers expected elsewhere would depend on which test ran before.
class PatchTest : public ::testing::Test {
protected:
    // reset comes after start_once, so a test sees the values of reset whatever start_once has
    // left in these globals.
    void SetUp() override {
        SystemTest::start_once();
        reset();
    }
    void TearDown() override { reset(); }
    // The three strings drive Patch::reordonne: a sort criterion, the neighbours to follow from a
    // placed element, and the way of covering the motif. The expected orders written in tests that
    // do not set them hold for exactly these values.
    static void reset() {
        Global::match_random = 0;
        Global::trace_opt = false;
        Patch::pcriterion = "-E+B-A";
        Patch::psucc = "(r)faces";
        Patch::pcover = "profondeur";
    }
};

using ErrorTest::error_of;

// ---- usage states ----

TEST_F(PatchTest, TransitionsFollowTheTable) {
    // The texts are compared in full with the message raised, so their wording has to match the
    // engine's character for character. The single letters keep the table below readable, one row
    // to a state.
    const std::string V = "Error: internal: cannot visit a visited or filtered position";
    const std::string A = "Error: internal: cannot unvisit a not visited position";
    const std::string B = "Error: internal: cannot filter an already filtered position";
    const std::string D = "Error: internal: cannot filter a used position";
    const std::string C = "Error: internal: cannot unfilter an not filtered position";
    const std::string E = "Error: internal: cannot unfilter a used position";
    const std::string U = "Error: internal: cannot use a filtered position";
    const std::string F = "Error: internal: cannot unuse a not-used free position";
    const std::string G = "Error: internal: cannot unuse a not-used filtered position";
    using S = Usage;
    // Each row: a state, then the outcome of visit, unvisit, filter,
    // unfilter, use 7 and unuse 7 (a state name, or an error text).  The used
    // states start with the one user 7.
    struct Row {
        S from;
        // Indexed like ops below: column k is the outcome of operation k, so the two have to be
        // reordered together.
        std::string out[6];
    };
    // The states ending in 2 are the visited ones. Filtering or using a position keeps that mark:
    // PosVisited filtered gives PosFiltered2, and unfiltering PosFiltered2 gives PosVisited again.
    // Using a position that is already used leaves the tag alone.
    const Row rows[] = {
        {S::PosFree, {"PosVisited", A, "PosFiltered1", C, "PosUsed1", F}},
        {S::PosVisited, {V, "PosFree", "PosFiltered2", C, "PosUsed2", F}},
        {S::PosFiltered1, {"PosFiltered2", A, B, "PosFree", U, G}},
        {S::PosFiltered2, {V, "PosFiltered1", B, "PosVisited", U, G}},
        {S::PosUsed1, {"PosUsed2", A, D, E, "PosUsed1", "PosFree"}},
        {S::PosUsed2, {V, "PosUsed1", D, E, "PosUsed2", "PosVisited"}},
    };
    // The last two entries bind the user 7, so that the six operations share one signature and can
    // be run from the same loop.
    const std::function<void(UsageState&)> ops[6] = {
        Ptopology::pos_visit,
        Ptopology::pos_unvisit,
        Ptopology::pos_filter,
        Ptopology::pos_unfilter,
        [](UsageState& s) { Ptopology::pos_use(7, s); },
        [](UsageState& s) { Ptopology::pos_unuse(7, s); },
    };
    // A new state is built for each pair of state and operation, so no outcome depends on the
    // operation tried before it.
    for (const Row& r : rows)
        for (int k = 0; k < 6; ++k) {
            UsageState s;
            s.tag = r.from;
            // A used state needs a user on record to be coherent: unuse 7 has to find 7, and
            // removing this single user is what takes PosUsed1 to PosFree and PosUsed2 to
            // PosVisited.
            if (Ptopology::pos_used(r.from)) s.users = {7};
            // error_of gives "(no error)" when nothing is raised. That text is then replaced by
            // the name of the new state, so one string comparison covers both success and refusal.
            // On refusal the tag must still be the starting one.
            std::string got = error_of([&] { ops[k](s); });
            if (got == "(no error)") got = Ptopology::string_of_pos(s.tag);
            else EXPECT_EQ(s.tag, r.from) << "a refused transition changed the state";
            EXPECT_EQ(got, r.out[k]) << Ptopology::string_of_pos(r.from) << " op " << k;
        }
}

TEST_F(PatchTest, PredicatesOfTheStates) {
    using S = Usage;
    // filterable, filtered, usable, used, visitable, visited
    struct Row {
        S s;
        bool p[6];
    };
    // Two rules can be read off the rows: visitable is the opposite of visited throughout, and a
    // used position stays usable but is no longer filterable, while a filtered one is neither.
    const Row rows[] = {
        {S::PosFree, {true, false, true, false, true, false}},
        {S::PosVisited, {true, false, true, false, false, true}},
        {S::PosFiltered1, {false, true, false, false, true, false}},
        {S::PosFiltered2, {false, true, false, false, false, true}},
        {S::PosUsed1, {false, false, true, true, true, false}},
        {S::PosUsed2, {false, false, true, true, false, true}},
    };
    for (const Row& r : rows) {
        // The calls follow the column order of the table; the index k printed on a failure refers
        // to that order.
        bool got[6] = {Ptopology::pos_filterable(r.s), Ptopology::pos_filtered(r.s),  Ptopology::pos_usable(r.s),
                       Ptopology::pos_used(r.s),       Ptopology::pos_visitable(r.s), Ptopology::pos_visited(r.s)};
        for (int k = 0; k < 6; ++k) EXPECT_EQ(got[k], r.p[k]) << Ptopology::string_of_pos(r.s) << " predicate " << k;
    }
}

// The users of a position form a list with repetition, not a set: 3 is entered twice and has to be
// removed twice before the position is free of users.
TEST_F(PatchTest, UsersAreRemovedOneAtATime) {
    UsageState s;
    Ptopology::pos_use(3, s);
    Ptopology::pos_use(4, s);
    Ptopology::pos_use(3, s);
    EXPECT_EQ(s.tag, Usage::PosUsed1);
    // The position is used, but not by 9. This is a different refusal from the one for a position
    // without users, and it must leave the users 3, 4 and 3 in place for the lines that follow.
    EXPECT_EQ(error_of([&] { Ptopology::pos_unuse(9, s); }), "Error: internal: cannot unuse a not used by p position");
    Ptopology::pos_unuse(3, s);
    Ptopology::pos_unuse(4, s);
    EXPECT_EQ(s.tag, Usage::PosUsed1);  // 3 is still a user
    // Visiting while 3 is still a user gives the visited used state, so removing the last user
    // must lead to PosVisited and not to PosFree.
    Ptopology::pos_visit(s);
    Ptopology::pos_unuse(3, s);
    EXPECT_EQ(s.tag, Usage::PosVisited);
}

// ---- chains ----

std::string texts(std::span<const Value> l) {
    // Each value is followed by a space, the last one included: two values 1 and 2 give "1 2 ",
    // and an empty span gives the empty string.
    std::string r;
    for (const Value& v : l) r += Printer::prsvalue2(v) + " ";
    return r;
}

// Builds a chain over the very cells passed in, so a test that keeps the Acell pointers can still
// use them to find positions or to check the argument after a patch.
Value chain_of(const std::vector<std::pair<Acell*, Value>>& cells) {
    Table t(11);
    for (const auto& [c, v] : cells) Core_achain::add(t, c, v);
    return Achain::make(std::move(t));
}

Value I(int i) { return Value::of_int(i); }

// The shape of a chain: per bound cell, "dim:coef:F<face coefs>" where the
// faces are named by their coefficients, sorted, so that uids do not matter.
std::multiset<std::string> shape(const Value& chain) {
    const Table& t = Core_achain::table(chain.as_coll());
    std::multiset<std::string> r;
    Core_achain::iter(
        [&](Acell* c, const Value& v) {
            // A multiset keeps two faces with equal coefficients apart in the count. The order is
            // that of the texts, not of the numbers, so "-2" comes before "1" and "1001" before
            // "12".
            std::multiset<std::string> faces;
            for (Acell* f : c->faces) {
                // A face that is not bound in the chain has no coefficient to name it and is
                // written "?", which makes a dangling face show up in a comparison.
                const Value* fv = Core_achain::find_opt(t, f);
                faces.insert(fv ? Printer::prsvalue2(*fv) : "?");
            }
            // An edge of value 12 over the vertices 1 and 2 gives "1:12:F1,2,", and a vertex of
            // value 1 gives "0:1:F". The comma follows each face, the last one too.
            std::string s = std::to_string(c->dim) + ":" + Printer::prsvalue2(v) + ":F";
            for (const std::string& f : faces) s += f + ",";
            r.insert(s);
        },
        t);
    return r;
}

// The counterpart of shape, which ignores identity: comparing the uids of two chains tells whether
// they share cells.
std::set<int32_t> uids(const Value& chain) {
    std::set<int32_t> r;
    Core_achain::iter([&](Acell* c, const Value&) { r.insert(c->uid); }, Core_achain::table(chain.as_coll()));
    return r;
}

TEST_F(PatchTest, ObjectTransitionsNameTheOperationAndThePosition) {
    Acell* a = Core_achain::new_vertex();
    Value ch = chain_of({{a, I(7)}});
    Ptopo_achain::ptopo_achain t(ch);
    Ptopology::Pos p = t.pos_of(a);
    // The position is entered as its own user. The unuse below has to name the same user, and it
    // brings the position back to PosFree, as the second message shows.
    t.use(p, p);
    std::string cell = Core_achain::string_of_acell(a);
    // The message of the position wraps that of the state: the cell, its state and its value
    // first, then the inner error after the arrow.
    EXPECT_EQ(error_of([&] { t.filter(p); }), "Cannot filter this position : " + cell +
                                                   " (PosUsed1) with value 7\n\t => Error: internal: cannot filter a "
                                                   "used position");
    t.unuse(p, p);
    EXPECT_EQ(error_of([&] { t.unfilter(p); }),
              "Cannot unfilter this position : " + cell +
                  " (PosFree) with value 7\n\t => Error: internal: cannot unfilter an not filtered position");
}

// The accessor takes a slot number: 0 gives the whole chain, n the value held in slot n, and -n
// its position as a cell. The test fills one slot of each kind: a single position, a path and an
// immediate.
TEST_F(PatchTest, TheAccessorReadsSlotsAndPositions) {
    Acell* a = Core_achain::new_vertex();
    Acell* b = Core_achain::new_vertex();
    Value ch = chain_of({{a, I(1)}, {b, I(2)}});
    Ptopo_achain::ptopo_achain t(ch);
    // Room for the slots 1 to 3. With slot 0 this makes the size of 4 quoted in the error text for
    // variable 9.
    t.resize_env(3);
    t.set_elt(1, t.pos_of(b));
    t.set_path(2, {t.pos_of(a), t.pos_of(b)});
    // An immediate is a value without a position, so reading slot 3 gives 42 but reading -3 has to
    // fail.
    t.set_immediate(3, I(42));
    Value acc = t.get_val_of_rule_variable();
    EXPECT_TRUE(Valeur::is_achain(acc.as_funct()->call(I(0))));
    EXPECT_EQ(Printer::prsvalue2(acc.as_funct()->call(I(1))), "2");
    EXPECT_EQ(Core_achain::of(acc.as_funct()->call(I(-1))), b);
    Value path = acc.as_funct()->call(I(2));
    ASSERT_TRUE(Valeur::is_seq(path));
    EXPECT_EQ(path.as_coll()->coll_type, Type_seq::seq());
    // A path read through a positive slot gives the values of its cells in path order: a has 1 and
    // b has 2.
    EXPECT_EQ(texts(Seq::elements(path.as_coll())), "1 2 ");
    EXPECT_EQ(Printer::prsvalue2(acc.as_funct()->call(I(3))), "42");
    EXPECT_EQ(error_of([&] { acc.as_funct()->call(I(-3)); }), "Error: internal: immediate of pos");
    // Standard output is buffered, so text still pending from before must be written out now or it
    // would land in the captured string and break the exact comparison below.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    std::string missing = error_of([&] { acc.as_funct()->call(I(9)); });
    std::string out = testing::internal::GetCapturedStdout();
    const std::string text =
        "Error: internal: do not find pattern variable number 9 in current pattern environment (of size 4)\n";
    EXPECT_EQ(missing, text);
    // The message is also printed, with one more newline than the text carried by the error.
    EXPECT_EQ(out, text + "\n");
    testing::internal::CaptureStderr();
    std::string bad = error_of([&] { acc.as_funct()->call(Value::string("x")); });
    testing::internal::GetCapturedStderr();
    // rfind with start 0 tests for a prefix; the rest of the message is left open and shown if the
    // check fails.
    EXPECT_EQ(bad.rfind("Error: expect a int and got :", 0), 0u) << bad;
}

// ---- ordering ----

MotifElt elt(const std::string& name, bool filtered = true, std::vector<MotifGuard> guards = {}) {
    // The defaults describe a consumed element without guards; passing false for filtered makes a
    // context element, written ~x in the comments of these tests.
    return MotifElt{name, filtered, std::move(guards), false};
}

// "a < e > b": the elements newest first, then the clauses.
Motif edge_motif() {
    Motif m;
    m.elements = {elt("b"), elt("e"), elt("a")};
    // Kind 2 reads "first > second" and kind 1 "first < second", so both clauses make e the
    // coface. Like the elements they are stored newest first: "e > b" was written after "a < e".
    m.clauses = {{2, "e", "b"}, {1, "a", "e"}};
    return m;
}

std::string names_of(const Patch::SortedMotif& s) {
    std::string r;
    for (const auto& e : s) r += (r.empty() ? "" : " ") + e.first;
    return r;
}

// An incidence is recorded on the element that is placed later, because its partner is bound by
// then. The list used depends on how the clause was written: "a < e" ends in rfaceof of a, "e > b"
// in faceof of b.
TEST_F(PatchTest, TheEdgeMotifIsOrderedFromTheEdge) {
    Patch::SortedMotif s = Patch::reordonne(edge_motif());
    // A fatal check, since the lines below index the sorted motif by rank and mean nothing under
    // another order.
    ASSERT_EQ(names_of(s), "e a b");
    // The incidence between a and e is kept once, with the later of the two.
    EXPECT_TRUE(s[0].second.cofaceof.empty());
    EXPECT_TRUE(s[0].second.rcofaceof.empty());
    EXPECT_EQ(s[1].second.rfaceof, std::vector<std::string>{"e"});
    EXPECT_EQ(s[2].second.faceof, std::vector<std::string>{"e"});
    Patch::PatchRule rule{std::nullopt, s, Terme::emtpy_rule_property(), Terme::cte(I(0)),
                          Terme::cte(Value::of_bool(true))};
    Ptopology::CompiledRule c = Patch::instancie_one_rule(rule);
    // The numbers in parentheses are environment slots, given from 1 in sorted order and not in
    // the order written: e has slot 1 although a comes first in the motif.
    EXPECT_EQ(c.head->to_string(), "e (1) - a (2) - b (3) - <guarded end ppattern>");
    EXPECT_EQ(c.nvars, 3);
}

TEST_F(PatchTest, OrderingUnderTheParameters) {
    // A path a < e > b < f > c: two edges sharing b.
    Motif m;
    m.elements = {elt("c"), elt("f"), elt("b"), elt("e"), elt("a")};
    m.clauses = {{2, "f", "c"}, {1, "b", "f"}, {2, "e", "b"}, {1, "a", "e"}};
    struct Case {
        const char* criterion;
        const char* succ;
        const char* cover;
        const char* order;
    };
    const Case cases[] = {
        {"-E+B-A", "(r)faces", "profondeur", "e a b f c"},
        // Names alone, one level: the first sort is the whole order.
        {"", "all", "largeur", "a b c e f"},
        // One element per level, each chosen after every placement.
        {"-E+B-A", "nothing", "profondeur", "e a b f c"},
        {"+E", "nothing", "profondeur", "a b c e f"},
        // Breadth first from e: its faces b then a in the order of the sort
        // made before e was placed (a before b by name), then f's level.
        {"-E+B-A", "(r)faces", "largeur", "e a b f c"},
        // No coface leads anywhere: each level places its first entry.
        {"+B", "cofaces", "profondeur", "e a f b c"},
    };
    // The parameters are globals that reordonne reads when called, so they are set just before
    // each call and one motif serves for the whole table.
    for (const Case& k : cases) {
        Patch::pcriterion = k.criterion;
        Patch::psucc = k.succ;
        Patch::pcover = k.cover;
        EXPECT_EQ(names_of(Patch::reordonne(m)), k.order) << k.criterion << " " << k.succ << " " << k.cover;
    }
}

// A bad criterion, successor or cover name is reported by reordonne itself and not when the string
// is assigned. The two motifs tell apart the errors that need a comparison from those that do not.
TEST_F(PatchTest, BadParametersAreReportedWhenAMotifIsOrdered) {
    Motif one;
    one.elements = {elt("x")};
    Motif two;
    two.elements = {elt("y"), elt("x")};
    two.clauses = {{0, "x", "y"}};
    struct Case {
        const char* criterion;
        const char* succ;
        const char* cover;
        const Motif* m;
        const char* error;
    };
    const char* succ_error =
        "Patch: second_step: waiting for \"faces\", \"cofaces\", \"(co)faces\", \"all\", \"nothing\"";
    // "+D" passes with one element, as a sort of one has nothing to compare, and fails with two.
    // The text with the bytes \xe0 and \xe9 is split in two literals because the f that follows is
    // a hexadecimal digit and would otherwise be taken into the escape.
    const Case cases[] = {
        {"-E+", "(r)faces", "profondeur", &one, "Patch: make_list_criterion (1)"},
        {"-E*B", "(r)faces", "profondeur", &one, "Patch: cree: (1)"},
        {"+F", "(r)faces", "profondeur", &one, "Patch: cree: (1)"},
        {"+D", "(r)faces", "profondeur", &one, "(no error)"},
        {"+D", "(r)faces", "profondeur", &two, "Patch: cmp_D: not yet implemented"},
        {"-E", "(r)faces", "wide", &one, "\xe0 d\xe9" "finir"},
        {"-E", "edges", "profondeur", &one, succ_error},
        {"-E", "edges", "largeur", &two, succ_error},
    };
    for (const Case& k : cases) {
        Patch::pcriterion = k.criterion;
        Patch::psucc = k.succ;
        Patch::pcover = k.cover;
        EXPECT_EQ(error_of([&] { Patch::reordonne(*k.m); }), k.error) << k.criterion << " " << k.succ;
    }
}

// Occurrences of one name are merged into a single entry: their guards are joined and the element
// counts as consumed when one occurrence consumes it. A name found in a clause alone still gets an
// entry, as y does here.
TEST_F(PatchTest, NormalisationGathersGuardsAndRelations) {
    TermP g1 = Terme::id("g1"), g2 = Terme::id("g2"), g3 = Terme::id("g3");
    Motif m;
    // ~x:[g1] ... x:[g2, g3] with "faces in (y)" on the second x; the first
    // written x comes last in the element list.
    m.elements = {elt("x", true, {MotifGuard::cond(g3), MotifGuard::cond(g2)}),
                  elt("x", false, {MotifGuard::cond(g1)})};
    m.clauses = {{2, "x", "y"}, {0, "x", "x"}};
    // Two parallel lists, guards in g and relations in r, in the same decreasing order of names:
    // index 0 is y and index 1 is x in both.
    auto [g, r] = Patch::normalise_patch(m);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].first, "y");  // decreasing names
    EXPECT_EQ(g[1].first, "x");
    ASSERT_EQ(g[1].second.size(), 3u);
    // The guard of the occurrence written first leads. Within the second occurrence the stored
    // order is kept, so g3 comes before g2.
    EXPECT_EQ(g[1].second[0].term, g1);
    EXPECT_EQ(g[1].second[1].term, g3);
    EXPECT_TRUE(r[1].second.filtered);   // x consumed once
    EXPECT_FALSE(r[0].second.filtered);  // y only in a clause
    // One clause "x > y" is recorded on both sides: x gets y in rcofaceof and y gets x in faceof.
    // Ordering the motif later keeps one of the two.
    EXPECT_EQ(r[1].second.rcofaceof, std::vector<std::string>{"y"});
    EXPECT_EQ(r[0].second.faceof, std::vector<std::string>{"x"});
}

// A guard can be evaluated once the names it uses are bound, so a guard that names a later element
// is moved to that element.
TEST_F(PatchTest, GuardsTravelToWhereTheirNamesAreBound) {
    // a < e > b, with on a: a guard naming b, a guard naming a global, and
    // "dim = b" (a characteristic guard naming a later element).
    TermP on_b = Terme::app(Terme::id("'=="), {Terme::id("b"), Terme::cte(I(1))});
    TermP on_global = Terme::id("some_global");
    Motif m = edge_motif();
    // The elements are stored newest first, so index 2 is a.
    m.elements[2].guards = {MotifGuard::cond(on_b), MotifGuard::cond(on_global),
                            MotifGuard::chr("dim", Terme::id("b"))};
    Patch::SortedMotif s = Patch::reordonne(m);
    ASSERT_EQ(names_of(s), "e a b");
    // The global is not an element of the motif, so there is nothing to wait for and its guard
    // stays on a. The two guards that name b leave.
    ASSERT_EQ(s[1].second.guards.size(), 1u);
    EXPECT_EQ(s[1].second.guards[0].term, on_global);
    ASSERT_EQ(s[2].second.guards.size(), 2u);
    EXPECT_EQ(s[2].second.guards[0].term, on_b);
    // The moved characteristic guard compares a's dimension with b.
    const MotifGuard& moved = s[2].second.guards[1];
    // A characteristic guard speaks of the element that carries it. Once moved to b it has to name
    // a explicitly, hence the change to a plain condition.
    EXPECT_EQ(moved.kind, MotifGuard::Kind::Cond);
    // The moved guard is a newly built term, so it is compared through its printed text with the
    // expected comparison of the dimension of pos(a) with b.
    EXPECT_EQ(Printer_term::prsterm(moved.term).as_bytes(),
              Printer_term::prsterm(
                  Terme::app(Terme::id("'=="),
                             {Terme::app(Terme::id("'dimension"), {Terme::app(Terme::id("pos"), {Terme::id("a")})}),
                              Terme::id("b")}))
                  .as_bytes());
}

// ---- right-hand-side specifications ----

Value sym(const char* s) { return Value::symbol(s); }
Value seq(std::vector<Value> v) { return Seq::make(std::move(v)); }
// The collection type pRhsSpec tells a specification from an ordinary sequence; it lets a
// specification be nested inside another, while derivations and face lists stay plain sequences.
Value spec(std::vector<Value> v) { return Seq::make(std::move(v), Type_seq::pRhsSpec()); }
// The five fields in order: dimension, faces, rfaces, cofaces, rcofaces. A derivation with another
// length is refused.
Value der(int d, Value f, Value rf, Value cf, Value rcf) { return seq({I(d), f, rf, cf, rcf}); }
Value none() { return seq({}); }

std::vector<Ptopology::RhsEntry> read(const Value& s) {
    // Integers stand for positions of old cells here, and -1 marks a value that is not a position,
    // such as the symbol naming a new cell.
    auto pos_of = [](const Value& v) -> Ptopology::Pos { return Valeur::is_int(v) ? v.as_int() : -1; };
    // An offset of 100 makes a value looked up for an old cell differ from its position: position
    // 3 reads as 103.
    auto value_at = [](Ptopology::Pos p) { return I(100 + p); };
    return Ptopology::trad(pos_of, value_at, Seq::elements(s.as_coll()));
}

// A specification is a run of triples: a symbol or an old cell, a value, a derivation. A nested
// specification is opened in place and gives its own entries.
TEST_F(PatchTest, SpecificationsAreReadInReverseAndCompleted) {
    // a then b: b names a among its faces, a names b among its cofaces.
    Value s = spec({sym("a"), sym("PatchDefaultVal"), der(0, none(), none(), sym("b"), none()),  //
                    sym("b"), I(5), der(1, seq({sym("a")}), none(), none(), none()),             //
                    I(3), sym("PatchDefaultVal"), none(),                                        //
                    spec({I(4), sym("PatchUndefVal"), none()})});
    std::vector<Ptopology::RhsEntry> l = read(s);
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0].kind, Ptopology::RhsEntry::Kind::OldCell);  // the nested one, read last
    EXPECT_EQ(l[0].pos, 4);
    EXPECT_EQ(l[0].value.as_bytes(), "PatchUndefVal");
    EXPECT_EQ(l[1].pos, 3);
    EXPECT_EQ(Printer::prsvalue2(l[1].value), "103");  // the old cell's value
    EXPECT_EQ(l[2].name, "b");
    EXPECT_EQ(l[2].der.dim, 1);
    EXPECT_EQ(texts(l[2].der.faces), "`a ");
    EXPECT_EQ(texts(l[2].der.rfaces), "");  // a's coface list is read after b is completed
    EXPECT_EQ(l[3].name, "a");
    // The default marker is replaced by the current value for an old cell, as for position 3, but
    // a new cell has no value to take, so the marker is kept as it is.
    EXPECT_TRUE(l[3].value.is_undef());
    EXPECT_EQ(l[3].value.as_bytes(), "PatchDefaultVal");
    EXPECT_EQ(texts(l[3].der.cofaces), "`b ");
    // Since b lists a among its faces, b is added to the rcofaces of a, so the link is known from
    // both ends whichever side wrote it.
    EXPECT_EQ(texts(l[3].der.rcofaces), "`b ");  // registered by b
    EXPECT_TRUE(read(spec({})).empty());
}

TEST_F(PatchTest, MalformedSpecificationsAreRefused) {
    const char* pb = "je crois qu il y a un pb";
    struct Case {
        Value s;
        const char* error;
    };
    // In order: a derivation that is not a sequence, one with four fields, one whose dimension is
    // not an integer, then two runs that stop before a triple is complete.
    const Case cases[] = {
        {spec({sym("a"), I(0), I(1)}), pb},
        {spec({sym("a"), I(0), seq({I(1), none(), none(), none()})}), pb},
        {spec({sym("a"), I(0), seq({sym("x"), none(), none(), none(), none()})}), pb},
        {spec({sym("a"), I(0)}), "trad: incomplete cell specification"},
        {spec({I(1)}), "trad: incomplete cell specification"},
        // An old cell's derivation is not read.
        {spec({I(1), I(0), I(9)}), "(no error)"},
    };
    for (const Case& k : cases) EXPECT_EQ(error_of([&] { read(k.s); }), k.error) << Printer::prsvalue2(k.s);
}

// ---- patches on abstract chains ----

// A rule of a sorted motif built from a first-notation motif.
Patch::PatchRule rule_of(const Motif& m, TermP rhs, TermP guard = Terme::cte(Value::of_bool(true))) {
    // The motif is sorted at this point, so the ordering parameters in force when rule_of is
    // called are the ones that count, not those in force when the patch is applied.
    return Patch::PatchRule{std::nullopt, Patch::reordonne(m), Terme::emtpy_rule_property(), std::move(rhs),
                            std::move(guard)};
}

// A host function applied to the position and the value of x.
TermP host(const std::string& x, std::function<Value(const Value&, const Value&)> f) {
    // Lets a C++ function serve as a right-hand side. It receives the cell matched by x first and
    // the coefficient of that cell second.
    Value fn = Valeur::fun_2(std::move(f));
    return Terme::app(Terme::cte(fn), {Terme::app(Terme::id("pos"), {Terme::id(x)}), Terme::id(x)});
}

// A square a-b-c-d of vertices 1..4, edges 12 23 34 41, face 100.
struct Square {
    Acell *v[4], *e[4], *f;
    Value chain;
    Square() {
        for (Acell*& x : v) x = Core_achain::new_vertex();
        // The index wraps round, so the last edge joins v[3] to v[0] and the square is closed.
        for (int i = 0; i < 4; ++i) e[i] = Core_achain::new_edge(v[i], v[(i + 1) % 4]);
        f = Core_achain::new_acell(2, {e[0], e[1], e[2], e[3]}, {});
        std::vector<std::pair<Acell*, Value>> cells;
        for (int i = 0; i < 4; ++i) cells.push_back({v[i], I(i + 1)});
        // The value shows the two ends: for i = 0 it is 10 + 1 + 1 = 12, and for i = 3 it is 40 +
        // 0 + 1 = 41.
        for (int i = 0; i < 4; ++i) cells.push_back({e[i], I(10 * (i + 1) + (i + 1) % 4 + 1)});
        cells.push_back({f, I(100)});
        chain = chain_of(cells);
    }
};

Value apply(const Patch::PatchRules& rules, const Value& v) { return Patch::patch(rules)(v); }

TEST_F(PatchTest, NoMatchGivesACopyOverNewCells) {
    Square sq;
    Motif m;
    // The square has cells of dimension 0, 1 and 2, so a guard asking for 3 cannot be met.
    m.elements = {elt("x", true, {MotifGuard::chr("dim", Terme::cte(I(3)))})};
    Value r = apply({rule_of(m, Terme::cte(I(0)))}, sq.chain);
    EXPECT_EQ(shape(r), shape(sq.chain));
    // The result has the same shape but shares no cell with the argument, even though nothing was
    // rewritten.
    for (int32_t u : uids(r)) EXPECT_EQ(uids(sq.chain).count(u), 0u);
    EXPECT_EQ(r.as_coll()->coll_type, sq.chain.as_coll()->coll_type);
    // The argument is unchanged.
    EXPECT_EQ(sq.e[0]->cofaces.size(), 1u);
    // Four vertices, four edges and the face. The coface count above would have grown if new cells
    // had been attached to the old edge.
    EXPECT_EQ(Core_achain::size(Core_achain::table(sq.chain.as_coll())), 9);
}

// A right-hand side that is a plain value replaces the coefficient of the one consumed cell and
// keeps its place in the complex. The edges keep their own values and now lie over the rewritten
// vertices.
TEST_F(PatchTest, AnElementaryRightHandSideRewritesItsCell) {
    Square sq;
    Motif m;
    m.elements = {elt("x", true, {MotifGuard::chr("dim", Terme::cte(I(0)))})};
    TermP plus = Terme::app(Terme::id("'+"), {Terme::id("x"), Terme::cte(I(1000))});
    Value r = apply({rule_of(m, plus)}, sq.chain);
    std::multiset<std::string> want = {"0:1001:F",         "0:1002:F",         "0:1003:F",
                                       "0:1004:F",         "1:12:F1001,1002,", "1:23:F1002,1003,",
                                       "1:34:F1003,1004,", "1:41:F1001,1004,", "2:100:F12,23,34,41,"};
    EXPECT_EQ(shape(r), want);
}

TEST_F(PatchTest, AGuardOnTheValueAndAContextElement) {
    Square sq;
    // The vertex x of value 2 (consumed) and a context edge ~y with x among
    // its faces: y is used, not rewritten.
    Motif m;
    m.elements = {elt("y", false), elt("x", true, {MotifGuard::chr("val", Terme::cte(I(2)))})};
    m.clauses = {{2, "y", "x"}, {0, "x", "y"}};
    // Vertex 2 lies on the edges 12 and 23, so there are two ways to match. Once x is consumed the
    // other is gone, and the vertex is rewritten a single time; both edges then see -2.
    Value r = apply({rule_of(m, Terme::cte(I(-2)))}, sq.chain);
    std::multiset<std::string> s = shape(r);
    EXPECT_EQ(s.count("0:-2:F"), 1u);
    EXPECT_EQ(s.count("1:12:F-2,1,"), 1u);
    EXPECT_EQ(s.count("1:23:F-2,3,"), 1u);
}

// The motif consumes a, e and b, and a lone value does not say which of these cells it is meant
// for.
TEST_F(PatchTest, TwoConsumedCellsNeedASpecification) {
    Square sq;
    Motif m = edge_motif();
    EXPECT_EQ(error_of([&] { apply({rule_of(m, Terme::cte(I(0)))}, sq.chain); }),
              "PTopo_achain: add_one_instance: an elementary rhs is used for the specification of an non-elementary "
              "lhs");
}

TEST_F(PatchTest, SubdividingAnEdge) {
    Square sq;
    // e:[dim = 1] with its faces in context: e is replaced by a new vertex m
    // and two new edges from m to the old vertices.
    Motif m;
    // The guard is on the value 12, so one edge of the square matches and the other three stay as
    // they are.
    m.elements = {elt("e", true, {MotifGuard::chr("val", Terme::cte(I(12)))})};
    TermP rhs = host("e", [](const Value& pos, const Value&) {
        Acell* e = Core_achain::of(pos);
        std::vector<Value> fs;
        // The faces of the matched edge are turned into values to be named in the specification.
        // An edge of the square has two, which is what the use of fs[0] and fs[1] relies on.
        for (Acell* f : e->faces) fs.push_back(Core_achain::value_of(f));
        return spec({sym("m"), I(0), der(0, none(), none(), none(), none()),  //
                     sym("h1"), I(1), der(1, seq({sym("m"), fs[0]}), none(), none(), none()), sym("h2"), I(2),
                     der(1, seq({sym("m"), fs[1]}), none(), none(), none())});
    });
    Value r = apply({rule_of(m, rhs)}, sq.chain);
    std::multiset<std::string> s = shape(r);
    // Nine cells, less the consumed edge, plus the vertex m and the edges h1 and h2: 9 - 1 + 3 =
    // 11.
    EXPECT_EQ(s.size(), 11u);
    EXPECT_EQ(s.count("0:0:F"), 1u);
    EXPECT_EQ(s.count("1:12:F"), 0u);
    // The face lost its edge 12 and gained nothing (the new edges do not name it).
    EXPECT_EQ(s.count("2:100:F23,34,41,"), 1u);
    // Which old vertex goes to h1 depends on the order in which the faces are walked, so either is
    // accepted, but exactly one of the two.
    EXPECT_EQ(s.count("1:1:F0,1,") + s.count("1:1:F0,2,"), 1u);
    EXPECT_EQ(s.count("1:2:F0,1,") + s.count("1:2:F0,2,"), 1u);
    // Every cell of the result is frozen.
    Core_achain::iter([](Acell* c, const Value&) { EXPECT_FALSE(c->modifiable); }, Core_achain::table(r.as_coll()));
}

// Each right-hand side breaks one rule on how a specification may refer to cells. The guard on
// value 1 makes a single vertex match, so the error comes from that one instance.
TEST_F(PatchTest, RightHandSideErrors) {
    Square sq;
    Motif vertex;
    vertex.elements = {elt("x", true, {MotifGuard::chr("val", Terme::cte(I(1)))})};
    // A new cell naming a consumed, not rewritten cell.
    TermP deleted = host("x", [](const Value& pos, const Value&) {
        // x is consumed but has no entry of its own in the specification, so it counts as deleted
        // and cannot be a face of the new cell n.
        return spec({sym("n"), I(0), der(1, seq({pos}), none(), none(), none())});
    });
    // An old cell that the match did not consume.
    Acell* other = sq.v[2];
    // Vertex 3 is captured directly from the square: it belongs to the chain, but it is not part
    // of the match.
    TermP not_consumed = host("x", [other](const Value&, const Value&) {
        return spec({Core_achain::value_of(other), I(0), none()});
    });
    TermP bad_face = host("x", [](const Value&, const Value&) {
        // The integer 3 is neither the name of a new cell nor an old cell, so it cannot be used as
        // a face.
        return spec({sym("n"), I(0), der(1, seq({I(3)}), none(), none(), none())});
    });
    TermP not_a_cell = host("x", [](const Value&, const Value&) { return spec({I(3), I(0), none()}); });
    struct Case {
        TermP rhs;
        const char* error;
    };
    const Case cases[] = {
        {deleted, "PTopo_achain: get_copy_of: try to copy a deleted (ie. filtered and not rewritten) cell"},
        {not_consumed,
         "PTopo_achain: add_one_instance: an old cell of a right-hand side must be a cell its match consumes"},
        {bad_face, "PTopo_achain: build_new_cell: internal error (1)"},
        {not_a_cell, "ptopoACHAIN: pos_from_vyr_value: wait for a acell"},
    };
    // The same square serves for the four cases, so a run that ends in an error must leave its
    // argument fit for the next.
    for (const Case& k : cases) EXPECT_EQ(error_of([&] { apply({rule_of(vertex, k.rhs)}, sq.chain); }), k.error);
}

// Runs the matcher with a predicate at the end of the pattern chain instead of a right-hand side,
// to watch the enumeration and the backtracking directly.
TEST_F(PatchTest, AProcessingEndVisitsEveryOccurrenceAndUndoesIt) {
    Square sq;
    Motif m;
    m.elements = {elt("b", false), elt("e", true, {MotifGuard::chr("dim", Terme::cte(I(1)))}), elt("a", false)};
    m.clauses = {{2, "e", "b"}, {1, "a", "e"}};
    Patch::SortedMotif s = Patch::reordonne(m);
    // Maps the names of the sorted motif to their slots; the order e, a, b gives e slot 1, a slot
    // 2 and b slot 3, the numbers used in the predicate.
    const Patch::RuleIndex index(Patch::indexation(Patch::pattern_var(s)));
    int seen = 0;
    std::multiset<std::string> pairs;
    auto predicate = [&](Ptopology::ptopology& t) {
        ++seen;
        // Written a<e>b from the slots 2, 1 and 3, for example "1<12>2" for the edge 12 entered
        // from vertex 1.
        pairs.insert(Printer::prsvalue2(Ptopology::get_value_of_pattern_variable(t, 2)) + "<" +
                     Printer::prsvalue2(Ptopology::get_value_of_pattern_variable(t, 1)) + ">" +
                     Printer::prsvalue2(Ptopology::get_value_of_pattern_variable(t, 3)));
        // Refusing the match makes the engine undo it and go on to the next, so the predicate sees
        // the full set of occurrences.
        return false;
    };
    Ptopology::PpatternP head =
        Patch::instancie_ppattern(0, index, std::make_shared<Ptopology::processing_end_ppattern>(predicate), s);
    Ptopo_achain::ptopo_achain t(sq.chain);
    Value r = t.trans_of(static_cast<int>(s.size()), *head);
    // With no occurrence accepted, trans_of returns this marker value and not a chain.
    EXPECT_EQ(r.as_bytes(), "Ptopology.trans_of");
    // Each edge, with either of its vertices first.
    EXPECT_EQ(seen, 8);
    EXPECT_EQ(pairs.count("1<12>2") + pairs.count("2<12>1"), 2u);
    // A sample of each dimension is checked: the marks left by filtering, using and visiting must
    // be gone after the last failed match.
    for (Acell* c : {sq.v[0], sq.v[1], sq.e[0], sq.f}) EXPECT_EQ(t.state(t.pos_of(c)), Usage::PosFree);
}

TEST_F(PatchTest, TheFullTextOfAChain) {
    Motif m = edge_motif();
    // Index 1 is e. The plain condition is put before the characteristic guard on purpose, the
    // reverse of the written order, to fix how the two are printed.
    m.elements[1].guards = {MotifGuard::cond(Terme::cte(Value::of_bool(true))),
                            MotifGuard::chr("dim", Terme::cte(I(1)))};
    Patch::PatchRule rule = rule_of(m, Terme::cte(I(0)));
    Ptopology::CompiledRule c = Patch::instancie_one_rule(rule);
    const std::string dashes(77, '-');
    // The characteristic guard first; the guards and relations are written
    // last first.
    const std::string want =
        "rank 0: e (1):\n\tfaceOf   : \n\trfaceOf  : \n\tcofaceOf : \n\trcofaceOf: \n"
        "\tguards   : [funct](true) dim = [funct](dim = 1) \n" +
        dashes +
        "\nrank 1: a (2):\n\tfaceOf   : \n\trfaceOf  : e(1) \n\tcofaceOf : \n\trcofaceOf: \n"
        "\tguards   : \n" +
        dashes +
        "\nrank 2: b (3):\n\tfaceOf   : e(1) \n\trfaceOf  : \n\tcofaceOf : \n\trcofaceOf: \n"
        "\tguards   : \n" +
        dashes + "\n";
    // The whole text is compared, tabs and trailing spaces included, so a change of layout in
    // to_full_string has to be repeated in the string above.
    EXPECT_EQ(c.head->to_full_string(), want);
}

TEST_F(PatchTest, TheSecondEntryPointTakesOptionalGuards) {
    Square sq;
    Motif m;
    m.elements = {elt("x", true, {MotifGuard::chr("val", Terme::cte(I(1)))})};
    // A null guard means no guard at all. patch2 accepts such a rule, and the vertex of value 1 is
    // rewritten to 5 below.
    Patch::PatchRule unguarded = rule_of(m, Terme::cte(I(5)), nullptr);
    Patch::PatchRule guarded = rule_of(m, Terme::cte(I(6)), Terme::cte(Value::of_bool(false)));
    Ptopology::CompiledRule c = Patch::instancie_one_rule(rule_of(m, Terme::cte(I(5))));
    EXPECT_EQ(c.head->to_string(), "x (1) - <guarded end ppattern>");
    Terme::HostFn f = Patch::patch2({unguarded});
    EXPECT_EQ(shape(f(sq.chain)).count("0:5:F"), 1u);
    // A false guard: nothing matches.
    EXPECT_EQ(shape(Patch::patch2({guarded})(sq.chain)), shape(sq.chain));
    // The refusal may print as well as raise, so both streams are captured and dropped; the text
    // of the error alone is checked.
    testing::internal::CaptureStderr();
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    std::string e = error_of([&] { f(Seq::make({})); });
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(e, "Error: patch: bad argument type seq");
}

// The right-hand side calls the break primitive with 77. The patch then stops and its result is
// that value itself, not a chain containing it.
TEST_F(PatchTest, ReturnEndsThePatchAndEmptyChainsStayEmpty) {
    Square sq;
    Motif m;
    m.elements = {elt("x")};
    TermP ret = Terme::app(Terme::id("'\xa7raise_BreakTransformation"), {Terme::cte(I(77))});
    EXPECT_EQ(Printer::prsvalue2(apply({rule_of(m, ret)}, sq.chain)), "77");
    Value empty = chain_of({});
    Value r = apply({rule_of(m, Terme::cte(I(0)))}, empty);
    EXPECT_EQ(Core_achain::size(Core_achain::table(r.as_coll())), 0);
    // An empty list of rules is accepted too, and an empty chain comes out of it unchanged in
    // print.
    EXPECT_EQ(Printer::prsvalue2(apply({}, empty)), Printer::prsvalue2(empty));
}

TEST_F(PatchTest, RulesThatConsumeNothingAndOtherKindsAreRefused) {
    Motif context;
    context.elements = {elt("x", false)};
    // The refusal comes from building the patch: no chain is applied inside the lambda. A motif of
    // context elements alone leaves nothing to rewrite.
    EXPECT_EQ(error_of([&] { Patch::patch({rule_of(context, Terme::cte(I(0)))}); }),
              "patch: a rule must consume at least one cell");
    Motif m;
    m.elements = {elt("x")};
    // Here building succeeds, and the refusal comes when the patch is applied to an integer.
    Terme::HostFn f = Patch::patch({rule_of(m, Terme::cte(I(0)))});
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::string e = error_of([&] { f(I(3)); });
    std::string err = testing::internal::GetCapturedStderr();
    std::string out = testing::internal::GetCapturedStdout();
    // The report is spread over three places: the error carries the first line, standard error
    // repeats it with an explanation, and standard output gets the argument 3 after a tab.
    EXPECT_EQ(e, "Error: patch: bad argument type int");
    EXPECT_EQ(err, "Error: patch: bad argument type int\nis not yet handled in a patch (only aggregate types)\n");
    EXPECT_EQ(out, "\t3");
}

}  // namespace
