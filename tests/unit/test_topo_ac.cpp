// Associative-commutative compilation (eligibility, alternatives, the
// constraints and the matching order, chooseZero, topoSort, the traces)
// and the topologies of sets, bags and group-based fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "coll/bag.h"
#include "coll/core_bag.h"
#include "coll/core_gbf.h"
#include "coll/core_set.h"
#include "coll/mset.h"
#include "coll/type_gbf.h"
#include "core/dispatch_sig.h"
#include "core/global.h"
#include "core/printer.h"
#include "front/init.h"
#include "topo/instancie_pat.h"
#include "topo/instancie_pat_ac.h"
#include "topo/pattern.h"
#include "topo/topo_bag.h"
#include "topo/topo_gbf.h"
#include "topo/topo_set.h"
#include "topo/transformation.h"
#include "vm/terme.h"
#include "system_test_support.h"
#include "error_test_support.h"

namespace {

using Instancie_pat_ac::FlatKind;
using Instancie_pat_ac::FlatPat;
using Instancie_pat_ac::Trip;
using Instancie_pat_ac::TripP;
using Instancie_pat_ac::Trips;
using Terme::PatternP;
using Topology::Pos;

// Builds small patterns and collections, then checks two things: the text and order in which a
// pattern is compiled for unordered collections, and how the set, bag and field topologies answer
// searches. A pattern is first named, then its variables are indexed, its alternatives are split,
// and each one is turned into a chain whose printed form is compared. The topologies are driven
// directly through use, visit and goto_, and their lookups are checked against a plain scan. The
// tests share the switches in Global, so the fixture resets match_random and trace_opt around each
// test, while the last test restores opt_ac itself.
class TopoAcTest : public ::testing::Test {
protected:
    void SetUp() override {
        SystemTest::start_once();
        Global::match_random = 0;
        Global::trace_opt = false;
    }
    void TearDown() override {
        Global::match_random = 0;
        Global::trace_opt = false;
    }
};

Value I(int n) { return Value::of_int(n); }
// Adding goes one value at a time and the argument order does not show in the result: S({3, 1, 2})
// has 1 at position 0. A value given twice stays a single element.
Value S(std::initializer_list<Value> l) {
    Core_set::Contents c = Core_set::empty();
    for (const Value& v : l) c = Core_set::add(v, c);
    return Mset::make(c);
}
// Unlike S, this keeps copies: B({b, a, a, a}) holds three a and one b. add_b returns the enlarged
// bag, so its result has to be assigned back.
Value B(std::initializer_list<Value> l) {
    Core_bag::T t;
    for (const Value& v : l) t = Core_bag::add_b(v, t);
    return Bag::make(t);
}

// ---- patterns ----

PatternP var(const std::string& x) { return Terme::var_pat(x); }
PatternP blank() { return Terme::wildcard(); }
// A count above 1 asks for that many copies of the constant at once and prints with a prefix:
// cst(8, 3) compiles to "#3 8^()".
PatternP cst(int n, int count = 1) { return Terme::ctepat(I(n), count); }
PatternP comma(PatternP a, PatternP b) { return Terme::commapat(std::nullopt, std::nullopt, a, b); }
PatternP plus(PatternP p) { return Terme::iterpat(Terme::IterKind{Terme::IterKind::Plus, std::nullopt, false}, p); }
// The operands are variable names, not values, so the pattern under test has to bind both of them
// for the guard to have something to read.
Terme::TermP gt(const char* a, const char* b) { return Terme::op_apply2({}, "'>", Terme::id(a), Terme::id(b)); }

// What the compiler needs besides the pattern: the slot of each name and the number of slots.
// nvars is not index.size(), because the index also has entries for the collection itself.
struct Compiled {
    Terme::NamedPatternP named;
    Instancie_pat::VarIndex index;
    int nvars;
};
// The order is forced: pattern_var reads the variables off the named pattern, and indexation
// numbers that list from 1 upwards, slot 0 being the collection.
Compiled name(const PatternP& p) {
    Compiled c;
    c.named = Instancie_pat::namepattern(p);
    Instancie_pat::Names vars = Instancie_pat::pattern_var(c.named);
    c.index = Instancie_pat::indexation(vars);
    c.nvars = static_cast<int>(vars.size());
    return c;
}
// The whole chain of the first alternative, as the traces print it.
std::string chain(const PatternP& p) {
    Compiled c = name(p);
    // remove_OrPat returns one pattern per alternative, and a pattern without alternatives gives a
    // list of one, so front() exists in both cases.
    Terme::NamedPatternP alt = Instancie_pat_ac::remove_OrPat({}, c.named).front();
    // The end pattern is handed in as the tail on which the chain is built, which is why each
    // expected text closes with "<end pattern>".
    return Instancie_pat_ac::instancie_pattern_ac(c.nvars, Instancie_pat::RuleIndex(c.index),
                                                  std::make_shared<Pattern::end_pattern>(), alt)
        ->to_full_string();
}

using ErrorTest::error_of;

// Sets just the kind and the bound slots and leaves the rest at its defaults. Each call allocates
// a new Trip, so two trips with equal contents still compare as different pointers.
TripP trip(FlatKind k, Topology::pattern_root::Slots vars = {}) {
    auto t = std::make_shared<Trip>();
    t->pat.kind = k;
    t->vars = std::move(vars);
    return t;
}

// ---- compilation ----

TEST_F(TopoAcTest, Eligibility) {
    Terme::Relation rel = std::vector<Value>{I(1)};
    struct Case {
        PatternP p;
        bool want;
        const char* what;
    };
    // Several cases come in pairs because eligibility depends on what is inside: a guard is
    // accepted over x and refused over a nested pattern, and a record is refused alone but
    // accepted in a repetition, where an undefined neighbour is still refused.
    std::vector<Case> cases = {
        {var("x"), true, "blank"},
        {cst(5), true, "constant"},
        {cst(5, 3), true, "repeated constant"},
        {comma(var("x"), cst(3)), true, "step"},
        {Terme::commapat(rel, std::nullopt, var("x"), var("y")), false, "step along a relation"},
        {Terme::undefpat(std::nullopt, std::nullopt, var("x"), {}), false, "undefined neighbour"},
        {Terme::downpat(var("x"), var("y")), false, "nested pattern"},
        {Terme::guardedpat(var("x"), gt("x", "x")), true, "guard"},
        {Terme::guardedpat(Terme::downpat(var("x"), var("y")), gt("x", "x")), false, "guard over a nested pattern"},
        {Terme::bindingpat(var("x"), {{"y", Terme::id("x")}}), false, "local definitions"},
        {Terme::orpat(cst(1), cst(2)), true, "alternative"},
        {Terme::recordpat({}), false, "record"},
        {plus(var("x")), true, "repetition"},
        {plus(Terme::recordpat({})), true, "record in a repetition"},
        {plus(Terme::undefpat(std::nullopt, std::nullopt, var("x"), {})), false, "undefined neighbour in a repetition"},
        {Terme::notpat(var("x")), false, "negation"},
    };
    // The label is printed on failure, since the pattern itself would not identify the case.
    for (const Case& c : cases) EXPECT_EQ(Instancie_pat_ac::is_optimizable_ac(name(c.p).named), c.want) << c.what;
}

TEST_F(TopoAcTest, AlternativesBecomeRules) {
    // (1 | 2), y: the left side varies slowest.
    Compiled c = name(comma(Terme::orpat(cst(1), cst(2)), var("y")));
    std::vector<std::string> texts;
    for (const auto& alt : Instancie_pat_ac::remove_OrPat({}, c.named))
        texts.push_back(Instancie_pat_ac::instancie_pattern_ac(c.nvars, Instancie_pat::RuleIndex(c.index),
                                                               std::make_shared<Pattern::end_pattern>(), alt)
                            ->to_full_string());
    // Both alternatives are compiled with the same index, so y has slot 1 in each text.
    EXPECT_EQ(texts, (std::vector<std::string>{"1^() COMMA _^( 1) <end pattern>", "2^() COMMA _^( 1) <end pattern>"}));
    // One compiled rule per alternative for sets and bags, one for paths.
    Terme::TransRule r{std::nullopt, Terme::orpat(cst(1), var("x")), Terme::emtpy_rule_property(), Terme::cte(I(0))};
    EXPECT_EQ(Transformation::instancie_rules(std::nullopt, {r}, Transformation::ModeSet).size(), 2u);
    EXPECT_EQ(Transformation::instancie_rules(std::nullopt, {r}, Transformation::ModeBag).size(), 2u);
    EXPECT_EQ(Transformation::instancie_rules(std::nullopt, {r}, Transformation::ModePath).size(), 1u);
}

TEST_F(TopoAcTest, MatchingOrder) {
    struct Case {
        PatternP p;
        const char* want;
    };
    // The number in parentheses is the slot, given in the order of writing, not of matching. In
    // the last case y is written first and gets 1, x gets 2, and the chain still matches 4, then
    // x, then the repetition over y. A blank without a name has no slot and prints "_^()".
    std::vector<Case> cases = {
        // A constant before a blank, whichever is written first.
        {comma(var("x"), cst(3)), "3^() COMMA _^( 1) <end pattern>"},
        {comma(cst(3), var("x")), "3^() COMMA _^( 1) <end pattern>"},
        // Blanks keep their order; an anonymous one comes after.
        {comma(var("x"), var("y")), "_^( 1) COMMA _^( 2) <end pattern>"},
        {comma(blank(), var("x")), "_^( 1) COMMA _^() <end pattern>"},
        // A guard right after the later of its variables.
        {comma(Terme::guardedpat(comma(var("x"), var("y")), gt("x", "y")), var("z")),
         "_^( 1) COMMA _^( 2) //('> x y)// COMMA _^( 3) <end pattern>"},
        // Repeated constants first, the larger count first, then constants.
        {comma(cst(5), comma(cst(7, 2), cst(8, 3))), "#3 8^() #2 7^() 5^() <end pattern>"},
        // A repetition last; its body searches when it starts with a blank.
        {comma(plus(var("y")), comma(var("x"), cst(4))),
         "4^() COMMA _^( 2) (COMMA _^( 1) <end pattern>)+^() <end pattern>"},
    };
    for (const Case& c : cases) EXPECT_EQ(chain(c.p), c.want);
}

TEST_F(TopoAcTest, CompilationTraces) {
    Global::trace_opt = true;
    // Flushing first keeps text already buffered by stdio out of the captured output.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    // Called for its traces; the returned text is not needed.
    chain(comma(var("x"), cst(3)));
    std::string out = testing::internal::GetCapturedStdout();
    Global::trace_opt = false;
    // The last number of each trip counts the constraints it still waits for. For the blank it is
    // 0 at first, 1 once "3 before _" is recorded, and 0 again after the sort has placed the 3.
    // The byte \xE9 is a Latin-1 e acute; the space after it ends the escape, which would
    // otherwise take in any hexadecimal digits that followed.
    EXPECT_EQ(out,
              "flat pat : [< _ [1] 0 >;< 3 [] 0 >]\n"
              "liste des contraintes :\n[\n< 3 [] 0 > est avant < _ [1] 1 >\n]\n"
              "flat pat  tri\xE9 : [< 3 [] 0 >;< _ [1] 0 >]\n"
              "'position ???_pattern_ac : 3^() COMMA _^( 1) <end pattern>\n");
}

TEST_F(TopoAcTest, ChooseZeroByKind) {
    // The kinds are listed out of order on purpose, with two blanks told apart by their slots, so
    // that the result cannot come from the list order alone.
    Trips z = {trip(FlatKind::FlatIter),  trip(FlatKind::FlatBlank, {1}), trip(FlatKind::FlatRecord),
               trip(FlatKind::FlatCte),   trip(FlatKind::FlatCteN),        trip(FlatKind::FlatPair),
               trip(FlatKind::FlatGuard), trip(FlatKind::FlatBlank, {2})};
    std::vector<FlatKind> order;
    std::vector<int> blanks;
    // chooseZero removes from z the trip it returns, and that removal is what ends this loop.
    while (!z.empty()) {
        TripP t = Instancie_pat_ac::chooseZero(z);
        order.push_back(t->pat.kind);
        if (t->pat.kind == FlatKind::FlatBlank) blanks.push_back(t->vars.front());
    }
    EXPECT_EQ(order, (std::vector<FlatKind>{FlatKind::FlatGuard, FlatKind::FlatPair, FlatKind::FlatCteN,
                                            FlatKind::FlatCte, FlatKind::FlatRecord, FlatKind::FlatBlank,
                                            FlatKind::FlatBlank, FlatKind::FlatIter}));
    // Between trips of the same kind the earlier one in the list wins: the blank of slot 1 comes
    // out before that of slot 2.
    EXPECT_EQ(blanks, (std::vector<int>{1, 2}));
    EXPECT_EQ(error_of([&] { Instancie_pat_ac::chooseZero(z); }), "chooseZero on empty list");
}

TEST_F(TopoAcTest, TopoSortPutsFreedTripsFirst) {
    TripP a = trip(FlatKind::FlatBlank, {1}), b = trip(FlatKind::FlatBlank, {2}), c = trip(FlatKind::FlatBlank, {3}),
          d = trip(FlatKind::FlatBlank, {4});
    // The constraint list does not carry the count, so it is set by hand to agree with the single
    // constraint a before d.
    d->nb_pred = 1;
    Trips r = Instancie_pat_ac::topoSort({a, b, c, d}, {Instancie_pat_ac::Constraint{a, d}});
    // Placing a brings the count of d to 0, and d then goes ahead of b and c, which had been ready
    // from the start.
    EXPECT_EQ(r, (Trips{a, d, b, c}));
    // The sort uses the counts up as it goes, so sorting the same trips again would need them set
    // anew.
    EXPECT_EQ(d->nb_pred, 0);
}

// The sort places the trips as topoSort places them under every
// constraint of allDep, on lists of every kind: trips binding a slot or
// none, repeated constants of several counts, guards and repetitions
// reading bound, unbound and repeated slots, pairs, and the cycles the
// sort refuses.
TEST_F(TopoAcTest, SortPlacesAsTheConstraintsDo) {
    // A constant seed makes a failing round reproducible: the standard specifies the sequence
    // mt19937 gives for a seed.
    std::mt19937 draw(7);
    // Draws from 0 to n - 1; n must be positive, or the remainder would divide by zero.
    auto upto = [&](int n) { return static_cast<int>(draw() % static_cast<unsigned>(n)); };
    // FlatBlank appears twice, which gives it two chances in eight.
    const FlatKind kinds[] = {FlatKind::FlatBlank, FlatKind::FlatBlank, FlatKind::FlatCte,   FlatKind::FlatCteN,
                              FlatKind::FlatRecord, FlatKind::FlatGuard, FlatKind::FlatPair, FlatKind::FlatIter};
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        // The first 200 rounds have 1 to 8 trips, the others 1 to 40. Slots go from 1 to n + 2, so
        // there may be fewer slots than trips, which makes repeated slots common, or more, which
        // leaves some unbound.
        const int n = 1 + upto(round < 200 ? 8 : 40), slots = 1 + upto(n + 2);
        Trips sorted_list, constrained;
        for (int i = 0; i < n; ++i) {
            TripP t = trip(kinds[upto(8)]);
            // Two trips in three bind nothing; the others draw 0, 1 or 2 slots, possibly the same
            // one twice.
            for (int v = upto(3) == 0 ? upto(3) : 0; v-- > 0;) t->vars.push_back(upto(slots));
            FlatPat& f = t->pat;
            f.count = 2 + upto(3);
            // The bound is one higher than for the bound slots. With slots equal to 5, trips bind
            // 0 to 4 while a dependency may be 5, which nothing in the list binds.
            for (int d = upto(4); d-- > 0;) f.deps.push_back(upto(slots + 1));
            f.left = upto(slots);
            // At least one time in four both sides of the pair name the same slot.
            f.right = upto(4) == 0 ? f.left : upto(slots);
            sorted_list.push_back(t);
            // A copy of the trip, not of the pointer: the sorts change the counts inside the
            // trips, and the two lists must not disturb each other.
            constrained.push_back(std::make_shared<Trip>(*t));
        }
        // The two lists hold different objects, so the placements are compared as indexes, each
        // into its own list.
        auto positions = [](const Trips& list, const Trips& placed) {
            std::vector<size_t> at;
            for (const TripP& t : placed) at.push_back(std::find(list.begin(), list.end(), t) - list.begin());
            return at;
        };
        Trips want = Instancie_pat_ac::topoSort(constrained, Instancie_pat_ac::allDep(constrained));
        // Trips on a cycle never reach a count of 0, so topoSort returns fewer than it was given.
        // On the same input sort has to raise an error instead of returning a short list.
        if (want.size() != constrained.size()) {
            ++refused;
            EXPECT_FALSE(error_of([&] { Instancie_pat_ac::sort(sorted_list); }).empty()) << "round " << round;
            continue;
        }
        EXPECT_EQ(positions(sorted_list, Instancie_pat_ac::sort(sorted_list)), positions(constrained, want))
            << "round " << round;
    }
    // Both outcomes were met.
    EXPECT_GT(refused, 10);
    // At most 299 refusals out of 400 leave at least 101 rounds in which the placements themselves
    // were compared.
    EXPECT_LT(refused, 300);
}

