// Application options (iteration counts, fixpoints, ludes, strategies) and
// declared optional arguments, through terms built as the front end builds
// them: options, arguments and declarations newest first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dispatch_sig.h"
#include "core/environnement.h"
#include "core/global.h"
#include "core/printer.h"
#include "vm/compile.h"
#include "vm/kombinator.h"
#include "vm/options.h"
#include "vm/printer_term.h"
#include "vm_test_support.h"

using namespace Terme;
using namespace VmTest;
using Options::ApplicationOptions;
using Options::NamedOption;

namespace {

Value i(int n) { return Value::of_int(n); }
TermP sym(const std::string& s) { return cte(Value::symbol(s)); }
// The undefined constant, used as the value of an option written without an expression, as in
// [fixpoint].
TermP bare() { return cte(Value()); }

// The log of the test functions: a letter and 'iteration at each call.
std::string trace_log;
// Reads the slot that the iteration machinery updates, so a test function calling it sees the
// number of the pass it runs in.
int iteration_now() { return Environnement::get_varidx(Options::iteration_slot()).as_int(); }
// Appends for example "p0 " for tag p at iteration 0. An int comes back shifted by delta, so the
// final value also shows which functions ran; other values pass through unchanged.
Value logging(char tag, const Value& x, int delta) {
    trace_log += tag;
    trace_log += std::to_string(iteration_now());
    trace_log += ' ';
    return x.is_int() ? i(x.as_int() + delta) : x;
}

// f[opts](args), written left to right.
TermP call(const std::string& f, std::vector<NamedOption> written, std::vector<TermP> args) {
    // Both lists are reversed here so that the tests can be written in source order: [iter,
    // prelude] is handed over as prelude, then iter.
    std::vector<NamedOption> rev(written.rbegin(), written.rend());
    std::vector<TermP> args_rev(args.rbegin(), args.rend());
    return Options::make_application(id(f), ApplicationOptions::options(std::move(rev)), args_rev);
}
// For options already built, such as iter(count) or fixpoint(). Only the arguments are reversed.
TermP call_with(const std::string& f, const ApplicationOptions& o, std::vector<TermP> args) {
    std::vector<TermP> args_rev(args.rbegin(), args.rend());
    return Options::make_application(id(f), o, args_rev);
}
// Building a term and evaluating it are separate steps; several tests depend on which of the two
// raises an error or a warning.
Value ev(const TermP& t) { return Compile::eval(t); }

// Returns what fn wrote to stderr. If fn throws, the capture is closed before the exception goes
// on, because gtest allows one stderr capture at a time and the next one would abort.
template <class F>
std::string stderr_of(F&& fn) {
    testing::internal::CaptureStderr();
    try {
        fn();
    } catch (...) {
        testing::internal::GetCapturedStderr();
        throw;
    }
    return testing::internal::GetCapturedStderr();
}

// A function with declared options: fun name[decls](param) = body, with
// decls written left to right.
void define(const std::string& name, std::vector<Options::Declaration> written, const std::string& param,
            const TermP& body) {
    // This must come first: it forgets the options registered under the name, so run after
    // process_option_fct it would discard the new ones.
    Options::check_new_fct_name_before_definition(name);
    std::vector<Options::Declaration> rev(written.rbegin(), written.rend());
    TermP b = Options::process_option_fct(name, rev, body);
    // The body is rewritten before the parameter is bound around it, so an option wins over a
    // parameter of the same name.
    set_var(name, ev(abs(param, b)));
}

// Counts the calls of 'o_count, which shows how often a default expression is evaluated. SetUp
// resets it.
int o_count_calls = 0;

// Makes a curried function value from a plain one. The pointer is captured by copy, so the value
// can outlive this call.
Value int_op(int32_t (*f)(int32_t, int32_t)) {
    return Valeur::fun_2([f](const Value& a, const Value& b) {
        return Value::of_int(f(Valeur::to_int(a), Valeur::to_int(b)));
    });
}

// The modules the options need, started afresh whenever another suite has
// left the environment without this suite's names.
void start_modules() {
    // Both names are tested: 'iteration shows that the options module is set up, 'o_count that the
    // functions added below are present.
    if (Environnement::is_defined_var("'iteration") && Environnement::is_defined_var("'o_count")) return;
    Valeur::init();
    Environnement::init();
    Printer::init();
    Kombinator::init();
    Compile::init();
    Terme::init();
    Options::init();
    Environnement::addenv_unique("'+", false, int_op([](int32_t a, int32_t b) { return a + b; }));
    Environnement::addenv_unique("'<", false, Valeur::fun_2([](const Value& a, const Value& b) {
        return Valeur::of_bool(Valeur::to_int(a) < Valeur::to_int(b));
    }));
    // Returns its argument unchanged, so it can stand in a default expression without altering the
    // value.
    Environnement::addenv_unique("'o_count", true, Valeur::fun_1([](const Value& v) {
        ++o_count_calls;
        return v;
    }));
}

class OptionsTest : public testing::Test {
protected:
    void SetUp() override {
        start_modules();
        saved_cells = Dispatch_sig::cells;
        try {
            Printer::prsvalue2(i(1));
        } catch (const Global::Failure&) {
            Printer::install_scalar_printers();  // another suite emptied the print cells
        }
        try {
            Dispatch_sig::val2bool(i(1));
        } catch (const Global::Failure&) {
            // Booleans stand for themselves and every other value counts as false.
            Dispatch_sig::cells.val2bool = [](const Value& v) { return v.is_bool() ? v : Valeur::vfalse; };
        }
        try {
            Dispatch_sig::compare_vyr_value(i(1), i(1));
        } catch (const Global::Failure&) {
            // The builtins are not installed: the structural order stands in.
            Dispatch_sig::cells.compareVyrVal = [](const Value& a, const Value& b) {
                return i(Valeur::structural_compare(a, b));
            };
        }
        // The tests rely on these starting values: iteration 1, strategy 0 and tau 0.0 are what
        // they expect to find again after a call.
        Environnement::set_varidx(Options::iteration_slot(), i(1));
        Environnement::set_varidx(Options::strategy_slot(), i(0));
        Environnement::set_varidx(Options::tau_slot(), Value::of_float(0.0));
        trace_log.clear();
        o_count_calls = 0;
        set_var("o_inc", Valeur::fun_1([](const Value& x) { return i(Valeur::to_int(x) + 1); }));
        set_var("o_half", Valeur::fun_1([](const Value& x) { return i(Valeur::to_int(x) / 2); }));
        // The deltas 1, 100, 10 and 1000 each use their own decimal digit, so a result reads as a
        // count of calls: 1123 means one r, one p, two q and three f.
        set_var("o_f", Valeur::fun_1([](const Value& x) { return logging('f', x, 1); }));
        set_var("o_p", Valeur::fun_1([](const Value& x) { return logging('p', x, 100); }));
        set_var("o_q", Valeur::fun_1([](const Value& x) { return logging('q', x, 10); }));
        set_var("o_r", Valeur::fun_1([](const Value& x) { return logging('r', x, 1000); }));
        set_var("o_id", Valeur::fun_1([](const Value& x) { return x; }));
        // Ignores its argument and returns the strategy in force while it runs, which cannot be
        // seen from outside once the call has ended.
        set_var("o_strategy", Valeur::fun_1([](const Value&) { return Environnement::get_varidx(Options::strategy_slot()); }));
        // f(a)(b)(x) = x + a * b
        set_var("o_axb", Valeur::fun_3([](const Value& a, const Value& b, const Value& x) {
                    return i(Valeur::to_int(x) + Valeur::to_int(a) * Valeur::to_int(b));
                }));
        set_var("o_fail", Valeur::fun_1([](const Value&) -> Value { throw Global::Erreur("boom"); }));
    }
    // gtest also runs this after a failed assertion, so the cells are restored in that case too.
    void TearDown() override { Dispatch_sig::cells = saved_cells; }
    Dispatch_sig::Cells saved_cells;
};

// With no argument at all, the function receives an undefined value carrying the text "dummy
// unit"; o_id hands it back so that it can be inspected.
TEST_F(OptionsTest, PlainApplicationsAndTheDummyUnit) {
    Value r = ev(call("o_id", {}, {}));
    ASSERT_TRUE(r.is_undef());
    EXPECT_EQ(r.as_bytes(), "dummy unit");
    EXPECT_EQ(ev(call("o_axb", {}, {cte(i(2)), cte(i(5)), cte(i(1))})).as_int(), 11);
    // A plain application stays a plain application of the head.
    TermP t = call("o_inc", {}, {cte(i(1))});
    // No wrapper is put around the head when there is no option.
    ASSERT_EQ(t->kind, TermKind::App);
    EXPECT_EQ(t->head()->kind, TermKind::Id);
    // An unknown head gets a slot at once, for a later definition.
    EXPECT_FALSE(Environnement::is_defined_var("o_later"));
    // The term is built but not evaluated; building alone creates the slot.
    call("o_later", {}, {cte(i(1))});
    EXPECT_TRUE(Environnement::is_defined_var("o_later"));
}

// The count is a term evaluated at run time: the sum 2 + 2 gives four passes, from 5 to 9. A count
// of zero returns the argument untouched.
TEST_F(OptionsTest, IterationCounts) {
    struct Case {
        TermP count;
        Value result;
    };
    std::vector<Case> cases = {
        {cte(i(0)), i(5)}, {cte(i(1)), i(6)}, {cte(i(3)), i(8)}, {op("'+", cte(i(2)), cte(i(2))), i(9)},
    };
    for (const auto& c : cases) {
        Value r = ev(call_with("o_inc", ApplicationOptions::iter(c.count), {cte(i(5))}));
        EXPECT_TRUE(Valeur::structural_equal(r, c.result)) << Printer_term::term_to_string(c.count);
    }
    // A negative count is no error: the result is an undefined value whose text gives the reason.
    Value neg = ev(call_with("o_inc", ApplicationOptions::iter(cte(i(-1))), {cte(i(5))}));
    ASSERT_TRUE(neg.is_undef());
    EXPECT_EQ(neg.as_bytes(), "negative iteration");
    // f[3](a, b, x) iterates the partial application on the last argument.
    EXPECT_EQ(ev(call_with("o_axb", ApplicationOptions::iter(cte(i(3))), {cte(i(2)), cte(i(5)), cte(i(0))})).as_int(), 30);
    // A count of zero runs no lude.
    ev(call("o_id", {{"iter", cte(i(0))}, {"prelude", id("o_p")}, {"postlude", id("o_r")}}, {cte(i(1))}));
    EXPECT_EQ(trace_log, "");
}

// The prelude sees iteration 0 and the first pass 1. An interlude sees the number of the pass just
// finished and runs only between passes, so three passes have two; the postlude takes its place
// after the last.
TEST_F(OptionsTest, LudesRunInOrderWithTheIterationNumbers) {
    Value r = ev(call("o_f",
                      {{"iter", cte(i(3))}, {"prelude", id("o_p")}, {"'interlude", id("o_q")}, {"postlude", id("o_r")}},
                      {cte(i(0))}));
    EXPECT_EQ(trace_log, "p0 f1 q1 f2 q2 f3 r3 ");
    EXPECT_EQ(r.as_int(), 0 + 100 + 1 + 10 + 1 + 10 + 1 + 1000);
    // The caller's value is back once the call has ended.
    EXPECT_EQ(iteration_now(), 1);
    // The apostrophe form of a lude wins over the plain one.
    trace_log.clear();
    // Both ludes are given, and the missing q in the log shows that the plain one was dropped
    // rather than run second.
    ev(call("o_f", {{"iter", cte(i(1))}, {"'prelude", id("o_p")}, {"prelude", id("o_q")}}, {cte(i(0))}));
    EXPECT_EQ(trace_log, "p0 f1 ");
}

TEST_F(OptionsTest, Fixpoints) {
    // Without a guard the iteration stops when a pass changes nothing: 100, 50, 25, 12, 6, 3, 1,
    // 0, 0.
    EXPECT_EQ(ev(call_with("o_half", ApplicationOptions::fixpoint(), {cte(i(100))})).as_int(), 0);
    EXPECT_EQ(ev(call("o_half", {{"fixpoint", bare()}}, {cte(i(100))})).as_int(), 0);
    // A guarded fixpoint applies the test to the previous value, then to
    // the new one: stop when next >= 5.
    set_var("o_ge5", Valeur::fun_2([](const Value&, const Value& next) { return Valeur::of_bool(next.as_int() >= 5); }));
    // From 0, the guard first holds at the fifth pass, with 4 as the previous value and 5 as the
    // next; the result is the new value.
    EXPECT_EQ(ev(call("o_inc", {{"fixpoint", id("o_ge5")}}, {cte(i(0))})).as_int(), 5);
    // 'iteration counts the passes; the interlude runs between them.
    set_var("o_ge3", Valeur::fun_2([](const Value&, const Value& next) { return Valeur::of_bool(next.as_int() >= 3); }));
    // The interlude o_id writes no log, so the trace shows the passes 1 to 3 and a postlude that
    // still sees 3.
    ev(call("o_f", {{"fixpoint", id("o_ge3")}, {"interlude", id("o_id")}, {"postlude", id("o_r")}}, {cte(i(0))}));
    EXPECT_EQ(trace_log, "f1 f2 f3 r3 ");
    // fixrule warns and stands for fixpoint.
    std::string err;
    Value r;
    err = stderr_of([&] { r = ev(call("o_half", {{"fixrule", bare()}}, {cte(i(9))})); });
    EXPECT_EQ(err, "Warning: fixrule not yet implemented. Use of 'fixpoint instead\n");
    EXPECT_EQ(r.as_int(), 0);
}

// iter and fixpoint, with or without the apostrophe, compete for one setting. Ludes and strategies
// do not, so they cause no warning beside an iter.
TEST_F(OptionsTest, TheLastWrittenIterationWinsWithOneWarning) {
    struct Case {
        std::vector<NamedOption> written;
        int result;
        bool warns;
    };
    std::vector<Case> cases = {
        {{{"iter", cte(i(2))}, {"iter", cte(i(5))}}, 5, true},
        {{{"iter", cte(i(2))}, {"fixpoint", bare()}, {"'iter", cte(i(3))}}, 3, true},
        {{{"iter", cte(i(2))}, {"prelude", id("o_id")}}, 2, false},
        {{{"strategy", cte(i(0))}, {"iter", cte(i(4))}}, 4, false},
    };
    for (const auto& c : cases) {
        TermP t;
        // Only the building is captured, which places the warning there and not in the evaluation.
        // The comparison with the whole text also shows that three competing options give a single
        // line.
        std::string err = stderr_of([&] { t = call("o_inc", c.written, {cte(i(0))}); });
        EXPECT_EQ(err, c.warns ? "Warning: contradictory iteration specification in function application\n" : "");
        EXPECT_EQ(ev(t).as_int(), c.result);
    }
}

// A known symbol selects a fixed code, and an integer constant is used as it is.
TEST_F(OptionsTest, Strategies) {
    struct Case {
        std::vector<NamedOption> written;
        int code;
    };
    std::vector<Case> cases = {
        {{{"strategy", sym("gillespie")}}, 1},
        {{{"strategy", sym("multiStochastic")}}, 2},
        {{{"strategy", sym("singleStochastic")}}, 3},
        {{{"'strategy", sym("stochastic")}}, 4},
        {{{"strategy", sym("asynchronous")}}, 5},
        {{{"strategy", sym("default")}}, 6},
        {{{"strategy", sym("sooner")}}, 7},
        {{{"strategy", sym("relation")}}, 8},
        {{{"strategy", cte(i(42))}}, 42},
        // An unknown symbol or a term that is not a constant is skipped.
        {{{"strategy", sym("sooner")}, {"strategy", sym("bogus")}}, 7},
        {{{"strategy", sym("relation")}, {"strategy", op("'+", cte(i(1)), cte(i(1)))}}, 8},
        {{{"strategy", sym("bogus")}}, 0},
    };
    // The code is read from inside the call; the slot must be 0 again afterwards, so a strategy
    // lasts for one call.
    for (const auto& c : cases) {
        EXPECT_EQ(ev(call("o_strategy", c.written, {cte(i(0))})).as_int(), c.code);
        EXPECT_EQ(Environnement::get_varidx(Options::strategy_slot()).as_int(), 0);
    }
    // The constant 0 is a plain application.
    TermP t = call("o_strategy", {{"strategy", cte(i(0))}}, {cte(i(0))});
    // The head is still the bare identifier, so nothing was wrapped around it to set a strategy.
    EXPECT_EQ(t->head()->kind, TermKind::Id);
    // An iterated call without a strategy runs under strategy 0.
    Environnement::set_varidx(Options::strategy_slot(), i(5));
    // The function sees 0 although the caller's slot holds 5, and the 5 is back after the call:
    // the strategy in force is not inherited.
    EXPECT_EQ(ev(call_with("o_strategy", ApplicationOptions::iter(cte(i(1))), {cte(i(0))})).as_int(), 0);
    EXPECT_EQ(Environnement::get_varidx(Options::strategy_slot()).as_int(), 5);
}

// Crosses four ways of ending a call with three forms of options, twelve cases in all.
TEST_F(OptionsTest, GlobalsComeBackHoweverTheCallEnds) {
    // f sets 'tau and 'strategy, then ends as the case says.
    enum End { Normal, Error, UserExn, Return };
    // Static because the function value stored in the environment outlives this test, and a
    // captured reference to a local would then dangle.
    static End how;
    set_var("o_end", Valeur::fun_1([](const Value& x) -> Value {
                // Both globals are changed before the function ends in any way, so a path that
                // skipped the restoring would leave 2.5 and 99 behind.
                Options::set_tau(Value::of_float(2.5));
                Environnement::set_varidx(Options::strategy_slot(), i(99));
                switch (how) {
                    case Error: throw Global::Erreur("boom");
                    case UserExn: throw Valeur::VYRExn{"e", x};
                    case Return: throw Valeur::BreakTransformation{x};
                    default: return x;
                }
            }));
    std::vector<ApplicationOptions> forms = {
        ApplicationOptions::options({{"strategy", sym("gillespie")}}),
        ApplicationOptions::iter(cte(i(2))),
        ApplicationOptions::fixpoint(),
    };
    for (End e : {Normal, Error, UserExn, Return})
        for (const auto& form : forms) {
            how = e;
            // 7 differs from the usual 1, which tells restoring the caller's value from resetting
            // to a default.
            Environnement::set_varidx(Options::iteration_slot(), i(7));
            TermP t = call_with("o_end", form, {cte(i(1))});
            // How the call ends does not matter here, so the exceptions are swallowed and the
            // checks below run in all cases.
            try {
                ev(t);
            } catch (const Global::Erreur&) {
            } catch (const Valeur::VYRExn&) {
            } catch (const Valeur::BreakTransformation&) {
            }
            EXPECT_EQ(iteration_now(), 7) << e;
            EXPECT_EQ(Environnement::get_varidx(Options::strategy_slot()).as_int(), 0) << e;
            EXPECT_EQ(Options::get_tau().as_float(), 0.0) << e;
        }
}

// The exception carries the short message, while the offending value is printed on stderr only;
// both texts are compared whole, including the final newline or its absence.
TEST_F(OptionsTest, RunTimeErrors) {
    struct Case {
        std::vector<NamedOption> written;
        std::string message;
        std::string err;
    };
    std::vector<Case> cases = {
        {{{"iter", cte(i(2))}, {"prelude", cte(i(3))}},
         "Error: bad argument. A function is expected for pre/inter/post-lude.",
         "Error: bad argument. A function is expected for pre/inter/post-lude.\nGot:\t3\n"},
        {{{"fixpoint", cte(i(4))}},
         "Error: bad argument. A function is expected for the predicate in guarded fixpoint.",
         "Error: bad argument. A function is expected for the predicate in guarded fixpoint.\nGot:\t4\n"},
        {{{"iter", bare()}},
         "Error: iteration argument must be an integer",
         "Error: iteration argument must be an integer. Got\n\t<undef>"},
    };
    for (const auto& c : cases) {
        // Built outside the capture: these terms are accepted as they are, and the error comes
        // when they are evaluated.
        TermP t = call("o_inc", c.written, {cte(i(0))});
        std::string msg;
        // error_of is innermost, so it catches the exception and stderr_of ends normally with the
        // text.
        std::string err = stderr_of([&] { msg = error_of([&] { ev(t); }); });
        EXPECT_EQ(msg, c.message);
        EXPECT_EQ(err, c.err);
    }
}

// The runner is curried and takes its functions one at a time. Two arguments raise nothing, and
// the bad value given third is refused at once, without waiting for the rest.
TEST_F(OptionsTest, LudesAreCheckedWithTheThirdArgument) {
    Value r = Options::iter_runner();
    Value id_fn = Valeur::fun_1([](const Value& x) { return x; });
    Value step = r.as_funct()->call(id_fn);
    step = step.as_funct()->call(id_fn);
    std::string msg;
    // The failed call leaves step as it was, a partial application to two functions, so it can be
    // continued below with a proper third one.
    stderr_of([&] { msg = error_of([&] { step.as_funct()->call(i(3)); }); });
    EXPECT_EQ(msg, "Error: bad argument. A function is expected for pre/inter/post-lude.");
    // The count is not looked at before the argument arrives.
    step = step.as_funct()->call(id_fn);
    step = step.as_funct()->call(Value::string("not a count"));
    // The result is still a function waiting for its argument, and the string given as count has
    // not been refused.
    EXPECT_TRUE(step.is_funct());
}

// No term is evaluated in this test: building the application is enough to raise the errors.
TEST_F(OptionsTest, ParseTimeErrors) {
    std::string msg;
    std::string err = stderr_of([&] { msg = error_of([&] { call_with("o_inc", ApplicationOptions::iter(cte(i(3))), {}); }); });
    EXPECT_EQ(msg, "Error: iteration of function o_inc takes only one argument");
    EXPECT_EQ(err, msg + "\n");

    // Written g[foo = 1, iter = 2, bar = 3](x): the option named first in
    // the list (bar) and all after it are shown.
    TermP three = cte(i(3)), two = cte(i(2)), one = cte(i(1));
    err = stderr_of([&] {
        msg = error_of([&] { call("o_inc", {{"foo", one}, {"iter", two}, {"bar", three}}, {cte(i(0))}); });
    });
    const std::string head = "Error: cannot use optionnal argument with an expression as a function head";
    EXPECT_EQ(msg, head);
    // iter is listed although it is a built-in option, because it follows bar in the newest-first
    // order. Only the first line is in the exception; the rest goes to stderr.
    EXPECT_EQ(err, head + "\nGot\thead:o_inc\n\targ: bar = " + Printer_term::term_to_string(three) +
                       "\n\targ: iter = " + Printer_term::term_to_string(two) +
                       "\n\targ: foo = " + Printer_term::term_to_string(one) + "\n");
}

// ---- declared options ----

TEST_F(OptionsTest, CallOptionsPersist) {
    // o_fa(x) = x + a, with a cell for a that starts at 1.
    define("o_fa", {{"a", cte(i(1))}}, "x", op("'+", id("x"), id("a")));
    EXPECT_EQ(ev(call("o_fa", {}, {cte(i(2))})).as_int(), 3);
    EXPECT_EQ(ev(call("o_fa", {{"a", cte(i(10))}}, {cte(i(2))})).as_int(), 12);
    // No option is given, yet the result is 2 + 10: the previous call stored 10 in the cell of the
    // function, and nothing puts the default back.
    EXPECT_EQ(ev(call("o_fa", {}, {cte(i(2))})).as_int(), 12);
    // Written a = 1, a = 2: stored from the last to the first, so 1 stays.
    EXPECT_EQ(ev(call("o_fa", {{"a", cte(i(1))}, {"a", cte(i(2))}}, {cte(i(0))})).as_int(), 1);
    // Options are set before the iteration starts.
    EXPECT_EQ(ev(call("o_fa", {{"iter", cte(i(2))}, {"a", cte(i(3))}}, {cte(i(0))})).as_int(), 6);
    // o_fa has declared options, so an unknown name is reported by itself, and already while the
    // call is built.
    std::string msg = error_of([&] { call("o_fa", {{"b", cte(i(1))}}, {cte(i(0))}); });
    EXPECT_EQ(msg, "Error: function o_fa does not have optional argument: b");
}

// Shows which occurrences of an option's name in a body mean its cell, and that a body can write
// to it.
TEST_F(OptionsTest, BodiesReadAndAssignTheirOptions) {
    // fun g[a = 1](a) = a: the option, not the parameter.
    define("o_g1", {{"a", cte(i(1))}}, "a", id("a"));
    EXPECT_EQ(ev(call("o_g1", {}, {cte(i(50))})).as_int(), 1);
    // An abstraction of the body over the option's name hides it.
    define("o_g2", {{"a", cte(i(1))}}, "x", app(abs("a", id("a")), {id("x")}));
    EXPECT_EQ(ev(call("o_g2", {}, {cte(i(50))})).as_int(), 50);
    // An assignment stores into the cell and yields the value.
    define("o_g3", {{"a", cte(i(1))}}, "x", update("a", op("'+", id("a"), id("x"))));
    // 1 + 5 is stored as well as returned, so the same call then starts from 6 and gives 11.
    EXPECT_EQ(ev(call("o_g3", {}, {cte(i(5))})).as_int(), 6);
    EXPECT_EQ(ev(call("o_g3", {}, {cte(i(5))})).as_int(), 11);
    // A bare declaration defaults to the undefined value.
    define("o_g4", {{"b", nullptr}}, "x", id("b"));
    // The null default is accepted and needs no expression to evaluate.
    EXPECT_TRUE(ev(call("o_g4", {}, {cte(i(0))})).is_undef());
    // Declared twice: the first written default is read.
    define("o_g5", {{"a", cte(i(1))}, {"a", cte(i(2))}}, "x", id("a"));
    EXPECT_EQ(ev(call("o_g5", {}, {cte(i(0))})).as_int(), 1);
    // A declared option named iter is the body's, but the call option of
    // that name is the built-in one.
    define("o_g6", {{"iter", cte(i(7))}}, "x", op("'+", id("x"), id("iter")));
    // The call runs the body twice with the option still at 7: 0, 7, 14. Had the 2 gone to the
    // declared option, the result would have been 2.
    EXPECT_EQ(ev(call("o_g6", {{"iter", cte(i(2))}}, {cte(i(0))})).as_int(), 14);
}

// A default is evaluated when the function is defined, not when it is called, so its side effects
// happen once.
TEST_F(OptionsTest, DefaultsRunOnceAndAFailedOneRegistersNothing) {
    define("o_d1", {{"a", app(id("'o_count"), {cte(i(4))})}}, "x", id("a"));
    // Already 1 before any call.
    EXPECT_EQ(o_count_calls, 1);
    ev(call("o_d1", {}, {cte(i(0))}));
    ev(call("o_d1", {}, {cte(i(0))}));
    EXPECT_EQ(o_count_calls, 1);

    // This list goes straight to process_option_fct, so it is newest first: it stands for [a = 1,
    // b = o_fail(0)].
    std::vector<Options::Declaration> decls = {{"b", app(id("o_fail"), {cte(i(0))})}, {"a", cte(i(1))}};
    EXPECT_EQ(error_of([&] { Options::process_option_fct("o_d2", decls, id("a")); }), "boom");
    // The good default of a does not leave a half-registered function behind.
    EXPECT_FALSE(Options::fct_with_option("o_d2"));
}

TEST_F(OptionsTest, RedefinitionWarnsAndForgetsTheOptions) {
    define("o_r1", {{"a", cte(i(1))}}, "x", id("a"));
    // The check alone is run, with no new definition after it; that is enough to forget the
    // options.
    std::string err = stderr_of([] { Options::check_new_fct_name_before_definition("o_r1"); });
    EXPECT_EQ(err,
              "Warning: redefining o_r1 as a function\n"
              "Warning: redefining 'o_r1' a function with option may cause troubles\n"
              "in the handling of the optional argument of the previous definition\n");
    EXPECT_FALSE(Options::fct_with_option("o_r1"));
    // The name is still bound, but its options are gone, so the call fails in the same way as for
    // a function that declared none.
    std::string msg;
    stderr_of([&] { msg = error_of([&] { call("o_r1", {{"a", cte(i(1))}}, {cte(i(0))}); }); });
    EXPECT_EQ(msg, "Error: cannot use optionnal argument with an expression as a function head");
    // A name bound to an undefined value, or not bound, gets no warning.
    EXPECT_EQ(stderr_of([] { Options::check_new_fct_name_before_definition("o_never_bound"); }), "");
    // The name has a slot here, but holding an undefined value does not count as being defined.
    set_var("o_undef", Value());
    EXPECT_EQ(stderr_of([] { Options::check_new_fct_name_before_definition("o_undef"); }), "");
}

// The name a is placed in every part of one rule, to show which parts are rewritten to read the
// option's cell and which are left alone.
TEST_F(OptionsTest, TransformationRulesReadTheirOptions) {
    // rule: x / (x < a) => a  with a rate term a and a probability a
    RulePropertyP rp = emtpy_rule_property();
    rp->rate_kind = 1;
    rp->rate_term = id("a");
    Probability pr;
    pr.kind = Probability::PExp;
    pr.t = id("a");
    rp->probability = pr;
    rp->date_term = id("a");
    PatternP pat = guardedpat(var_pat("x"), op("'<", id("x"), id("a")));
    // Kept under its own name so that the pointer can be compared after the rewriting.
    PatternP kept = notpat(guardedpat(var_pat("y"), id("a")));
    TransRule rule{std::nullopt, commapat(std::nullopt, std::nullopt, pat, kept), rp, id("a")};
    // The option is passed with the default 9, so a part that evaluates to 9 has been rewritten.
    std::vector<TransRule> out = Options::process_option_trans("o_t", {{"a", cte(i(9))}}, {rule});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(ev(out[0].rhs).as_int(), 9);
    // Read through rp and not through the returned rule: the rule property is shared and changed
    // in place.
    EXPECT_EQ(ev(rp->rate_term).as_int(), 9);
    EXPECT_EQ(ev(rp->probability->t).as_int(), 9);
    // The date term is not rewritten: it names the global.
    EXPECT_EQ((*rp->date_term)->kind, TermKind::Id);
    const PatternP& guarded = out[0].pattern->left;
    ASSERT_EQ(guarded->kind, PatKind::GuardedPat);
    // The guard has x free, so it is closed by an abstraction before it is evaluated; 3 < 9 holds.
    EXPECT_TRUE(ev(app(abs("x", guarded->guard), {cte(i(3))})).as_bool());
    // Below a NotPat nothing is rewritten.
    EXPECT_TRUE(out[0].pattern->right.get() == kept.get());
    // A call option reaches the rules' cells.
    set_var("o_t", Valeur::fun_1([](const Value& x) { return x; }));
    // o_t does not use the option itself. Storing 1 through the call changes what the rewritten
    // rule reads, so they share one cell rather than a copy of the default.
    ev(call("o_t", {{"a", cte(i(1))}}, {cte(i(0))}));
    EXPECT_EQ(ev(out[0].rhs).as_int(), 1);
}

// The patch variant knows nothing of the rule type: it gives the callback a rewriter and each
// rule, and collects the rules returned.
TEST_F(OptionsTest, PatchRulesThroughTheHook) {
    // Two terms are enough to show that the callback chooses what is rewritten.
    struct ToyRule {
        TermP guard, rhs;
    };
    std::vector<ToyRule> rules = {{id("a"), id("b")}};
    // Declarations are newest first, here [a = 1, b = 2] as written; the different values show
    // that each name is tied to its own cell.
    auto out = Options::process_option_patch("o_pt", {{"b", cte(i(2))}, {"a", cte(i(1))}}, rules,
                                             [](const Options::TermRewriter& rw, const ToyRule& r) {
                                                 return ToyRule{rw(r.guard), rw(r.rhs)};
                                             });
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(ev(out[0].guard).as_int(), 1);
    EXPECT_EQ(ev(out[0].rhs).as_int(), 2);
    // Patches are registered like functions, so a later call can name their options.
    EXPECT_TRUE(Options::fct_with_option("o_pt"));
}

}  // namespace
