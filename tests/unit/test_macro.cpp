// The macro layer: what the expanded terms do when they run.  Sentences go
// through the parser, as the loop hands them over, and are evaluated.
#include <string>
#include <vector>

#include "parser_test_support.h"

using namespace ParserTest;

namespace {

class MacroRun : public testing::Test {
protected:
    void SetUp() override { setup(); }

    // Evaluates the sentences of a text in order; the value of the last.
    static Value run(const std::string& text) {
        Reader r(text);
        Value v;
        for (;;) {
            Eval::Sentence s;
            try {
                s = r.next();
            } catch (const Lexer::Eof&) {
                return v;
            }
            v = Compile::eval(s.term);
        }
    }
    static int run_int(const std::string& text) {
        Value v = run(text);
        EXPECT_TRUE(v.is_int()) << text;
        return v.is_int() ? v.as_int() : -999;
    }
    static std::string run_error(const std::string& text) {
        try {
            run(text);
        } catch (const Global::Erreur& e) {
            return e.msg;
        }
        return "";
    }
    static void set_global(const std::string& name, const Value& v) {
        Environnement::set_varidx(Environnement::find_or_create_user_var(name), v);
    }
};

TEST_F(MacroRun, LetBindsWithoutTouchingGlobals) {
    EXPECT_FALSE(Environnement::find_exact("mlx"));
    EXPECT_EQ(run_int("let mlx = 1 in (mlx := 2 ; mlx) ;;"), 2);
    EXPECT_FALSE(Environnement::find_exact("mlx"));
    // Not recursive: the bound terms see the enclosing scope.
    set_global("mly", Value::of_int(10));
    EXPECT_EQ(run_int("let mly = 1 and mlz = mly in mlz ;;"), 10);
    // Several bindings, each in its own slot.
    EXPECT_EQ(run_int("let a = 1 and b = 2 and c = 3 in a * 100 + b * 10 + c ;;"), 123);
    // A parameter hides a let name.
    EXPECT_EQ(run_int("let a = 1 in (\\a. a + 1)(41) ;;"), 42);
}

TEST_F(MacroRun, ClosuresKeepTheirOwnLetSlots) {
    EXPECT_EQ(run_int("fun mlf(x) = let y = 0 in (y := y + x ; y) ;; mlf(1) ;; mlf(1) ;;"), 1);
    EXPECT_EQ(run_int("fun mk(v) = let c = v in \\u. c + u ;;"
                      "ka := mk(1) ;; kb := mk(2) ;; ka(0) * 10 + kb(0) ;;"),
              12);
    // An assignment inside the closure writes the slot of its own let, made
    // afresh at each call even when the bound value is a constant.
    EXPECT_EQ(run_int("fun counter() = let n = 0 in \\u. (n := n + 1) ;;"
                      "c1 := counter() ;; c2 := counter() ;; c1(0) ;; c1(0) ;; c2(0) ; c1(0) * 10 + c2(0) ;;"),
              32);
}

TEST_F(MacroRun, TupleTargetsBindTheComponents) {
    // The components are taken from the whole value with 'take.
    EXPECT_EQ(run_int("let (a, b) as p = (1, 2) in a * 10 + b + size(p) * 100 ;;"), 212);
    // Component 1 is itself a tuple.
    EXPECT_EQ(run_int("let (a, (b, c)) = 5 :: (1, 2) :: seq:() in a * 100 + b * 10 + c ;;"), 512);
    // A target of more components than the value has reads past its end.
    Value v = run("let (a, b) = seq:(7) in b ;;");
    EXPECT_TRUE(v.is_undef());
}

TEST_F(MacroRun, SwitchTriesTheCasesInOrder) {
    EXPECT_EQ(run("switch 2 case 1 : `a case 2 : `b default : `c endswitch ;;").as_bytes(), "b");
    EXPECT_EQ(run("switch 9 case 1 : `a case 2 : `b default : `c endswitch ;;").as_bytes(), "c");
    // Cases after the default are never tried.
    EXPECT_EQ(run("switch 5 case 1 : `a default : `d case 5 : `e endswitch ;;").as_bytes(), "d");
    Value none = run("switch 5 case 1 : `a endswitch ;;");
    EXPECT_TRUE(none.is_undef());
    EXPECT_EQ(none.as_bytes(), "macro: make_switch: switch default case");
    // The switched term is evaluated once.
    EXPECT_EQ(run_int("msw := 0 ;; switch (msw := msw + 1) case 0 : 0 case 3 : 3 default : 7 endswitch ; msw ;;"), 1);
}

TEST_F(MacroRun, TryChoosesByNameAndParameterCount) {
    EXPECT_EQ(run_int("try raise(`E 5) with `E(x) -> x + 1 ;;"), 6);
    EXPECT_EQ(run_int("try raise(`E 5) with `E(a, b) -> 0 | `E(x) -> x ;;"), 5);
    EXPECT_EQ(run_int("try raise(`E 1) with `E(x) -> 10 | `E(y) -> 20 ;;"), 10);
    EXPECT_EQ(run_int("try (mtr := 1 ; raise(`E 2)) with | `F(x) -> 0 | `E(x) -> x + mtr ;;"), 3);
    EXPECT_EQ(run_int("try 4 with `E(x) -> 0 ;;"), 4);
    // No handler chosen: raised again with the same name and value.
    try {
        run("try raise(`E 5) with `F(x) -> 0 | `E(a, b) -> 1 ;;");
        ADD_FAILURE() << "no exception";
    } catch (const Valeur::VYRExn& e) {
        EXPECT_EQ(e.name, "E");
        EXPECT_TRUE(e.v.is_int() && e.v.as_int() == 5);
    }
}

TEST_F(MacroRun, ForCountsBothWaysAndEvaluatesItsBoundsOnce) {
    EXPECT_EQ(run_int("mfa := 0 ;; for i = 1 to 3 do mfa := mfa * 10 + i ;; mfa ;;"), 123);
    EXPECT_EQ(run_int("mfa := 0 ;; for i = 3 to 1 do mfa := mfa * 10 + i ;; mfa ;;"), 321);
    EXPECT_EQ(run_int("mfa := 0 ;; for i = 2 to 2 do mfa := mfa * 10 + i ;; mfa ;;"), 2);
    // Assigning the variable does not change the count.
    EXPECT_EQ(run_int("mfa := 0 ;; for i = 1 to 3 do (i := 10 ; mfa := mfa + 1) ;; mfa ;;"), 3);
    // a, then b, once each.
    EXPECT_EQ(run_int("mfl := 0 ;; for i = (mfl := mfl * 10 + 1) to (mfl := mfl * 10 + 2) do 0 ;; mfl ;;"), 12);
    Value v = run("for i = 1 to 2 do i ;;");
    EXPECT_TRUE(v.is_undef());
    EXPECT_EQ(v.as_bytes(), "for");
}

TEST_F(MacroRun, WhileAndReturn) {
    EXPECT_EQ(run_int("mw := 0 ;; while (mw < 3) do mw := mw + 1 ;; mw ;;"), 3);
    try {
        run("1 + return(3) ;;");
        ADD_FAILURE() << "no exception";
    } catch (const Valeur::BreakTransformation& b) {
        EXPECT_TRUE(b.v.is_int() && b.v.as_int() == 3);
    }
}

TEST_F(MacroRun, TypedParametersAreCheckedLastFirst) {
    run("fun mtp(x : int, y, s : string) = x ;;");
    EXPECT_EQ(run_int("mtp(1, 2, \"a\") ;;"), 1);
    EXPECT_EQ(run_error("mtp(\"a\", 2, \"b\") ;;"), "Function mtp: type error on argment x");
    EXPECT_EQ(run_error("mtp(\"a\", 2, 3) ;;"), "Function mtp: type error on argment s");
    EXPECT_EQ(run_error("(fun x : int | float -> x)(\"a\") ;;"), "Function anonymous: type error on argment x");
    EXPECT_EQ(run_int("(fun x : int | float -> x)(7) ;;"), 7);
    // The parameter is read when the function is defined.
    bool saved = Global::check_arg_type;
    Global::check_arg_type = false;
    run("fun mtq(x : int) = x ;;");
    Global::check_arg_type = saved;
    EXPECT_EQ(run("mtq(\"a\") ;;").as_bytes(), "a");
}

// ---- the let environment itself ----

TEST(MacroLetEnvironment, SettersFillTheFirstBindingsSlotFirst) {
    setup();
    Macro::LetBindings bs = {{Macro::LetTarget::simple("b"), Terme::cte(Value())},
                             {Macro::LetTarget::simple("a"), Terme::cte(Value())}};
    Macro::SlotTable table = Macro::indexation(bs);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0], (std::pair<std::string, int>("a", 2)));
    EXPECT_EQ(table[1], (std::pair<std::string, int>("b", 1)));
    Value e = Macro::makeletenv(3, table);
    Value acc = Valeur::app_2(e.as_funct(), Value::of_int(10), Value::of_int(20));
    Funct* a = acc.as_funct();
    EXPECT_EQ(a->call(Value::of_int(2)).as_int(), 10);
    EXPECT_EQ(a->call(Value::of_int(1)).as_int(), 20);
    EXPECT_EQ(a->call(Value::of_int(-1)).as_funct()->call(Value::of_int(7)).as_int(), 7);
    EXPECT_EQ(a->call(Value::of_int(1)).as_int(), 7);
    // Each application of the environment function has fresh slots.
    Value other = Valeur::app_2(e.as_funct(), Value::of_int(1), Value::of_int(2));
    EXPECT_EQ(other.as_funct()->call(Value::of_int(1)).as_int(), 2);
    EXPECT_EQ(a->call(Value::of_int(1)).as_int(), 7);
    EXPECT_THROW(a->call(Value::symbol("x")), Global::Failure);
    EXPECT_THROW(a->call(Value::of_int(3)), Global::Failure);
}

