// Pure_guard: which guard terms answer a function of the ints they read.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "parser_test_support.h"
#include "patch/compile.h"
#include "topo/pure_guard.h"
#include "vm/printer_term.h"

namespace {

using Pure_guard::Result;

class PureGuardTest : public ::testing::Test {
protected:
    void SetUp() override { ParserTest::setup(); }

    // The reads of the expression text under the variables x (slot 1) and
    // y (slot 2).
    static std::optional<Pure_guard::Reads> reads_of(const std::string& text) {
        Global::init_aux();
        ParserTest::Reader r(text + " ;;");
        Eval::Sentence s = r.next();
        EXPECT_EQ(s.kind, Eval::SentenceKind::Ceval) << text;
        const Patch::RuleIndex index(Patch::indexation({"x", "y"}));
        return Pure_guard::int_reads(index, s.term);
    }
};

TEST_F(PureGuardTest, KnowsTheTermsOfIntsAlone) {
    struct Case {
        const char* text;
        Result result;
        std::vector<int> slots;
    };
    const Case cases[] = {
        {"x % 2 == 0", Result::Bool, {1}},
        {"x + y * 3 - 1", Result::Int, {1, 2}},
        {"y < x && x != 4 || y >= 7", Result::Bool, {2, 1}},
        {"if x <= 2 then y else x / 5 fi", Result::Int, {1, 2}},
        {"if x > y then true else false fi", Result::Bool, {1, 2}},
        {"x < 'max_int", Result::Bool, {1}},
        {"3 == 3", Result::Bool, {}},
        {"true", Result::Bool, {}},
        {"x", Result::Int, {1}},
        {"size(x) > 1", Result::Bool, {1}},
        {"size(y + 1) - x", Result::Int, {2, 1}},
    };
    for (const Case& c : cases) {
        std::optional<Pure_guard::Reads> r = reads_of(c.text);
        ASSERT_TRUE(r) << c.text;
        EXPECT_EQ(r->result, c.result) << c.text;
        EXPECT_EQ(r->slots, c.slots) << c.text;
    }
}

// What may print, raise, draw, read a variable or the collection, or answer
// what is not an int or a bool is not known.
TEST_F(PureGuardTest, RefusesWhatCouldObserveOrChange) {
    Environnement::addenv("pure_guard_threshold", true, Value::of_int(3));
    const char* const cases[] = {
        "x / y > 0",                      // a divisor that may be zero
        "x % 0 == 1",                     // the zero divisor itself
        "x / (1 - 1) == 1",               // a divisor that is no constant
        "random(3) == 0",                 // a draw
        "x > pure_guard_threshold",       // a variable
        "max(x, y) > 0",                  // no int case of a known kind
        "not(x == 1)",                    // a function of a bool other than the conversion
        "x == 1.5",                       // a float
        "x == \"s\"",                     // a string
        "size(self) > 0",                 // the collection
        "size(x == 1) > 0",               // the size of a bool
        "size(x, y) > 0",                 // no case of two arguments
        "pos(x) == 0",                    // a position
        "(\\z. z) (x) == 0",              // an abstraction
        "(x == 1) == (y == 1)",           // an equality of bools
        "x < 2 && 3",                     // an operand that is no bool
        "if x then 1 else 2 fi == 1",     // a condition that is no bool
        "if x == 1 then 1 else true fi",  // branches of two kinds
        "(y := 2; x) == 1",               // an assignment
    };
    for (const char* c : cases) EXPECT_FALSE(reads_of(c)) << c;
}

// The equalities of two ints, their sides as written.
TEST_F(PureGuardTest, FindsTheEquationsOfInts) {
    auto sides_of = [](const std::string& text) -> std::optional<std::pair<std::string, std::string>> {
        Global::init_aux();
        ParserTest::Reader r(text + " ;;");
        Eval::Sentence s = r.next();
        const Patch::RuleIndex index(Patch::indexation({"x", "y"}));
        std::optional<Pure_guard::Sides> e = Pure_guard::int_equation(index, s.term);
        if (!e) return std::nullopt;
        return std::pair{Printer_term::term_to_string(e->left), Printer_term::term_to_string(e->right)};
    };
    using Sides = std::pair<std::string, std::string>;
    EXPECT_EQ(sides_of("y == x + 1"), (Sides{"y", Printer_term::term_to_string(ParserTest::Reader("x + 1 ;;").next().term)}));
    EXPECT_EQ(sides_of("2 * x == y"), (Sides{Printer_term::term_to_string(ParserTest::Reader("2 * x ;;").next().term), "y"}));
    EXPECT_EQ(sides_of("x == 4"), (Sides{"x", "4"}));
    const char* const refused[] = {"x < y", "x != y", "x == y / 0", "x == 1.5", "(x == 1) == (y == 1)",
                                   "random(2) == x", "x == y && true"};
    for (const char* c : refused) EXPECT_FALSE(sides_of(c)) << c;
}

}  // namespace
