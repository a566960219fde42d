/*
 * Exercises the global environment, which ties names to numbered slots holding values, along with
 * the tracing and error handling built on it. Env::init() runs before each test and puts five
 * system bindings in slots 0 to 4, so the tests can predict where later additions land. System
 * names start with an apostrophe, and several lookups fall back on them when the plain name is not
 * bound. Tracing swaps the function in a slot for a printing wrapper, and untracing puts the
 * function back. Errors are observed as exceptions or as captured stream text, depending on global
 * flags that the fixture resets around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/environnement.h"
#include "core/global.h"
#include "core/valeur.h"
#include "error_test_support.h"

namespace Env = Environnement;

namespace {

// Stands in for the value printer, so its output appears in the expected texts: an int 7 ends up
// in "expect a string and got", and a partial application appears as <fun> in a trace. Undefs are
// tested before the fallback so that their message is shown.
std::string print_stub(const Value& v) {
    if (v.is_int()) return std::to_string(v.as_int());
    if (v.is_string()) return v.as_bytes();
    if (v.is_funct()) return "<fun>";
    if (v.is_undef()) return "<undef: " + v.as_bytes() + ">";
    return Valeur::constructor_string(v);
}

// Built with fun_2, so it is applied one argument at a time: the first application yields another
// funct, the second yields the sum.
Value add2() {
    return Valeur::fun_2([](const Value& a, const Value& b) { return Value::of_int(a.as_int() + b.as_int()); });
}

Value apply(const Value& f, const Value& x) { return Valeur::to_funct(f)->call(x); }

using ErrorTest::error_of;

class EnvTest : public ::testing::Test {
protected:
    // With abort_on_error set, an error reaches the test as an exception without passing through
    // the current handler. Tests about handlers turn the flag off themselves.
    void SetUp() override {
        Valeur::forward_prsvalue = print_stub;
        Global::abort_on_error = true;
        Global::silent_error = false;
        Global::exit_on_error = false;
        Env::init();
    }
    // The flags are process-wide. gtest runs TearDown even after a fatal assertion has left the
    // test body early, so a changed flag does not reach the next test.
    void TearDown() override {
        Global::abort_on_error = true;
        Global::silent_error = false;
        Global::exit_on_error = false;
    }
};

}  // namespace

TEST_F(EnvTest, SystemBindingsTakeTheFirstSlots) {
    struct Case {
        const char* name;
        bool impure;
        Kind kind;
    } cases[] = {{"'copyright", false, Kind::String}, {"'beep", true, Kind::Funct},
                 {"'beep_cpt", true, Kind::Funct},    {"'beep_cpt_reset", true, Kind::Funct},
                 {"'getvar", false, Kind::Funct}};
    // The position in the table is the expected slot, so the order of the cases matters. The fatal
    // assertion on b protects the dereferences after it.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(cases[i].name);
        auto b = Env::find_exact(cases[i].name);
        ASSERT_TRUE(b.has_value());
        EXPECT_EQ(b->slot, i);
        EXPECT_EQ(b->impure, cases[i].impure);
        EXPECT_EQ(Env::name_of_var(i), cases[i].name);
        EXPECT_EQ(Env::get_varidx(i).kind(), cases[i].kind);
    }
    EXPECT_EQ(Env::counter(), 5);
    EXPECT_EQ(Env::capacity(), 256);
    // The storage is filled to its full capacity from the start. Slots at or beyond the counter
    // read as an undef carrying "uninitialized var", and have the placeholder name "?var?".
    EXPECT_EQ(Env::var_env.size(), 256u);
    EXPECT_NE(Env::get_var("copyright").as_bytes().find("VYR"), std::string::npos);
    EXPECT_EQ(Env::name_of_var(5), "?var?");
    EXPECT_TRUE(Env::get_varidx(5).is_undef());
    EXPECT_EQ(Env::get_varidx(200).as_bytes(), "uninitialized var");
    EXPECT_TRUE(Valeur::current_error_handler.identical(Env::default_error_handler_value()));
}

TEST_F(EnvTest, BeepCounter) {
    testing::internal::CaptureStdout();
    Value beep = Env::get_var("beep");
    // beep returns its argument unchanged, so it can be wrapped around an expression, and prints
    // one banner per call.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(apply(beep, Value::of_int(i)).as_int(), i);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n########### BEEP #########\n\n\n########### BEEP #########\n\n\n########### BEEP #########\n\n");
    EXPECT_EQ(apply(Env::get_var("beep_cpt"), Value()).as_int(), 3);
    // The reset answers 0 and not the count of 3 that it clears; both counter functions are called
    // with an empty Value.
    EXPECT_EQ(apply(Env::get_var("beep_cpt_reset"), Value()).as_int(), 0);
    EXPECT_EQ(apply(Env::get_var("beep_cpt"), Value()).as_int(), 0);
}

TEST_F(EnvTest, GetvarBuiltin) {
    Value getvar = Env::get_var("getvar");
    EXPECT_EQ(apply(getvar, Value::string("'beep_cpt")).kind(), Kind::Funct);
    // Each failure shows twice: as the exception text and as a line on stderr. For the unknown
    // name the two wordings differ, so they are checked separately.
    testing::internal::CaptureStderr();
    EXPECT_EQ(error_of([&] { apply(getvar, Value::string("nowhere")); }), "Unknown global variable: nowhere");
    EXPECT_EQ(error_of([&] { apply(getvar, Value::of_int(7)); }), "Error: expect a string and got :\n\t7\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: unknown global variable: nowhere\nError: expect a string and got :\n\t7\n");
}

TEST_F(EnvTest, VarEnvGrowsWhenTheCounterReachesItsLength) {
    // The number in each name equals the slot it should get: five system bindings come first, so
    // v5 lands in slot 5.
    int first = Env::addenv_unique("v5", true, Value::of_int(55));
    EXPECT_EQ(first, 5);
    for (int i = 6; i < 255; ++i) Env::addenv_unique('v' + std::to_string(i), true, Value::of_int(i));
    EXPECT_EQ(Env::counter(), 255);
    EXPECT_EQ(Env::capacity(), 256);
    // Filling slot 255 brings the counter to 256, the length of the table, and growth happens at
    // once: 256 + 512 = 768. The table thus has a free slot again before the next addition.
    EXPECT_EQ(Env::addenv_unique("v255", true, Value::of_int(255)), 255);
    EXPECT_EQ(Env::counter(), 256);
    EXPECT_EQ(Env::capacity(), 768);
    EXPECT_EQ(Env::var_env.size(), 768u);
    EXPECT_EQ(Env::get_varidx(256).as_bytes(), "uninitialized var");
    EXPECT_EQ(Env::get_varidx(767).as_bytes(), "uninitialized var");
    // Values made before the growth are kept.
    EXPECT_EQ(Env::get_var("v5").as_int(), 55);
    EXPECT_EQ(Env::get_var("v255").as_int(), 255);
    // Slots 256 to 766 bring the counter to 767, one short of the length, so nothing grows yet.
    // The next name fills slot 767 and triggers another step of 512, up to 1280.
    for (int i = 256; i < 767; ++i) Env::find_or_create_var('w' + std::to_string(i));
    EXPECT_EQ(Env::capacity(), 768);
    Env::find_or_create_var("w767");
    EXPECT_EQ(Env::capacity(), 1280);
}

TEST_F(EnvTest, PlainNamesHideSystemNames) {
    Value sin = Valeur::fun_1([](const Value& x) { return x; });
    int sys = Env::addenv_unique("'sin", false, sin);
    // While only the apostrophe form exists, plain lookups resolve to it, and find_or_create_var
    // creates nothing.
    EXPECT_EQ(Env::index_var("sin"), sys);
    EXPECT_EQ(Env::find_or_create_var("sin"), sys);
    EXPECT_TRUE(Env::is_defined_var("sin"));
    EXPECT_TRUE(Env::is_pur("sin"));

    // Unlike find_or_create_var, the user form does not settle for the system binding: it makes a
    // new slot under the plain name, and from then on plain lookups find that slot first.
    int user = Env::find_or_create_user_var("sin");
    EXPECT_NE(user, sys);
    EXPECT_EQ(Env::get_varidx(user).as_bytes(), "uninitialized var: sin ");
    EXPECT_EQ(Env::index_var("sin"), user);
    EXPECT_EQ(Env::find_or_create_var("sin"), user);
    EXPECT_EQ(Env::find_or_create_user_var("sin"), user);
    // Purity follows the binding that is found: the system one was pure, the new user variable is
    // not.
    EXPECT_FALSE(Env::is_pur("sin"));
    EXPECT_TRUE(Env::get_var("'sin").identical(sin));
    // With the apostrophe written out, the user form returns the existing system slot.
    EXPECT_EQ(Env::find_or_create_user_var("'sin"), sys);

    int z = Env::find_or_create_var("zeta");
    // The next slot is user + 1, which shows that none of the repeated lookups above created
    // anything.
    EXPECT_EQ(z, user + 1);
    EXPECT_EQ(Env::get_varidx(z).as_bytes(), "uninitialized var: zeta ");
    EXPECT_EQ(Env::find_exact("zeta")->impure, true);
    // Asking about an unknown name answers false in both queries and raises no error.
    EXPECT_FALSE(Env::is_defined_var("omega"));
    EXPECT_FALSE(Env::is_pur("omega"));
}

TEST_F(EnvTest, CreationErrors) {
    int before = Env::counter();
    struct Case {
        // The lambdas capture nothing, so they fit a plain function pointer, and each call is
        // delayed until the loop runs it.
        std::string (*run)();
        const char* msg;
    } cases[] = {
        {[] { return error_of([] { Env::find_or_create_var("'nosuch"); }); },
         "Error: cannot create system var: 'nosuch"},
        {[] { return error_of([] { Env::find_or_create_user_var("'nosuch"); }); },
         "Error: cannot create system variable: 'nosuch"},
        {[] { return error_of([] { Env::addenv_unique("'beep", false, Value()); }); },
         "Internal error: addenv_unique: 'beep already exists"},
        {[] { return error_of([] { Env::addenv("'beep", false, Value()); }); },
         "Error: cannot add to env existing variable: 'beep with pure mode"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.run(), c.msg);
    // A refused creation must not use up a slot, or the indexes of later bindings would shift.
    EXPECT_EQ(Env::counter(), before);
    // addenv_unique looks at the exact name only.
    EXPECT_EQ(Env::addenv_unique("beep", true, Value::of_int(1)), before);
}

TEST_F(EnvTest, AddenvReplacesConstantsAndRefusesVariables) {
    int c = Env::addenv("T", false, Value::of_int(1));
    // Replacing a constant keeps its slot and takes the new value, but the purity passed here is
    // ignored: the binding stays pure although true is given.
    EXPECT_EQ(Env::addenv("T", true, Value::of_int(2)), c);
    EXPECT_EQ(Env::get_var("T").as_int(), 2);
    EXPECT_FALSE(Env::find_exact("T")->impure);

    int v = Env::addenv("x", true, Value::of_int(1));
    // The slot directly after c confirms that the replacement did not allocate one.
    EXPECT_EQ(v, c + 1);
    EXPECT_EQ(error_of([] { Env::addenv("x", false, Value::of_int(3)); }),
              "Error: cannot add to env existing variable: x with pure mode");
    // The refusal comes before any write, so the variable still holds 1.
    EXPECT_EQ(Env::get_var("x").as_int(), 1);
    // The apostrophe form is a different name for addenv.
    int own = Env::addenv("getvar", false, Value::of_int(4));
    EXPECT_NE(own, 4);
    EXPECT_EQ(Env::get_varidx(4).kind(), Kind::Funct);
}

TEST_F(EnvTest, IndexCte) {
    int pi = Env::addenv_unique("pi", false, Value::of_int(3));
    Env::addenv_unique("u", true, Value());
    Env::addenv_unique("'sv", true, Value());
    EXPECT_EQ(Env::index_cte("pi"), pi);
    EXPECT_EQ(Env::index_cte("getvar"), 4);
    // The two refusals are worded differently: one for an impure binding under the exact name, one
    // for a binding reached through its apostrophe form.
    EXPECT_EQ(error_of([] { Env::index_cte("u"); }), "Error: identifier u is a impure, not a pure constant");
    EXPECT_EQ(error_of([] { Env::index_cte("sv"); }), "Error: identifier sv is an impure variable, not a pure constant");
    // Silent mode does not suppress this report: the unknown constant is still announced on
    // stderr, whereas index_var stays quiet under the same flag.
    Global::silent_error = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(error_of([] { Env::index_cte("q"); }), "Unknown cte: q");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nError: unknown constante: q\n");
}

TEST_F(EnvTest, IndexVarReportsUnknownNames) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(error_of([] { Env::index_var("q"); }), "Unknown global variable: q");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: unknown global variable: q\n");

    // Silence removes only the stderr line; the exception and its text stay the same.
    Global::silent_error = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(error_of([] { Env::index_var("q"); }), "Unknown global variable: q");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Through the handler: it is consulted, and the error is raised anyway.
    Global::abort_on_error = false;
    std::vector<std::string> seen;
    // The handler returns 0, but a lookup cannot go on without a slot, so the error is still
    // thrown, with a suffix saying that it is irrecoverable.
    Env::_setCurrentErrorHandler_funct(Valeur::to_funct(Valeur::fun_1([&](const Value& m) {
        seen.push_back(m.as_bytes());
        return Value::of_int(0);
    })));
    EXPECT_EQ(error_of([] { Env::get_var("q"); }), "Unknown global variable: q (irrecoverable error)");
    EXPECT_EQ(seen, std::vector<std::string>{"Unknown global variable: q"});
    // The installed handler captures seen by reference, so it is replaced before that vector goes
    // out of scope.
    Env::resetCurrentErrorHandler(Value());
}

TEST_F(EnvTest, TracingACurriedFunction) {
    Value f = add2();
    Env::addenv_unique("f", false, f);
    testing::internal::CaptureStderr();
    Env::trace_fct("f");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Function f is traced\n");
    // A traced name counts as impure for as long as the wrapper is in place, even if it was added
    // as a constant.
    EXPECT_TRUE(Env::find_exact("f")->impure);
    EXPECT_TRUE(Env::is_traced("f"));

    testing::internal::CaptureStdout();
    // The funct returned by the first application is wrapped as well, under the label f(1), so the
    // second application prints its own pair of lines as f(1)(2).
    Value r = apply(apply(Env::get_var("f"), Value::of_int(1)), Value::of_int(2));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "f(1) ->\n"
              "f(1) <- <fun>\n"
              "f(1)(2) ->\n"
              "f(1)(2) <- 3\n");
    EXPECT_EQ(r.as_int(), 3);
    EXPECT_EQ(Env::trace_depth, 0);

    testing::internal::CaptureStderr();
    Env::trace_fct("f");
    // The first call removes the wrapper; the second finds none and only warns, without raising an
    // error.
    Env::untrace_fct("f");
    Env::untrace_fct("f");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning: function f already traced\nFunction f is untraced\nWarning: function f is not traced\n");
    // Untracing brings back the purity recorded when tracing began, here pure.
    EXPECT_FALSE(Env::find_exact("f")->impure);
    EXPECT_TRUE(Env::get_var("f").identical(f) || Env::get_var("f").as_funct() == f.as_funct());
    testing::internal::CaptureStdout();
    apply(apply(Env::get_var("f"), Value::of_int(1)), Value::of_int(2));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(EnvTest, NestedTracedCallsAreIndented) {
    Env::addenv_unique("inner", false, Valeur::fun_1([](const Value& x) { return Value::of_int(x.as_int() * 10); }));
    Env::addenv_unique("outer", false, Valeur::fun_1([](const Value& x) {
        // The lookup happens on each call, so it finds the wrapper installed after outer was
        // defined. A funct fetched beforehand would run without trace lines.
        Value g = Env::get_var("inner");  // read through the slot, as compiled code does
        return Value::of_int(apply(g, x).as_int() + 1);
    }));
    testing::internal::CaptureStderr();
    Env::trace_fct("outer");
    Env::trace_fct("inner");
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStdout();
    // The inner call gives 4 * 10 = 40 and the outer one adds 1. Its lines are indented by three
    // spaces, for a depth of one.
    EXPECT_EQ(apply(Env::get_var("outer"), Value::of_int(4)).as_int(), 41);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "outer(4) ->\n"
              "   inner(4) ->\n"
              "   inner(4) <- 40\n"
              "outer(4) <- 41\n");

    // A raising call leaves the depth increased, and prints no exit line.
    Env::addenv_unique("boom", false, Valeur::fun_1([](const Value&) -> Value { throw Global::Erreur("boom"); }));
    testing::internal::CaptureStderr();
    Env::trace_fct("boom");
    testing::internal::GetCapturedStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(error_of([] { apply(Env::get_var("boom"), Value::of_int(1)); }), "boom");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "boom(1) ->\n");
    EXPECT_EQ(Env::trace_depth, 1);
    testing::internal::CaptureStdout();
    // Called from the top level, inner is still indented by one step, because the depth left over
    // from the raising call counts for later traces.
    apply(Env::get_var("inner"), Value::of_int(2));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   inner(2) ->\n   inner(2) <- 20\n");
}

TEST_F(EnvTest, TracingASystemNameThroughItsPlainName) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(Env::_traceFctCall_string("beep_cpt").as_bytes(), "'trace");
    testing::internal::GetCapturedStderr();
    // The plain name is bound, impure, to the system slot.
    auto b = Env::find_exact("beep_cpt");
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->slot, 2);
    EXPECT_TRUE(b->impure);
    testing::internal::CaptureStdout();
    // Reading slot 2 by index also meets the wrapper, so tracing acts on the slot that both names
    // share. The result is 0 since beep has not been called.
    EXPECT_EQ(apply(Env::get_varidx(2), Value::of_int(9)).as_int(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "beep_cpt(9) ->\nbeep_cpt(9) <- 0\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Env::_untraceFctCall_string("beep_cpt").as_bytes(), "'untrace");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Function beep_cpt is untraced\n");
    // Untracing restores the purity the binding had, under the plain name.
    EXPECT_TRUE(Env::find_exact("beep_cpt")->impure);
    EXPECT_TRUE(Env::find_exact("'getvar").has_value());
}

TEST_F(EnvTest, TracingErrors) {
    Env::addenv_unique("n", true, Value::of_int(1));
    testing::internal::CaptureStderr();
    // An unknown name and a value that is not a function are separate errors, each reported on
    // stderr as well as thrown.
    EXPECT_EQ(error_of([] { Env::trace_fct("nope"); }), "Cannot trace unknown variable: nope");
    EXPECT_EQ(error_of([] { Env::trace_fct("n"); }), "Error: cannot trace the non-fonctional value n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nError: cannot trace unknown global variable: nope\n"
              "Error: cannot trace the non-fonctional value n\n");
    // The refused value must not be recorded as traced.
    EXPECT_FALSE(Env::is_traced("n"));
}

TEST_F(EnvTest, ManyTracedFunctions) {
    std::vector<Value> fs;
    for (int i = 0; i < 150; ++i) {
        fs.push_back(Valeur::fun_1([i](const Value&) { return Value::of_int(i); }));
        // Even numbers are added as impure and odd ones as pure, so both kinds of purity have to
        // survive tracing.
        Env::addenv_unique('g' + std::to_string(i), i % 2 == 0, fs.back());
    }
    testing::internal::CaptureStderr();
    for (int i = 0; i < 150; ++i) Env::trace_fct('g' + std::to_string(i));
    // Every third function is untraced and traced again, which takes entries out of the middle of
    // the traced set and puts them back later. Each name must still find its own function.
    for (int i = 0; i < 150; i += 3) Env::untrace_fct('g' + std::to_string(i));
    for (int i = 0; i < 150; i += 3) Env::trace_fct('g' + std::to_string(i));
    for (int i = 0; i < 150; ++i) Env::untrace_fct('g' + std::to_string(i));
    testing::internal::GetCapturedStderr();
    for (int i = 0; i < 150; ++i) {
        std::string name = 'g' + std::to_string(i);
        // For example, g3 starts pure, is traced and untraced twice, and must end up pure and
        // holding the very funct stored in fs[3].
        EXPECT_EQ(Env::find_exact(name)->impure, i % 2 == 0) << name;
        EXPECT_EQ(Env::get_var(name).as_funct(), fs[i].as_funct()) << name;
    }
}

TEST_F(EnvTest, HandlerBuiltins) {
    Value def = Env::default_error_handler_value();
    Value user = Valeur::fun_1([](const Value&) { return Value::of_int(0); });
    // Installing a handler returns the one it displaces, which lets a caller put it back later.
    Value prev = Env::_setCurrentErrorHandler_funct(user.as_funct());
    EXPECT_TRUE(prev.identical(def));
    Global::abort_on_error = false;
    testing::internal::CaptureStderr();
    // The handler's result becomes the result of raise_error, so evaluation continues with 0.
    EXPECT_EQ(Valeur::raise_error("bad").as_int(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: bad\n");
    // The argument 5 plays no part: the reset returns the handler it removes and reinstates the
    // default one.
    EXPECT_TRUE(Env::resetCurrentErrorHandler(Value::of_int(5)).identical(user));
    EXPECT_TRUE(Valeur::current_error_handler.identical(def));
}

TEST_F(EnvTest, DefaultHandlerContinuesWithAnUndefinedValue) {
    Global::abort_on_error = false;
    testing::internal::CaptureStderr();
    Value r = Valeur::raise_error("oops");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: oops\nEvaluation continue with an undef value.\n");
    // The undef carries the error text, so the cause can still be read from the value later.
    EXPECT_TRUE(r.is_undef());
    EXPECT_EQ(r.as_bytes(), "oops");

    Global::silent_error = true;
    testing::internal::CaptureStderr();
    // In silent mode both stderr lines disappear, but the undef with its message is still
    // returned.
    EXPECT_EQ(Valeur::raise_error("quiet").as_bytes(), "quiet");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(EnvTest, DefaultHandlerEndsTheProgram) {
    // In this style gtest starts the test program afresh for the child, which then goes through
    // SetUp before reaching the fatal statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The flags are changed inside the statement, so only the child process sees them. The
    // expected text is a regular expression, hence the escaped parentheses and dots.
    EXPECT_EXIT(
        {
            Global::abort_on_error = false;
            Global::exit_on_error = true;
            Valeur::raise_error("fatal");
        },
        testing::ExitedWithCode(1), "Error: fatal\n\nErrors are fatal \\(fatal\\)\\.\nAbort\\.\n");
}

TEST_F(EnvTest, DefaultHandlerCalledWithANonTextIsAnError) {
    try {
        Env::default_error_handler(Value::of_int(1));
        // Reached only if the handler returns normally, which would mean that it accepted an int
        // as a message.
        FAIL();
    } catch (const Global::Erreur& e) {
        EXPECT_EQ(e.msg, "Internal Error: bad argument type for the default error handler");
    }
}

TEST_F(EnvTest, TracingTwiceLeavesOneWrapper) {
    Env::addenv_unique("h", false, Valeur::fun_1([](const Value& x) { return x; }));
    testing::internal::CaptureStderr();
    Env::trace_fct("h");
    // The second request only warns. A wrapper around the wrapper would print the enter and exit
    // lines twice for the single call below.
    Env::trace_fct("h");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Function h is traced\nWarning: function h already traced\n");
    testing::internal::CaptureStdout();
    apply(Env::get_var("h"), Value::of_int(7));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "h(7) ->\nh(7) <- 7\n");
}
