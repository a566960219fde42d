// Execution of combinator code: the combinators, every Cupl form and level,
// function-position labels, hoisting, reads of pure globals and variables,
// the top-level sequence with its traces, deep recursion and interrupts.
#include <gtest/gtest.h>

#include "vm/combinatorise.h"
#include "vm/compile.h"
#include "vm/kombinator.h"
#include "vm/printer_code.h"
#include "vm/printer_term.h"
#include "vm_test_support.h"

using namespace Terme;
using namespace VmTest;
namespace C = Combinatorise;
using Kombinator::Comb;

namespace {

Value ev(const TermP& t) { return Compile::eval(t); }
int ev_int(const TermP& t) { return Valeur::to_int(ev(t)); }
// Arguments go in one at a time, and each result passes through to_funct before it is applied
// again. This is the plain path that the tests compare call_then, app_2 and apply_n against.
Value call(const Value& f, const Value& x) { return Valeur::to_funct(f)->call(x); }
Value call(const Value& f, const Value& x, const Value& y) { return call(call(f, x), y); }
Value i(int n) { return Value::of_int(n); }
// Evaluating this term adds one to count_calls and yields the value of t, so a test can see how
// often a sub-expression runs. The call goes through a variable, so it is not hoisted out of a
// function body.
TermP cnt(TermP t) { return A(V("'vm_count"), {std::move(t)}); }
// Puts the combinator's own value in the term as a constant, so the test applies the combinator
// itself instead of relying on the translator to produce it.
TermP K_(Comb c) { return cte(Kombinator::value(c)); }

// The label of the function-expected error raised by fn ("" when none).
template <class F>
std::string label_of(F&& fn) {
    testing::internal::CaptureStderr();
    std::string msg = error_of(fn);
    testing::internal::GetCapturedStderr();
    const std::string head = "Error: ";
    auto end = msg.find(": expect a function");
    // A message of any other shape comes back whole behind a "?", so it can match no expected
    // label. A run that raises nothing therefore gives "?(no error)", which shows up in the
    // failure text.
    if (msg.compare(0, head.size(), head) != 0 || end == std::string::npos) return "?" + msg;
    // Keeps what lies between the two fixed parts. For "Error: gcode: App: expect a function", the
    // head is 7 characters long and the second part is found at 17, which leaves "gcode: App".
    return msg.substr(head.size(), end - head.size());
}

class VmEval : public VmTest::Test {
protected:
    // Which globals are constants and which are variables matters to the tests. Constants
    // (def_const) are read when a function is built and may be hoisted, while variables (set_var)
    // are read at each call. Likewise vm_three and vm_h are not functions at all, whereas vm_fn3
    // accepts one argument and only then gives a non-function. Changing the kind of any of them
    // changes which label or count a test sees.
    void SetUp() override {
        VmTest::Test::SetUp();
        count_calls = 0;
        def_const("vm_id", Valeur::fun_1([](const Value& v) { return v; }));
        def_const("vm_three", i(3));
        set_var("vm_h", i(3));
        set_var("vm_r", i(0));
        set_var("vm_fn3", Valeur::fun_1([](const Value&) { return i(3); }));
        set_var("vm_g", Valeur::fun_1([](const Value& v) { return v; }));
    }
};

}  // namespace

