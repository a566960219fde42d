// The grammar of rules, transformations and patterns: the shapes of the
// parsed patterns (grouping of the postfix forms, the neighbour steps, "\/",
// "|" and "with"; where a guard ends; how undefined neighbours are named),
// record filters, arrow properties, rule blocks, the two forms of
// transformation and the options declared by a transformation.
//
// The rules the parser hands to the engine are recorded in place of their
// compilation, so that what the grammar built can be read back.
#include <string>
#include <vector>

#include "parser_test_support.h"

using namespace ParserTest;

namespace {

using Terme::PatKind;
using Terme::PatternP;
using Terme::TransRule;
using Rules = std::vector<TransRule>;

struct Call {
    bool second_form = false;
    int a = 0, b = 0;
    Rules rules;
};
std::vector<Call> calls;

Terme::HostFn recorded(Call c) {
    calls.push_back(std::move(c));
    return [](const Value&) { return Value(); };
}
Terme::HostFn record(const Rules& rules) { return recorded(Call{false, 0, 0, rules}); }
Terme::HostFn record2(int a, int b, const Rules& rules) { return recorded(Call{true, a, b, rules}); }

class ParserRules : public testing::Test {
protected:
    void SetUp() override {
        setup();
        saved_ = Macro::transformation_engine();
        Macro::transformation_engine() = Macro::TransformationEngine{&record, &record2};
        calls.clear();
    }
    void TearDown() override { Macro::transformation_engine() = saved_; }

private:
    Macro::TransformationEngine saved_{};
};

// A pattern as a tree: every node with its own parentheses.
std::string shape(const PatternP& p) {
    auto term = [](const Terme::TermP& t) { return term_text(t); };
    auto value = [](const Value& v) {
        std::string s;
        Printer::uprbval2(s, v);
        return s;
    };
    auto dirs = [&](const Terme::Relation& r) {
        if (!r) return std::string();
        std::string s = "[";
        for (size_t i = 0; i < r->size(); ++i) {
            if (i) s += ' ';
            s += value((*r)[i]);
        }
        return s + "]";
    };
    auto rel = [](const std::optional<std::string>& n) { return n ? " as " + *n : std::string(); };
    switch (p->kind) {
        case PatKind::NyiPat: return "nyi";
        case PatKind::Wildcard: return "_";
        case PatKind::NamedPat: return "(named " + shape(p->left) + ")";
        case PatKind::CtePat:
            return p->count == 1 ? value(p->value) : "(" + std::to_string(p->count) + " " + value(p->value) + ")";
        case PatKind::AsPat:
            if (p->left->kind == PatKind::Wildcard) return p->name;
            return "(as " + p->name + " " + shape(p->left) + ")";
        case PatKind::CommaPat:
            return "(," + dirs(p->relation) + rel(p->as_name) + " " + shape(p->left) + " " + shape(p->right) + ")";
        case PatKind::UndefPat: {
            std::string s = "(undef" + dirs(p->relation) + rel(p->as_name) + " " + shape(p->left);
            for (const std::string& n : p->names) s += " " + n;
            return s + ")";
        }
        case PatKind::DownPat: return "(\\/ " + shape(p->left) + " " + shape(p->right) + ")";
        case PatKind::GuardedPat: return "(/ " + shape(p->left) + " " + term(p->guard) + ")";
        case PatKind::BindingPat: {
            std::string s = "(with " + shape(p->left);
            for (const auto& [n, t] : p->bindings) s += " " + n + "=" + term(t);
            return s + ")";
        }
        case PatKind::OrPat: return "(| " + shape(p->left) + " " + shape(p->right) + ")";
        case PatKind::RecordPat: {
            std::string s = "{";
            for (size_t i = 0; i < p->filters.size(); ++i) {
                const Terme::FilterElt& f = p->filters[i];
                s += i ? ", " : "";
                if (f.as_name) s += *f.as_name + "@";
                s += Printer_term::fieldspec_to_string(f.field, f.spec);
            }
            return s + "}";
        }
        case PatKind::IterPat:
            return std::string("(") + (p->iter.op == Terme::IterKind::Plus ? "+" : "*") + dirs(p->iter.relation) + " " +
                   shape(p->left) + ")";
        case PatKind::NotPat: return "(~ " + shape(p->left) + ")";
    }
    return "?";
}

// The rules of the last transformation a sentence defined, or the error.
Rules rules_of(const std::string& sentence) {
    Global::init_aux();
    calls.clear();
    Reader r(sentence);
    r.next();
    if (calls.empty()) ADD_FAILURE() << "no transformation in: " << sentence;
    return calls.empty() ? Rules{} : calls.back().rules;
}

struct PatternCase {
    const char* pattern;
    const char* shape;
};

// The shape of the pattern of "trans ( PATTERN => 0 )", or the error.
void check_patterns(const std::vector<PatternCase>& cases) {
    for (const PatternCase& c : cases) {
        std::string got;
        try {
            Rules rs = rules_of(std::string("trans ( ") + c.pattern + " => 0 ) ;;");
            got = rs.size() == 1 ? shape(rs[0].pattern) : '<' + std::to_string(rs.size()) + " rules>";
        } catch (const Global::Erreur& e) {
            got = "error: " + e.msg;
        }
        EXPECT_EQ(got, c.shape) << "pattern: " << c.pattern;
    }
}

const char* const kSyntaxError = "error: Parser: parse_error: parsing failure: syntax error\n";

TEST_F(ParserRules, PostfixFormsBindTightestAndGroupFromTheLeft) {
    check_patterns({
        {"_", "_"},
        {"x", "x"},
        {"x as y +", "(+ (as y x))"},
        {"x + as y", "(as y (+ x))"},
        {"x * +", "(+ (* x))"},
        {"x / a / b", "(/ (/ x a) b)"},
        {"x as y / b", "(/ (as y x) b)"},
        {"x / a as y", "(as y (/ x a))"},
        {"(x)", "x"},
        {"((x , y))", "(, x y)"},
    });
}

TEST_F(ParserRules, StepsGroupFromTheRightAndTakeThePostfixFormsOnTheirRight) {
    check_patterns({
        {"x , y , z", "(, x (, y z))"},
        {"x , y as z", "(, x (as z y))"},
        {"x , y / e", "(, x (/ y e))"},
        {"x , y +", "(, x (+ y))"},
        {"(x , y) +", "(+ (, x y))"},
        {"x ,as d y", "(, as d x y)"},
        {"x (, as d) y", "(, as d x y)"},
        {"x ((,)) y", "(, x y)"},
        {"x , y \\/ z", "(\\/ (, x y) z)"},
        {"x \\/ y \\/ z", "(\\/ x (\\/ y z))"},
        {"x \\/ y , z", "(\\/ x (, y z))"},
        {"x , y | z", "(| (, x y) z)"},
        {"x | y , z", "(| x (, y z))"},
        {"x | y | z", "(| (| x y) z)"},
        {"x \\/ y | z", "(| (\\/ x y) z)"},
        {"x , y with b = e", "(with (, x y) b=e)"},
        {"x | y with b = e", "(with (| x y) b=e)"},
        {"x with b = e | y", "(| (with x b=e) y)"},
        // Bindings newest first.
        {"x with a = 1 and b = 2", "(with x b=2 a=1)"},
        {"x with a = 1 with b = 2", "(with (with x a=1) b=2)"},
    });
}

// A guard's expression (and a binding's) ends at "+", "*", "/", "\/" and
// "," after a complete operand at its top level; the other operators and
// everything in brackets stay in it.
TEST_F(ParserRules, WhereAGuardEnds) {
    check_patterns({
        {"x / a + b", kSyntaxError},
        {"x / a , y", "(, (/ x a) y)"},
        {"x / a == b , c", "(/ x ('== a ('join b c)))"},
        {"x / a <= b , c", "(, (/ x ('<= a b)) c)"},
        {"x / a * ", "(* (/ x a))"},
        {"x / a \\/ y", "(\\/ (/ x a) y)"},
        {"x / a - b", "(/ x ('- a b))"},
        {"x / a < b & c", "(/ x if ('< a b) then ('val2bool c) else false fi)"},
        {"x / f(a, b)", "(/ x (f a b))"},
        {"x / (a + b)", "(/ x ('+ a b))"},
        {"x / r.f", "(/ x ('take r `f))"},
        {"x / (a) : 'seq", "(/ (as $patid_1 (/ x a)) ('seq $patid_1))"},
        {"x with b = a + 1", kSyntaxError},
        {"x with b = (a + 1) , y", "(, (with x b=('+ a 1)) y)"},
        {"x with b = a == c , d", "(with x b=('== a ('join c d)))"},
    });
}

TEST_F(ParserRules, UndefinedNeighboursAndTheirNames) {
    check_patterns({
        {"x , <undef>", "(undef x)"},
        {"x , nil", "(undef x)"},
        {"x , <undef: any text>", "(undef x)"},
        {"x , <undef> as u", "(undef x u)"},
        {"(x , <undef>) as u", "(as u (named (undef x)))"},
        {"x , (<undef> as v)", "(undef x v)"},
        {"x , ((<undef> as v) as w) as u", "(undef x u w v)"},
        {"x , (<undef>)", "(undef x)"},
        {"x ,as d <undef>", "(undef as d x)"},
        {"x , y , <undef> as u", "(, x (undef y u))"},
        {"x , <undef> +", "(+ (undef x))"},
    });
}

TEST_F(ParserRules, ConstantsAndTypeTests) {
    check_patterns({
        {"5", "5"},
        {"3 5", "(3 5)"},
        {"# 3 5", "(3 5)"},
        {"2 -7", "(2 -7)"},
        {"- 7", "-7"},
        {"1 `a", "`a"},
        {"\"s\" , 2.5 , true", "(, s (, 2.5 true))"},
        {"x : 'seq", "(/ (as $patid_1 x) ('seq $patid_1))"},
        {"x : ~ seq", "(/ (as $patid_1 x) ('not (seq $patid_1)))"},
        {"x , y : int", "(, x (/ (as $patid_1 y) (int $patid_1)))"},
        {"0 5", "error: Parser: pattern: a repeated constant needs a positive count, not 0"},
        {"# 0 5", "error: Parser: pattern: a repeated constant needs a positive count, not 0"},
        {"x ++", "error: pattern iteration ++ not yet implemented"},
        {"x **", "error: pattern iteration ** not yet implemented"},
    });
}

// Steps in the directions of group generators: the position of the
// generator as the step's one direction; direction lists are refused.
TEST_F(ParserRules, DirectedSteps) {
    check_patterns({
        {"x |East> y", "(,[NEWS:|1,0,0>] x y)"},
        {"x <East| y", "(,[NEWS:|-1,0,0>] x y)"},
        {"x |East> as d y", "(,[NEWS:|1,0,0>] as d x y)"},
        {"x |East> <undef>", "(undef[NEWS:|1,0,0>] x)"},
        {"x |Up> y", "error: Type_gbf: gbf_from_expr: not defined generator 'Up'"},
        {"x <|East|> y", "error: Core_gbf: gbf_pos_from_gbf_expr: Nyi"},
        {"x <|East, North|> + ", "error: Core_gbf: gbf_pos_from_gbf_expr: Nyi"},
    });
}

// Entries newest first; the guards of "==" entries wrap the pattern in
// entry order, so the guard of the first entry written is the outermost.
TEST_F(ParserRules, RecordFilters) {
    check_patterns({
        {"{ }", "{}"},
        {"{ a, ~ b }", "{~b, a}"},
        {"{ a = x, b as y }", "{y@b, x@a}"},
        {"{ a = 1 }", "{a = 1}"},
        {"{ a == 1 + 2, b == 3 }", "(/ (/ {$patid_2@b, $patid_1@a} ('== $patid_2 3)) ('== $patid_1 ('+ 1 2)))"},
        {"{ a : int }", "{a : [funct]}"},
        {"{ a : int as v }", "{v@a : [funct]}"},
        {"{ a } , { b }", "(, {a} {b})"},
    });
    // The type name is read now: the evaluator's failure.
    testing::internal::CaptureStderr();
    check_patterns({{"{ a : nosuchname }", "error: Unknown global variable: nosuchname"}});
    testing::internal::GetCapturedStderr();
}

TEST_F(ParserRules, RuleBlocks) {
    // Source order; a final ";" is allowed.
    Rules rs = rules_of("trans { x => 1 ; y => 2 ; } ;;");
    ASSERT_EQ(rs.size(), 2u);
    EXPECT_EQ(shape(rs[0].pattern), "x");
    EXPECT_EQ(term_text(rs[1].rhs), "2");
    EXPECT_FALSE(rs[0].name);

    // A top-level ";" always ends the right-hand side; parentheses keep a
    // sequence.
    rs = rules_of("trans { x => a ; b => c } ;;");
    ASSERT_EQ(rs.size(), 2u);
    EXPECT_EQ(shape(rs[1].pattern), "b");
    rs = rules_of("trans { x => (a ; b) } ;;");
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(term_text(rs[0].rhs), "a; b");
    rs = rules_of("trans { x => fun y -> y ; z => 0 } ;;");
    EXPECT_EQ(rs.size(), 2u);

    // Named rules.
    rs = rules_of("trans { r1 = x , y => x ; z => 0 } ;;");
    ASSERT_EQ(rs.size(), 2u);
    EXPECT_EQ(rs[0].name.value_or("-"), "r1");
    EXPECT_EQ(shape(rs[0].pattern), "(, x y)");
    EXPECT_FALSE(rs[1].name);

    // A nested transformation warns and drops itself and every rule before it.
    testing::internal::CaptureStdout();
    rs = rules_of("trans { x => 1 ; trans { y => 2 } ; z => 3 } ;;");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: nested transformation not yet implemented\n");
    ASSERT_EQ(rs.size(), 1u);
    EXPECT_EQ(shape(rs[0].pattern), "z");
    testing::internal::CaptureStdout();
    rs = rules_of("trans { trans <1> { y => 2 } ; z => 3 } ;;");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: nested transformation2 not yet implemented\n");
    EXPECT_EQ(rs.size(), 1u);

    EXPECT_EQ(parse_error_of("trans { } ;;"), "Parser: parse_error: parsing failure: syntax error\n");
    EXPECT_EQ(parse_error_of("trans ( x => 1 ; y => 2 ) ;;"), "Parser: parse_error: parsing failure: syntax error\n");
}

// The expression is a constant function value; a named definition assigns it.
TEST_F(ParserRules, TransformationTerms) {
    Global::init_aux();
    Reader r("trans { x => 1 } ;; trans T = ( x => 1 ) ;; trans <2> U = { x => 1 } ;; trans <1, 3> ( x => 1 ) ;;");
    EXPECT_EQ(term_text(r.next().term), "[funct]");
    EXPECT_EQ(term_text(r.next().term), "T := [funct]");
    EXPECT_EQ(term_text(r.next().term), "U := [funct]");
    EXPECT_EQ(term_text(r.next().term), "[funct]");
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_FALSE(calls[1].second_form);
    EXPECT_TRUE(calls[2].second_form);
    EXPECT_EQ(calls[2].a, 2);
    EXPECT_EQ(calls[2].b, 0);
    EXPECT_EQ(calls[3].a, 1);
    EXPECT_EQ(calls[3].b, 3);
    // "trans2" is a keyword that no rule takes.
    EXPECT_EQ(parse_error_of("trans2 { x => 1 } ;;"), "Parser: parse_error: parsing failure: syntax error\n");
}

TEST_F(ParserRules, ArrowProperties) {
    auto props = [](const std::string& arrow) {
        Rules rs = rules_of("trans ( x " + arrow + " 0 ) ;;");
        return rs.at(0).props;
    };
    for (const char* a : {"=>", "->", "+=>", "+->", "-{ flat }>", "-{ flat = true }>", "{ flat }", "-{ flat }"}) {
        Terme::RulePropertyP p = props(a);
        EXPECT_FALSE(p->noflat) << a;
        EXPECT_EQ(p->rate_kind, 0) << a;
        EXPECT_FALSE(p->on_value) << a;
    }
    // The first occurrence written wins.
    EXPECT_TRUE(props("-{ noflat, flat }>")->noflat);
    EXPECT_FALSE(props("-{ flat, notflat }>")->noflat);
    EXPECT_TRUE(props("{ flat = false }")->noflat);

    Terme::RulePropertyP p = props("-{ A = 2.5 }>");
    EXPECT_EQ(p->rate_kind, 1);
    EXPECT_EQ(term_text(p->rate_term), "\\$dummy_arg_AExp.2.5");
    EXPECT_EQ(props("-{ Ai = 2.5 }>")->rate_kind, 1);
    p = props("-{ Ci = x + 1 }>");
    EXPECT_EQ(p->rate_kind, 2);
    EXPECT_EQ(term_text(p->rate_term), "\\$dummy_arg_CExp.('+ x 1)");
    p = props("-{ p = 0.5, D = 1.5 }>");
    ASSERT_TRUE(p->probability);
    EXPECT_EQ(p->probability->kind, Terme::Probability::PExp);
    EXPECT_EQ(term_text(p->probability->t), "\\$dummy_arg_PExp.0.5");
    ASSERT_TRUE(p->date_term);
    EXPECT_EQ(term_text(*p->date_term), "1.5");
    // "on" is evaluated now; a "," ends its expression.
    p = props("-{ on = 1 + 2, noflat }>");
    ASSERT_TRUE(p->on_value);
    EXPECT_EQ(Valeur::to_int(*p->on_value), 3);
    EXPECT_TRUE(p->noflat);

    // Every arrow makes its own properties.
    Rules rs = rules_of("trans { x => 1 ; y => 2 } ;;");
    EXPECT_NE(rs[0].props.get(), rs[1].props.get());

    const char* const nyi = "Terme: compile_one_rp: Not yet REimplemented";
    for (const char* a : {"-{ priority = 1 }>", "-{ !trace }>", "-{ !trace = 2 }>", "-{ additive }>", "-{ abstract }>"})
        EXPECT_EQ(parse_error_of(std::string("trans ( x ") + a + " 0 ) ;;"), nyi) << a;
    EXPECT_EQ(parse_error_of("trans ( x -{ a = 2.0 }> 0 ) ;;"),
              "Parser: arrow_property: only C, Ci, A, Ai, P and p are allowed");
    EXPECT_EQ(parse_error_of("trans ( x -foo-> 0 ) ;;"), "PARSER: not yet implemented naming an arrow");
    // In a file, with the position of the phrase.
    EXPECT_EQ(parse_error_of("trans ( x -{ a = 2.0 }> 0 ) ;;", "t.vyr"),
              "Parser: parser_call: parsing failure in file 't.vyr' from 1(13) to 1(20):\n\t"
              "Parser: arrow_property: only C, Ci, A, Ai, P and p are allowed");
}

// The declaration compiles its properties, and the sentence is a Cexp.
TEST_F(ParserRules, ArrowDeclarations) {
    Reader r("arrow -foo-> = -{ flat }> ;; arrow -bar-> = { noflat } ;;");
    EXPECT_EQ(r.next().kind, Eval::SentenceKind::Cexp);
    EXPECT_EQ(r.next().kind, Eval::SentenceKind::Cexp);
    EXPECT_EQ(parse_error_of("arrow -foo-> = -{ priority = 2 }> ;;"), "Terme: compile_one_rp: Not yet REimplemented");
    EXPECT_EQ(parse_error_of("arrow -foo-> = => ;;"), "Parser: parse_error: parsing failure: syntax error\n");
}

// Declared options: registered under the name, read by the right-hand
// sides and the guards; calls may set them.
TEST_F(ParserRules, DeclaredOptions) {
    Rules rs = rules_of("trans Topt[a = 1, b] = { x / x > a => x + b ; y => y } ;;");
    ASSERT_EQ(rs.size(), 2u);
    EXPECT_TRUE(Options::fct_with_option("Topt"));
    EXPECT_NE(term_text(rs[0].rhs), "('+ x b)");
    EXPECT_EQ(rs[0].pattern->kind, PatKind::GuardedPat);
    EXPECT_NE(term_text(rs[0].pattern->guard), "('> x a)");
    EXPECT_EQ(term_text(rs[1].rhs), "y");
    // A call with an option it did not declare fails while it is read.
    EXPECT_EQ(parse_error_of("Topt[c = 2](1) ;;"), "Error: function Topt does not have optional argument: c");
    EXPECT_EQ(parse_error_of("Topt[a = 2](1) ;;"), "");
    rs = rules_of("trans <1> Topt2[a = 1] = { x => a } ;;");
    EXPECT_TRUE(Options::fct_with_option("Topt2"));
    EXPECT_NE(term_text(rs[0].rhs), "a");
}

}  // namespace
