// The parser: sentences to terms and commands, precedence and the comma
// rule, syntax errors with their positions, and how the driver consumes
// the input around a sentence and after an error.
#include <string>
#include <vector>

#include "parser_test_support.h"

using namespace ParserTest;
using Eval::SentenceKind;

namespace {

// One fixture serves four suites. TEST_F takes the suite name from the alias as written, so tests
// are reported and filtered as ParserTerms, ParserSentences, ParserErrors or ParserDriver while
// sharing this SetUp.
class ParserTest_ : public testing::Test {
protected:
    void SetUp() override { setup(); }
};
using ParserTerms = ParserTest_;
using ParserSentences = ParserTest_;
using ParserErrors = ParserTest_;
using ParserDriver = ParserTest_;

// One row of an expression table: the source sentence with its closing ";;", and the printed term
// expected for it, or "error: " followed by the message when the sentence must be refused.
struct TermCase {
    const char* input;
    const char* term;
};

// The term of an expression, without touching the fresh-name counter.
Terme::TermP parse_sub(const std::string& text) {
    // The terminator is added here, so callers pass a bare expression. Without it the reader would
    // run into the end of input and throw Lexer::Eof instead of returning a term.
    Reader r(text + " ;;");
    return r.next().term;
}

// Runs a table of cases through parse_term. The expected texts with fresh names count from 1 again
// in each row, so a row can be added or moved without renumbering its neighbours.
void check_terms(const std::vector<TermCase>& cases) {
    for (const TermCase& c : cases) {
        std::string got;
        try {
            got = parse_term(c.input);
        } catch (const Global::Erreur& e) {
            // A refusal becomes text, so good and refused inputs fit in one table. For
            // "nothing:(1) ;;" the result is "error: Error: unknown type identifier nothing": the
            // first prefix comes from here, the second belongs to the message. An exception that
            // is not a Global::Erreur leaves the loop and fails the test.
            got = "error: " + e.msg;
        }
        // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it. The input
        // is printed because the term alone may not tell which row failed.
        EXPECT_EQ(got, c.term) << "input: " << c.input;
    }
}

// ---- expressions ----

TEST_F(ParserTerms, PrecedenceAndGrouping) {
    // Terms print in prefix form, so the nesting shows the grouping. "a # b # c" groups to the
    // left but swaps its operands: first ('count b a), then ('count c ...) around it. "<" binds
    // tighter than the comma and "==" looser, hence 'join outside in one row and inside in the
    // other. "&&" and "||" share one level and group to the left, as the two mixed rows show. "~"
    // takes in a "#" but stops before "==" and "+".
    check_terms({
        {"2 * 3 + 4 ;;", "('+ ('* 2 3) 4)"},
        {"2 + 3 * 4 ;;", "('+ 2 ('* 3 4))"},
        {"a - b - c ;;", "('- ('- a b) c)"},
        {"a * b / c ;;", "('/ ('* a b) c)"},
        {"a + b /\\ c ;;", "('/\\ ('+ a b) c)"},
        {"a :: b :: c ;;", "(':: a (':: b c))"},
        {"a , b , c ;;", "('join a ('join b c))"},
        {"a \\/ b \\/ c ;;", "('\\/ a ('\\/ b c))"},
        {"a ; b ; c ;;", "a; b; c"},
        {"a # b # c ;;", "('count c ('count b a))"},
        {"a < b , c ;;", "('join ('< a b) c)"},
        {"a == b , c ;;", "('== a ('join b c))"},
        {"a , b \\/ c ;;", "('\\/ ('join a b) c)"},
        {"a & b == c ;;", "if a then ('val2bool ('== b c)) else false fi"},
        {"a << b & c ;;", "('<< a if b then ('val2bool c) else false fi)"},
        {"a following b << c ;;", "('following a ('<< b c))"},
        {"a && b || c ;;", "if if a then ('val2bool b) else false fi then true else ('val2bool c) fi"},
        {"a || b && c ;;", "if if a then true else ('val2bool b) fi then ('val2bool c) else false fi"},
        {"~ a == b ;;", "('== ('not a) b)"},
        {"~ a # b ;;", "('not ('count b a))"},
        {"~ f(x) ;;", "('not (f x))"},
        {"~ a + b ;;", "('+ ('not a) b)"},
        {"a # b(c) ;;", "(('count b a) c)"},
        {"a # b.x ;;", "('take ('count b a) `x)"},
        {"f(x)(y) ;;", "((f x) y)"},
        {"e.x.y ;;", "('take ('take e `x) `y)"},
        {"!! a ; b ;;", "('!! a a); b"},
        {"!! a , b ;;", "('!! ('join a b) ('join a b))"},
        {"x := 1 ; y := 2 ;;", "x := 1; y := 2"},
        {"a + b.x := c ;;", "('+ a ('set_pos b `x c))"},
        {"fun f(x) = x + 1 ; f(2) ;;", "f := \\x.('+ x 1); (f 2)"},
        {"- 1 + 2 ;;", "('+ -1 2)"},
        {"a - 1 ;;", "('- a 1)"},
        {"a - - 1 ;;", "('- a -1)"},
        {"(a == b) , c ;;", "('join ('== a b) c)"},
        {"begin a ; b end * 2 ;;", "('* a; b 2)"},
    });
}

// A comma in an argument list separates arguments only if the expression before it cannot absorb
// it. "f(a <= b, c)" has two arguments, but in "f(a == b, c)" the right side of "==" takes the
// comma, leaving the single argument ('== a ('join b c)). Parentheses close the expression and
// give two arguments again.
TEST_F(ParserTerms, CommaRuleInsideLists) {
    check_terms({
        {"f(a == b, c) ;;", "(f ('== a ('join b c)))"},
        {"f(a <= b, c) ;;", "(f ('<= a b) c)"},
        {"f(a + b, c) ;;", "(f ('+ a b) c)"},
        {"f(a :: b, c) ;;", "(f (':: a b) c)"},
        {"f(a \\/ b, c) ;;", "(f ('\\/ a ('join b c)))"},
        {"f(!! a, b) ;;", "(f ('!! ('join a b) ('join a b)))"},
        {"f(\\x. x, y) ;;", "(f \\x.('join x y))"},
        {"f(x := 1, y) ;;", "(f x := ('join 1 y))"},
        {"f((a == b), c) ;;", "(f ('== a b) c)"},
        {"f(a, (b, c)) ;;", "(f a ('join b c))"},
        {"(a, b) ;;", "('join a b)"},
    });
}

// Several spellings share one term: "<>", "=!=" and "!=" all give '!=, and "&" and "&&" give the
// same conditional. A minus before a number is folded into the constant: 0x40000000 is 1073741824,
// so the row expects -1073741824. The undef row expects two blanks after the colon although the
// input has one.
TEST_F(ParserTerms, OperatorsAndLiterals) {
    check_terms({
        {"1 + 2 ;;", "('+ 1 2)"},
        {"a ** b % c ;;", "('mod ('** a b) c)"},
        {"a === b != c ;;", "('!= ('=== a b) c)"},
        {"a <> b ;;", "('!= a b)"},
        {"a =!= b ;;", "('!= a b)"},
        {"a >= b > c <= d ;;", "('<= ('> ('>= a b) c) d)"},
        {"\"f.txt\" <<< 42 ;;", "('<<< f.txt 42)"},
        {"x # s ;;", "('count s x)"},
        {"a && b ;;", "if a then ('val2bool b) else false fi"},
        {"a & b ;;", "if a then ('val2bool b) else false fi"},
        {"a || b ;;", "if a then true else ('val2bool b) fi"},
        {"^p ;;", "('pos p)"},
        {"nil ;;", "<undef>"},
        {"<undef: oops> ;;", "<undef:  oops>"},
        {"- 2.5 ;;", "-2.5"},
        {"0x1F ;;", "31"},
        {"- 0x40000000 ;;", "-1073741824"},
        {"true, false ;;", "('join true false)"},
        {"`sym ;;", "`sym"},
    });
}

// The three spellings of a field, "r.x", "r.`x" and "r.(`x)", must give the same 'take term. With
// ":=" behind it a selection becomes a 'set_pos call, while a plain name stays an assignment.
TEST_F(ParserTerms, ApplicationsSelectionAndAssignment) {
    check_terms({
        {"f(1, 2, 3) ;;", "(f 1 2 3)"},
        {"f[](x) ;;", "(f x)"},
        {"'not(true) ;;", "('not true)"},
        {"r.x ;;", "('take r `x)"},
        {"r.`x ;;", "('take r `x)"},
        {"r.(`x) ;;", "('take r `x)"},
        {"s.(i + 1) ;;", "('take s ('+ i 1))"},
        {"r.x := 3 ;;", "('set_pos r `x 3)"},
        {"r.`x := 3 ;;", "('set_pos r `x 3)"},
        {"s.(0) := 9 ;;", "('set_pos s 0 9)"},
        {"x := y := 2 ;;", "x := y := 2"},
    });
    // The option forms reach the option handling with their three kinds of
    // option part: the same terms as the ones built directly.
    auto app_text = [](const Options::ApplicationOptions& o, std::vector<Terme::TermP> args_rev) {
        // Builds the expected text without the parser, through the same make_application and
        // printer. The arguments are handed over last first, as the parameter name says; the calls
        // below pass just one, so the order does not show there.
        return term_text(Options::make_application(Terme::id("f"), o, args_rev));
    };
    Terme::TermP x = Terme::id("x");
    EXPECT_EQ(parse_term("f[*](x) ;;"), app_text(Options::ApplicationOptions::fixpoint(), {x}));
    EXPECT_EQ(parse_term("f[-2](x) ;;"), app_text(Options::ApplicationOptions::iter(Terme::cte(Value::of_int(-2))), {x}));
    // The options are expected last first: "iter = 3, strategy" becomes strategy, then iter. An
    // option written without a value carries an empty Value.
    EXPECT_EQ(parse_term("f[iter = 3, strategy](x) ;;"),
              app_text(Options::ApplicationOptions::options(
                           {{"strategy", Terme::cte(Value())}, {"iter", Terme::cte(Value::of_int(3))}}),
                       {x}));
    // The parentheses around f matter: "f[n + 1](x)" without them is one of the syntax errors
    // further down. After such a head "(x, y)" counts as a single argument, the term of the
    // expression "x, y", whereas "f(1, 2, 3)" above has three. parse_sub is used because a term is
    // needed here, not its text.
    EXPECT_EQ(parse_term("(f)[n + 1](x, y) ;;"),
              app_text(Options::ApplicationOptions::iter(parse_sub("n + 1")), {parse_sub("x, y")}));
}

// The numbers in the generated names pin the order in which they are drawn, so changing that order
// in the parser breaks these rows. The rows also pin where a body ends: "foreach" and the handler
// of "try" stop at the next ";", while the body of "let" takes the whole sequence "a ; b". A
// literal is split after \xA7 when a hex digit follows, as in "dummy", because the escape would
// otherwise swallow the "d"; "\xA7try" needs no split.
TEST_F(ParserTerms, ControlForms) {
    check_terms({
        {"if c then 1 endif ;;", "if c then 1 else <undef: default else> fi"},
        {"if a then 1 elif b then 2 endif ;;", "if a then 1 else if b then 2 else <undef: default else> fi fi"},
        {"if a ; b then 1 else 2 fi ;;", "if a; b then 1 else 2 fi"},
        {"raise(`E 1) ;;", "('raise `E 1)"},
        {"raise(`E 1, 2) ;;", "('raise `E ('join 1 2))"},
        {"return(v) ;;", "('\xA7raise_BreakTransformation v)"},
        // The body's name is made first.
        {"while (x < 3) do x := x + 1 ;;",
         "('while \\\xA7" "dummy_arg_for_while_lambda1_2.('< x 3) \\\xA7" "dummy_arg_for_while_lambda2_1.x := ('+ x 1))"},
        {"foreach x in s do body ;;", "('iter_indexed \\\xA7" "dummy_foreach_pos_1.\\x.body s); <undef: foreach>"},
        {"foreach x @ p in s do f(x) ; g ;;", "('iter_indexed \\p.\\x.(f x) s); <undef: foreach>; g"},
        {"let _ = e in 0 ;;", "(\\$letenv_2.0 (('$delay [funct]) e))"},
        {"let x = 1 in a ; b ;;", "(\\$letenv_1.a; b (('$delay [funct]) 1))"},
        {"try a ; b with `E -> 1 ; 2 ;;",
         "('try \\\xA7" "dummy_arg_for_try_lambda1_4.a; b \\\xA7try_catched_cons_1.\\\xA7try_catched_lgth_3.\\\xA7"
         "try_catched_args_2.if if ('== `E \xA7try_catched_cons_1) then ('== 0 \xA7try_catched_lgth_3) else false "
         "fi then 1 else ('raise \xA7try_catched_cons_1 \xA7try_catched_args_2) fi); 2"},
    });
}

// A function without parameters still gets one, under a generated name, and so does each "_". Type
// checks are put in front of the body as a sequence: in the last row s is checked, then x, and the
// untyped y has no check. The body of "fun x -> x ; y" ends at the ";".
TEST_F(ParserTerms, FunctionDefinitions) {
    check_terms({
        {"fun f(x, y) = x + y ;;", "f := \\x.\\y.('+ x y)"},
        {"fun f() = 1 ;;", "f := \\\xA7" "dummy_arg_for_void_fct_1.1"},
        {"fun h(_, y) = y ;;", "h := \\\xA7" "dummy_anonymous_arg_1.\\y.y"},
        {"fun x, _ -> x ;;", "\\x.\\\xA7" "dummy_anonymous_arg_1.x"},
        {"\\x, y. x + y ;;", "\\x.\\y.('+ x y)"},
        {"\\. 0 ;;", "\\\xA7" "dummy_arg_for_void_lambda_1.0"},
        {"fun -> 0 ;;", "\\\xA7" "dummy_arg_for_void_lambda_1.0"},
        {"fun x -> x ; y ;;", "\\x.x; y"},
        // The last typed parameter is checked first.
        {"fun t(x : int, y, s : string) = x ;;", "t := \\x.\\y.\\s.([funct] ([funct] s)); ([funct] ([funct] x)); x"},
    });
}

// Array literals are built from the inside out: "[| 1, 2, 3 |]" starts from the empty array, puts
// 1 in with 'cons, then appends 2 and 3 with 'endcons, which keeps the written order. "#3 0"
// repeats a value and is already a constant in the term; it binds tighter than "+", so "#3 0 + 1"
// adds 1 to the finished sequence.
TEST_F(ParserTerms, CollectionLiterals) {
    check_terms({
        {"[| |] ;;", "[| |]:'array"},
        {"[| 1, 2, 3 |] ;;", "('endcons ('endcons ('cons 1 [| |]:'array) 2) 3)"},
        // The comma rule of lists: an open form takes the next element.
        {"[| a == b, c |] ;;", "('cons ('== a ('join b c)) [| |]:'array)"},
        {"[| (a, b), c |] ;;", "('endcons ('cons ('join a b) [| |]:'array) c)"},
        {"seq:() ;;", "():'seq"},
        {"():seq ;;", "():'seq"},
        {"'seq:() ;;", "():'seq"},
        {"seq:(s) ;;", "([funct] s)"},
        {"#3 0 ;;", "(0, 0, 0):'seq"},
        {"#0 `a ;;", "():'seq"},
        {"#2 -1 ;;", "(-1, -1):'seq"},
        // Couples newest first, each the array [position, value].
        {"{| 1 = a, b @ 2 |}:array ;;",
         "('extension array (':: (':: 2 (':: b [| |]:'array)) (':: (':: 1 (':: a [| |]:'array)) ():'seq)))"},
        {"seq:{| |} ;;", "('extension seq ():'seq)"},
        {"#3 0 + 1 ;;", "('+ (0, 0, 0):'seq 1)"},
        {"x # #2 1 ;;", "('count (1, 1):'seq x)"},
        // A type name that the registry does not know.
        {"nothing:() ;;", "error: Error: identifier 'nothing' is not a concrete type name"},
        {"nothing:(1) ;;", "error: Error: unknown type identifier nothing"},
    });
}

// ---- sentences and commands ----

TEST_F(ParserSentences, CommandsAndSentenceForms) {
    struct Case {
        const char* input;
        SentenceKind kind;
        // Tells the three Ctype requests apart: 1 for type, 2 for collection, 3 for record. It
        // stays 0 in the other rows.
        int number;
        // Set by "!output" for a number other than zero, so -3 turns it on just as 3 does.
        bool flag;
        const char* text;
        const char* name;
        // Names of trace and untrace in reverse order of writing, with a leading quote kept: "f g
        // 'h" gives 'h, g, f.
        std::vector<std::string> names;
        // Printed term, or "" for a sentence that carries none.
        const char* term;
    };
    // Command words are accepted in capitals ("!EXIT") and with a blank after the "!".
    // "collection", "record" and "eval" also work without it. The file name of "!include" is
    // already computed when the sentence comes back: "a" + ".vyr" arrives as the text a.vyr and
    // not as a term.
    const std::vector<Case> cases = {
        {";;", SentenceKind::Cnothing, 0, false, "", "", {}, ""},
        {"1 + 2 ;;", SentenceKind::Ceval, 0, false, "", "", {}, "('+ 1 2)"},
        {"!quit ;;", SentenceKind::Cquit, 0, false, "", "", {}, ""},
        {"!EXIT ;;", SentenceKind::Cquit, 0, false, "", "", {}, ""},
        {"! help ;;", SentenceKind::Chelp, 0, false, "", "", {}, ""},
        {"!legal ;;", SentenceKind::Clegal, 0, false, "", "", {}, ""},
        {"!list ;;", SentenceKind::Clist, 0, false, "", "", {}, ""},
        {"!type ;;", SentenceKind::Ctype, 1, false, "", "", {}, ""},
        {"!collection ;;", SentenceKind::Ctype, 2, false, "", "", {}, ""},
        {"collection ;;", SentenceKind::Ctype, 2, false, "", "", {}, ""},
        {"!record ;;", SentenceKind::Ctype, 3, false, "", "", {}, ""},
        {"record ;;", SentenceKind::Ctype, 3, false, "", "", {}, ""},
        {"!version ;;", SentenceKind::CVersion, 0, false, "", "", {}, ""},
        {"!position ;;", SentenceKind::Cpositionprinter, 0, false, "", "", {}, ""},
        {"!gc ;;", SentenceKind::Cgc, 0, false, "", "", {}, ""},
        {"!clear x ;;", SentenceKind::Cclear, 0, false, "", "x", {}, ""},
        {"!output 0 ;;", SentenceKind::Coutput, 0, false, "", "", {}, ""},
        {"!output 3 ;;", SentenceKind::Coutput, 0, true, "", "", {}, ""},
        {"!output -3 ;;", SentenceKind::Coutput, 0, true, "", "", {}, ""},
        {"!set trace_input := 1 + 1 ;;", SentenceKind::Cset, 0, false, "", "trace_input", {}, "('+ 1 1)"},
        {"!eval 1 + 2 ;;", SentenceKind::Ceval, 0, false, "", "", {}, "('+ 1 2)"},
        {"eval 1 ; 2 ;;", SentenceKind::Ceval, 0, false, "", "", {}, "1; 2"},
        {"!trace f g 'h ;;", SentenceKind::Ctrace, 0, false, "", "", {"'h", "g", "f"}, ""},
        {"!untrace f ;;", SentenceKind::Cuntrace, 0, false, "", "", {"f"}, ""},
        {"!compile \"s\" n e + 1 ;;", SentenceKind::Ccompil, 0, false, "s", "n", {}, "('+ e 1)"},
        {"!include \"a\" + \".vyr\" ;;", SentenceKind::Cinclude, 0, false, "a.vyr", "", {}, ""},
    };
    for (const Case& c : cases) {
        Reader r(c.input);
        Eval::Sentence s = r.next();
        // Compared as integers so that a mismatch prints two readable numbers.
        EXPECT_EQ(static_cast<int>(s.kind), static_cast<int>(c.kind)) << c.input;
        EXPECT_EQ(s.number, c.number) << c.input;
        EXPECT_EQ(s.flag, c.flag) << c.input;
        EXPECT_EQ(s.text, c.text) << c.input;
        EXPECT_EQ(s.name, c.name) << c.input;
        EXPECT_EQ(s.names, c.names) << c.input;
        // Commands such as "!quit" leave the term null, and term_text must not be reached with it;
        // the empty string then matches the "" in the table.
        EXPECT_EQ(s.term ? term_text(s.term) : std::string(), c.term) << c.input;
    }
}

TEST_F(ParserSentences, TypeDeclarationsRegisterTheirTypes) {
    struct Case {
        std::string sentence;
        std::vector<std::string> types;  // in the order they were created
    };
    // Delaunay, proximal and geoprox definitions stay for the rest of the
    // process, whatever starts again: a test run again names its own.
    static int runs = 0;
    // On the first run runs++ yields 0 and the suffix is empty. On the second it yields 1 and
    // leaves runs at 2, so the names become DV2, P2 and GQ2. This keeps the test usable with
    // --gtest_repeat.
    const std::string n = runs++ ? std::to_string(runs) : "";
    // The order of the rows matters: p3 extends point, which the row before it declares. Each row
    // has its own Reader, but the declared types outlive it.
    const std::vector<Case> cases = {
        {"collection myseq = seq ;;", {"myseq"}},
        {"constraint small = | 1 | 2 | 3 ;;", {"small"}},
        {"type num = int | | float ;;", {"num"}},
        {"gbf G = < a, b ; 2 a = 0, b = a > ;;", {"G"}},
        {"gbf H = < a, b, c ; let d = a + b in d = c > ;;", {"H"}},
        {"record point = { x, y } ;;", {"point"}},
        {"record p3 = point + { z = 0, ~w, v : int, u != 0 } ;;", {"p3"}},
        // b first: a is made of it.
        {"record a = b and record b = { x } ;;", {"b", "a"}},
        {"qmf Q ;;", {"Q"}},
        {"qmf R on new_gmap(0) ;;", {"R"}},
        {"delaunay(2, true) DV" + n + " = \\x. x ;;", {"DV" + n}},
        {"proximal P" + n + " = \\a, b. a == b ;;", {"P" + n}},
        {"geoprox GQ" + n + " ((1, 2), 1.5, 2) = \\x. x ;;", {"GQ" + n}},
    };
    for (const Case& c : cases) {
        Reader r(c.sentence);
        Eval::Sentence s = r.next();
        EXPECT_EQ(s.kind, SentenceKind::Ctypedecls) << c.sentence;
        std::vector<std::string> names;
        for (const Type::TypeDescriptor* t : s.types) names.push_back(t->name);
        // Compares the order as well as the names, which is what the row with a and b is there
        // for: a is written first but created second.
        EXPECT_EQ(names, c.types) << c.sentence;
    }
    // Declarations whose definition is not a function.
    EXPECT_EQ(parse_error_of("delaunay(2, true) DW = 1 ;;"), "Error: expect a funct and got :\n\t1\n");
    EXPECT_EQ(parse_error_of("proximal PW = 1 ;;"), "Error: expect a funct and got :\n\t1\n");
    EXPECT_EQ(parse_error_of("geoprox GW ((1, 2), 1.5, 2) = 1 ;;"), "Error: expect a funct and got :\n\t1\n");
    // parse_error_of returns the bare message, without the "error: " that check_terms puts in
    // front.
    EXPECT_EQ(parse_error_of("gbf g = <| a |> ;;"), "Non abelian GBF not yet implemented");
    // A syntax error in a declaration is reported as such.
    EXPECT_EQ(parse_error_of("constraint c = int || float ;;"), "Parser: parse_error: parsing failure: syntax error\n");
}

// ---- errors ----

TEST_F(ParserErrors, SyntaxErrorsInteractiveAndInFiles) {
    struct Case {
        const char* input;
        const char* file_error;  // in a file named t; "" when the sentence parses
    };
    const std::vector<Case> cases = {
        {"1 + ;;", "from line 1(0)"},
        {"-x ;;", "from line 1(0)"},
        {"f[n + 1](x) ;;", "from line 1(2)"},
        {"'x := 1 ;;", "from line 1(0)"},
        {"fun (x) -> x ;;", "from line 1(3)"},
        {"a + b c ;;", "from line 1(0)"},
        {"  f(x)) ;;", "from line 1(2)"},
        {"x : [ ] ;;", "from line 1(0)"},
        {"1 ;\n\n  2 + ) ;;", "from line 3(2)"},
        // Tokens that no rule admits.
        {"a ^+ b ;;", "from line 1(0)"},
        {"a ,, b ;;", "from line 1(0)"},
        {"a >> b ;;", "from line 1(0)"},
        {"a <: b ;;", "from line 1(0)"},
        {"x @= 1 ;;", "from line 1(0)"},
        {"a notin b ;;", "from line 1(0)"},
        {"of ;;", "from line 1(0)"},
        {"trans2 ;;", "from line 1(0)"},
        {"!state ;;", "from line 1(0)"},
        {"!struct ;;", "from line 1(0)"},
        {"!run ;;", "from line 1(0)"},
    };
    for (const Case& c : cases) {
        // Each input is parsed twice, because only the message for a named file carries a
        // position; the interactive one is the same for the whole table.
        EXPECT_EQ(parse_error_of(c.input), "Parser: parse_error: parsing failure: syntax error\n") << c.input;
        EXPECT_EQ(parse_error_of(c.input, "t"),
                  std::string("Parser: parse_error: parsing failure in file 't' ") + c.file_error + "\n")
            << c.input;
    }
}

TEST_F(ParserErrors, FailuresOfActionsCarryThePositionInFiles) {
    // The literal cell uid is looked up while the sentence is read.
    EXPECT_EQ(parse_error_of("/3/ ;;"), "The acell /3/ doesn't exist.");
    EXPECT_EQ(parse_error_of("1 +\n /3/ ;;", "f.vyr"),
              "Parser: parser_call: parsing failure in file 'f.vyr' from 2(1) to 2(4):\n\tThe acell /3/ doesn't exist.");
    // The include's file name is computed now; a value that is not a string
    // is the type error (also written on standard error).
    testing::internal::CaptureStderr();
    std::string interactive = parse_error_of("!include 1 ;;");
    std::string in_file = parse_error_of("!include 1 ;;", "f");
    // Ends the capture started above; the text itself is not checked. Both calls sit inside the
    // capture and their results are compared afterwards, so that a failure report is not swallowed
    // with it.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(interactive, "Error: expect a string and got :\n\t1\n");
    // The range begins at 1 because the failing phrase starts at "include", after the "!". The
    // argument is at column 9, which puts the end at 10.
    EXPECT_EQ(in_file,
              "Parser: parser_call: parsing failure in file 'f' from 1(1) to 1(10):\n\tError: expect a string and got "
              ":\n\t1\n");
    // Constraint atoms look their names up now.
    EXPECT_EQ(parse_error_of("fun f(x : int (3)) = x ;;"),
              "Parser: constraint_elt: constraint_contents and constraint_size only on collection type 2");
}

// ---- the driver ----

TEST_F(ParserDriver, ReadsOneSentenceAndNoFurther) {
    Reader r("1 ;; 2 ;;");
    EXPECT_EQ(term_text(r.next().term), "1");
    // The next token is still in the buffer, right after the ";;".
    EXPECT_EQ(r.buf.position().offset, 4);
    EXPECT_EQ(term_text(r.next().term), "2");
    // The end of input is signalled by an exception, which keeps it apart from the empty sentence
    // ";;", read as Cnothing.
    EXPECT_THROW(r.next(), Lexer::Eof);
}

// Unfinished input must not look like a syntax error: the caller gets the same Lexer::Eof as at
// the end of the input between two sentences.
TEST_F(ParserDriver, EndOfInputInsideASentencePassesOut) {
    Reader r("1 + (2");
    EXPECT_THROW(r.next(), Lexer::Eof);
}

// After a failure the rest of the sentence is thrown away through its ";;". A single ";" does not
// stop the skip, otherwise "g := 1" in the first row would come back as a sentence of its own. In
// the last row that assignment stands after the first ";;" and so must be returned.
TEST_F(ParserDriver, ABrokenSentenceIsSkippedUpToItsEnd) {
    struct Case {
        const char* input;
        bool unknown_character;  // the failure is Lexer::Unknown_character
        const char* next;        // the sentence read after the failure
    };
    for (const Case& c : std::vector<Case>{
             {"f(x)) ; g := 1 ; h(y) ;; 3 ;;", false, "3"},  // a syntax error
             {"1 + \x80 ; g := 1 ;; 3 ;;", true, "3"},       // a character that starts no token
             {"1 + 99999999999 ; g := 1 ;; 3 ;;", false, "3"}, // a lexer error
             {"/99/ + (g := 1) ;; 3 ;;", false, "3"},        // a failure of an action
             {"1 + ) ;; (g := 1) ;; 3 ;;", false, "g := 1"}, // only up to the first ";;"
         }) {
        Reader r(c.input);
        if (c.unknown_character)
            EXPECT_THROW(r.next(), Lexer::Unknown_character) << c.input;
        else
            EXPECT_THROW(r.next(), Global::Erreur) << c.input;
        EXPECT_EQ(term_text(r.next().term), c.next) << c.input;
    }
}

// Here the failure comes when the ";;" has already been read. Skipping to another terminator would
// swallow the good sentence "2 ;;" as well.
TEST_F(ParserDriver, AnErrorAtTheTerminatorSkipsNothing) {
    Reader r("1 + ;; 2 ;;");
    EXPECT_THROW(r.next(), Global::Erreur);
    EXPECT_EQ(term_text(r.next().term), "2");
    // A failure of an action reduced on the ";;" lookahead.
    Reader inc("!include 1 ;; 3 ;;");
    // Captured because the type error of the include is also written to standard error and would
    // clutter the test output.
    testing::internal::CaptureStderr();
    EXPECT_THROW(inc.next(), Global::Erreur);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(term_text(inc.next().term), "3");
}

// Without a ";;" the skip reaches the end of the input. The first call must still report the
// syntax error that started it; the end of input shows up only on the next call.
TEST_F(ParserDriver, ASkipRunsIntoTheEndOfInput) {
    Reader r("f(x)) 1 2");
    EXPECT_THROW(r.next(), Global::Erreur);
    EXPECT_THROW(r.next(), Lexer::Eof);
}

TEST_F(ParserDriver, ErrorPositionsFollowThePreviousSentence) {
    // An error at the first token of a sentence: where the parse started.
    Reader r("1 ;;  ) ;;\n2 ;;\n 3 4 ;;", "t");
    r.next();
    // The previous sentence ended at column 4 and the parenthesis stands at column 6; the expected
    // 4 is the former.
    EXPECT_EQ(r.next_error(), "Parser: parse_error: parsing failure in file 't' from line 1(4)\n");
    r.next();
    EXPECT_EQ(r.next_error(), "Parser: parse_error: parsing failure in file 't' from line 3(1)\n");
}

TEST_F(ParserDriver, DeepNestingIsRefusedNotACrash) {
    std::string deep;
    // The parentheses are left open on purpose: the depth limit has to stop the parse before a
    // missing ")" could be noticed. Counting from kMaxDepth keeps the test valid when the limit
    // changes.
    for (long i = 0; i < Parser::kMaxDepth + 10; ++i) deep += "( ";
    deep += "1 ;;";
    EXPECT_EQ(parse_error_of(deep), "Parser: the sentence is nested too deeply");
    // Deep but within the limit.
    std::string ok;
    // "::" groups to the right, so 2000 of them nest 2000 deep. kMaxDepth therefore cannot be
    // lowered beneath what this needs, and printing the term has to cope with the same depth.
    for (int i = 0; i < 2000; ++i) ok += "1 :: ";
    ok += "2 ;;";
    // The first ten characters are enough to show the right-hand grouping without spelling out the
    // whole term.
    EXPECT_EQ(parse_term(ok).substr(0, 10), "(':: 1 (':");
}

TEST_F(ParserDriver, NestedParsesLeaveTheOuterOneIntact) {
    // An action that parses: the inner parse runs on its own buffer while
    // the outer one waits at its "!include" phrase.
    Value saved = Environnement::find_exact("'inner_parse") ? Environnement::get_var("'inner_parse") : Value();
    int slot = Environnement::find_or_create_user_var("inner_parse");
    // Installs a function, callable from a sentence, that reads one sentence from its text
    // argument and evaluates it. It has a Reader of its own, so two parses are active at once.
    Environnement::set_varidx(slot, Valeur::fun_1([](const Value& text) -> Value {
        Reader inner(Valeur::to_string(text));
        Eval::Sentence s = inner.next();
        return Compile::eval(s.term);
    }));
    // Unescaped, the argument is the text "in" + "ner" ;; and its terminator lies inside a string
    // literal, so it does not end the outer sentence. The inner parse evaluates to inner, and the
    // outer expression then appends .vyr.
    Reader r("!include inner_parse(\"\\\"in\\\" + \\\"ner\\\" ;;\") + \".vyr\" ;; 5 ;;");
    Eval::Sentence s = r.next();
    EXPECT_EQ(static_cast<int>(s.kind), static_cast<int>(SentenceKind::Cinclude));
    EXPECT_EQ(s.text, "inner.vyr");
    // Shows that the outer buffer still stands right after its own ";;" once the inner parse is
    // over.
    EXPECT_EQ(term_text(r.next().term), "5");
    // Puts back the value found at the start, or an empty Value if there was none, since the
    // variable lives in the shared environment and not in the fixture.
    Environnement::set_varidx(slot, saved);
}

}  // namespace