TEST_F(VmEval, CombinatorsApplied) {
    struct Case {
        TermP t;
        int result;
    } cases[] = {
        {A(K_(Comb::I), {I(4)}), 4},
        {A(K_(Comb::K), {I(5), I(6)}), 5},
        {A(K_(Comb::B), {A(V("'+"), {I(1)}), A(V("'-"), {I(10)}), I(3)}), 8},   // 1 + (10 - 3)
        {A(K_(Comb::C), {V("'-"), I(1), I(10)}), 9},                            // 10 - 1
        {A(K_(Comb::S), {V("'+"), A(V("'-"), {I(10)}), I(3)}), 10},             // 3 + (10 - 3)
        {A(K_(Comb::S4), {V("'+"), A(V("'-"), {I(10)}), A(V("'+"), {I(1)}), I(3)}), 11},  // (10-3) + (1+3)
        {A(K_(Comb::S4_S), {A(K_(Comb::K), {V("'+")}), V("'-"), I(10), I(3)}), 10},  // ('+ 3) (10 - 3)
        {A(K_(Comb::B_K), {V("'-"), I(10), I(99)}), 9},                          // ('- 10), then 10 - 1
    };
    for (const auto& c : cases) {
        Value v = ev(c.t);
        // Only the B_K row still holds a function here. B_K f x y gives f x, so the 99 is dropped,
        // ('- 10) is left, and the extra argument 1 turns it into 9.
        if (v.is_funct()) v = call(v, i(1));
        EXPECT_EQ(Valeur::to_int(v), c.result) << Printer_term::term_to_string(c.t);
    }
}

TEST_F(VmEval, IfCombinatorAppliesOnlyTheChosenBranch) {
    // With vm_id as the condition, the argument given to choose is itself the truth value tested.
    // Each branch counts its own run, so a total that grew by two in one application would mean
    // both branches had been applied.
    TermP choose = A(K_(Comb::IF), {V("vm_id"), L("z", cnt(I(1))), L("z", cnt(I(2)))});
    EXPECT_EQ(ev_int(A(choose, {cte(Valeur::vtrue)})), 1);
    EXPECT_EQ(count_calls, 1);
    EXPECT_EQ(ev_int(A(choose, {I(0)})), 2);  // not a bool true: else
    EXPECT_EQ(count_calls, 2);
}

TEST_F(VmEval, CombinatorArgumentsMustBeFunctions) {
    const std::string bad = "Error: expect a funct and got :\n\t";
    testing::internal::CaptureStderr();
    for (Comb c : {Comb::B, Comb::C, Comb::S, Comb::S4, Comb::IF, Comb::S4_S, Comb::B_K})
        EXPECT_EQ(error_of([&] { call(Kombinator::value(c), i(1)); }).rfind(bad, 0), 0u);
    // The first argument, I, is a function and is accepted, so the error has to come from the
    // check on the second.
    EXPECT_EQ(error_of([&] { call(Kombinator::value(Comb::B), Kombinator::value(Comb::I), i(2)); }).rfind(bad, 0), 0u);
    // C f a x needs f x to be a function
    EXPECT_EQ(error_of([&] { ev(A(K_(Comb::C), {V("vm_id"), I(1), I(2)})); }).rfind(bad, 0), 0u);
    // K and B_K take anything as their second argument
    EXPECT_EQ(error_of([&] { call(Kombinator::value(Comb::K), i(1), i(2)); }), "(no error)");
    EXPECT_EQ(error_of([&] { call(Kombinator::value(Comb::B_K), Kombinator::value(Comb::I), i(2)); }), "(no error)");
    testing::internal::GetCapturedStderr();
}

