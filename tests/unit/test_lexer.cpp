/*
 * Checks the lexer by turning a whole text into one line of token names and values and comparing
 * that with an expected line. lex does so for tables of inputs and stops at the first error, while
 * lex_traced also records positions and how far the source was read, and goes on after errors.
 * Other tests feed a Buffer from a callback to see when it asks for more input and what a failing
 * source does to it. The comment depth and the choice of matcher are reached without a Buffer, so
 * they outlive one text, and tests check or set them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "core/failure.h"
#include "front/keyword.h"
#include "front/lexer.h"

namespace {

// The tokens of a text, as "NAME" or "NAME(value)" joined by blanks, ending
// in "EOF" or in the name of the exception that stopped the lexer.
std::string lex(const std::string& text) {
    Lexer::Buffer b = Lexer::Buffer::of_string(text);
    std::string out;
    for (;;) {
        Lexer::Token t;
        try {
            t = Lexer::token(b);
        } catch (const Lexer::Eof&) {
            return out + "EOF";
        } catch (const Lexer::Unknown_character&) {
            // The loop goes on after an unknown character and has no guard, so it ends only if the
            // lexer has already moved past that character when it throws.
            out += "UNKNOWN ";
            continue;
        } catch (const Global::Erreur& e) {
            // An error ends the result without "EOF", so in the tables an ERROR entry is the last
            // one of its line.
            return out + "ERROR(" + e.msg + ")";
        }
        out += Lexer::token_name(t.tok);
        switch (t.tok) {
            case Lexer::Tok::INT:
            case Lexer::Tok::ACELL: out += '(' + std::to_string(t.ival) + ')'; break;
            case Lexer::Tok::REAL: {
                char buf[64];
                // %g drops trailing zeros, which is why the tables expect 1e5 as REAL(100000) and
                // 1. as REAL(1).
                std::snprintf(buf, sizeof buf, "(%g)", t.fval);
                out += buf;
                break;
            }
            case Lexer::Tok::ID:
            case Lexer::Tok::STRING:
            case Lexer::Tok::IDENT_ARROW:
            case Lexer::Tok::GENID:
            case Lexer::Tok::GENID_INV:
            case Lexer::Tok::GENDIR:
            case Lexer::Tok::QID:
            case Lexer::Tok::BQID:
            case Lexer::Tok::UNDEF: out += "(" + t.sval + ")"; break;
            default: break;
        }
        out += " ";
    }
}

struct Case {
    const char* input;
    // Must equal the result of lex to the letter: one blank after each token, none after the final
    // EOF or ERROR.
    const char* tokens;
};

}  // namespace

// Pairs of near-identical inputs show where the longest match cuts. In "f(x)->y" the characters
// )-> form one IDENT_ARROW, while the blank in "f(x) ->y" leaves RPARENT and ABSTRACT_ARROW. In
// "x!=y" the ! goes to the identifier, so EQUAL follows and not NEQ. A change to one rule can thus
// move the borders of tokens that other rules produce.
TEST(Lexer, LongestMatchAndRuleOrder) {
    const Case cases[] = {
        {"x!=y", "ID(x!) EQUAL ID(y) EOF"},
        {"f(x) ->y", "ID(f) LPARENT ID(x) RPARENT ABSTRACT_ARROW ID(y) EOF"},
        {"f(x)->y", "ID(f) LPARENT ID(x) IDENT_ARROW()->) ID(y) EOF"},
        {"-->", "MINUS ABSTRACT_ARROW EOF"},
        {"-foo->", "IDENT_ARROW(-foo->) EOF"},
        {"x /2/ y", "ID(x) ACELL(2) ID(y) EOF"},
        {"x / 2 / y", "ID(x) DIV INT(2) DIV ID(y) EOF"},
        {".5", "DOT INT(5) EOF"},
        {"' ? '_ _ _x", "ID(') ID(?) ID('_) UNDERSCORE ID(_x) EOF"},
        {"begin BEGIN end inf infty Inf", "BEGIN ID(BEGIN) END REAL(inf) REAL(inf) ID(Inf) EOF"},
        {"WHILE While nil Nil", "WHILE WHILE UNDEF() UNDEF() EOF"},
        {"fi endif type constraint", "ENDIF ENDIF CONSTRAINT CONSTRAINT EOF"},
        {"=> +=> -> +-> ==> =>>", "ARROW PLUS_ARROW ABSTRACT_ARROW PLUS_ABSTRACT_ARROW EQ GT ARROW GT EOF"},
        {"-{ }-> }>", "ARROW_BEGIN ARROW_END ARROW_END EOF"},
        {"<> ~= != =!= === == := @=", "NEQ NEQ NEQ NEQ EQ3 EQ UPDATE ATEQUAL EOF"},
        {"^ ^+ ^++ ^* ^** ++ ** << <<< >> >>>",
         "HAT HAT_PLUS HAT_DPLUS HAT_TIME HAT_DTIME DPLUS DTIME INF2 INF3 SUP2 SUP3 EOF"},
        {"<| |> <: :> :: {| |} [| |]", "LTB GTB LTC GTC CONS LENUMER RENUMER LARRAY RARRAY EOF"},
        {", ,, ,,, ; ;; # & || | !! ~", "COMMA COMMA2 COMMA3 SEMI_COLUMN TERMINATOR SHARP AND PIPEPIPE PIPE ASSERTION_MARK NOT EOF"},
        {"\\/ /\\ \\x", "DOWNARROW UPARROW LAMBDA ID(x) EOF"},
        {"|abc> <abc| <abc> 'abc `abc", "GENID(abc) GENID_INV(abc) GENDIR(abc) QID('abc) BQID(abc) EOF"},
        {"<undef> <undef: oops> <undef:>", "UNDEF() UNDEF( oops) LT ID(undef) GTC EOF"},
        {"` $ \x7F \xA4", "UNKNOWN UNKNOWN UNKNOWN UNKNOWN EOF"},
        {"+=> ++=> *=> (-> )=> -b-> _a_> $->", "PLUS_ARROW IDENT_ARROW(++=>) IDENT_ARROW(*=>) IDENT_ARROW((->) IDENT_ARROW()=>) IDENT_ARROW(-b->) IDENT_ARROW(_a_>) IDENT_ARROW($->) EOF"},
        {"info endif ending inf_x", "ID(info) ENDIF ID(ending) ID(inf_x) EOF"},
        {"\xB0 \x01 a", "UNKNOWN UNKNOWN ID(a) EOF"},
        {"=-{ }=>", "ARROW_BEGIN ARROW_END EOF"},
        {"\"ab\r\n  cd\" \"x\\\r\n y\" \"p\\\rq\"", "STRING(ab\r\n  cd) STRING(xy) STRING(pq) EOF"},
    };
    for (const Case& c : cases) EXPECT_EQ(lex(c.input), c.tokens) << c.input;
}

// Decimal literals stop at 1073741823, which is 2^30 - 1, but a hexadecimal one may fill 31 bits
// and is then read as signed: 0x7FFFFFFF less 2^31 is -1, and 0x40000000 less 2^31 is -1073741824.
// 0x80000000 needs a 32nd bit and is refused. A prefix or exponent without digits is given back,
// so "0x" is INT(0) then ID(x).
TEST(Lexer, Numbers) {
    const Case cases[] = {
        {"0x1F 0o17 0b101", "INT(31) INT(15) INT(5) EOF"},
        {"0x", "INT(0) ID(x) EOF"},
        {"1e5 1. 1.5e-3 1e", "REAL(100000) REAL(1) REAL(0.0015) INT(1) ID(e) EOF"},
        {"1073741823", "INT(1073741823) EOF"},
        {"0x7FFFFFFF 0x40000000", "INT(-1) INT(-1073741824) EOF"},
        {"-1", "MINUS INT(1) EOF"},
        {"1073741824", "ERROR(integer literal out of range: 1073741824)"},
        {"0x80000000", "ERROR(integer literal out of range: 0x80000000)"},
    };
    for (const Case& c : cases) EXPECT_EQ(lex(c.input), c.tokens) << c.input;
}

TEST(Lexer, Comments) {
    const Case cases[] = {
        {"(* a (* b *) c *) x", "ID(x) EOF"},
        {"/* a (* b */ c *) x", "ID(x) EOF"},
        {"(**) (***) x", "ID(x) EOF"},
        {"a // b\nc", "ID(a) ID(c) EOF"},
        {"a \\\\ b\nc", "ID(a) ID(c) EOF"},
        {"a // no line end", "ID(a) EOF"},
        // Runs of the characters that open and close comments, inside one.
        {"(* ((( *** /// ((* x *) ***) y", "ID(y) EOF"},
        {"(* (((x ****x ////x **/ z", "ID(z) EOF"},
    };
    for (const Case& c : cases) EXPECT_EQ(lex(c.input), c.tokens) << c.input;
    // The blank between the two runs matters: without it the last parenthesis and the first star
    // would open a nested comment, and the closing mark before w would not bring the depth back to
    // 0.
    EXPECT_EQ(lex("(* " + std::string(5000, '(') + " " + std::string(5000, '*') + " *) w"), "ID(w) EOF");
    // (*) opens a comment that its parenthesis does not close; the end of
    // the input inside it resets the depth, so the next input is read afresh.
    EXPECT_EQ(lex("(*) x"), "EOF");
    EXPECT_EQ(Lexer::comment_depth(), 0);
    EXPECT_EQ(lex("(* y *) z"), "ID(z) EOF");
    EXPECT_EQ(Lexer::comment_depth(), 0);
}