TEST_F(TopoAcTest, DependenciesOfBodies) {
    // The first occurrence of each slot is kept and put in front of those before it: 3, then 1 3,
    // the second 3 is skipped, then 2 1 3.
    EXPECT_EQ(Instancie_pat_ac::no_double({3, 1, 3, 2}), (Topology::pattern_root::Slots{2, 1, 3}));
    TripP x = trip(FlatKind::FlatBlank, {1});
    TripP g = trip(FlatKind::FlatGuard);
    g->pat.deps = {1, 4, 5};
    TripP p = trip(FlatKind::FlatPair);
    p->pat.left = 5;
    p->pat.right = 6;
    // The body reads 1, 4 and 5 through the guard and 5 and 6 through the pair. Slot 1 is bound by
    // x inside the body, so it is not a dependency; 5 is counted once, and the rest comes out in
    // reverse order.
    EXPECT_EQ(Instancie_pat_ac::dep_iterpat({x, g, p}), (Topology::pattern_root::Slots{6, 5, 4}));
}

TEST_F(TopoAcTest, ConstraintCyclesAreRefused) {
    // u, v, ((p / p > u + v))+ as k, ((q / size(k) > q))+: the first
    // repetition reads two variables, the second one, which is k.
    Terme::TermP uv = Terme::op_apply2({}, "'+", Terme::id("u"), Terme::id("v"));
    Terme::TermP g1 = Terme::op_apply2({}, "'>", Terme::id("p"), uv);
    Terme::TermP g2 = Terme::op_apply2({}, "'>", Terme::op_apply1({}, "'size", Terme::id("k")), Terme::id("q"));
    PatternP r1 = Terme::aspat("k", plus(Terme::guardedpat(var("p"), g1)));
    PatternP r2 = plus(Terme::guardedpat(var("q"), g2));
    // k is bound by r1 and read by r2, so r2 cannot be matched first, yet the order wants it
    // there. p and q are bound inside their own repetitions and create no dependency outside.
    PatternP p = comma(var("u"), comma(var("v"), comma(r1, r2)));
    EXPECT_EQ(error_of([&] { chain(p); }),
              "Error: the elements of this pattern cannot be put in a matching order: a guard, a named step or a "
              "repetition waits for a variable that only an element placed after it binds");
}

