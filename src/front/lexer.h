// The lexer: characters of a sentence to the parser's tokens.
//
// It mirrors a table of rules under the longest-match discipline (the
// earlier rule wins a tie) and peeks no further than a rule needs, so that
// an interactive line is acted upon without waiting for the next one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace Lexer {

// The 135 tokens without a value, in their fixed order, then the 12 with one.
#define VYR_PLAIN_TOKENS(X)                                                                                    \
    X(ARROW) X(ARROW_BEGIN) X(ARROW_END) X(PLUS_ARROW) X(ABSTRACT_ARROW) X(PLUS_ABSTRACT_ARROW) X(DPLUS)       \
    X(DTIME) X(MULTMULT) X(HAT_PLUS) X(HAT_TIME) X(HAT_DPLUS) X(HAT_DTIME) X(ARROW_SPEC) X(ASSERTION_MARK)    \
    X(ON) X(FLAT) X(NOFLAT) X(PRIORITY) X(ABSTRACT) X(PARALL) X(LET) X(LETCELL) X(ANDDEF) X(IN) X(OF)         \
    X(UPDATE) X(FOLLOWING) X(WHEN) X(NOTIN) X(WHILE) X(FOR) X(FOREACH) X(TO) X(DO) X(SWITCH) X(CASE)          \
    X(DEFAULT) X(ENDSWITCH) X(SEMI_COLUMN) X(TERMINATOR) X(COMMA) X(COMMA2) X(COMMA3) X(INF2) X(INF3) X(SUP2) \
    X(SUP3) X(DOWNARROW) X(UPARROW) X(STATE) X(RECORD) X(TRACE) X(UNTRACE) X(TRANSFORM) X(TRANSFORM2) X(FUN)  \
    X(PATCH) X(COLLECTION) X(CONSTRAINT) X(GBF) X(QMF) X(DELAUNAY) X(PROXIMAL) X(GEOPROX) X(EQUAL) X(AT)      \
    X(TRUE) X(FALSE) X(PLUS) X(TIME) X(DIV) X(MOD) X(MINUS) X(UNDERSCORE) X(HAT) X(IF) X(THEN) X(ELIF)         \
    X(ELSE) X(ENDIF) X(TRY) X(WITH) X(AND) X(PIPE) X(PIPEPIPE) X(NOT) X(RAISE) X(CONS) X(LE) X(LT) X(GE)      \
    X(GT) X(EQ) X(EQ3) X(NEQ) X(LTB) X(GTB) X(LTC) X(GTC) X(DOT) X(COLUMN) X(AS) X(LIST_COMMA) X(LBRACKET)    \
    X(RBRACKET) X(LPARENT) X(RPARENT) X(LCROCHET) X(RCROCHET) X(BEGIN) X(END) X(LENUMER) X(RENUMER) X(LARRAY) \
    X(RARRAY) X(ATEQUAL) X(SHARP) X(LAMBDA) X(RETURN) X(QUIT) X(HELP) X(LIST) X(COMPILE) X(TYPE) X(SETPARAM)  \
    X(VERSION) X(CLEAR) X(POSITION) X(OUTPUT) X(GC) X(EVAL) X(RUN) X(INCLUDE) X(LEGAL)

#define VYR_VALUE_TOKENS(X) \
    X(INT) X(ACELL) X(ID) X(STRING) X(IDENT_ARROW) X(GENID) X(GENID_INV) X(GENDIR) X(QID) X(BQID) X(UNDEF) X(REAL)

enum class Tok : uint8_t {
#define VYR_TOKEN_ENUM(name) name,
    VYR_PLAIN_TOKENS(VYR_TOKEN_ENUM) VYR_VALUE_TOKENS(VYR_TOKEN_ENUM)
#undef VYR_TOKEN_ENUM
};
inline constexpr int kPlainTokenCount = 135;
inline constexpr int kTokenCount = 147;
const char* token_name(Tok t);

// A source position: the line counts from 1, offsets count characters from
// the start of the input; the column is offset - bol.
struct Position {
    int line = 1;
    long bol = 0;
    long offset = 0;
    long column() const { return offset - bol; }
};

struct Token {
    Tok tok = Tok::TERMINATOR;
    int32_t ival = 0;   // INT, ACELL
    double fval = 0;    // REAL
    std::string sval;   // ID, STRING, IDENT_ARROW, GENID, GENID_INV, GENDIR, QID, BQID, UNDEF
    Position start, end;
};

// Raised at the end of the input (and by the commands quit and exit).
struct Eof {
    const char* describe() const { return "Lexer.Eof"; }
};
// Raised for a character that starts no token, after consuming it.
struct Unknown_character {
    int c;
    const char* describe() const { return "Lexer.Unknown_character"; }
};

// Raised by a buffer whose source failed to deliver more input: the input
// did not end, it broke off.  The buffer is at its end afterwards.
struct ReadError {
    int error;  // errno of the failed read
    const char* describe() const { return "Lexer.ReadError"; }
};

// A lexing buffer over one input: the interactive input, a file or a string.
// Characters are pulled from the source only when a rule needs them.
class Buffer {
public:
    // refill appends more input to its argument and returns false at the end.
    Buffer(std::string name, std::function<bool(std::string&)> refill);
    static Buffer of_string(std::string text, std::string name = "");
    // Reads through read(chunk, size), which answers the number of bytes it
    // stored, 0 at the end of the input, or -1 with errno set when the read
    // failed (ReadError).  The interpreter lock is released around each read.
    static Buffer of_reader(std::string name, std::function<long(char*, size_t)> read);
    // Reads the file in chunks; the buffer does not close it.
    static Buffer of_file(FILE* f, std::string name);

    const std::string& name() const { return name_; }
    // The character i places ahead of the current one, or -1 at the end.
    int peek(size_t i = 0) {
        if (cur_ + i < buf_.size()) return static_cast<unsigned char>(buf_[cur_ + i]);
        return peek_more(i);
    }
    void advance(size_t n = 1);
    void newline() {
        pos_.line += 1;
        pos_.bol = pos_.offset;
    }
    const Position& position() const { return pos_; }
    // The text of the n characters from the current one (already peeked).
    std::string text(size_t n) const { return buf_.substr(cur_, n); }

    // The lexer's note of a run of operator characters it has read, from
    // offset `from` to `to` (excluded), so that the tokens of a long run do
    // not each read it again.
    struct OpRun {
        long from = -1, to = -1;
    };
    OpRun& op_run() { return op_run_; }

private:
    bool fill(size_t need);
    // peek past the input read so far.
    int peek_more(size_t i);

    std::string name_;
    std::function<bool(std::string&)> refill_;
    std::string buf_;
    size_t cur_ = 0;
    bool at_end_ = false;
    Position pos_;
    OpRun op_run_;
};

// The main rule: the next token, skipping blanks, line ends and comments.
Token token(Buffer& b);

// The comment nesting depth, shared by every buffer.
int comment_depth();

void init();

// Whether the commonest first characters are matched by hand (the default)
// or every token goes through the rule table; both give the same tokens
// and peek as far.  For the tests that compare the two.
void match_by_hand(bool on);

}  // namespace Lexer
