// Long runs of one operator: a literal of a million elements, written as
// the parser reads it, goes through the parser, the translation, the
// optimiser and the evaluator, and gives the value the nested calls give;
// a run nested by parentheses as deep is still refused by the parser.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/global.h"
#include "core/printer.h"
#include "front/init.h"
#include "front/parser.h"
#include "front/sentence.h"
#include "vm/compile.h"

namespace {

class LongRuns : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::fflush(stdout);
        testing::internal::CaptureStdout();  // the start-up's progress comments
        Init::init_core();
        testing::internal::GetCapturedStdout();
    }
};

constexpr int kLong = 1000000;

Value eval_text(const std::string& text) {
    Lexer::Buffer buf = Lexer::Buffer::of_string(text, "");
    return Compile::eval(Parser::reader(buf).term);
}

// The size, first and last elements of the literal of the n elements
// "0", "1", ... between open and close, each before sep but the last.
std::string literal_of(const std::string& open, const std::string& sep, const std::string& close, int n) {
    std::string src = "x := " + open;
    for (int i = 0; i < n; ++i) {
        if (i) src += sep;
        src += std::to_string(i);
    }
    eval_text(src + close + " ;;");
    return Printer::formatted_text(eval_text("(size(x), x.(0), last(x)) ;;"));
}

TEST_F(LongRuns, AMillionElementsInOneLiteral) {
    const std::string want = '(' + std::to_string(kLong) + ", 0, " + std::to_string(kLong - 1) + "):'seq";
    EXPECT_EQ(literal_of("(", ", ", ")", kLong), want);
    const int n = kLong / 4;
    const std::string quarter = '(' + std::to_string(n) + ", 0, " + std::to_string(n - 1) + "):'seq";
    EXPECT_EQ(literal_of("", " :: ", " :: seq:()", n), quarter);
    EXPECT_EQ(literal_of("[| ", ", ", " |]", n), quarter);
}

// The operands of a run are gathered before it nests; a syntax error
// inside it reports the start of the operand before the offending token,
// as the nested reading did.
TEST_F(LongRuns, ASyntaxErrorInARunReportsItsLastOperand) {
    struct Case {
        const char* text;
        const char* where;
    } cases[] = {{"1, 2, ;;", "1(3)"}, {"1 :: 2 :: ;;", "1(5)"}, {"a, (b, c), ;;", "1(3)"}, {"1, 2 + ;;", "1(3)"}};
    for (const Case& c : cases) {
        Lexer::Buffer buf = Lexer::Buffer::of_string(c.text, "t");
        std::string msg;
        try {
            Parser::reader(buf);
        } catch (const Global::Erreur& e) {
            msg = e.msg;
        }
        EXPECT_EQ(msg, std::string("Parser: parse_error: parsing failure in file 't' from line ") + c.where + "\n")
            << c.text;
    }
}

TEST_F(LongRuns, DeepParenthesesAreStillRefused) {
    std::string src;
    for (long i = 0; i < Parser::kMaxDepth; ++i) src += "( ";
    src += "0";
    for (long i = 1; i < Parser::kMaxDepth; ++i) src += ", " + std::to_string(i) + ")";
    src += ") ;;";
    Lexer::Buffer buf = Lexer::Buffer::of_string(src, "");
    try {
        Parser::reader(buf);
        ADD_FAILURE() << "no error";
    } catch (const Global::Erreur& e) {
        EXPECT_EQ(e.msg, "Parser: the sentence is nested too deeply");
    }
}

}  // namespace