// ---- sets ----

Topology::Neighbours neighbours_of(Topology::topology& t, Pos p) {
    Topology::Neighbours a;
    t.neighbors(p, a);
    return a;
}
// Copies the buffer into a vector so that gtest can compare and print it.
std::vector<Pos> list(const Topology::Neighbours& a) {
    std::vector<Pos> v;
    for (int i = 0; i < a.size(); ++i) v.push_back(a[i]);
    return v;
}

TEST_F(TopoAcTest, SetPositionsNeighboursAndSearch) {
    auto t = std::make_shared<Topo_set::topo_set>(S({I(3), I(1), I(2)}));
    // The set is kept in value order, so positions 0, 1 and 2 hold 1, 2 and 3, however they were
    // given.
    EXPECT_EQ(Printer::prsvalue2(t->get_value_from_pos(0)) + Printer::prsvalue2(t->get_value_from_pos(2)), "13");
    // Never its own neighbour; a used position is nobody's.
    EXPECT_EQ(list(neighbours_of(*t, 1)), (std::vector<Pos>{0, 2}));
    t->use(2);
    EXPECT_EQ(list(neighbours_of(*t, 1)), (std::vector<Pos>{0}));
    t->unuse(2);
    // Random matching with two neighbours always exchanges them.
    Global::match_random = 1;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list(neighbours_of(*t, 1)), (std::vector<Pos>{2, 0}));
    Global::match_random = 0;
    Pos p = -1;
    // The search starts at the given position itself, so a free position 1 is its own answer; once
    // visited it is passed over and 2 is found.
    ASSERT_TRUE(t->next_usable(1, p));
    EXPECT_EQ(p, 1);
    t->visit(1);
    ASSERT_TRUE(t->next_usable(1, p));
    EXPECT_EQ(p, 2);
    // Position 1 is visited by now, and find still returns it: a lookup by value refuses used
    // positions, whereas next_usable also skips visited ones.
    EXPECT_EQ(t->find(I(2)), std::optional<Pos>(1));
    auto one = t->findN(1, I(2));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->positions, (std::vector<Pos>{1}));
    EXPECT_EQ(one->where, 1);
    // A set holds one copy of a value, so asking for two cannot succeed.
    EXPECT_FALSE(t->findN(2, I(2)));
    t->use(1);
    EXPECT_FALSE(t->find(I(2)));
    EXPECT_FALSE(t->get_NposS_from_pos(1, 1, I(2)));
    // The result leaves the used element out, and does not change.
    Value r1 = t->build_result(), r2 = t->build_result();
    EXPECT_EQ(Printer::prsvalue2(r1), "(1, 3):'set");
    EXPECT_EQ(Printer::prsvalue2(r2), "(1, 3):'set");
}