// A combinator given its first two arguments at once (call_then) builds
// what it builds given them one at a time, with the same checks: the error
// names the first argument that is not a function.
TEST_F(VmEval, CombinatorsTakingTwoArgumentsAtOnceCheckThemInOrder) {
    Value sub = ev(V("'-"));
    Value inc = ev(A(V("'+"), {I(1)}));
    // The two arguments land in different decimal digits, so swapping them changes the result. For
    // S the code computes pair 4 (1 + 4) = 10 * 4 + 5 = 45, and the reverse order would give 54.
    Value pair =
        Valeur::fun_2([](const Value& a, const Value& b) { return Value::of_int(10 * a.as_int() + b.as_int()); });
    struct Case {
        Comb c;
        Value f, g;
        std::vector<Value> rest;
        int result;
    } cases[] = {
        {Comb::B, inc, inc, {i(5)}, 7},          // 1 + (1 + 5)
        {Comb::C, sub, i(3), {i(10)}, 7},        // 10 - 3
        {Comb::S, pair, inc, {i(4)}, 45},        // pair 4 (1 + 4)
        {Comb::S4, pair, inc, {inc, i(4)}, 55},  // pair (1 + 4) (1 + 4)
        {Comb::B, pair, inc, {i(1), i(2)}, 22},  // pair (1 + 1) 2
    };
    for (const auto& c : cases) {
        Value k = Kombinator::value(c.c);
        Value at_once = k.as_funct()->call_then(c.f, c.g);
        Value one_by_one = call(k, c.f, c.g);
        // The two partial results are fed the same remaining arguments separately, so they must
        // behave alike afterwards and not merely both be functions.
        for (const Value& x : c.rest) {
            at_once = call(at_once, x);
            one_by_one = call(one_by_one, x);
        }
        EXPECT_EQ(Valeur::to_int(at_once), c.result) << Kombinator::user_name(c.c);
        EXPECT_EQ(Valeur::to_int(one_by_one), c.result) << Kombinator::user_name(c.c);
    }
    testing::internal::CaptureStderr();
    for (Comb c : {Comb::B, Comb::C, Comb::S, Comb::S4})
        for (int bad : {0, 1}) {
            if (c == Comb::C && bad == 1) continue;  // C takes anything as its second argument
            // Exactly one argument is wrong in each round and the other is inc. The wrong value is
            // 7 in first place and 8 in second, so the number in the message tells which argument
            // was rejected.
            Value a = bad == 0 ? i(7) : inc, b = bad == 1 ? i(8) : inc;
            Value k = Kombinator::value(c);
            std::string at_once = error_of([&] { k.as_funct()->call_then(a, b); });
            std::string one_by_one = error_of([&] { call(k, a, b); });
            EXPECT_EQ(at_once, "Error: expect a funct and got :\n\t" + std::string(bad == 0 ? "7" : "8") + "\n")
                << Kombinator::user_name(c);
            EXPECT_EQ(at_once, one_by_one) << Kombinator::user_name(c);
        }
    EXPECT_EQ(error_of([&] { Kombinator::value(Comb::C).as_funct()->call_then(inc, i(8)); }), "(no error)");
    testing::internal::GetCapturedStderr();
}

TEST_F(VmEval, IdenticalFunctionsAreTheSameCombinator) {
    Value a = ev(L("x", V("x")));
    Value b = ev(L("y", V("y")));
    EXPECT_TRUE(a.identical(b));
    EXPECT_TRUE(Valeur::pequal(a, b).as_bool());
}

