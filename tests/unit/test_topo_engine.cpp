// The transformation engine driven by rules built directly, as the parser
// hands them over: rule application, strategies, matchers, naming and the
// topologies of scalars, sequences, arrays, rings and records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coll/core_rec.h"
#include "coll/marray.h"
#include "coll/rec.h"
#include "coll/ring.h"
#include "coll/seq.h"
#include "core/environnement.h"
#include "core/global.h"
#include "core/printer.h"
#include "core/random.h"
#include "front/init.h"
#include "topo/instancie_pat.h"
#include "topo/pattern.h"
#include "topo/topo_seq.h"
#include "topo/transformation.h"
#include "vm/options.h"
#include "vm/terme.h"
#include "system_test_support.h"
#include "error_test_support.h"

namespace {

using Terme::PatternP;
using Terme::TermP;
using Rules = std::vector<Terme::TransRule>;

// Every test leaves the strategy, the random matching and the traces as
// it found them.
class TopoTest : public ::testing::Test {
protected:
    void SetUp() override {
        SystemTest::start_once();
        set_strategy(Value::of_int(0));
        Global::match_random = 0;
        Global::trace_opt = false;
    }
    void TearDown() override {
        set_strategy(Value::of_int(0));
        Global::match_random = 0;
        Global::trace_opt = false;
        Options::set_tau(Value::of_float(0.0));
    }
    static void set_strategy(Value v) { Environnement::set_varidx(Options::strategy_slot(), std::move(v)); }
};

Value I(int n) { return Value::of_int(n); }
std::vector<Value> ints(std::initializer_list<int> l) {
    std::vector<Value> v;
    for (int x : l) v.push_back(I(x));
    return v;
}
Value Si(std::initializer_list<int> l) { return Seq::make(ints(l)); }
Value Ai(std::initializer_list<int> l) { return Marray::make(ints(l)); }
Value Ri(std::initializer_list<int> l) { return Ring::make(ints(l)); }
Value Rec(std::initializer_list<std::pair<const char*, Value>> fields) {
    Core_rec::T t;
    for (const auto& [k, v] : fields) t = Core_rec::add(Value::symbol(k), v, t);
    return Rec::make(t);
}
std::string shown(const Value& v) { return Printer::prsvalue2(v); }

// ---- patterns and terms ----

PatternP var(const std::string& x) { return Terme::var_pat(x); }
PatternP blank() { return Terme::wildcard(); }
PatternP cst(int n, int count = 1) { return Terme::ctepat(I(n), count); }
PatternP comma(PatternP a, PatternP b) { return Terme::commapat(std::nullopt, std::nullopt, a, b); }
PatternP dir_comma(const std::string& d, PatternP a, PatternP b) { return Terme::commapat(std::nullopt, d, a, b); }
PatternP as(PatternP p, const std::string& x) { return Terme::aspat(x, p); }
PatternP guard(PatternP p, TermP g) { return Terme::guardedpat(p, g); }
PatternP alt(PatternP a, PatternP b) { return Terme::orpat(a, b); }
PatternP down(PatternP a, PatternP b) { return Terme::downpat(a, b); }
PatternP plus(PatternP p) { return Terme::iterpat(Terme::IterKind{Terme::IterKind::Plus, std::nullopt, false}, p); }
PatternP star(PatternP p) { return Terme::iterpat(Terme::IterKind{Terme::IterKind::Star, std::nullopt, false}, p); }
PatternP undef_step(PatternP p, std::vector<std::string> names = {}) {
    return Terme::undefpat(std::nullopt, std::nullopt, p, std::move(names));
}

TermP id(const std::string& x) { return Terme::id(x); }
TermP cte(Value v) { return Terme::cte(std::move(v)); }
TermP num(int n) { return cte(I(n)); }
TermP op1(const char* o, TermP a) { return Terme::op_apply1({}, o, a); }
TermP op2(const char* o, TermP a, TermP b) { return Terme::op_apply2({}, o, a, b); }
TermP lam(const std::string& x, TermP b) { return Terme::abs(x, b); }
TermP call(TermP f, std::vector<TermP> args) { return Terme::app(f, std::move(args)); }
// The sequence of the terms, typed 'seq.
TermP seq_of(std::vector<TermP> ts) {
    TermP t = cte(Seq::empty());
    for (auto it = ts.rbegin(); it != ts.rend(); ++it) t = op2("'::", *it, t);
    return t;
}
TermP ret(TermP e) { return call(id("'\xA7raise_BreakTransformation"), {e}); }

Terme::TransRule rule(PatternP p, TermP rhs, Terme::RulePropertyP props = nullptr) {
    return Terme::TransRule{std::nullopt, p, props ? props : Terme::emtpy_rule_property(), rhs};
}
Terme::RulePropertyP noflat() {
    Terme::RulePropertyP p = Terme::emtpy_rule_property();
    p->noflat = true;
    return p;
}

Value run(const Rules& rules, const Value& c) { return Transformation::transform(rules)(c); }
std::string runs(const Rules& rules, const Value& c) { return shown(run(rules, c)); }

using ErrorTest::error_of;

// Standard output and error of f, each captured.
template <class F>
std::pair<std::string, std::string> outputs_of(F&& f) {
    std::fflush(stdout);
    std::fflush(stderr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
        f();
    } catch (const Global::Erreur&) {
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    return {out, err};
}

// ---- rule application on sequences ----

TEST_F(TopoTest, SequenceMatchesAndMerges) {
    struct Case {
        Rules rules;
        Value in;
        const char* want;
    };
    TermP sum = op2("'+", id("x"), id("y"));
    std::vector<Case> cases = {
        // Disjoint runs from the left: [0;1] and [2;3].
        {{rule(comma(var("x"), var("y")), sum)}, Si({1, 2, 3, 4}), "(3, 7):'seq"},
        {{rule(comma(var("x"), var("y")), sum)}, Si({1, 2, 3}), "(3, 3):'seq"},
        // Earlier rules take precedence: every element becomes 0.
        {{rule(var("x"), num(0)), rule(cst(2), num(5))}, Si({1, 2, 3}), "(0, 0, 0):'seq"},
        {{rule(cst(2), num(5)), rule(var("x"), num(0))}, Si({1, 2, 3}), "(0, 5, 0):'seq"},
        // A flat sequence value splices; undefined elements of it are dropped.
        {{rule(var("x"), seq_of({id("x"), id("x")}))}, Si({1, 2}), "(1, 1, 2, 2):'seq"},
        {{rule(cst(2), cte(Seq::make({I(7), Value(), I(8)})))}, Si({1, 2, 3}), "(1, 7, 8, 3):'seq"},
        // A non-flat rule inserts its sequence as one element.
        {{rule(cst(2), seq_of({num(7), num(8)}), noflat())}, Si({1, 2, 3}), "(1, (7, 8):'seq, 3):'seq"},
        // An undefined value deletes the matched elements.
        {{rule(comma(cst(1), cst(2)), cte(Value()))}, Si({1, 2, 3}), "(3):'seq"},
        {{rule(var("x"), num(0))}, Seq::empty(), "():'seq"},
        // A guard on the bindings so far: x / x > 1.
        {{rule(guard(var("x"), op2("'>", id("x"), num(1))), num(0))}, Si({1, 2, 1, 3}), "(1, 0, 1, 0):'seq"},
        // A constant matches an equal element only.
        {{rule(comma(cst(1), var("y")), id("y"))}, Si({1, 2, 1, 3, 4}), "(2, 3, 4):'seq"},
        // Three equal constants in a row.
        {{rule(cst(5, 3), num(0))}, Si({5, 5, 1, 5, 5, 5}), "(5, 5, 1, 0):'seq"},
        // x, x: the variable reads the second element.
        {{rule(comma(var("x"), var("x")), id("x"))}, Si({1, 2, 3, 4}), "(2, 4):'seq"},
        // self is the whole collection.
        {{rule(cst(2), op1("'size", id("self")))}, Si({1, 2, 3}), "(1, 3, 3):'seq"},
    };
    for (const Case& c : cases) EXPECT_EQ(runs(c.rules, c.in), c.want) << shown(c.in);
}

TEST_F(TopoTest, NamedStepsReadTheirPath) {
    // (x, y) as p: p reads the sequence of both elements.
    Value r = run({rule(as(comma(var("x"), var("y")), "p"), id("p"), noflat())}, Si({1, 2}));
    EXPECT_EQ(shown(r), "((1, 2):'seq):'seq");
    // pos x is the position of x; a path's position is the sequence of them.
    EXPECT_EQ(runs({rule(comma(cst(1), var("x")), op1("pos", id("x")))}, Si({3, 1, 4})), "(3, 2):'seq");
    EXPECT_EQ(runs({rule(as(comma(var("x"), var("y")), "p"), op1("pos", id("p")), noflat())}, Si({5, 6, 7})),
              "((0, 1):'seq, 7):'seq");
    // A named direction binds the step: 1 on a sequence.
    EXPECT_EQ(runs({rule(dir_comma("d", var("x"), var("y")), id("d"))}, Si({5, 6})), "(1):'seq");
}

TEST_F(TopoTest, AlternativesStartWhereTheyBegan) {
    EXPECT_EQ(runs({rule(alt(cst(1), cst(2)), num(0))}, Si({2, 3, 1})), "(0, 3, 0):'seq");
    // The first alternative moves the cursor to the neighbour before it
    // fails; the second still starts at the element the pattern began at.
    PatternP p = alt(comma(var("x"), cst(5)), comma(var("z"), var("w")));
    EXPECT_EQ(runs({rule(p, num(0))}, Si({1, 2, 3})), "(0, 3):'seq");
    EXPECT_EQ(runs({rule(p, num(0))}, Si({1, 5, 2})), "(0, 2):'seq");
}

TEST_F(TopoTest, Repetitions) {
    // (x)+, y: the repetition stops as soon as the rest matches.
    EXPECT_EQ(runs({rule(comma(as(plus(var("x")), "r"), var("y")), id("r"), noflat())}, Si({1, 2, 3})),
              "((1):'seq, 3):'seq");
    // (1)+, 2: one more repetition lets the rest match.
    EXPECT_EQ(runs({rule(comma(as(plus(cst(1)), "r"), cst(2)), op1("'size", id("r")))}, Si({1, 1, 2, 7})),
              "(2, 7):'seq");
    // No extension lets the rest match: nothing changes.
    EXPECT_EQ(runs({rule(comma(plus(cst(1)), cst(2)), num(0))}, Si({1, 1, 3})), "(1, 1, 3):'seq");
    // The star form matches as the plus form does, and falls back on zero
    // repetitions, the rest starting at the cursor.
    PatternP st = comma(as(star(cst(1)), "r"), cst(2));
    EXPECT_EQ(runs({rule(st, op1("'size", id("r")))}, Si({2, 1, 2})), "(2, 1):'seq");
    EXPECT_EQ(runs({rule(st, op1("'size", id("r")))}, Si({3, 2})), "(3, 0):'seq");
    // A long run does not deepen the C++ stack: 100000 repetitions.
    std::vector<Value> ones(100000, I(1));
    ones.push_back(I(2));
    Value r = run({rule(comma(as(plus(cst(1)), "r"), cst(2)), op1("'size", id("r")))}, Seq::make(ones));
    EXPECT_EQ(shown(r), "(100000):'seq");
}

// A repetition of any element at the head of a rule proves the later
// starts of a failed one's run failed when the rest of its chain fails or
// succeeds where it starts whatever the repetition was.
TEST_F(TopoTest, RepetitionsWhoseRestIsLocal) {
    auto proves = [](const PatternP& p) {
        Topology::RuleList r = Transformation::instancie_rules(std::nullopt, {rule(p, num(0))}, Transformation::ModePath);
        const auto* head = dynamic_cast<const Pattern::iter_pattern*>(r.front().pattern.get());
        return head && head->proves_later_starts();
    };
    const TermP y_is = op2("'==", id("y"), num(-1));
    const TermP y_follows_x = op2("'==", id("y"), op2("'+", id("x"), num(1)));
    const TermP l_is = op2("'==", id("y"), op1("'size", id("l")));
    struct Case {
        PatternP p;
        bool proves;
    };
    const Case cases[] = {
        {comma(star(var("x")), guard(var("y"), y_is)), true},
        {comma(comma(star(var("x")), cst(5)), star(var("z"))), true},
        {guard(plus(var("x")), op2("'>", op1("'size", id("x")), num(1))), true},
        {comma(plus(var("x")), guard(var("y"), y_follows_x)), true},
        // The star form's try without repetitions reads the last one tried.
        {comma(star(var("x")), guard(var("y"), y_follows_x)), false},
        // The path of the repetition, a guard that draws, a guard over
        // what is bound after it, a body that is not any element.
        {comma(as(star(var("x")), "l"), guard(var("y"), l_is)), false},
        {comma(star(var("x")), guard(var("y"), op2("'==", id("y"), call(id("random"), {num(3)})))), false},
        {comma(guard(star(var("x")), op2("'==", id("y"), num(1))), var("y")), false},
        {comma(star(cst(1)), var("y")), false},
        {comma(star(var("x")), dir_comma("d", var("y"), var("z"))), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(proves(cases[i].p), cases[i].proves) << i;
}

// "x, y*, z / z == e", e a term of x alone, heads its rule as a gap.
TEST_F(TopoTest, GapsOfAnEquation) {
    auto gap = [](const PatternP& p) {
        Topology::RuleList r = Transformation::instancie_rules(std::nullopt, {rule(p, num(0))}, Transformation::ModePath);
        return dynamic_cast<const Pattern::gap_pattern*>(r.front().pattern.get()) != nullptr;
    };
    auto shape = [](PatternP rep, TermP g) { return comma(comma(var("x"), rep), guard(var("z"), g)); };
    const TermP next = op2("'+", id("x"), num(1));
    struct Case {
        PatternP p;
        bool gap;
    };
    const Case cases[] = {
        {shape(star(var("y")), op2("'==", id("z"), next)), true},
        {shape(plus(var("y")), op2("'==", next, id("z"))), true},
        {shape(star(var("y")), op2("'==", id("z"), num(4))), true},
        // The equation of another variable, of the repetition, no equation.
        {shape(star(var("y")), op2("'==", id("x"), op2("'+", id("z"), num(1)))), false},
        {shape(star(var("y")), op2("'==", id("z"), op2("'+", id("y"), num(1)))), false},
        {shape(star(var("y")), op2("'<", id("z"), id("x"))), false},
        {shape(star(cst(1)), op2("'==", id("z"), next)), false},
        {comma(comma(var("x"), star(var("y"))), var("z")), false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(gap(cases[i].p), cases[i].gap) << i;
}

TEST_F(TopoTest, DownPatterns) {
    Value inner = Si({1, 2, 3});
    Value outer = Seq::make({inner, I(9)});
    // s \/ (x, y): s reads the inner sequence as the inner match rewrote it
    // (its matched elements removed); x and y read through the inner match.
    EXPECT_EQ(runs({rule(down(var("s"), comma(var("x"), var("y"))),
                         seq_of({id("s"), op2("'+", id("x"), id("y"))}), noflat())},
                   outer),
              "(((3):'seq, 3):'seq, 9):'seq");
    // A number cannot be entered; an array cannot either (when a match reaches it).
    EXPECT_EQ(runs({rule(down(var("s"), var("x")), num(0))}, Si({1})), "(1):'seq");
    EXPECT_EQ(error_of([&] { run({rule(down(var("s"), var("x")), num(0))}, Seq::make({Ai({1})})); }),
              "Instancie_pat: instancie_pattern_gen: not yet implemented downpat on other collection than aggregate "
              "types ");
}

// ---- arrays and rings ----

TEST_F(TopoTest, ArraysKeepHoles) {
    EXPECT_EQ(runs({rule(cst(2), cte(Value()))}, Ai({1, 2, 3})), "[| 1, <undef>, 3 |]:'array");
    EXPECT_EQ(runs({rule(cst(2), cte(Seq::make({I(7), Value(), I(8)})))}, Ai({1, 2, 3})),
              "[| 1, 7, <undef>, 8, 3 |]:'array");
    // The undefined neighbour of 0 in [1, undef, 3].
    Value a = Marray::make({I(1), Value(), I(3)});
    EXPECT_EQ(runs({rule(undef_step(var("x"), {"u"}), seq_of({id("x"), num(5)}))}, a), "[| 1, 5, 3 |]:'array");
    // The unchanged result has a store of its own.
    Value b = Ai({1, 2});
    Value r = run({rule(cst(9), num(0))}, b);
    Valeur::to_seqarr(r)[0] = I(42);
    EXPECT_EQ(shown(b), "[| 1, 2 |]:'array");
}

TEST_F(TopoTest, RingsWrapAround) {
    // 4, 0 is a path: the two elements become one, at the front.
    EXPECT_EQ(runs({rule(comma(cst(5), cst(1)), num(9))}, Ri({1, 2, 3, 4, 5})),
              shown(Ring::make(ints({9, 2, 3, 4}))));
    // A step from the last element to the first binds 1.
    EXPECT_EQ(runs({rule(dir_comma("d", cst(2), var("y")), id("d"))}, Ri({1, 2})), shown(Ring::make(ints({1}))));
    // A ring of one element is its own neighbour while it is free.
    EXPECT_EQ(runs({rule(comma(var("x"), var("y")), num(0))}, Ri({7})), shown(Ri({7})));
}

// ---- scalars and records ----

TEST_F(TopoTest, Scalars) {
    EXPECT_EQ(runs({rule(var("x"), op2("'+", id("x"), num(1)))}, I(3)), "4");
    EXPECT_EQ(runs({rule(var("x"), seq_of({num(7)}))}, I(3)), "7");
    EXPECT_EQ(runs({rule(var("x"), seq_of({num(5), num(6)}), noflat())}, I(3)), "(5, 6):'seq");
    EXPECT_EQ(error_of([&] { run({rule(var("x"), seq_of({num(5), num(6)}))}, I(3)); }),
              "Topo_scalar: build_result: only flat path of length 1 are allowed on scalar");
    EXPECT_EQ(runs({rule(comma(var("x"), var("y")), num(0))}, I(3)), "3");
    EXPECT_EQ(runs({rule(cst(3), num(1)), rule(var("x"), num(2))}, I(3)), "1");
    EXPECT_EQ(runs({rule(var("x"), op2("'+", id("x"), num(1)))}, Value::string("a")), "a1");
}

TEST_F(TopoTest, Records) {
    Value r = Rec({{"a", I(1)}, {"b", I(2)}});
    EXPECT_EQ(runs({rule(var("x"), op2("'+", id("x"), num(1)))}, r), shown(Rec({{"a", I(2)}, {"b", I(3)}})));
    EXPECT_EQ(runs({rule(comma(var("x"), var("y")), num(0))}, r), shown(r));
    EXPECT_EQ(runs({rule(cst(1), seq_of({num(5)}))}, r), shown(Rec({{"a", I(5)}, {"b", I(2)}})));
    EXPECT_EQ(runs({rule(cst(1), seq_of({num(5)}), noflat())}, r),
              shown(Rec({{"a", Seq::make(ints({5}))}, {"b", I(2)}})));
    EXPECT_EQ(runs({rule(cst(1), cte(Value()))}, r), shown(Rec({{"a", Value()}, {"b", I(2)}})));
    // An empty record comes back unchanged.
    EXPECT_EQ(runs({rule(var("x"), num(0))}, Rec({})), shown(Rec({})));
}

TEST_F(TopoTest, RecordFilters) {
    Terme::Filter f;
    f.push_back(Terme::FilterElt{std::string("v"), "a", {}});
    Terme::FilterElt absent;
    absent.field = "c";
    absent.spec.kind = Terme::FieldSpecKind::FieldAbsent;
    f.push_back(absent);
    Value r1 = Rec({{"a", I(1)}, {"b", I(2)}});
    Value r2 = Rec({{"a", I(1)}, {"c", I(2)}});
    Value s = Seq::make({r1, r2, I(3)});
    EXPECT_EQ(runs({rule(Terme::recordpat(f), id("v"))}, s), shown(Seq::make({I(1), r2, I(3)})));
}

// ---- strategies ----

TEST_F(TopoTest, StrategyCodes) {
    for (Value bad : {I(9), I(-1), Value::of_float(1.0), Value::string("x")}) {
        set_strategy(bad);
        EXPECT_EQ(error_of([&] { run({rule(var("x"), num(0))}, Si({1})); }), "Topology: transform: impossible strategy");
    }
}

TEST_F(TopoTest, RelationAnswersEveryStep) {
    set_strategy(I(8));
    EXPECT_EQ(runs({rule(var("x"), num(0))}, Si({1, 2})), "((1, 0):'seq, (0, 2):'seq):'seq");
    EXPECT_EQ(runs({rule(cst(5), num(0))}, Si({1, 2})), "():'seq");
    // A return in a right-hand side is one of the results.
    EXPECT_EQ(runs({rule(var("x"), ret(op2("'+", id("x"), num(5))))}, Si({1, 2})), "(7, 6):'seq");
    // Alternatives cannot be enumerated.
    EXPECT_EQ(error_of([&] { run({rule(alt(cst(1), cst(2)), num(0))}, Si({1})); }),
              "Topology: filtre_and_process: not implemented for this kind of pattern");
}

TEST_F(TopoTest, SoonerTakesTheSmallestDelay) {
    set_strategy(I(7));
    auto delayed = [](double d) {
        Terme::RulePropertyP p = Terme::emtpy_rule_property();
        p->date_term = cte(Value::of_float(d));
        return p;
    };
    EXPECT_EQ(runs({rule(cst(1), num(10), delayed(2.0)), rule(cst(2), num(20), delayed(1.0))}, Si({1, 2})),
              "(1, 20):'seq");
    EXPECT_EQ(runs({rule(cst(1), num(10), delayed(1.0)), rule(cst(2), num(20), delayed(1.0))}, Si({1, 2})),
              "(10, 2):'seq");
    // The delay may read the match: x * 1.0, the smallest x wins.
    Terme::RulePropertyP p = Terme::emtpy_rule_property();
    p->date_term = op2("'*", id("x"), cte(Value::of_float(1.0)));
    EXPECT_EQ(runs({rule(var("x"), num(0), p)}, Si({3, 1, 2})), "(3, 0, 2):'seq");
    // A rule without a delay fails as soon as it matches.
    auto [out, err] = outputs_of([&] { run({rule(var("x"), num(0))}, Si({1})); });
    EXPECT_EQ(err, "Error: expect a float and got :\n\t<undef: Terme: empty_rule_property: no compiled date>\n");
}

TEST_F(TopoTest, OneMatchStrategies) {
    // Asynchronous: at most one match; with one rule nothing random is left.
    set_strategy(I(5));
    EXPECT_EQ(runs({rule(var("x"), num(0))}, Si({1, 2, 3})), "(0, 2, 3):'seq");
    // multiStochastic with one rule: one match at a time until none is left.
    set_strategy(I(2));
    EXPECT_EQ(runs({rule(comma(var("x"), var("y")), num(0))}, Si({1, 2, 3, 4, 5})), "(0, 0, 5):'seq");
    // singleStochastic with one rule: the default strategy.
    set_strategy(I(3));
    EXPECT_EQ(runs({rule(var("x"), num(0))}, Si({1, 2, 3})), "(0, 0, 0):'seq");
    // Default strategy under its own code.
    set_strategy(I(6));
    EXPECT_EQ(runs({rule(var("x"), num(0))}, Si({1, 2})), "(0, 0):'seq");
}

TEST_F(TopoTest, StochasticWeights) {
    set_strategy(I(4));
    auto weighted = [](double w) {
        Terme::RulePropertyP p = Terme::emtpy_rule_property();
        p->probability->c = w;
        return p;
    };
    // Weights 1 and 3: the second rule (walked first) is chosen for u <= 0.75.
    int second = 0;
    Random::seed(7);
    for (int i = 0; i < 4000; ++i)
        if (shown(run({rule(var("x"), num(1), weighted(1)), rule(var("x"), num(2), weighted(3))}, Si({0}))) ==
            "(2):'seq")
            ++second;
    EXPECT_NEAR(second / 4000.0, 0.75, 0.03);
    // Weights that add up below 1 through rounding never fail.
    for (int i = 0; i < 200; ++i)
        run({rule(var("x"), num(1), weighted(0.1)), rule(var("x"), num(2), weighted(0.2)),
             rule(var("x"), num(3), weighted(0.7))},
            Si({0}));
    EXPECT_EQ(error_of([&] { run({rule(var("x"), num(1), weighted(0))}, Si({0})); }).substr(0, 63),
              "TOPOLOGY: internal error on stochastic. No rule applied while (");
    Terme::RulePropertyP none = Terme::emtpy_rule_property();
    none->probability.reset();
    EXPECT_EQ(error_of([&] { run({rule(var("x"), num(1), none)}, Si({0})); }),
              "TOPOLOGY: ALL rules must have a probability specified");
    Terme::RulePropertyP bad = Terme::emtpy_rule_property();
    bad->probability = Terme::Probability{Terme::Probability::PExp, 0, {}, lam("d", cte(Value::string("s")))};
    EXPECT_EQ(error_of([&] { run({rule(var("x"), num(1), bad)}, Si({0})); }),
              "TOPOLOGY: only float/int in the definition of a probability (2)");
}

TEST_F(TopoTest, GillespieNeedsOccurrences) {
    set_strategy(I(1));
    EXPECT_EQ(error_of([&] { run({rule(var("x"), num(0))}, Si({1})); }), "TOPOLOGY: method all_occurences not implemented");
}

TEST_F(TopoTest, ReturnEndsTheApplication) {
    EXPECT_EQ(runs({rule(cst(2), ret(id("self")))}, Si({1, 2, 3})), "(1, 2, 3):'seq");
    EXPECT_EQ(runs({rule(var("x"), ret(id("x")))}, I(5)), "5");
}

// ---- right-hand sides ----

TEST_F(TopoTest, ClosuresKeepTheirMatch) {
    // Each closure adds the x of the match that built it.
    Value r = run({rule(var("x"), lam("y", op2("'+", id("x"), id("y"))), noflat())}, Si({10, 20}));
    const ValueRun& fs = Valeur::to_seqarr(r);
    ASSERT_EQ(fs.size(), 2u);
    EXPECT_EQ(shown(fs[0].as_funct()->call(I(1))), "11");
    EXPECT_EQ(shown(fs[1].as_funct()->call(I(1))), "21");
    // An abstraction's parameter hides the pattern variable of its name.
    EXPECT_EQ(runs({rule(var("x"), call(lam("x", op2("'+", id("x"), num(1))), {num(5)}))}, Si({10})), "(6):'seq");
}

TEST_F(TopoTest, LocalDefinitionsSeeTheSlotsBeforeTheGroup) {
    Terme::Bindings bs = {{"b", id("a")}, {"a", op2("'+", id("x"), num(1))}};
    EXPECT_EQ(runs({rule(Terme::bindingpat(var("x"), bs), id("a"))}, Si({1})), "(2):'seq");
    // b was read before a was stored: the fresh slot's undefined value.
    // (A record keeps the undefined value its field receives.)
    EXPECT_EQ(runs({rule(Terme::bindingpat(var("x"), bs), id("b"))}, Rec({{"f", I(1)}})),
              shown(Rec({{"f", Value::undef("uninitialized pattern variable")}})));
}

// ---- definition-time errors ----

TEST_F(TopoTest, RulesRefusedWhenDefined) {
    EXPECT_EQ(error_of([&] { Transformation::transform({rule(Terme::nyipat(), num(0))}); }),
              "Error: Sorry: pattern not yet implemented");
    EXPECT_NE(error_of([&] { Transformation::transform({rule(cst(5, 0), num(0))}); }).find("count of at least 1"),
              std::string::npos);
    EXPECT_NE(error_of([&] { Transformation::transform({rule(Terme::notpat(var("x")), num(0))}); })
                  .find("empty path"),
              std::string::npos);
    EXPECT_NE(error_of([&] { Transformation::transform({rule(alt(var("x"), comma(var("y"), var("z"))), num(0))}); })
                  .find("alternatives"),
              std::string::npos);
}

// ---- naming and indexing ----

TEST_F(TopoTest, Naming) {
    using namespace Instancie_pat;
    EXPECT_EQ(pattern_var(namepattern(comma(var("x"), var("x")))), (Names{"x", "x"}));
    EXPECT_EQ(pattern_var(namepattern(comma(blank(), blank()))), Names{});
    Names v = pattern_var(namepattern(as(comma(var("x"), var("y")), "p")));
    EXPECT_EQ(v, (Names{"p", "x", "y"}));
    VarIndex idx = indexation({"x", "y"});
    ASSERT_EQ(idx.size(), 4u);
    EXPECT_EQ(idx[0], (std::pair<std::string, int>{"y", 2}));
    EXPECT_EQ(idx[2], (std::pair<std::string, int>{"'self", 0}));
    EXPECT_EQ(pattern_var(namepattern(as(comma(blank(), blank()), "p"))).size(), 3u);
    EXPECT_EQ(string_of_named_pattern(namepattern(Terme::notpat(var("x")))), "~ (_ as [ x ]) as [ ]");
}

TEST_F(TopoTest, TracesOfOneApplication) {
    Rules rules = {rule(comma(var("x"), var("y")), num(0))};
    auto [out, err] = outputs_of([&] {
        Global::trace_opt = true;
        Terme::HostFn f = Transformation::transform(rules);
        Global::trace_opt = false;
        f(Si({1}));
    });
    // The rule list is compiled nine times.
    std::string index = "____ indexations des variables:\n\ty -> 2\n\tx -> 1\n\t'self -> 0\n\tself -> 0\n";
    size_t n = 0;
    for (size_t at = out.find(index); at != std::string::npos; at = out.find(index, at + 1)) ++n;
    EXPECT_EQ(n, 9u);
    auto [out2, err2] = outputs_of([&] {
        Terme::HostFn f = Transformation::transform(rules);
        Global::trace_opt = true;
        f(Si({1}));
    });
    EXPECT_EQ(out2,
              "-- topo: apply_one_rule: (anonymous) motif: _^( 1)  ,^() _^( 2) <end pattern>\n"
              "---- topoSEQ: next_usable: try 0\n"
              "---- topoSEQ: next_usable: found 0\n"
              "---- recherche d'une occurence du motif a partir de 0\n"
              "    ~~ blank_pattern: filtre pos: 0\n"
              "    ~~ blank_pattern: use OK\n"
              "    ~~ comma_pattern: filtre\n"
              "    ~~ comma_pattern:  neighbors OK, itere sur 0 voisins\n"
              "---- topo: apply_one_rule: failed motif _^( 1)  ,^() _^( 2) <end pattern>\n"
              "---- topoSEQ: next_usable: try 0\n");
}

}  // namespace

// ---- the Gillespie strategy, over a sequence that counts its elements as
// a bag does (the bag topologies come later) ----

namespace {

class CountingSeq final : public Topo_seq::topo_sequence {
public:
    using topo_sequence::topo_sequence;
    Topology::Species all_occurences() override {
        Topology::Species s;
        for (const Value& v : Valeur::to_seqarr(collection())) s = Core_bag::add_b(v, s);
        return s;
    }
};

Topology::RuleList compiled(const Rules& rules) { return Transformation::instancie_rules(std::nullopt, rules, 2); }

Value gillespie(const Topology::RuleList& rules, const Value& c) {
    auto t = std::make_shared<CountingSeq>(c);
    return t->apply_gillespie(rules);
}

Terme::RulePropertyP rate(int kind, TermP t) {
    Terme::RulePropertyP p = Terme::emtpy_rule_property();
    p->rate_kind = kind;
    p->rate_term = lam("d", t);
    return p;
}

TEST_F(TopoTest, GillespieStep) {
    Options::set_tau(Value::of_float(0.0));
    // 1, 1 => 5 needs two 1s: available twice, it fires, and 'tau advances.
    Topology::RuleList rs = compiled({rule(comma(cst(1), cst(1)), num(5))});
    EXPECT_EQ(shown(gillespie(rs, Si({1, 1, 2}))), "(5, 2):'seq");
    double t1 = Options::get_tau().as_float();
    EXPECT_GT(t1, 0.0);
    // With one 1 no rule can fire: 'tau becomes infinite, nothing changes.
    EXPECT_EQ(shown(gillespie(rs, Si({1, 2}))), "(1, 2):'seq");
    EXPECT_TRUE(std::isinf(Options::get_tau().as_float()));
    // The species are compared by the value order: a bint 1 is a 1.
    Options::set_tau(Value::of_float(0.0));
    EXPECT_EQ(shown(gillespie(rs, Seq::make({Value::bint(1), I(1)}))), "(5):'seq");
    // Two 1s that are not neighbours: the rule is drawn but cannot match.
    EXPECT_EQ(error_of([&] { gillespie(rs, Si({1, 2, 1})); }),
              "Topology: apply_gillespie: application of a rule with no available occurence: 1^()  ,^() 1^() <end pattern>");
    // A rate constant multiplies the factor; a propensity is the rate alone.
    Topology::RuleList c = compiled({rule(cst(2), num(0), rate(2, cte(Value::of_float(2.0))))});
    EXPECT_EQ(shown(gillespie(c, Si({2, 3}))), "(0, 3):'seq");
    Topology::RuleList a = compiled({rule(var("x"), num(0), rate(1, lam("s", num(3))))});
    EXPECT_EQ(shown(gillespie(a, Si({4, 3}))), "(0, 3):'seq");
}

TEST_F(TopoTest, GillespieErrors) {
    Options::set_tau(Value::of_float(0.0));
    // A blank consumes values nobody can name beforehand.
    EXPECT_EQ(error_of([&] { gillespie(compiled({rule(var("x"), num(0))}), Si({1})); }),
              "TOPOLOGY:this kind of rule is not handled yet");
    EXPECT_EQ(error_of([&] { gillespie(compiled({rule(var("x"), num(0), rate(1, num(3)))}), Si({1})); }),
              "Topology: apply_gillespie: Ai must evaluate in a function");
    EXPECT_EQ(error_of([&] {
                  gillespie(compiled({rule(var("x"), num(0), rate(1, lam("s", cte(Value::string("a")))))}), Si({1}));
              }),
              "Topology: Ai has to be either int or float");
    EXPECT_EQ(error_of([&] { gillespie(compiled({rule(cst(1), num(0), rate(2, cte(Value::string("a"))))}), Si({1})); }),
              "Topology: apply_gillespie: Ci must evaluate in a float, an integer or a function");
    EXPECT_EQ(error_of([&] {
                  gillespie(compiled({rule(cst(1), num(0), rate(2, lam("s", cte(Value::string("a")))))}), Si({1}));
              }),
              "Topology: Ci has to be either int or float (1)");
    Options::set_tau(I(0));
    EXPECT_EQ(error_of([&] { gillespie(compiled({rule(cst(1), num(0))}), Si({1})); }),
              "Topology: apply_gillespie: major faillure");
    Options::set_tau(Value::of_float(0.0));
    // A negative rate gives a negative waiting time.
    EXPECT_EQ(error_of([&] { gillespie(compiled({rule(cst(1), num(0), rate(2, num(-1)))}), Si({1})); }).substr(0, 37),
              "Topology: apply_gillespie: negative t");
}

}  // namespace

namespace {

TEST_F(TopoTest, EnvironmentAndAccessor) {
    auto t = std::make_shared<Topo_seq::topo_sequence>(Si({5, 6, 7}));
    t->resize_env(3);
    ASSERT_EQ(t->length_env(), 4);
    EXPECT_EQ(shown(Topology::get_value_of_pattern_variable(*t, 2)), "<undef: uninitialized pattern variable>");
    t->set_elt(1, 2);
    t->resize_env(2);  // never shrinks, keeps the entries
    EXPECT_EQ(t->length_env(), 4);
    EXPECT_EQ(shown(Topology::get_value_of_pattern_variable(*t, 1)), "7");
    // 0 is the collection; its position does not exist.
    EXPECT_EQ(shown(Topology::access_rule_variable(*t, I(0))), "(5, 6, 7):'seq");
    EXPECT_EQ(error_of([&] { Topology::get_pos_of_pattern_variable(*t, 0); }), "Error: internal: pos of self");
    // A path reads as the sequence of its elements, its position as theirs.
    Topology::Path p = {2, 0};
    t->set_path(3, p);
    EXPECT_EQ(shown(Topology::access_rule_variable(*t, I(3))), "(7, 5):'seq");
    EXPECT_EQ(shown(Topology::access_rule_variable(*t, I(-3))), "(2, 0):'seq");
    // Beyond the environment, or the position of a value: the report on
    // standard output, and the error.
    std::string want = "Error: internal: do not find pattern variable number 9 in current pattern environment (of size 4) "
                       "(did you use an or-pattern ?)\n";
    auto [out, err] = outputs_of([&] { Topology::access_rule_variable(*t, I(9)); });
    EXPECT_EQ(out, want + "\n");
    std::string msg;
    outputs_of([&] { msg = error_of([&] { Topology::access_rule_variable(*t, I(9)); }); });
    EXPECT_EQ(msg, want);
    t->set_immediate(2, I(1));
    auto [out2, err2] = outputs_of([&] { Topology::access_rule_variable(*t, I(-2)); });
    EXPECT_EQ(out2, "Error: internal: do not find pattern variable number 2 in current pattern environment (of size 4) "
                    "(did you use an or-pattern ?)\n\n");
    outputs_of([&] { msg = error_of([&] { Topology::access_rule_variable(*t, Value::string("a")); }); });
    EXPECT_EQ(msg, "Error: expect a int and got :\n\ta\n");
}

TEST_F(TopoTest, UsageStates) {
    auto t = std::make_shared<Topo_seq::topo_sequence>(Si({5, 6}));
    using U = Topology::Usage;
    t->visit(0);
    EXPECT_EQ(t->state(0), U::PosVisited);
    EXPECT_EQ(error_of([&] { t->visit(0); }), "Error: internal: cannot visit a non free position");
    t->use(0);
    EXPECT_EQ(t->state(0), U::PosUsed_2);
    t->unvisit(0);
    EXPECT_EQ(t->state(0), U::PosUsed_2);
    t->unuse(0);
    EXPECT_EQ(t->state(0), U::PosVisited);
    t->use(1);
    EXPECT_EQ(error_of([&] { t->use(1); }), "Cannot use an already used position : 0 with value 5 ");
    t->unuse(1);
    EXPECT_EQ(error_of([&] { t->unuse(1); }), "Cannot unuse an already free position : 0 with value 5 ");
    t->unvisit_all();
    EXPECT_EQ(t->state(0), U::PosFree);
    // Every position visited or used: no next start, the cursor stays.
    t->visit(0);
    t->use(1);
    t->goto_(1);
    EXPECT_FALSE(t->move_next_usable());
    EXPECT_EQ(t->cpos(), 1);
}

}  // namespace