TEST_F(TopoAcTest, DirectionsAreRefused) {
    auto t = std::make_shared<Topo_set::topo_set>(S({I(1), I(2)}));
    Terme::Relation rel = std::vector<Value>{Value::symbol("d")};
    Topology::Neighbours a;
    // As with stdout, pending text is flushed before the capture so that it is not compared.
    std::fflush(stderr);
    testing::internal::CaptureStderr();
    std::string msg = error_of([&] { t->some_neighbors(0, rel, a); });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(msg, "Error: cannot use direction in set/bag: \t`d\n");
    // The message is both raised and written to standard error. It already ends with a newline,
    // and the report adds a second one.
    EXPECT_EQ(err, msg + "\n");
}

TEST_F(TopoAcTest, EmptyMultisets) {
    // Left uninitialised because it means nothing after a false answer. Even the start position 0
    // does not exist in an empty collection, so the search must answer before reading or wrapping
    // a position.
    Pos p;
    EXPECT_FALSE(std::make_shared<Topo_set::topo_set>(Mset::empty())->next_usable(0, p));
    EXPECT_FALSE(std::make_shared<Topo_bag::topo_bag>(Bag::empty())->next_usable(0, p));
    EXPECT_FALSE(std::make_shared<Topo_bag::optimized_topo_bag>(Bag::empty())->next_usable(0, p));
}