TEST_F(VmEval, FunctionPositionLabels) {
    set_var("vm_fn3b", Valeur::fun_2([](const Value&, const Value&) { return i(3); }));
    // Inside a lambda on x, (vm_three x) eta-reduces to vm_three alone. That leaves the integer 3
    // where the surrounding combinator form needs a function of x, which is how the rows below
    // reach the labels of argument, branch, assignment and sequence positions.
    TermP x = V("x");
    struct Case {
        TermP t;
        Value arg;  // applied to the result when not undefined
        const char* label;
    } cases[] = {
        {A(I(3), {I(1)}), Value(), "gcode: App"},
        {A(V("vm_h"), {I(1)}), Value(), "gcode:apply:2"},
        {A(V("vm_h"), {I(1), I(2)}), Value(), "gcode:apply:1"},
        {A(V("vm_fn3"), {I(1), I(2)}), Value(), "gcode:apply:3"},
        {A(V("vm_h"), {I(1), I(2), I(3)}), Value(), "gcode:apply:4"},
        {A(V("vm_fn3"), {I(1), I(2), I(3)}), Value(), "iterapp"},
        {L("x", A(V("vm_h"), {x})), i(1), "gcode:apply:5"},
        {L("x", A(V("vm_g"), {A(V("vm_three"), {x})})), i(1), "gcode:apply:6"},
        {L("x", A(V("vm_h"), {x, x})), i(1), "gcode:apply:7"},
        {L("x", A(V("vm_g"), {A(V("vm_three"), {x}), x})), i(1), "gcode:apply:8"},
        {L("x", A(V("vm_g"), {x, A(V("vm_three"), {x})})), i(1), "gcode:apply:9"},
        {L("x", A(V("vm_fn3"), {x, x})), i(1), "gcode:apply:10"},
        {L("x", A(V("vm_g"), {x, x, A(V("vm_three"), {x})})), i(1), "apply"},
        {L("x", Terme::cond(A(V("vm_three"), {x}), I(1), I(2))), Value(), "gcode_if_aux:a"},
        {L("x", Terme::cond(x, A(V("vm_three"), {x}), I(2))), Value(), "gcode_if_aux:b"},
        {L("x", Terme::cond(x, I(1), A(V("vm_three"), {x}))), Value(), "gcode_if_aux:c"},
        {L("x", update("vm_r", A(V("vm_three"), {x}))), Value(), "gcode:set: "},
        {L("x", Terme::fby(A(V("vm_three"), {x}), I(1))), i(1), "gcode:riter:2"},
        {L("x", Terme::fby(I(1), A(V("vm_three"), {x}))), i(1), "gcode:riter:1"},
    };
    for (const auto& c : cases) {
        std::string got = label_of([&] {
            // The error may be raised right here. Rows without an argument must fail at this step,
            // since nothing is called afterwards: a conditional or an assignment under a lambda,
            // for instance, rejects a part that is not a function while the function is being
            // built.
            Value f = ev(c.t);
            if (!c.arg.is_undef()) call(f, c.arg);
        });
        EXPECT_EQ(got, c.label) << Printer_term::term_to_string(c.t);
    }
}

// A string in function position is looked up as the name of a global. This holds both for a string
// constant in the term and for a string found by reading a variable, so vm_s leads to vm_id, which
// returns its argument.
TEST_F(VmEval, StringsInFunctionPositionNameGlobals) {
    EXPECT_EQ(ev_int(A(cte(Value::string("vm_id")), {I(8)})), 8);
    set_var("vm_s", Value::string("vm_id"));
    EXPECT_EQ(ev_int(A(V("vm_s"), {I(9)})), 9);
}

TEST_F(VmEval, LevelZeroConditionalEvaluatesOneBranch) {
    EXPECT_EQ(ev_int(Terme::cond(cte(Valeur::vfalse), cnt(I(1)), cnt(I(2)))), 2);
    // The count is cumulative over the test: one more per conditional, never two, shows that the
    // other branch was left alone.
    EXPECT_EQ(count_calls, 1);
    EXPECT_EQ(ev_int(Terme::cond(cte(Valeur::vtrue), cnt(I(1)), cnt(I(2)))), 1);
    EXPECT_EQ(count_calls, 2);
}