// Three digits after a backslash are a decimal character code: \065 gives A, and \256 fails
// because it is above 255. An unknown escape such as \q keeps its backslash. A backslash before a
// line end removes the line end and the blanks that start the next line.
TEST(Lexer, Strings) {
    const Case cases[] = {
        {"\"a\\065b\"", "STRING(aAb) EOF"},
        {"\"\\q\"", "STRING(\\q) EOF"},
        {"\"\\\"\\\\\\t\"", "STRING(\"\\\t) EOF"},
        {"\"ab\\\n   cd\"", "STRING(abcd) EOF"},
        {"\"line\nfeed\"", "STRING(line\nfeed) EOF"},
        {"\"\\256\"", "ERROR(Illegal escape char)"},
        {"\"open", "ERROR(Unterminated string)"},
        {"'\\n'", "ERROR(Illegal escape char)"},
    };
    for (const Case& c : cases) EXPECT_EQ(lex(c.input), c.tokens) << c.input;
}

TEST(Lexer, ReadingGoesOnAfterAStringWithAnIllegalEscape) {
    Lexer::Buffer b = Lexer::Buffer::of_string("\"a\\400b\" x");
    // The code 400 does not fit a character, so the string is refused. The next token must be x
    // and not b, which holds only if the rest of the string, closing quote included, is consumed
    // as well.
    EXPECT_THROW(Lexer::token(b), Global::Erreur);
    EXPECT_EQ(Lexer::token(b).sval, "x");
}