TEST(MacroLetEnvironment, FillerWritesAnInnerLetsSlotsAboveTheOuters) {
    setup();
    Macro::LetBindings outer = {{Macro::LetTarget::simple("a"), Terme::cte(Value())}};
    Macro::LetBindings inner = {{Macro::LetTarget::simple("c"), Terme::cte(Value())},
                                {Macro::LetTarget::simple("b"), Terme::cte(Value())}};
    Value big = Let_env::maker(4, Macro::indexation(outer));
    Value acc = big.as_funct()->call(Value::of_int(1));
    Value inner_env = Macro::makeletenv(3, Macro::indexation(inner));
    const Let_env::Maker* m = Let_env::maker_of(inner_env);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Let_env::maker_of(acc), nullptr);
    Value fill = Let_env::filler(*m, 1);
    Valeur::app_2(fill.as_funct()->call(acc).as_funct(), Value::of_int(20), Value::of_int(30));
    Funct* a = acc.as_funct();
    EXPECT_EQ(a->call(Value::of_int(1)).as_int(), 1);
    EXPECT_EQ(a->call(Value::of_int(3)).as_int(), 20);
    EXPECT_EQ(a->call(Value::of_int(2)).as_int(), 30);
    // Too small an array, or no accessor, is an internal error.
    Value small = Let_env::maker(2, Macro::indexation(outer)).as_funct()->call(Value::of_int(1));
    EXPECT_THROW(fill.as_funct()->call(small), Global::Failure);
    EXPECT_THROW(fill.as_funct()->call(Value::of_int(1)), Global::Failure);
}