TEST_F(VmEval, ConditionalsSequencesAssignmentsAtEveryLevel) {
    // level 2 conditional: \x.\y. if x then y else 0 fi
    Value f2 = ev(L("x", L("y", Terme::cond(V("x"), V("y"), I(0)))));
    EXPECT_EQ(call(f2, Valeur::vtrue, i(5)).as_int(), 5);
    EXPECT_EQ(call(f2, Valeur::vfalse, i(5)).as_int(), 0);
    // app_2 hands over both arguments together, so the level 2 conditional is also run by another
    // route than the two single calls above.
    EXPECT_EQ(Valeur::app_2(f2.as_funct(), Valeur::vtrue, i(6)).as_int(), 6);
    // level 3
    Value f3 = ev(L("x", L("y", L("z", Terme::cond(V("x"), V("y"), V("z"))))));
    EXPECT_EQ(call(call(f3, Valeur::vfalse, i(1)), i(2)).as_int(), 2);

    // a sequence at level 1 runs every element at each call
    Value s1 = ev(L("x", Terme::fby(cnt(V("x")), cnt(op("'+", V("x"), I(1))))));
    EXPECT_EQ(call(s1, i(4)).as_int(), 5);
    EXPECT_EQ(count_calls, 2);
    // at level 2 the elements are applied as each argument arrives
    count_calls = 0;
    Value s2 = ev(L("x", L("y", Terme::fby(update("vm_r", V("x")), op("'+", V("x"), V("y"))))));
    // Reset after the function is built, so that the 10 found below can only have been stored by
    // the calls.
    set_var("vm_r", i(0));
    Value part = call(s2, i(10));
    EXPECT_EQ(call(part, i(2)).as_int(), 12);
    EXPECT_EQ(Environnement::get_var("vm_r").as_int(), 10);

    // an assignment returns the value; at level 1 each call stores its result
    EXPECT_EQ(ev_int(update("vm_r", I(42))), 42);
    EXPECT_EQ(Environnement::get_var("vm_r").as_int(), 42);
    Value setter = ev(L("x", update("vm_r", op("'+", V("x"), I(1)))));
    EXPECT_EQ(call(setter, i(1)).as_int(), 2);
    EXPECT_EQ(Environnement::get_var("vm_r").as_int(), 2);
    EXPECT_EQ(call(setter, i(7)).as_int(), 8);
    EXPECT_EQ(Environnement::get_var("vm_r").as_int(), 8);
    // level 2 assignment
    Value set2 = ev(L("x", L("y", update("vm_r", op("'-", V("x"), V("y"))))));
    EXPECT_EQ(call(set2, i(9), i(4)).as_int(), 5);
    EXPECT_EQ(Environnement::get_var("vm_r").as_int(), 5);

    // variable reads and applications at levels 1 and 2
    set_var("vm_h", i(3));
    Value rd = ev(L("x", L("y", V("vm_h"))));
    // Changed between the building of rd and its call. Reading 4 instead of 3 shows that the
    // variable is looked up when the last argument arrives.
    set_var("vm_h", i(4));
    EXPECT_EQ(call(rd, i(0), i(0)).as_int(), 4);
    set_var("vm_f2", Valeur::fun_2([](const Value& a, const Value& b) {
        return Value::of_int(10 * a.as_int() + b.as_int());
    }));
    Value ap2 = ev(L("x", L("y", A(V("vm_f2"), {V("x"), V("y")}))));
    EXPECT_EQ(call(ap2, i(1), i(2)).as_int(), 12);
    // The second argument is itself computed from x, so both are worked out at the call: 10 * 3 +
    // (3 + 1) = 34.
    Value ap3 = ev(L("x", A(V("vm_f2"), {V("x"), op("'+", V("x"), I(1))})));
    EXPECT_EQ(call(ap3, i(3)).as_int(), 34);
}