TEST(Lexer, Commands) {
    testing::internal::CaptureStdout();
    // Bad commands print a message and yield no token, so the output is captured and checked
    // below. After !foo reading resumes on the same line, hence ID(x), whereas !2 drops everything
    // up to the line end and y is the next token.
    EXPECT_EQ(lex("!quit !EXIT ! help !foo x ;; !2 skipped\ny"), "QUIT QUIT HELP ID(x) TERMINATOR ID(y) EOF");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nNon existing command.\n\n\nUnrecognized command\n\n");
    EXPECT_EQ(lex("!state ;;"), "STATE TERMINATOR EOF");
}

TEST(Lexer, Positions) {
    Lexer::Buffer b = Lexer::Buffer::of_string("a\r\n  (* x\r\n *) bc");
    Lexer::Token a = Lexer::token(b);
    EXPECT_EQ(a.start.line, 1);
    Lexer::Token bc = Lexer::token(b);
    EXPECT_EQ(bc.sval, "bc");
    // \r\n counts two line ends in the main rule, one inside a comment.
    EXPECT_EQ(bc.start.line, 4);
    // Columns count from 0 and the end is exclusive. The last line is " *) bc", where b stands at
    // 4 and the token ends at 6.
    EXPECT_EQ(bc.start.column(), 4);
    EXPECT_EQ(bc.end.column(), 6);
}

TEST(Lexer, DoesNotReadPastTheTerminator) {
    // An interactive line must be acted upon without the next one.
    int refills = 0;
    // The callback appends to its argument and returns false when nothing is left. Each call
    // stands for one typed line, so the count tells whether the lexer wanted a second line before
    // it returned TERMINATOR.
    Lexer::Buffer b("", [&](std::string& out) {
        ++refills;
        if (refills == 1) out += "1 + 2;;";
        else if (refills == 2) out += "\n";
        else return false;
        return true;
    });
    while (Lexer::token(b).tok != Lexer::Tok::TERMINATOR) {
    }
    EXPECT_EQ(refills, 1);
}

