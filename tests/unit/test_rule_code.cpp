// The direct code of right-hand sides and guards against the compiled
// function it stands for: over the same bindings both give the same value
// or the same error, print the same lines in the same order and leave the
// same globals; and the terms it must leave to the compiled function have
// no direct code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coll/seq.h"
#include "core/environnement.h"
#include "core/global.h"
#include "core/printer.h"
#include "parser_test_support.h"
#include "topo/instancie_pat.h"
#include "vm/rule_code.h"

namespace {

using Instancie_pat::Notation;
using Terme::TermP;

// Slot k of the match is values[k] (k > 0), its position positions[k]; the
// collection is slot 0.  A slot out of range is the error of a missing
// variable, printed first as the topologies print it.
class FakeBindings final : public Rule_code::Bindings {
public:
    Value collection = Seq::make({Value::of_int(7), Value::of_int(8)});
    std::vector<Value> values, positions;

    Value read_rule_variable(int32_t k) override {
        if (k == 0) return collection;
        size_t a = k > 0 ? static_cast<size_t>(k) : static_cast<size_t>(-static_cast<int64_t>(k));
        const std::vector<Value>& from = k > 0 ? values : positions;
        if (a >= from.size()) {
            std::printf("missing variable %d\n", k);
            throw Global::Erreur("missing variable " + std::to_string(k));
        }
        return from[a];
    }
    const Value& get_val_of_rule_variable() override {
        if (!accessor_.is_funct())
            accessor_ = Valeur::fun_1([this](const Value& k) {
                if (!k.is_int()) Valeur::error_bad_type("int", k);
                return read_rule_variable(k.as_int());
            });
        return accessor_;
    }

    // The adjacency: what the builtin held by 'left at the start is, and
    // the answer given for it (none when answers is false).
    Value left_builtin;
    bool answers = false;
    int asked = 0;
    Rule_code::Adjacency adjacency_of(const Value& f) override {
        return f.identical(left_builtin) ? Rule_code::Adjacency::Left : Rule_code::Adjacency::None;
    }
    bool adjacent(Rule_code::Adjacency a, int32_t k, Value& out) override {
        ++asked;
        if (!answers || a != Rule_code::Adjacency::Left) return false;
        out = Value::of_int(1000 + k);
        return true;
    }

private:
    Value accessor_;
};

TermP parsed(const std::string& text) {
    ParserTest::Reader r(text + " ;;");
    Eval::Sentence s = r.next();
    EXPECT_EQ(s.kind, Eval::SentenceKind::Ceval) << text;
    return s.term;
}

// What one evaluation shows: its printed lines, then its value or error.
template <class F>
std::string observed(F&& run) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    std::string what;
    try {
        what = "value " + Printer::prsvalue2(run());
    } catch (const Global::Erreur& e) {
        what = "error " + e.msg;
    } catch (const Global::Failure& e) {
        what = "failure " + e.text;
    } catch (const Global::DivisionByZero&) {
        what = "division by zero";
    } catch (const Global::NotFound&) {
        what = "not found";
    }
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout() + what;
}

Rule_code::Compiled compiled(const std::string& text, const Notation& n = Notation::transformation(std::nullopt)) {
    return Instancie_pat::compile_term(n, Instancie_pat::RuleIndex(Instancie_pat::indexation({"x", "y", "z"})),
                                       parsed(text));
}

class RuleCodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ParserTest::setup();
        Global::trace_opt = false;
        Global::trace_input = false;
    }

    // The bindings x = 2, y = 3 (positions 10 and 11), z unbound.
    static FakeBindings bindings() {
        FakeBindings b;
        b.values = {Value(), Value::of_int(2), Value::of_int(3)};
        b.positions = {Value(), Value::of_int(10), Value::of_int(11)};
        return b;
    }

    // Direct code and compiled function over fresh bindings, set up by
    // the sentences of prelude before each (a global counter, a logger).
    static void same_both_ways(const std::string& text, const std::string& prelude = "", bool direct = true,
                               const Notation& n = Notation::transformation(std::nullopt)) {
        Rule_code::Compiled c = compiled(text, n);
        EXPECT_EQ(c.code != nullptr, direct) << text;
        auto once = [&](bool use_code) {
            if (!prelude.empty()) run_sentences(prelude);
            FakeBindings b = bindings();
            std::string shown = observed([&] { return use_code ? c.call(b) : c.call_f(b); });
            if (Environnement::is_defined_var("rc_count"))
                shown += " count " + Printer::prsvalue2(Environnement::get_var("rc_count"));
            return shown;
        };
        EXPECT_EQ(once(true), once(false)) << text;
    }

    // One expression sentence, evaluated quietly.
    static void run_sentences(const std::string& text) {
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        Compile::eval(parsed(text));
        testing::internal::GetCapturedStdout();
    }
};

TEST_F(RuleCodeTest, ValuesAndErrorsAsTheCompiledFunction) {
    const char* cases[] = {
        // Slot reads, the collection, positions.
        "x",
        "y + x",
        "pos(y)",
        "self",
        "size(self) + x",
        // Two ints take the builtin's case for them; other kinds its
        // dispatch; the int arithmetic wraps the same way.
        "x * y + 1",
        "x * 2.5",
        "x + \"a\"",
        "\"a\" + \"b\"",
        "1073741823 + x",
        "x / (y - 3)",
        "x % 0",
        // Conditionals and their truth values.
        "if x < y then x else y fi",
        "if x then 1 else 2 fi",
        "if x == 2 || y == 0 then 1 else 0 fi",
        // A missing variable, in an argument and in a branch.
        "x + z",
        "if x > 5 then z else x fi",
        "if x > 1 then z else x fi",
        // Builtins of several arguments, a collection built each time.
        "take(self, 1)",
        "take(self, 5)",
        "(x, y)",
        "fold((\\a, b. a + b), x, (y, y))",
        // Closed parts, computed once.
        "(1, 2)",
        "x + size((1, 2, 3))",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        same_both_ways(c);
        same_both_ways(c, "", true, Notation::patch());
    }
}

TEST_F(RuleCodeTest, EffectsComeInTheOrderOfTheCompiledFunction) {
    const std::string counter = "rc_count := 0";
    run_sentences("print := (\\v. (stdout << v << \"\\n\"; v))");
    struct Case {
        const char* text;
        bool direct;
    } cases[] = {
        {"(print(x); print(y); x)", true},
        {"print(x) + print(y)", true},
        {"rc_count := rc_count + x", true},
        {"(rc_count := rc_count + 1; rc_count * y)", true},
        // The error of the second argument comes after the first's line.
        {"print(x) + print(z)", true},
        // A let: its values before its body.
        {"let a = print(x) in a + 1", true},
        {"let a = print(x) and b = print(y) in a * 10 + b", true},
        {"let a = (rc_count := rc_count + 1) in if a == 1 then print(a) else print(0) fi", true},
        {"let n = x + y in if n == 5 || (n == 2 && x == 1) then 1 else 0 fi", true},
        // A body that reads the match outside a conditional: the compiled
        // function reads it before the let's values.
        {"let a = print(y) in x + a", false},
        {"let a = print(y) in if a == 3 then print(a + 1) else 0 fi", true},
        {"let a = print(y) in if a == 3 then print(z) else 0 fi", false},
        {"let a = print(1) in print(z) + a", false},
        // Lets in a let, and the tuple of a let, which is one.
        {"let a = print(x) in let b = print(a + 1) in a * b", true},
        {"let (a, b) = (print(x), print(y)) in a * 10 + b", true},
        {"let a = print(x) in let b = print(y) in a * b", false},
        {"let a = print(x) in let b = print(a) in if b == 2 then print(b + a) else 0 fi", true},
        {"let a = print(x) in let b = print(a) in if b == 2 then print(b + y) else 0 fi", false},
        {"let a = print(x) in let b = print(a) in print(a) + y", false},
    };
    for (const Case& c : cases) same_both_ways(c.text, counter, c.direct);
}