// A function that takes several arguments at once (Funct::apply_n) gives
// what taking them one at a time gives, and one that says its first k
// arguments are unobservable (Funct::inert_prefix) runs nothing on them.
TEST_F(VmEval, ArgumentsTakenAtOnceGiveWhatOneAtATimeGives) {
    set_var("vm_f2",
            Valeur::fun_2([](const Value& a, const Value& b) { return Value::of_int(10 * a.as_int() + b.as_int()); }));
    // One decimal digit per argument makes any mix-up of order visible. The body vm_f3 b d a,
    // given a = 1, b = 2 and d = 4, must yield 100 * 2 + 10 * 4 + 1 = 241.
    set_var("vm_f3", Valeur::fun_3([](const Value& a, const Value& b, const Value& c) {
                return Value::of_int(100 * a.as_int() + 10 * b.as_int() + c.as_int());
            }));
    auto lam = [](std::vector<std::string> ps, TermP body) {
        // Wraps from the last parameter to the first, so ps[0] ends up as the outermost lambda and
        // takes the first argument. The test comes before the decrement, so the unsigned index
        // stops cleanly at 0 and an empty list returns the body unchanged.
        for (size_t k = ps.size(); k-- > 0;) body = L(ps[k], std::move(body));
        return body;
    };
    struct Case {
        TermP t;
        int args;  // the arguments it takes before giving an int
    } cases[] = {
        {lam({"a", "b"}, V("a")), 2},
        {lam({"a", "b", "c"}, V("b")), 3},
        {lam({"a", "b", "c", "d"}, V("a")), 4},
        {lam({"a", "b", "c", "d"}, V("d")), 4},
        {lam({"a", "b"}, V("vm_h")), 2},
        {lam({"a", "b", "c"}, A(V("vm_f2"), {V("c"), V("a")})), 3},
        {lam({"a", "b", "c", "d"}, A(V("vm_f3"), {V("b"), cnt(V("d")), V("a")})), 4},
        {lam({"a", "b", "c", "d"}, A(V("vm_f2"), {cnt(V("c")), A(V("vm_f2"), {V("b"), V("a")})})), 4},
        {lam({"a", "b", "c"}, Terme::cond(op("'<", V("a"), V("b")), V("c"), cnt(V("b")))), 3},
        {lam({"a", "b", "c", "d"}, Terme::cond(op("'<", V("c"), V("d")), A(V("vm_f2"), {V("a"), V("b")}), V("d"))), 4},
        {lam({"a", "b"}, lam({"c"}, A(V("vm_f3"), {V("a"), V("b"), V("c")}))), 3},
        {V("vm_f3"), 3},
        {A(V("vm_f3"), {I(7)}), 2},
        {V("'-"), 2},
    };
    const Value xs[4] = {i(1), i(2), i(3), i(4)};
    for (const auto& c : cases) {
        SCOPED_TRACE(Printer_term::term_to_string(c.t));
        Value f = ev(c.t);
        ASSERT_TRUE(f.is_funct());
        // One at a time, counting the calls of 'vm_count each step makes.
        std::vector<int> counts;
        // This run is the reference: r ends as the expected integer, and counts[k] holds the
        // number of counted calls made when argument k + 1 arrived. Both are used by every
        // grouping tried below.
        Value r = f;
        for (int k = 0; k < c.args; ++k) {
            count_calls = 0;
            r = call(r, xs[k]);
            counts.push_back(count_calls);
        }
        ASSERT_TRUE(r.is_int());
        for (int n = 1; n <= c.args; ++n) {
            // Taking n arguments together is allowed only if the first n - 1 are declared
            // unobservable, because their separate steps then disappear. Groupings for which the
            // function does not say so are skipped.
            if (!f.as_funct()->inert_prefix(n - 1)) continue;
            // The steps it calls unobservable run nothing.
            for (int k = 0; k + 1 < n; ++k) EXPECT_EQ(counts[k], 0) << "step " << k + 1 << " of " << n;
            count_calls = 0;
            Value g = f.as_funct()->apply_n(xs, n);
            // Noted before the remaining arguments are supplied, since those later calls may add
            // to the counter themselves.
            int at_once = count_calls;
            for (int k = n; k < c.args; ++k) g = call(g, xs[k]);
            ASSERT_TRUE(g.is_int()) << n << " at once";
            EXPECT_EQ(g.as_int(), r.as_int()) << n << " at once";
            int expected = 0;
            for (int k = 0; k < n; ++k) expected += counts[k];
            EXPECT_EQ(at_once, expected) << n << " at once";
        }
        // The saturated calls of the compiled forms all take their arguments at once.
        if (c.args >= 2) {
            // Without this check, a function that refused every prefix would skip the larger
            // groupings above and still pass.
            EXPECT_TRUE(f.as_funct()->inert_prefix(c.args - 1));
        }
    }
}