TEST(MacroLetEnvironment, RewritingLeavesWhatNamesNoBoundName) {
    setup();
    using namespace Terme;
    TermP untouched = app(id("f"), {id("z"), cte(Value::of_int(1))});
    TermP inner = abs("x", app(id("g"), {id("x"), untouched}));
    TermP t = fby(app(id("h"), {id("x")}), inner);
    TermP r = Macro::bind_letvar("$e", {{"x", 1}}, t);
    ASSERT_EQ(r->kind, TermKind::Fby);
    // The abstraction hides x, and nothing else of the table is in it.
    EXPECT_EQ(r->second().get(), inner.get());
    EXPECT_NE(r->first().get(), t->first().get());
    // A run is expanded wherever it is.
    TermP with_run = abs("x", run(id("'+"), Rc<ValueArray>(new ValueArray{{Value::of_int(1), Value::of_int(2)}})));
    TermP rr = Macro::bind_letvar("$e", {{"x", 1}}, with_run);
    EXPECT_FALSE(rr->has_run);
}

TEST(MacroLetEnvironment, RewritingMarksTheSlotsThatAssignmentsWrite) {
    setup();
    using namespace Terme;
    // y := 1 writes slot 2; the parameter x hides the let's x, whose
    // assignment inside writes nothing of the let's.
    TermP t = fby(update("y", cte(Value::of_int(1))), abs("x", update("x", id("z"))));
    std::vector<bool> assigned(4);
    Macro::bind_letvar("$e", {{"x", 1}, {"y", 2}, {"z", 3}}, t, {}, &assigned);
    EXPECT_EQ(assigned, (std::vector<bool>{false, false, true, false}));
    Value env = Macro::makeletenv(4, {{"x", 1}, {"y", 2}, {"z", 3}}, assigned);
    const Let_env::Maker* m = Let_env::maker_of(env);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->assigned(1));
    EXPECT_TRUE(m->assigned(2));
    // Slots the maker knows nothing of may be written.
    EXPECT_TRUE(m->assigned(4));
    EXPECT_TRUE(m->assigned(-1));
    EXPECT_TRUE(Let_env::maker_of(Macro::makeletenv(2, {{"x", 1}}))->assigned(1));
}

TEST(MacroLetEnvironment, EmptyParameterListIsAnInternalError) {
    setup();
    try {
        Macro::make_abs_tmp(Terme::cte(Value()), {});
        ADD_FAILURE() << "no error";
    } catch (const Global::Erreur& e) {
        EXPECT_EQ(e.msg, "internal error: make_abs: 0 args");
    }
}

}  // namespace