// A source that delivers its chunks, then fails as a disk does (EIO).
struct FailingReader {
    std::vector<std::string> chunks;
    int calls = 0;
    // Follows the convention of read: a byte count, or -1 with errno set. Each call moves on to
    // the next chunk, so a chunk must fit in size to arrive whole.
    long operator()(char* out, size_t size) {
        size_t i = static_cast<size_t>(calls++);
        if (i >= chunks.size()) {
            errno = EIO;
            return -1;
        }
        size_t n = std::min(size, chunks[i].size());
        chunks[i].copy(out, n);
        return static_cast<long>(n);
    }
};

TEST(Lexer, AReadErrorIsNoEndOfInput) {
    struct Case {
        std::vector<std::string> chunks;
        std::string tokens;  // before the failure
    };
    const Case cases[] = {
        // The plus waits for the character after it.
        {{"1 + 2;;\n", "3 +"}, "INT PLUS INT TERMINATOR INT "},
        {{}, ""},
        // Inside a comment: the next input does not start in it.
        {{"x (* a comment "}, "ID "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tokens);
        // The callback and the test share one reader through the pointer. With a copy inside the
        // callback, the number of calls read further down would stay at 0.
        auto reader = std::make_shared<FailingReader>(FailingReader{c.chunks});
        Lexer::Buffer b =
            Lexer::Buffer::of_reader("prog.vyr", [reader](char* out, size_t size) { return (*reader)(out, size); });
        std::string got;
        // Stays 0 if the lexer takes the failure for a normal end, so the comparison with EIO
        // tells ReadError from Eof, as does the "EOF" added to got.
        int error = 0;
        try {
            for (;;) got += std::string(Lexer::token_name(Lexer::token(b).tok)) + " ";
        } catch (const Lexer::ReadError& e) {
            error = e.error;
        } catch (const Lexer::Eof&) {
            got += "EOF";
        }
        EXPECT_EQ(got, c.tokens);
        EXPECT_EQ(error, EIO);
        EXPECT_EQ(Lexer::comment_depth(), 0);
        // The buffer is at its end: what it holds is read, then the end
        // comes without the source being asked again.
        const int calls = reader->calls;
        EXPECT_THROW(
            {
                for (int i = 0; i < 3; ++i) Lexer::token(b);
            },
            Lexer::Eof);
        EXPECT_EQ(reader->calls, calls);
    }
    // A new buffer must start outside any comment, although the last case above failed inside one.
    EXPECT_EQ(lex("(* closed *) y"), "ID(y) EOF");
}

// The sizes are fixed here, so adding or removing a word means changing these numbers too. Keyword
// lookup ignores case. The two tables are separate: "type" is TYPE as a command, but the lexer
// reads the plain word as CONSTRAINT. "begin" is not in the keyword table although the lexer gives
// BEGIN for it.
TEST(Keyword, Tables) {
    EXPECT_EQ(Keyword::keywords().size(), 53u);
    EXPECT_EQ(Keyword::commands().size(), 22u);
    EXPECT_EQ(Keyword::get_keyword("NoTfLaT"), Lexer::Tok::NOFLAT);
    EXPECT_EQ(Keyword::get_commande("type"), Lexer::Tok::TYPE);
    EXPECT_THROW(Keyword::get_keyword("begin"), Global::NotFound);
    EXPECT_THROW(Keyword::get_commande("if"), Global::NotFound);
}