TEST_F(VmEval, PureGlobalsAreReadWhenTheFunctionIsBuiltVariablesAtEachCall) {
    def_const("vm_c", i(1));
    set_var("vm_var", i(10));
    Value f = ev(L("x", op("'+", op("'+", V("x"), V("vm_c")), V("vm_var"))));
    // Here the sum is 0 + 1 + 10 = 11. After both globals change it is 0 + 1 + 20 = 21; reading
    // the constant again would have given 120.
    EXPECT_EQ(call(f, i(0)).as_int(), 11);
    def_const("vm_c", i(100));  // a new value of the constant: f keeps the old one
    set_var("vm_var", i(20));   // the variable is read again
    EXPECT_EQ(call(f, i(0)).as_int(), 21);
}

TEST_F(VmEval, PureSubExpressionsAreHoistedOutOfTheBody) {
    // Defined as a constant, unlike 'vm_count, because only applications of pure globals to
    // constant arguments are hoisted. The call to it runs once while f is built, and later calls
    // of f reuse the 5.
    def_const("vm_pcount", Valeur::fun_1([](const Value& v) {
        ++count_calls;
        return v;
    }));
    Value f = ev(L("x", op("'+", V("x"), A(V("vm_pcount"), {I(5)}))));
    EXPECT_EQ(count_calls, 1);
    EXPECT_EQ(call(f, i(1)).as_int(), 6);
    EXPECT_EQ(call(f, i(2)).as_int(), 7);
    EXPECT_EQ(count_calls, 1);
    // through a variable nothing is hoisted
    Value g = ev(L("x", op("'+", V("x"), cnt(I(5)))));
    EXPECT_EQ(count_calls, 1);
    call(g, i(1));
    call(g, i(1));
    // One run from building f plus one for each of the two calls of g. Passing the same argument
    // twice saves nothing.
    EXPECT_EQ(count_calls, 3);
}

TEST_F(VmEval, RecursionThroughAVariable) {
    // fib n = if n < 2 then n else fib (n - 1) + fib (n - 2)
    TermP n = V("n");
    TermP body = Terme::cond(op("'<", n, I(2)), n,
                             op("'+", A(V("vm_fib"), {op("'-", n, I(1))}), A(V("vm_fib"), {op("'-", n, I(2))})));
    // The name vm_fib has no value yet when the body is translated. Being in applied position it
    // becomes a new variable instead of an error, and it is read at each call, by which time the
    // assignment has stored the function.
    ev(update("vm_fib", L("n", body)));
    EXPECT_EQ(ev_int(A(V("vm_fib"), {I(15)})), 610);
}

TEST_F(VmEval, DeepRecursionIsAnErrorNotACrash) {
    // loop x = 1 + loop x, without end
    ev(update("vm_loop", L("x", op("'+", I(1), A(V("vm_loop"), {V("x")})))));
    // The floor is global state shared with later tests, so it is put back straight after the run.
    // error_of turns the error into text, which is why the restoring line is reached.
    const char* saved = Global::stack_floor;
    char here;
    // Places the limit 512 KiB below the current frame, so the endless recursion meets it early
    // whatever the real stack size. The subtraction is done on an integer because the resulting
    // address lies outside the object "here".
    Global::stack_floor = reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(&here) - 512 * 1024);
    std::string msg = error_of([] { ev(A(V("vm_loop"), {I(0)})); });
    Global::stack_floor = saved;
    EXPECT_NE(msg.find("stack overflow"), std::string::npos) << msg;
}

TEST_F(VmEval, InterruptStopsALongEvaluation) {
    set_var("vm_n", i(0));
    ev(update("vm_spin", L("x", Terme::fby(update("vm_n", op("'+", V("vm_n"), I(1))), A(V("vm_spin"), {V("x")})))));
    // Raised only after vm_spin has been defined, so the evaluation below is the one that meets
    // the request. Without it vm_spin would keep calling itself, having no end condition.
    Global::interrupt_requested = 1;
    bool interrupted = false;
    try {
        ev(A(V("vm_spin"), {I(0)}));
    } catch (const Global::Interrupt&) {
        interrupted = true;
    }
    EXPECT_TRUE(interrupted);
    // Delivering the interrupt must also clear the request, or the next evaluation would be
    // stopped as well.
    EXPECT_EQ(Global::interrupt_requested, 0);
}