// ---- bags ----

TEST_F(TopoAcTest, PlainBagCopiesAreAdjacent) {
    Value a = Value::symbol("a"), b = Value::symbol("b");
    // Here each copy has its own position: the three a are at 0, 1 and 2, and b, though given
    // first, is at 3.
    auto t = std::make_shared<Topo_bag::topo_bag>(B({b, a, a, a}));
    EXPECT_EQ(t->size(), 4);
    EXPECT_EQ(Printer::prsvalue2(t->get_value_from_pos(3)), "`b");
    EXPECT_EQ(t->occurence(a), 3);
    auto up = t->get_NposS_from_pos(1, 2, a);
    ASSERT_TRUE(up);
    // From position 1 the second copy is looked for upwards first, at 2, and the starting position
    // is listed last. Once 2 is used, the search goes down and finds 0.
    EXPECT_EQ(up->positions, (std::vector<Pos>{2, 1}));
    EXPECT_EQ(up->where, 1);
    t->use(2);
    auto down = t->get_NposS_from_pos(1, 2, a);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->positions, (std::vector<Pos>{0, 1}));
    // One copy of a would be available elsewhere, but the search has to include position 3 itself,
    // and that holds b.
    EXPECT_FALSE(t->get_NposS_from_pos(3, 1, a));
}

TEST_F(TopoAcTest, OptimisedBagCountsCopies) {
    using Counts = Topo_bag::optimized_topo_bag::copy_counts;
    Value a = Value::symbol("a"), b = Value::symbol("b");
    // Here a position stands for a distinct value, not a copy: a is at 0 with three copies, b at 1
    // with one.
    auto t = std::make_shared<Topo_bag::optimized_topo_bag>(B({b, a, a, a}));
    auto counts = [&](Pos p) {
        const Counts& k = t->counts(p);
        return std::vector<int>{k.free_count, k.visited_count, k.used_1_count, k.used_2_count};
    };
    // A value is its own neighbour while a copy of it is usable.
    EXPECT_EQ(list(neighbours_of(*t, 0)), (std::vector<Pos>{0, 1}));
    // use takes the visited copy first.
    t->visit(0);
    t->use(0);
    // After the visit the counts were 2 free and 1 visited. A used copy that had been visited is
    // counted in used_2, one taken straight from the free ones in used_1, so that unuse can return
    // each to where it came from.
    EXPECT_EQ(counts(0), (std::vector<int>{2, 0, 0, 1}));
    t->use(0);
    EXPECT_EQ(counts(0), (std::vector<int>{1, 0, 1, 1}));
    // One free copy is left and the two used ones do not count, so three cannot be found.
    EXPECT_FALSE(t->findN(3, a));
    t->unuse(0);
    // unuse gives back the used_1 copy first, and it becomes free again.
    EXPECT_EQ(counts(0), (std::vector<int>{2, 0, 0, 1}));
    t->visit(0);
    t->unvisit_all();
    EXPECT_EQ(counts(0), (std::vector<int>{2, 0, 0, 1}));
    // This undoes the used_2 copy, which goes back to visited. With 2 free and 1 visited, all
    // three copies are usable for the search that follows.
    t->unuse(0);
    auto three = t->findN(3, a);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->positions, (std::vector<Pos>{0, 0, 0}));
    EXPECT_EQ(t->string_of_usage_position(0), "free 2, visited 1, used_1 0, used_2 0");
    // A position may have copies in several states at once, so a single state cannot describe it
    // and the call is refused.
    EXPECT_EQ(error_of([&] { t->state(0); }), "Topo_bag: state: function deprecated with this optimization");
    EXPECT_EQ(error_of([&] { t->update_state(Topology::pos_visit, 0); }),
              "Topo_bag: update_state: function deprecated with this optimization");
    t->visit(1);
    // b has a single copy, which makes the limits visible: a second visit finds no free copy, a
    // second use no usable one, a second unuse no used one.
    EXPECT_EQ(error_of([&] { t->visit(1); }), "Topo_bag: use: lack of free element");
    t->use(1);
    EXPECT_EQ(error_of([&] { t->use(1); }), "Topo_bag: use: lack of usable element");
    t->unuse(1);
    EXPECT_EQ(error_of([&] { t->unuse(1); }), "Topo_bag: unuse: lack of used element");
    EXPECT_EQ(Printer::prsvalue2(t->all_occurences() ? Bag::make(t->all_occurences()) : Value()),
              "(3.`a, 1.`b):'bag");
}