namespace {

// Records: an application of a fresh builder to the field terms, the last
// field first; the empty record is a constant.
TEST_F(ParserTerms, RecordLiterals) {
    // In the first row y is the last field and has no value, so it comes first in the application,
    // as <undef>, followed by the 1 of x.
    check_terms({
        {"{ x = 1, y } ;;", "($mkrecord_1 <undef> 1)"},
        {"{} ;;", "{  }"},
    });
}

// Group positions: constants made while the sentence is read, vectors for
// the bar forms and points for the angle forms.
TEST_F(ParserTerms, GroupPositions) {
    // The last coordinate is 0 for a vector and 1 for a point: "|East>" gives 1,0,0 and "<East>"
    // gives 1,0,1. "<East|" is the vector negated. "2 East + North" is 2*(1,0) + (0,1) = (2,1),
    // with or without the "*". When no group is named it is found from the generators, so North
    // with E, taken from two groups, is refused as ambiguous. "North - North" leaves the point
    // 0,0,1, not a vector.
    check_terms({
        {"|East> ;;", "NEWS:|1,0,0>"},
        {"<East| ;;", "NEWS:|-1,0,0>"},
        {"<East> ;;", "NEWS:<1,0,1>"},
        {"< East > ;;", "NEWS:<1,0,1>"},
        {"| 2 East + North > ;;", "NEWS:|2,1,0>"},
        {"< 2 * East + North > ;;", "NEWS:<2,1,1>"},
        {"< West > ;;", "NEWS:<-1,0,1>"},
        {"NEWS: < North - North > ;;", "NEWS:<0,0,1>"},
        {"< NEWS: North + South > ;;", "NEWS:<0,0,1>"},
        {"NEWS:|East> ;;", "NEWS:|1,0,0>"},
        {"| NEWS: East > ;;", "NEWS:|1,0,0>"},
        {"Moore:<NE> ;;", "Moore:<1,1,1>"},
        {"< N + E - NE > ;;", "Moore:<0,0,1>"},
        {"< North + E > ;;",
         "error: Type_gbf: posgbf_from_expr: ambiguities detected for building a GBF position"},
        {"< Up > ;;", "error: Type_gbf: gbf_from_expr: not defined generator 'Up'"},
        {"< > ;;", "error: Parser: parse_error: parsing failure: syntax error\n"},
        {"Moore:<East> ;;", "error: Type_gbf: posgbf_from_expr: not appropriate or not defined GBF name 'Moore'"},
        {"Other:<East> ;;", "error: Type_gbf: posgbf_from_expr: not appropriate or not defined GBF name 'Other'"},
    });
}

}  // namespace