TEST_F(VmEval, MalformedCodeIsReported) {
    std::string msg;
    // A parameter may not remain in code that is to be run. The report is checked twice: the
    // offending code is printed on standard output, and the error raised carries a shorter text.
    std::string out = capture_stdout([&] { msg = error_of([] { Compile::gcode(C::param("x")); }); });
    EXPECT_EQ(out, "Erreur in Gcode: byte-code incorrect non traduit\n\nError: #x\n");
    EXPECT_EQ(msg, "Gcode: internal error: byte-code non traduit");
    out = capture_stdout([&] {
        // A conditional needs a condition and two branches, and this one has only two parts. The
        // printer cannot lay it out as IF Then Else, so it shows the parts inside a syntax error
        // text.
        msg = error_of([] { Compile::gcode(C::cupl(C::CuplOp::IF, 0, {C::cst(i(1)), C::cst(i(2))})); });
    });
    EXPECT_EQ(out, "Erreur in Gcode: byte-code incorrect non traduit\n\nError: \nERROR: Cupl syntax: [1/2]\n\n\n");
    EXPECT_EQ(msg, "Gcode: internal error: byte-code non traduit");
}

TEST_F(VmEval, ExecutionTraceLines) {
    FlagGuard tr(Global::trace_opt, true);
    // Translation happens inside the capture too, with the trace on, but the term has no lambda
    // and so no abstraction or optimiser lines appear. Evaluation reports an application before
    // its parts; the constants '+ and 1 give no line.
    std::string out = capture_stdout([] { Compile::gcode(Compile::traduit(op("'+", V("vm_h"), I(1)))); });
    EXPECT_EQ(out,
              "++ gcode: apply: (('+ vm_h<0>) 1)\n"
              "++ gcode: apply: ('+ vm_h<0>)\n"
              "++ gcode: ref detecte: vm_h<0>\n");
    // The lines follow the order of execution: the whole sequence, its assignment, then the
    // conditional, the read of its condition and the branch taken. The 1 just stored selects Then,
    // and the Else part leaves no trace.
    out = capture_stdout([] { Compile::gcode(Compile::traduit(Terme::fby(update("vm_r", I(1)), Terme::cond(V("vm_r"), A(V("vm_fn3"), {I(0)}), I(2))))); });
    EXPECT_EQ(out,
              "gcode: fby: FBY<0> vm_r<0> := 1 ; IF<0> vm_r<0> Then vm_fn3<0>@(0) Else 2 Fi YBF\n"
              "++ gcode: affectation detecte: vm_r<0> := 1\n"
              "gcode: if: IF<0> vm_r<0> Then vm_fn3<0>@(0) Else 2 Fi\n"
              "++ gcode: ref detecte: vm_r<0>\n"
              "++ gcode: apply n-aire detecte: vm_fn3<0>@(0)\n");
}

TEST_F(VmEval, TopLevelEvaluationPrintsTheResult) {
    std::string out = capture_stdout([] { Compile::traduit_evalue(op("'+", I(1), I(2))); });
    EXPECT_EQ(out, "\n3\n");
    // Switched on only after the first run, which therefore prints the bare result. The second run
    // also shows the term as entered and its code, where the lambda is abstracted but its
    // application to 2 is still unreduced.
    FlagGuard ti(Global::trace_input, true);
    out = capture_stdout([] { Compile::traduit_evalue(A(L("x", op("'+", V("x"), I(1))), {I(2)})); });
    EXPECT_EQ(out, "\ninput> (\\x.('+ x 1) 2)\n\ncombinator form> (((C '+) 1) 2)\n\nreturn> 3\n");
}