// ---- lookups by value ----

// The run ScalarRuns gives for v over values, as [lo, hi), or {-1, -1}
// where it leaves v to the scan.
std::pair<Pos, Pos> run_of(const std::vector<Value>& values, const Value& v) {
    Topo_ac::ScalarRuns runs;
    auto at = [&](Pos p) -> const Value& { return values[static_cast<size_t>(p)]; };
    Pos lo = 0, hi = static_cast<Pos>(values.size());
    // The pair of -1 cannot be mistaken for a run. An empty run such as {40, 40} is a real answer:
    // the value is known to be absent and no scan is needed.
    if (!runs.narrow(v, hi, at, lo, hi)) return {-1, -1};
    return {lo, hi};
}

std::vector<Value> ints(int from, int to) {
    std::vector<Value> r;
    for (int i = from; i < to; ++i) r.push_back(I(i));
    return r;
}

std::vector<Value> operator+(std::vector<Value> a, const std::vector<Value>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(TopoAcTest, ScalarRunsFindTheEqualValuesOrStandAside) {
    std::vector<Value> texts;
    for (char c = 'a'; c <= 'j'; ++c) texts.push_back(Value::string(std::string(1, c)));
    // The positions expected below follow from this layout: bools at 0 and 1, ints at 2 to 31,
    // floats at 32 and 33, strings at 34 to 43, symbols at 44 and 45, the set at 46.
    const std::vector<Value> mixed = std::vector<Value>{Value::of_bool(false), Value::of_bool(true)} + ints(0, 30) +
                                     std::vector<Value>{Value::of_float(-1.5), Value::of_float(2.0)} + texts +
                                     std::vector<Value>{Value::symbol("a"), Value::symbol("z"), S({I(1)})};
    std::vector<Value> copies = ints(0, 40);
    // Two more 7s are put in front of the one at index 7, so the run is 7 to 9, written {7, 10}.
    copies.insert(copies.begin() + 7, {I(7), I(7)});
    std::vector<Value> unsorted = ints(0, 40);
    // The swap is far from the value looked up, 30, which checks that disorder anywhere among the
    // ints is enough to leave the lookup to the scan.
    std::swap(unsorted[3], unsorted[4]);
    // The float at position 20 cuts the ints in two stretches, so no single run can hold them all,
    // while the float kind still forms one run of its own.
    std::vector<Value> split = ints(0, 20) + std::vector<Value>{Value::of_float(1.0)} + ints(20, 40);
    // A bint can equal an int, so the 7 at position 40 may match an int lookup from outside the
    // run of ints. The float lookup is not affected.
    std::vector<Value> bints = ints(0, 40) + std::vector<Value>{Value::bint(mpz_class(7)), Value::of_float(2.0)};
    struct Case {
        const char* what;
        std::vector<Value> values;
        Value v;
        std::pair<Pos, Pos> run;
    };
    const Case cases[] = {
        {"an int held", ints(0, 40), I(7), {7, 8}},
        {"below every int", ints(0, 40), I(-1), {0, 0}},
        {"above every int", ints(0, 40), I(40), {40, 40}},
        {"copies", copies, I(7), {7, 10}},
        {"too few to search", ints(0, 31), I(7), {-1, -1}},
        {"a bool", mixed, Value::of_bool(true), {1, 2}},
        {"an int among kinds", mixed, I(29), {31, 32}},
        {"a float equal to an int", mixed, Value::of_float(3.0), {34, 34}},
        {"a float held", mixed, Value::of_float(2.0), {33, 34}},
        {"a string", mixed, Value::string("c"), {36, 37}},
        {"a symbol", mixed, Value::symbol("z"), {45, 46}},
        {"a symbol of a string's text", mixed, Value::symbol("c"), {45, 45}},
        {"a kind absent", ints(0, 40), Value::string("a"), {0, 0}},
        {"not a scalar", mixed, S({I(1)}), {-1, -1}},
        {"ints out of order", unsorted, I(30), {-1, -1}},
        {"ints apart", split, I(30), {-1, -1}},
        {"a float beside ints apart", split, Value::of_float(1.0), {20, 21}},
        {"ints with a bint", bints, I(3), {-1, -1}},
        {"a float with a bint", bints, Value::of_float(2.0), {41, 42}},
    };
    for (const Case& c : cases) EXPECT_EQ(run_of(c.values, c.v), c.run) << c.what;
}

// The position a scan from the cursor finds: the first usable one equal
// to v, going up and wrapping around.
std::optional<Pos> scanned(Topology::topology& t, int n, const Value& v) {
    for (int i = 0; i < n; ++i) {
        // The remainder wraps the scan: with 40 positions and the cursor at 38, it looks at 38,
        // 39, 0 and so on up to 37.
        Pos k = (t.cpos() + i) % n;
        if (t.usable(k) && Dispatch_sig::equal_vyr_value(t.get_value_from_pos(k), v)) return k;
    }
    return std::nullopt;
}

bool is_free(Topology::topology& t, Pos p) {
    // The optimised bag refuses state(), so its free copies are counted instead; a position there
    // is free as long as one copy is.
    if (auto* b = dynamic_cast<Topo_bag::optimized_topo_bag*>(&t)) return b->counts(p).free_count != 0;
    return t.state(p) == Topology::Usage::PosFree;
}

// The searches by value and of a free position, over elements of many
// kinds some of which are used or visited, from every cursor.
TEST_F(TopoAcTest, LookupsByValueFindWhatTheScanFinds) {
    std::vector<Value> elements;
    // Makes duplicates: 3 comes from i = 3 and again from i = 7, as 7 / 2. The bags keep both, the
    // set one.
    for (int i = 0; i < 40; ++i) elements.push_back(I(i % 3 == 0 ? i : i / 2));
    for (int i = 0; i < 8; ++i) elements.push_back(Value::of_float(i * 0.5));
    for (const char* s : {"a", "b", "b", "c"}) {
        elements.push_back(Value::string(s));
        elements.push_back(Value::symbol(s));
    }
    // The probes go past the elements on both sides, here with -1, 40 and 41, so that failed
    // lookups are compared too.
    std::vector<Value> probes = ints(-1, 42);
    for (int i = -1; i < 9; ++i) probes.push_back(Value::of_float(i * 0.5));
    for (const char* s : {"a", "b", "c", "d"}) {
        probes.push_back(Value::string(s));
        probes.push_back(Value::symbol(s));
    }
    Core_set::Contents set = Core_set::empty();
    Core_bag::T bag;
    for (const Value& v : elements) {
        set = Core_set::add(v, set);
        bag = Core_bag::add_b(v, bag);
    }
    // The number of positions differs by topology: distinct values for the set and the optimised
    // bag, one per copy for the plain bag.
    const std::pair<std::shared_ptr<Topology::topology>, size_t> tops[] = {
        {std::make_shared<Topo_set::topo_set>(Mset::make(set)), static_cast<size_t>(set->cardinal)},
        {std::make_shared<Topo_bag::topo_bag>(Bag::make(bag)), Core_bag::elements_b(bag).size()},
        {std::make_shared<Topo_bag::optimized_topo_bag>(Bag::make(bag)),
         static_cast<size_t>(Core_bag::set_cardinal_b(bag))}};
    std::mt19937 draw(7);
    for (const auto& [t, size] : tops) {
        const int n = static_cast<int>(size);
        // Lists of 31 values are left to the scan, so a smaller collection would not test the
        // search by runs.
        ASSERT_GE(n, 32);
        for (int round = 0; round < 200; ++round) {
            Pos p = static_cast<Pos>(draw() % static_cast<unsigned>(n));
            // use is called on a usable position and unuse on a used one, as each raises an error
            // otherwise. On the optimised bag both may hold at once, and the second branch then
            // gives a copy back.
            if (t->usable(p) && draw() % 2) t->use(p);
            else if (t->used(p)) t->unuse(p);
            Pos q = static_cast<Pos>(draw() % static_cast<unsigned>(n));
            if (is_free(*t, q) && draw() % 4 == 0) t->visit(q);
            // Visited positions pile up over the rounds; clearing them at rounds 0, 50, 100 and
            // 150 brings free positions back for next_usable.
            if (round % 50 == 0) t->unvisit_all();
            t->goto_(static_cast<Pos>(draw() % static_cast<unsigned>(n)));
            std::optional<Pos> next;
            for (int i = 0; i < n && !next; ++i)
                if (is_free(*t, (t->cpos() + i) % n)) next = (t->cpos() + i) % n;
            Pos found = -1;
            // The expected answer counts free positions alone, whereas scanned below also accepts
            // visited ones.
            ASSERT_EQ(t->next_usable(t->cpos(), found), next.has_value());
            if (next) {
                ASSERT_EQ(found, *next);
            }
            for (const Value& v : probes) {
                std::optional<Pos> expected = scanned(*t, n, v);
                ASSERT_EQ(t->find(v), expected) << Printer::prsvalue2(v) << " from " << t->cpos();
                // Asking for one copy must agree with find, both on the position and on failure.
                auto one = t->findN(1, v);
                ASSERT_EQ(one ? std::optional<Pos>(one->where) : std::nullopt, expected) << Printer::prsvalue2(v);
            }
        }
    }
}

// ---- fields ----

struct Field {
    // Kept beside the value so that a test can build points and steps of the same group. The
    // struct does not free it.
    const Core_gbf::Presentation* p;
    Value v;
};
// The free group on a and b: a field holding 1 at the origin and 2 one
// step along a.
Field free_field() {
    const Core_gbf::Presentation* p = Core_gbf::create_presentation(2, {});
    Core_gbf::Table t = Core_gbf::empty_field();
    Core_gbf::Vec o = Core_gbf::imp_origin(*p);
    // A point ends in 1 and a step in 0, so their sum is again a point: the origin < 0 0 1 > plus
    // the generator < 1 0 0 > gives < 1 0 1 >.
    Core_gbf::Vec oa = Core_gbf::add(o, Core_gbf::generator(*p, 0));
    t.replace(o, I(1));
    t.replace(oa, I(2));
    return {p, Type_gbf::field_value(std::move(t), p, Type_gbf::gbf())};
}

TEST_F(TopoAcTest, CayleyCells) {
    EXPECT_EQ(Topo_gbf::string_of_cayley_cell(Core_gbf::Vec{1, 0, 1}), "< 1 0 1 >");
}

TEST_F(TopoAcTest, FieldNeighboursAndEmptyPoints) {
    Field f = free_field();
    // The neighbour lists below follow this order of directions, so it is checked first and the
    // test stops here if it differs.
    ASSERT_EQ(f.p->directions, (std::vector<Core_gbf::Vec>{{-1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {1, 0, 0}}));
    auto t = std::make_shared<Topo_gbf::topo_gbf>(f.v);
    Pos o = t->intern(Core_gbf::imp_origin(*f.p));
    // Compares points by their printed coordinates instead of their position numbers.
    auto texts = [&](const Topology::Neighbours& a) {
        std::vector<std::string> s;
        for (int i = 0; i < a.size(); ++i) s.push_back(t->prpos(a[i]));
        return s;
    };
    // Only the points holding a value are neighbours at first.
    EXPECT_EQ(texts(neighbours_of(*t, o)), (std::vector<std::string>{"< 1 0 1 >"}));
    Topology::Neighbours u;
    t->some_undef_neighbors(o, Topology::topology::no_directions(), u);
    EXPECT_EQ(texts(u), (std::vector<std::string>{"< -1 0 1 >", "< 0 -1 1 >", "< 0 1 1 >"}));
    // Examined, the empty points are recorded: neighbours from now on.
    EXPECT_EQ(texts(neighbours_of(*t, o)),
              (std::vector<std::string>{"< -1 0 1 >", "< 0 -1 1 >", "< 0 1 1 >", "< 1 0 1 >"}));
    // u[0] is < -1 0 1 >, a point with no value: it reads as an undefined value with an empty
    // text.
    Value empty = t->get_value_from_pos(u[0]);
    EXPECT_TRUE(empty.is_undef() && empty.as_bytes().empty());
    // A direction of another kind leads nowhere.
    Topology::Neighbours d;
    t->some_neighbors(o, std::vector<Value>{I(1)}, d);
    EXPECT_EQ(d.size(), 0);
}

TEST_F(TopoAcTest, TorsionBringsAPathBack) {
    // One generator a with the relation 3a = 0, so the group has three elements.
    const Core_gbf::Presentation* p = Core_gbf::create_presentation(1, {{3}});
    Core_gbf::Table table = Core_gbf::empty_field();
    table.replace(Core_gbf::imp_origin(*p), I(0));
    auto t = std::make_shared<Topo_gbf::topo_gbf>(Type_gbf::field_value(std::move(table), p, Type_gbf::gbf()));
    Core_gbf::Vec step = Core_gbf::generator(*p, 0);
    Core_gbf::Vec v = Core_gbf::imp_origin(*p);
    for (int i = 0; i < 3; ++i) {
        Core_gbf::imp_add(v, step);
        // Folds the coordinates back by the relation: the steps give 1, 2, then 3, which becomes
        // 0, and the last point interns to the same position as the origin.
        Core_gbf::normalize(*p, v);
    }
    EXPECT_EQ(t->intern(v), t->intern(Core_gbf::imp_origin(*p)));
}

}  // namespace

namespace {

// A path repetition whose rest fails traces the usage of the position where
// it stands: on the optimised bag, its copy counts.
TEST_F(TopoAcTest, RepetitionTracesOverCopyCounts) {
    // Has to be set before transform, which compiles the rules: with it off, the bag is matched by
    // the path patterns. The fixture does not reset this switch.
    Global::opt_ac = false;
    Terme::TransRule r{std::nullopt, comma(Terme::aspat("l", plus(cst(5))), cst(7)), Terme::emtpy_rule_property(),
                       Terme::cte(I(0))};
    Terme::HostFn f = Transformation::transform({r});
    // Turned on after transform, so the capture holds the traces of the application and not those
    // of the compilation.
    Global::trace_opt = true;
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    std::string err = "(no error)";
    Value out;
    try {
        out = f(B({I(5), I(5), I(6)}));
    } catch (const Global::Erreur& e) {
        // Caught here so that the capture is closed and both switches are restored before anything
        // is asserted.
        err = e.msg;
    }
    std::string trace = testing::internal::GetCapturedStdout();
    Global::trace_opt = false;
    Global::opt_ac = true;
    EXPECT_EQ(err, "(no error)");
    // There is no 7 in the bag, so the rest of the pattern cannot match, the 5s taken by the
    // repetition are released and the bag comes back as it was.
    EXPECT_EQ(Printer::prsvalue2(out), "(2.5, 1.6):'bag");
    // The status after one 5 was taken: that copy was visited and then used, hence used_2 1, and
    // the other 5 is still free.
    EXPECT_NE(trace.find("Le statut est free 1, visited 0, used_1 0, used_2 1 "), std::string::npos) << trace;
}

}  // namespace