// Nests of lets on both sides of 64, where the depths of the lets' names
// are no longer told apart: which bodies compute the lets' values first is
// decided for each let at its own depth, inner ones too.
TEST_F(RuleCodeTest, NestsOfLetsAtEveryDepth) {
    run_sentences("print := (\\v. (stdout << v << \"\\n\"; v))");
    // n lets, a1 = print(x), each next the one before plus one.
    auto nest = [](int n, const std::string& body) {
        std::string t = "let a1 = print(x) in ";
        for (int i = 2; i <= n; ++i)
            t += "let a" + std::to_string(i) + " = a" + std::to_string(i - 1) + " + 1 in ";
        return t + body;
    };
    struct Case {
        int lets;
        const char* body;
        bool direct;
    } cases[] = {
        {3, "a3", true},
        {63, "a63 * 2 + a1", true},
        {64, "a64 * 2 + a1", true},
        {65, "a65 * 2 + a1", true},
        {70, "a70 * 2 + a1", true},
        // The match read in a branch, and outside one.
        {70, "if a70 > 71 then x else a70 fi", true},
        {70, "if a1 > 1 then print(a70) else y fi", true},
        {70, "a70 + y", false},
        {64, "a64 + y", false},
        // A let in a branch, its body read by the lets around it too.
        {66, "if a66 > 67 then let b = print(a66) in b + a1 else 0 fi", true},
        {66, "if a66 > 67 then let b = print(a66) in b + y else 0 fi", false},
        {66, "if a66 > 67 then (\\v. v + 1)(a66) else 0 fi", true},
        {66, "(let b = a66 in if b > 67 then b else x fi) + a1", true},
        {66, "(let b = print(a66) in b + x) + a1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lets) + " lets: " + c.body);
        same_both_ways(nest(c.lets, c.body), "", c.direct);
    }
}

TEST_F(RuleCodeTest, TermsLeftToTheCompiledFunction) {
    const char* cases[] = {
        // Closures of the match, under both notations.
        "\\v. v + x",
        "map((\\v. v + x), (1, 2))",
        // A head that is computed from the match.
        "(if x > 1 then (\\v. v) else (\\v. v + 1) fi)(y)",
    };
    for (const char* c : cases) {
        EXPECT_EQ(compiled(c).code, nullptr) << c;
        EXPECT_EQ(compiled(c, Notation::patch()).code, nullptr) << c;
        same_both_ways(c, "", false);
    }
}

TEST_F(RuleCodeTest, AGlobalAtTheHeadIsReadAtEachCall) {
    run_sentences("print := (\\v. (stdout << v << \"\\n\"; v))");
    // The content of a variable changes between two calls: the direct code
    // applies each time what the variable holds then, as the compiled
    // function does, a function or not.
    run_sentences("rc_f := (\\a. a + 1)");
    Rule_code::Compiled c = compiled("rc_f(x)");
    ASSERT_NE(c.code, nullptr);
    auto both = [&] {
        FakeBindings b = bindings();
        std::string direct = observed([&] { return c.call(b); });
        EXPECT_EQ(direct, observed([&] { return c.call_f(b); }));
        return direct;
    };
    EXPECT_EQ(both(), "value 3");
    run_sentences("rc_f := (\\a. a * 10)");
    EXPECT_EQ(both(), "value 20");
    run_sentences("rc_f := 4");
    both();
    // A curried function whose first application prints: taken one
    // argument at a time.
    run_sentences("rc_g := (\\a. (stdout << a << \"\\n\"; \\b. a + b))");
    Rule_code::Compiled g = compiled("rc_g(x, print(y))");
    ASSERT_NE(g.code, nullptr);
    FakeBindings b = bindings();
    EXPECT_EQ(observed([&] { return g.call(b); }), "2\n3\nvalue 5");
    EXPECT_EQ(observed([&] { return g.call_f(b); }), "2\n3\nvalue 5");
}

TEST_F(RuleCodeTest, ClosedValuesAreSharedByEveryCall) {
    Rule_code::Compiled c = compiled("(x, (1, 2))");
    ASSERT_NE(c.code, nullptr);
    FakeBindings b = bindings();
    Value first = c.call(b), second = c.call(b);
    // The inner sequence is built once, when the code was.
    auto inner = [](const Value& v) { return Seq::elements(v.as_coll())[1]; };
    EXPECT_TRUE(inner(first).identical(inner(second)));
    EXPECT_FALSE(first.identical(second));
}

TEST_F(RuleCodeTest, ALetWhoseEnvironmentFunctionIsNoLongerReachedDirectly) {
    run_sentences("print := (\\v. (stdout << v << \"\\n\"; v))");
    // '$delay holds the identity; once it holds another function the let
    // runs through its compiled function, and each read applies it.
    const std::string text = "let a = print(x) in a * a";
    Rule_code::Compiled c = compiled(text);
    ASSERT_NE(c.code, nullptr);
    int slot = Environnement::find_or_create_var("'$delay");
    Value identity = Environnement::get_varidx(slot);
    Environnement::set_varidx(slot, Valeur::fun_1([](const Value& v) {
                                  std::printf("delayed\n");
                                  return v;
                              }));
    FakeBindings b = bindings();
    std::string direct = observed([&] { return c.call(b); });
    std::string function = observed([&] { return c.call_f(b); });
    Environnement::set_varidx(slot, identity);
    EXPECT_EQ(direct, function);
    EXPECT_NE(direct.find("delayed"), std::string::npos);
}

TEST_F(RuleCodeTest, NoDirectCodeUnderTheCompilerTraces) {
    Global::trace_input = true;
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    Rule_code::Compiled c = compiled("x + 1");
    testing::internal::GetCapturedStdout();
    Global::trace_input = false;
    EXPECT_EQ(c.code, nullptr);
    Global::trace_opt = true;
    testing::internal::CaptureStdout();
    c = compiled("x + 1");
    testing::internal::GetCapturedStdout();
    Global::trace_opt = false;
    EXPECT_EQ(c.code, nullptr);
}

TEST_F(RuleCodeTest, ANeighbourhoodBuiltinAsksTheBindingsWhileItsVariableHoldsIt) {
    run_sentences("print := (\\v. (stdout << v << \"\\n\"; v))");
    const int slot = Environnement::find_or_create_var("'left");
    const Value builtin = Environnement::get_varidx(slot);
    ASSERT_TRUE(builtin.is_funct());
    Rule_code::Compiled c = compiled("left(x) + 1");
    ASSERT_NE(c.code, nullptr);
    auto run = [&](bool answers) {
        FakeBindings b = bindings();
        b.positions = {Value(), Value::of_int(1), Value::of_int(0)};
        b.left_builtin = builtin;
        b.answers = answers;
        std::string direct = observed([&] { return c.call(b); });
        return direct + " asked " + std::to_string(b.asked);
    };
    // The bindings' answer, for the slot of x.
    EXPECT_EQ(run(true), "value 1002 asked 1");
    // No answer: the builtin over the collection (7, 8) and the position 1.
    EXPECT_EQ(run(false), "value 8 asked 1");
    FakeBindings b = bindings();
    b.positions = {Value(), Value::of_int(1), Value::of_int(0)};
    EXPECT_EQ(observed([&] { return c.call_f(b); }), "value 8");
    // Another function in the variable: applied as the compiled function
    // applies it, and the bindings are not asked.
    Environnement::set_varidx(slot, Compile::eval(parsed("\\s, p. print(p) * 10")));
    EXPECT_EQ(run(true), "1\nvalue 11 asked 0");
    Environnement::set_varidx(slot, Value::of_int(3));
    EXPECT_EQ(run(true).substr(0, 5), "error");
    EXPECT_NE(run(true).find("asked 0"), std::string::npos);
    Environnement::set_varidx(slot, builtin);
    EXPECT_EQ(run(true), "value 1002 asked 1");
}

}  // namespace