namespace {

// Every token of a text with its value, its positions and how many
// characters the source had delivered when it came, the source giving one
// character a call; then how the lexing stopped.
std::string lex_traced(const std::string& text) {
    size_t delivered = 0;
    // One character a call makes delivered the exact look-ahead. Larger pieces would hide a
    // matcher that reads one character too many.
    Lexer::Buffer b("t.vyr", [&](std::string& out) {
        if (delivered == text.size()) return false;
        out += text[delivered++];
        return true;
    });
    std::string out;
    // Bounds the loop if the lexer stops advancing after an error. The result then ends in "..."
    // and the test reports it rather than hanging.
    for (int guard = 0; guard < 1000; ++guard) {
        Lexer::Token t;
        try {
            t = Lexer::token(b);
        } catch (const Lexer::Eof&) {
            return out + "EOF";
        } catch (const Lexer::Unknown_character& u) {
            out += "UNKNOWN(" + std::to_string(u.c) + ")@" + std::to_string(delivered) + " ";
            continue;
        } catch (const Global::Erreur& e) {
            out += "ERROR(" + e.msg + ")@" + std::to_string(delivered) + " ";
            continue;
        }
        char buf[64];
        // %a writes the exact bits of the double in hexadecimal, so two conversions that differ in
        // the last place do not compare equal, as they could with %g.
        std::snprintf(buf, sizeof buf, "%d %a", t.ival, t.fval);
        out += std::string(Lexer::token_name(t.tok)) + "(" + buf + " " + t.sval + ")" + std::to_string(t.start.line) +
               ":" + std::to_string(t.start.offset) + "-" + std::to_string(t.end.line) + ":" +
               std::to_string(t.end.offset) + "@" + std::to_string(delivered) + " ";
    }
    return out + "...";
}

// Runs the table first and leaves matching by hand switched on for whatever comes next. The
// table's result goes to by_table, the other one is returned.
std::string lex_both_ways(const std::string& text, std::string& by_table) {
    Lexer::match_by_hand(false);
    by_table = lex_traced(text);
    Lexer::match_by_hand(true);
    return lex_traced(text);
}

}  // namespace

// Numbers, words, blanks and literal-only characters are matched by hand;
// the rule table must give the same tokens, errors and look-ahead.
TEST(Lexer, MatchingByHandAgreesWithTheRuleTable) {
    const char* cases[] = {
        "1.5e+", "1e-x", "1e+7", "2E5", "3.e", "3.E-2", "12.", "1..2", "0x", "0xg", "0X1fz", "0b2", "0B101",
        "0o8", "0O17", "007", "0.5", "0e", "1073741824", "99999999999999999999", "1.7976931348623157e309",
        "0x80000000", "inf", "infty", "infx", "inf_", "Inf", "begin", "beginning", "end_", "Begin", "END",
        "nil", "NIL", "if", "fi", "x'", "a?b", "a!", "a!=b", "b_1", ",,,,", ",, ,", ";;;", ";", "[||]",
        "[|", "{||}", "~=~", ". .", "\t \t\n\r\n", "a\rb", "1,2,3", "f(1, 2.5e3, x)", "x::y::z",
        "\"s\" 1", "(* c *) 1", "1 (* 2", "\\x. x", "`a 'b", "a=>b", "a-x->b", "::=", ":::>", "++=>", "+->",
        "f(x)->y", "(*)", "?_a_>", "!a-b->", "$%&--{", "*)", "a::b", "|a>",
    };
    std::vector<std::string> texts(std::begin(cases), std::end(cases));
    // Runs of operator characters about as long as the arrow rules read,
    // before an arrow body or not.
    for (size_t n : {1, 2, 255, 256, 257, 258, 600})
        for (const char* tail : {"->", "=>x", "-a->", " ->", "", "x", ")=>", "(*x*)"})
            for (const char* op : {"(", "+", "::", "(?"}) {
                // Whole operators are added, so a two-character one can pass n by one: "::" with n
                // = 255 gives 256 characters.
                std::string t;
                while (t.size() < n) t += op;
                texts.push_back(t + tail);
                texts.push_back("x " + t + tail + " ;;");
            }
    for (const std::string& c : texts) {
        std::string by_table;
        // by_table is filled while the first argument is computed. This works because EXPECT_EQ
        // takes both by reference and compares them after both are evaluated.
        EXPECT_EQ(lex_both_ways(c, by_table), by_table) << c;
    }
    // Random texts over the characters that start or end those tokens.
    const std::string alphabet = "0123456789012345.eE+-xXoObB_'?!begintfyndl ,,;;[]{}|()*<>=:\"/~#&\t\n\r((::++$%@^";
    // "!" at the start of a token is a command, which may print.
    testing::internal::CaptureStdout();
    uint32_t seed = 12345;
    auto next = [&] {
        // The fixed seed gives the same texts on every run, so a failure can be repeated. The low
        // bits of such a generator have short periods, hence the shift by 8.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        // The length, 0 to 23, is drawn once before the loop, so the empty text occurs too.
        for (size_t n = next() % 24; n-- > 0;) text += alphabet[next() % alphabet.size()];
        std::string by_table;
        EXPECT_EQ(lex_both_ways(text, by_table), by_table) << text;
    }
    testing::internal::GetCapturedStdout();
}
