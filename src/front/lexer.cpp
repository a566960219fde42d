#include "front/lexer.h"

#include <algorithm>
#include <atomic>
#include <bitset>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/failure.h"
#include "core/gil.h"
#include "front/keyword.h"

namespace Lexer {

const char* token_name(Tok t) {
    static const char* const names[] = {
#define VYR_TOKEN_NAME(name) #name,
        VYR_PLAIN_TOKENS(VYR_TOKEN_NAME) VYR_VALUE_TOKENS(VYR_TOKEN_NAME)
#undef VYR_TOKEN_NAME
    };
    static_assert(sizeof names / sizeof names[0] == kTokenCount);
    return names[static_cast<int>(t)];
}

// ---- buffers ----

Buffer::Buffer(std::string name, std::function<bool(std::string&)> refill)
    : name_(std::move(name)), refill_(std::move(refill)) {}

Buffer Buffer::of_string(std::string text, std::string name) {
    auto pending = std::make_shared<std::string>(std::move(text));
    auto done = std::make_shared<bool>(false);
    return Buffer(std::move(name), [pending, done](std::string& out) {
        if (*done) return false;
        *done = true;
        out += *pending;
        pending->clear();
        return true;
    });
}

Buffer Buffer::of_reader(std::string name, std::function<long(char*, size_t)> read) {
    return Buffer(std::move(name), [read = std::move(read)](std::string& out) {
        char chunk[4096];
        long n;
        int error = 0;
        {
            Gil::Unlocked unlocked;
            errno = 0;
            n = read(chunk, sizeof chunk);
            if (n < 0) error = errno;
        }
        if (n < 0) throw ReadError{error};
        if (n == 0) return false;
        out.append(chunk, static_cast<size_t>(n));
        return true;
    });
}

Buffer Buffer::of_file(FILE* f, std::string name) {
    return of_reader(std::move(name), [f](char* chunk, size_t size) -> long {
        size_t n = std::fread(chunk, 1, size, f);
        if (n == 0 && std::ferror(f)) return -1;
        return static_cast<long>(n);
    });
}

bool Buffer::fill(size_t need) {
    while (buf_.size() - cur_ <= need) {
        if (at_end_) return false;
        if (cur_ > 65536) {  // drop what has been consumed
            buf_.erase(0, cur_);
            cur_ = 0;
        }
        try {
            if (!refill_(buf_)) at_end_ = true;
        } catch (const ReadError&) {
            at_end_ = true;
            throw;
        }
    }
    return true;
}

int Buffer::peek_more(size_t i) {
    if (fill(i)) return static_cast<unsigned char>(buf_[cur_ + i]);
    return -1;
}

void Buffer::advance(size_t n) {
    cur_ += n;
    pos_.offset += static_cast<long>(n);
}

// ---- character classes ----

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_letter_like(int c) { return is_letter(c) || c == '\'' || c == '?'; }
bool is_name_char(int c) { return is_letter_like(c) || is_digit(c) || c == '_' || c == '!'; }
bool is_op_char(int c) {
    switch (c) {
        case '!': case '#': case '$': case '%': case '&': case '(': case ')': case '*': case '+':
        case ':': case '?': case '@': case '^': case '|': case 0xA4: case 0xB0: return true;
        default: return false;
    }
}
bool is_arrow_body(int c) { return c == '-' || c == '=' || c == '_'; }
bool is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// ---- a small matcher over lexemes: each pattern maps a start offset to
// the set of offsets where a match can end ----

// The ends of a pattern's matches from one start.  Most patterns end in a
// handful of places, kept inline on the stack of the match; a long run
// spills to the heap.
class Ends {
public:
    Ends() = default;
    Ends(const Ends&) = delete;
    Ends& operator=(const Ends&) = delete;

    void push_back(size_t e) {
        if (size_ == cap_) grow();
        data_[size_++] = e;
    }
    void append(const Ends& o) {
        for (size_t e : o) push_back(e);
    }
    void clear() { size_ = 0; }
    bool empty() const { return size_ == 0; }
    const size_t* begin() const { return data_; }
    const size_t* end() const { return data_ + size_; }
    // Sorted, each end once.
    void normalise() {
        std::sort(data_, data_ + size_);
        size_ = static_cast<size_t>(std::unique(data_, data_ + size_) - data_);
    }

private:
    void grow() {
        auto bigger = std::make_unique<size_t[]>(cap_ * 2);
        std::copy(data_, data_ + size_, bigger.get());
        heap_ = std::move(bigger);
        data_ = heap_.get();
        cap_ *= 2;
    }

    static constexpr size_t kInline = 16;
    size_t inline_[kInline];
    std::unique_ptr<size_t[]> heap_;
    size_t* data_ = inline_;
    size_t size_ = 0;
    size_t cap_ = kInline;
};

struct Pattern {
    virtual ~Pattern() = default;
    // Appends the ends of the matches from `from` (possibly repeated).
    virtual void ends(Buffer& b, size_t from, Ends& out) const = 0;
    // Whether the empty text matches, and the characters that a non-empty
    // match can start with.
    virtual bool nullable() const = 0;
    virtual void first(std::bitset<256>& out) const = 0;
};
using P = std::shared_ptr<const Pattern>;

struct Cls : Pattern {
    bool (*pred)(int);
    explicit Cls(bool (*p)(int)) : pred(p) {}
    void ends(Buffer& b, size_t from, Ends& out) const override {
        int c = b.peek(from);
        if (c >= 0 && pred(c)) out.push_back(from + 1);
    }
    bool nullable() const override { return false; }
    void first(std::bitset<256>& out) const override {
        for (int c = 0; c < 256; ++c)
            if (pred(c)) out.set(static_cast<size_t>(c));
    }
};

struct Lit : Pattern {
    std::string s;
    explicit Lit(std::string t) : s(std::move(t)) {}
    void ends(Buffer& b, size_t from, Ends& out) const override {
        for (size_t i = 0; i < s.size(); ++i)
            if (b.peek(from + i) != static_cast<unsigned char>(s[i])) return;
        out.push_back(from + s.size());
    }
    bool nullable() const override { return s.empty(); }
    void first(std::bitset<256>& out) const override {
        if (!s.empty()) out.set(static_cast<unsigned char>(s[0]));
    }
};

struct Seq : Pattern {
    std::vector<P> parts;
    explicit Seq(std::vector<P> p) : parts(std::move(p)) {}
    void ends(Buffer& b, size_t from, Ends& out) const override {
        Ends one, two;
        Ends* cur = &one;
        Ends* next = &two;
        cur->push_back(from);
        for (const P& p : parts) {
            next->clear();
            for (size_t s : *cur) p->ends(b, s, *next);
            if (next->empty()) return;
            next->normalise();
            std::swap(cur, next);
        }
        out.append(*cur);
    }
    bool nullable() const override {
        for (const P& p : parts)
            if (!p->nullable()) return false;
        return true;
    }
    void first(std::bitset<256>& out) const override {
        for (const P& p : parts) {
            p->first(out);
            if (!p->nullable()) return;
        }
    }
};

struct Alt : Pattern {
    std::vector<P> alts;
    explicit Alt(std::vector<P> a) : alts(std::move(a)) {}
    void ends(Buffer& b, size_t from, Ends& out) const override {
        for (const P& p : alts) p->ends(b, from, out);
    }
    bool nullable() const override {
        for (const P& p : alts)
            if (p->nullable()) return true;
        return false;
    }
    void first(std::bitset<256>& out) const override {
        for (const P& p : alts) p->first(out);
    }
};

// A run of at least `min` characters of one class.  The arrow rules bound
// their runs (`max`), so that a long run of operator characters costs a
// bounded look-ahead at each token instead of a scan to its end.
struct Run : Pattern {
    bool (*pred)(int);
    size_t min, max;
    Run(bool (*p)(int), size_t lo, size_t hi) : pred(p), min(lo), max(hi) {}
    void ends(Buffer& b, size_t from, Ends& out) const override {
        size_t n = 0;
        if (min == 0) out.push_back(from);
        for (int c; n < max && (c = b.peek(from + n)) >= 0 && pred(c);) {
            ++n;
            if (n >= min) out.push_back(from + n);
        }
    }
    bool nullable() const override { return min == 0; }
    void first(std::bitset<256>& out) const override {
        if (max == 0) return;
        for (int c = 0; c < 256; ++c)
            if (pred(c)) out.set(static_cast<size_t>(c));
    }
};

constexpr size_t kUnbounded = static_cast<size_t>(-1);
// Arrow lexemes longer than this are not recognised as arrows.
constexpr size_t kMaxArrowRun = 256;

P cls(bool (*p)(int)) { return std::make_shared<Cls>(p); }
P lit(std::string s) { return std::make_shared<Lit>(std::move(s)); }
P seq(std::vector<P> p) { return std::make_shared<Seq>(std::move(p)); }
P alt(std::vector<P> a) { return std::make_shared<Alt>(std::move(a)); }
P plus(bool (*p)(int), size_t max = kUnbounded) { return std::make_shared<Run>(p, 1, max); }
P star(bool (*p)(int), size_t max = kUnbounded) { return std::make_shared<Run>(p, 0, max); }
P opt(P p) { return alt({p, lit("")}); }

// ---- the rules of the main entry ----

enum class Act : uint8_t {
    Tok,         // a token without a value
    LineComment, // the end-of-line rule
    Comment,     // the comment rule
    Blank,
    LineEnd,
    UndefEmpty,
    UndefText,
    Genid,
    GenidInv,
    Gendir,
    Qid,
    Bqid,
    Acell,
    Dec,
    Hex,
    Oct,
    Bin,
    Real,
    Inf,
    String,
    IllegalEscape,
    IdentArrow,
    Command,
    Name,
};

struct Rule {
    P pat;
    Act act;
    Tok tok;
};

std::vector<Rule>* rules = nullptr;
// The rules that can match a non-empty text starting with each character,
// in the order of the table: trying only those gives the same winner.
std::vector<const Rule*>* rules_by_first = nullptr;
int depth = 0;

// The commonest first characters have candidates simple enough to be
// matched by hand, with the winner, the length and the characters peeked
// all those of the table's matcher: a run of blanks, a line end, a number,
// a word (the name rule and literals spelt with name characters), literals
// only, or an operator character (literals, and the arrow rules whenever
// they might match).
enum class Fast : uint8_t { None, Blank, LineEnd, Number, Word, Literals, Operators };

struct Spelling {
    std::string text;
    const Rule* rule;
};

struct FastEntry {
    Fast kind = Fast::None;
    std::vector<Spelling> spellings;  // Word and Literals: in table order
    const Rule* rule = nullptr;       // Blank, LineEnd, Word (the name rule)
    const Rule* by_act[static_cast<size_t>(Act::Name) + 1] = {};  // Number
};
FastEntry* fast_by_first = nullptr;
std::atomic<bool> fast_paths{true};

// The texts a pattern made of literals spells, in its order of
// alternatives; false for any other pattern.
bool spellings_of(const P& p, std::vector<std::string>& out) {
    if (auto* l = dynamic_cast<const Lit*>(p.get())) {
        out.push_back(l->s);
        return true;
    }
    if (auto* a = dynamic_cast<const Alt*>(p.get())) {
        for (const P& q : a->alts)
            if (!spellings_of(q, out)) return false;
        return true;
    }
    return false;
}

FastEntry fast_entry(int c, const std::vector<const Rule*>& candidates) {
    FastEntry f;
    if (candidates.empty()) return f;
    auto only = [&](Act a) { return candidates.size() == 1 && candidates[0]->act == a; };
    if ((c == ' ' || c == '\t') && only(Act::Blank)) {
        f.kind = Fast::Blank;
        f.rule = candidates[0];
        return f;
    }
    if ((c == '\n' || c == '\r') && only(Act::LineEnd)) {
        f.kind = Fast::LineEnd;
        f.rule = candidates[0];
        return f;
    }
    if (is_digit(c)) {
        for (const Rule* r : candidates) {
            if (r->act != Act::Dec && r->act != Act::Hex && r->act != Act::Oct && r->act != Act::Bin &&
                r->act != Act::Real)
                return f;
            f.by_act[static_cast<size_t>(r->act)] = r;
        }
        if (!f.by_act[static_cast<size_t>(Act::Dec)]) return f;
        f.kind = Fast::Number;
        return f;
    }
    // The spellings of the literal rules, which must stand before the name
    // rule: on a tie with a word they win, being earlier.
    std::vector<Spelling> spellings;
    const Rule* name = nullptr;
    bool arrows = false;
    for (const Rule* r : candidates) {
        std::vector<std::string> texts;
        if (r->act == Act::Name && !name) {
            name = r;
            continue;
        }
        if (r->act == Act::IdentArrow) {
            arrows = true;
            continue;
        }
        if (name || !spellings_of(r->pat, texts)) return f;
        for (std::string& t : texts) {
            if (t.empty()) return f;
            spellings.push_back(Spelling{std::move(t), r});
        }
    }
    auto acts_are = [&](std::initializer_list<Act> acts) {
        return std::all_of(spellings.begin(), spellings.end(), [&](const Spelling& s) {
            return std::find(acts.begin(), acts.end(), s.rule->act) != acts.end();
        });
    };
    if (name) {
        if (arrows || !is_letter(c) || !acts_are({Act::Tok, Act::Inf})) return f;
        for (const Spelling& s : spellings)
            if (!std::all_of(s.text.begin(), s.text.end(), [](char x) { return is_name_char(static_cast<unsigned char>(x)); }))
                return f;
        f.kind = Fast::Word;
        f.rule = name;
    } else if (arrows) {
        if (!is_op_char(c) || !acts_are({Act::Tok, Act::Comment})) return f;
        f.kind = Fast::Operators;
    } else {
        if (!acts_are({Act::Tok})) return f;
        f.kind = Fast::Literals;
    }
    f.spellings = std::move(spellings);
    return f;
}

// The lengths of the matches by hand.  Each peeks the characters the
// patterns of its rules peek, and no further.

size_t run_of(Buffer& b, size_t at, bool (*pred)(int)) {
    size_t n = 0;
    while (pred(b.peek(at + n))) ++n;
    return n;
}

// The length of the longest exponent ("e", a sign or none, digits) at `at`,
// 0 if there is none.
size_t exponent_at(Buffer& b, size_t at) {
    int c = b.peek(at);
    if (c != 'e' && c != 'E') return 0;
    int s = b.peek(at + 1);
    size_t digits_at = (s == '+' || s == '-') ? at + 2 : at + 1;
    size_t d = run_of(b, digits_at, is_digit);
    return d ? digits_at + d - at : 0;
}

// The longest match of the number rules, and its rule.
size_t match_number(Buffer& b, const FastEntry& f, const Rule*& winner) {
    auto rule = [&](Act a) { return f.by_act[static_cast<size_t>(a)]; };
    size_t n = run_of(b, 0, is_digit);
    size_t best = n;
    winner = rule(Act::Dec);
    if (b.peek() == '0') {
        int x = b.peek(1);
        Act based = x == 'x' || x == 'X' ? Act::Hex : x == 'o' || x == 'O' ? Act::Oct : x == 'b' || x == 'B' ? Act::Bin : Act::Dec;
        if (based != Act::Dec && rule(based)) {
            bool (*digit)(int) = based == Act::Hex   ? is_hex
                                 : based == Act::Oct ? [](int d) { return d >= '0' && d <= '7'; }
                                                     : [](int d) { return d == '0' || d == '1'; };
            size_t m = run_of(b, 2, digit);
            if (m && 2 + m > best) {
                best = 2 + m;
                winner = rule(based);
            }
        }
    }
    if (const Rule* real = rule(Act::Real)) {
        size_t end = 0;
        int c = b.peek(n);
        if (c == '.') {
            size_t frac = n + 1 + run_of(b, n + 1, is_digit);
            end = frac + exponent_at(b, frac);
        } else if (size_t e = exponent_at(b, n)) {
            end = n + e;
        }
        if (end > best) {
            best = end;
            winner = real;
        }
    }
    return best;
}

bool spelt_at(Buffer& b, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (b.peek(i) != static_cast<unsigned char>(text[i])) return false;
    return true;
}

// Whether an arrow rule might match at an operator character.  Both read
// a run of at most kMaxArrowRun operator characters and then need an
// arrow-body character, which is no operator character: only right after
// the whole run, and only if the run is no longer.  The run is remembered
// in the buffer, so that each token of a long run reads one character
// more instead of the whole bound.
bool may_be_arrow(Buffer& b) {
    Buffer::OpRun& run = b.op_run();
    const long here = b.position().offset;
    if (run.from > here || run.to <= here) run.from = run.to = here;
    size_t n = static_cast<size_t>(run.to - here);
    while (n <= kMaxArrowRun && is_op_char(b.peek(n))) ++n;
    run.to = here + static_cast<long>(n);
    return n <= kMaxArrowRun && is_arrow_body(b.peek(n));
}

size_t longest_spelling(Buffer& b, const FastEntry& f, const Rule*& winner) {
    size_t best = 0;
    for (const Spelling& s : f.spellings)
        if (s.text.size() > best && spelt_at(b, s.text)) {
            best = s.text.size();
            winner = s.rule;
        }
    return best;
}

// The longest match of the candidates of a first character, the earlier
// rule winning a tie (0 and no winner when none matches); false when the
// rule table must decide.
bool match_fast(Buffer& b, const FastEntry& f, size_t& best, const Rule*& winner) {
    switch (f.kind) {
        case Fast::None: return false;
        case Fast::Blank:
            winner = f.rule;
            best = run_of(b, 0, [](int c) { return c == ' ' || c == '\t'; });
            return true;
        case Fast::LineEnd:
            winner = f.rule;
            best = 1;
            return true;
        case Fast::Number: best = match_number(b, f, winner); return true;
        case Fast::Word: {
            best = 1 + run_of(b, 1, is_name_char);
            winner = f.rule;
            for (const Spelling& s : f.spellings)
                if (s.text.size() == best && spelt_at(b, s.text)) {
                    winner = s.rule;
                    break;
                }
            return true;
        }
        case Fast::Literals: best = longest_spelling(b, f, winner); return true;
        case Fast::Operators:
            if (may_be_arrow(b)) return false;
            best = longest_spelling(b, f, winner);
            return true;
    }
    return false;
}

void build_rules() {
    P name = alt({seq({cls(is_letter_like), star(is_name_char)}), seq({lit("_"), plus(is_name_char)})});
    P digits = plus(is_digit);
    P exponent = seq({alt({lit("e"), lit("E")}), opt(alt({lit("+"), lit("-")})), digits});
    P not_gt = plus([](int c) { return c != '>' && c != '\n'; });
    P any = cls([](int c) { return c >= 0; });
    // The operator, arrow-body and ">" runs of the arrow rules are bounded.
    P ops = plus(is_op_char, kMaxArrowRun), ops0 = star(is_op_char, kMaxArrowRun);
    P abs = plus(is_arrow_body, kMaxArrowRun), abs0 = star(is_arrow_body, kMaxArrowRun);
    P gts = plus([](int c) { return c == '>'; }, kMaxArrowRun);
    // The arrow rules' names are bounded too.
    P arrow_name = alt({seq({cls(is_letter_like), star(is_name_char, kMaxArrowRun)}),
                        seq({lit("_"), plus(is_name_char, kMaxArrowRun)})});

    auto t = [](const char* s, Tok k) { return Rule{lit(s), Act::Tok, k}; };
    auto r = [](P p, Act a) { return Rule{std::move(p), a, Tok::TERMINATOR}; };
    rules = new std::vector<Rule>{
        t("\\/", Tok::DOWNARROW),
        t("/\\", Tok::UPARROW),
        r(lit("(*"), Act::Comment),
        r(lit("/*"), Act::Comment),
        r(lit("\\\\"), Act::LineComment),
        r(lit("//"), Act::LineComment),
        r(plus([](int c) { return c == ' ' || c == '\t'; }), Act::Blank),
        r(alt({lit("\n"), lit("\r")}), Act::LineEnd),
        t("begin", Tok::BEGIN),
        t("end", Tok::END),
        r(lit("<undef>"), Act::UndefEmpty),
        r(seq({lit("<undef:"), not_gt, lit(">")}), Act::UndefText),
        r(seq({lit("|"), name, lit(">")}), Act::Genid),
        r(seq({lit("<"), name, lit("|")}), Act::GenidInv),
        r(seq({lit("<"), name, lit(">")}), Act::Gendir),
        r(seq({lit("'"), name}), Act::Qid),
        r(seq({lit("`"), name}), Act::Bqid),
        r(seq({lit("/"), digits, lit("/")}), Act::Acell),
        t("{|", Tok::LENUMER),
        t("|}", Tok::RENUMER),
        t("[|", Tok::LARRAY),
        t("|]", Tok::RARRAY),
        r(digits, Act::Dec),
        r(seq({lit("0"), alt({lit("x"), lit("X")}), plus(is_hex)}), Act::Hex),
        r(seq({lit("0"), alt({lit("o"), lit("O")}), plus([](int c) { return c >= '0' && c <= '7'; })}), Act::Oct),
        r(seq({lit("0"), alt({lit("b"), lit("B")}), plus([](int c) { return c == '0' || c == '1'; })}), Act::Bin),
        r(alt({seq({digits, lit("."), star(is_digit), opt(exponent)}), seq({digits, exponent})}), Act::Real),
        r(alt({lit("inf"), lit("infty")}), Act::Inf),
        r(lit("\""), Act::String),
        r(seq({lit("'"), lit("\\"), any, lit("'")}), Act::IllegalEscape),
        t("=>", Tok::ARROW),
        t("+=>", Tok::PLUS_ARROW),
        t("->", Tok::ABSTRACT_ARROW),
        t("+->", Tok::PLUS_ABSTRACT_ARROW),
        r(seq({ops, abs, gts}), Act::IdentArrow),
        r(seq({ops0, abs, arrow_name, abs, gts}), Act::IdentArrow),
        Rule{seq({abs, lit("{")}), Act::Tok, Tok::ARROW_BEGIN},
        Rule{seq({lit("}"), abs0, gts}), Act::Tok, Tok::ARROW_END},
        t("_", Tok::UNDERSCORE),
        t("^", Tok::HAT),
        t("=", Tok::EQUAL),
        t(":=", Tok::UPDATE),
        t("@=", Tok::ATEQUAL),
        t("&", Tok::AND),
        t("||", Tok::PIPEPIPE),
        t("|", Tok::PIPE),
        t("<>", Tok::NEQ),
        t("~=", Tok::NEQ),
        t("!=", Tok::NEQ),
        t("=!=", Tok::NEQ),
        t("<", Tok::LT),
        t("<=", Tok::LE),
        t(">", Tok::GT),
        t(">=", Tok::GE),
        t("==", Tok::EQ),
        t("===", Tok::EQ3),
        t("<|", Tok::LTB),
        t("|>", Tok::GTB),
        t("<:", Tok::LTC),
        t(":>", Tok::GTC),
        t("^+", Tok::HAT_PLUS),
        t("^++", Tok::HAT_DPLUS),
        t("^*", Tok::HAT_TIME),
        t("^**", Tok::HAT_DTIME),
        t("++", Tok::DPLUS),
        t("+", Tok::PLUS),
        t("-", Tok::MINUS),
        t("**", Tok::DTIME),
        t("*", Tok::TIME),
        t("/", Tok::DIV),
        t("%", Tok::MOD),
        t("<<", Tok::INF2),
        t("<<<", Tok::INF3),
        t(">>", Tok::SUP2),
        t(">>>", Tok::SUP3),
        t("::", Tok::CONS),
        t("@", Tok::AT),
        t("~", Tok::NOT),
        t("(", Tok::LPARENT),
        t(")", Tok::RPARENT),
        t("[", Tok::LCROCHET),
        t("]", Tok::RCROCHET),
        t("{", Tok::LBRACKET),
        t("}", Tok::RBRACKET),
        t("#", Tok::SHARP),
        t(":", Tok::COLUMN),
        t(";", Tok::SEMI_COLUMN),
        t(";;", Tok::TERMINATOR),
        t(",", Tok::COMMA),
        t(",,", Tok::COMMA2),
        t(",,,", Tok::COMMA3),
        t(".", Tok::DOT),
        t("\\", Tok::LAMBDA),
        t("!!", Tok::ASSERTION_MARK),
        r(lit("!"), Act::Command),
        r(name, Act::Name),
    };
    rules_by_first = new std::vector<const Rule*>[256];
    for (const Rule& rule : *rules) {
        std::bitset<256> first;
        rule.pat->first(first);
        for (size_t c = first._Find_first(); c < first.size(); c = first._Find_next(c))
            rules_by_first[c].push_back(&rule);
    }
    fast_by_first = new FastEntry[256];
    for (int c = 0; c < 256; ++c) fast_by_first[c] = fast_entry(c, rules_by_first[c]);
}

// ---- helpers of the actions ----

int32_t decimal_literal(const std::string& s) {
    int64_t v = 0;
    for (char c : s) {
        v = v * 10 + (c - '0');
        if (v > (int64_t(1) << 30) - 1) throw Global::Erreur("integer literal out of range: " + s);
    }
    return static_cast<int32_t>(v);
}

// Hexadecimal, octal and binary literals may denote up to 2^31 - 1; from
// 2^30 up they read as the value minus 2^31.
int32_t based_literal(const std::string& s, int base) {
    int64_t v = 0;
    for (size_t i = 2; i < s.size(); ++i) {
        int c = s[i];
        int d = is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
        v = v * base + d;
        if (v > (int64_t(1) << 31) - 1) throw Global::Erreur("integer literal out of range: " + s);
    }
    if (v >= (int64_t(1) << 30)) v -= int64_t(1) << 31;
    return static_cast<int32_t>(v);
}

void count_line_end(Buffer& b) { b.newline(); }

// The end-of-line rule: skip to the next line end, which is counted.
void ignore_until_eol(Buffer& b) {
    for (;;) {
        int c = b.peek();
        if (c < 0) throw Eof{};
        b.advance();
        if (c == '\n') {
            count_line_end(b);
            return;
        }
    }
}

// The comment rule, entered with the depth already increased.
void skip_comment(Buffer& b);

void parse_comment(Buffer& b) {
    try {
        skip_comment(b);
    } catch (const ReadError&) {
        // An input that breaks off inside a comment must not leave the
        // next input in it either.
        depth = 0;
        throw;
    }
}

void skip_comment(Buffer& b) {
    for (;;) {
        int c = b.peek();
        if (c < 0) {
            // An unterminated comment must not swallow the next input.
            depth = 0;
            throw Eof{};
        }
        // A run of one character is passed whole when it opens or closes
        // nothing: passed a character at a time, a long run would be counted
        // again from each of its characters.
        if (c == '(' || c == '/') {
            size_t n = 1;
            while (b.peek(n) == c) ++n;
            if (b.peek(n) == '*') {
                b.advance(n + 1);
                ++depth;
            } else {
                b.advance(n);
            }
        } else if (c == '*') {
            size_t n = 1;
            while (b.peek(n) == '*') ++n;
            int after = b.peek(n);
            if (after == ')' || after == '/') {
                b.advance(n + 1);
                if (--depth == 0) return;
            } else {
                b.advance(n);
            }
        } else if (c == '\n') {
            b.advance();
            count_line_end(b);
        } else {
            do b.advance();
            while ((c = b.peek()) >= 0 && c != '\n' && c != '(' && c != '*' && c != '/');
        }
    }
}

// The string rule, after the opening quote.
std::string read_string(Buffer& b) {
    std::string s;
    // An illegal escape is reported once the whole string is read, so that
    // reading goes on after the string rather than inside it.
    bool illegal = false;
    for (;;) {
        int c = b.peek();
        if (c < 0) throw Global::Erreur("Unterminated string");
        if (c == '"') {
            b.advance();
            if (illegal) throw Global::Erreur("Illegal escape char");
            return s;
        }
        if (c == '\\') {
            int d = b.peek(1);
            if (d == '\n' || d == '\r') {
                size_t n = (d == '\r' && b.peek(2) == '\n') ? 3 : 2;
                while (b.peek(n) == ' ' || b.peek(n) == '\t') ++n;
                b.advance(n);
                continue;
            }
            char stored = 0;
            switch (d) {
                case '"': stored = '"'; break;
                case '\\': stored = '\\'; break;
                case 'b': stored = '\b'; break;
                case 'n': stored = '\n'; break;
                case 'r': stored = '\r'; break;
                case 't': stored = '\t'; break;
                default: break;
            }
            if (stored) {
                s += stored;
                b.advance(2);
                continue;
            }
            if (is_digit(d) && is_digit(b.peek(2)) && is_digit(b.peek(3))) {
                int code = (d - '0') * 100 + (b.peek(2) - '0') * 10 + (b.peek(3) - '0');
                if (code > 255) illegal = true;
                s += static_cast<char>(code);
                b.advance(4);
                continue;
            }
        }
        s += static_cast<char>(c);
        b.advance();
    }
}

Token commande(Buffer& b);

}  // namespace

int comment_depth() { return depth; }

Token token(Buffer& b) {
    if (!rules) init();
    for (;;) {
        Position start = b.position();
        if (b.peek() < 0) throw Eof{};
        size_t best = 0;
        const Rule* winner = nullptr;
        const int first = b.peek();
        const FastEntry& fast = fast_by_first[first];
        if (!fast_paths.load(std::memory_order_relaxed) || !match_fast(b, fast, best, winner)) {
            Ends ends;
            for (const Rule* r : rules_by_first[first]) {
                ends.clear();
                r->pat->ends(b, 0, ends);
                for (size_t e : ends)
                    if (e > best) {
                        best = e;
                        winner = r;
                    }
            }
        }
        if (!winner) {
            int c = b.peek();
            b.advance();
            throw Unknown_character{c};
        }
        // Blanks and plain tokens, the commonest, need no text.
        if (winner->act == Act::Blank) {
            b.advance(best);
            continue;
        }
        Token t;
        t.start = start;
        auto done = [&](Tok k) {
            t.tok = k;
            t.end = b.position();
            return std::move(t);
        };
        if (winner->act == Act::Tok) {
            b.advance(best);
            return done(winner->tok);
        }
        if (winner->act == Act::Dec && best <= 9) {
            // Nine digits are always in range, and need no text.
            int32_t v = 0;
            for (size_t i = 0; i < best; ++i) v = v * 10 + (b.peek(i) - '0');
            b.advance(best);
            t.ival = v;
            return done(Tok::INT);
        }
        std::string lexeme = b.text(best);
        b.advance(best);
        switch (winner->act) {
            case Act::Tok: return done(winner->tok);
            case Act::Blank: continue;
            case Act::LineEnd: count_line_end(b); continue;
            case Act::LineComment: ignore_until_eol(b); continue;
            case Act::Comment:
                ++depth;
                parse_comment(b);
                continue;
            case Act::UndefEmpty: return done(Tok::UNDEF);
            case Act::UndefText: t.sval = lexeme.substr(7, lexeme.size() - 8); return done(Tok::UNDEF);
            case Act::Genid:
            case Act::GenidInv:
            case Act::Gendir:
                t.sval = lexeme.substr(1, lexeme.size() - 2);
                return done(winner->act == Act::Genid ? Tok::GENID : winner->act == Act::GenidInv ? Tok::GENID_INV : Tok::GENDIR);
            case Act::Qid: t.sval = lexeme; return done(Tok::QID);
            case Act::Bqid: t.sval = lexeme.substr(1); return done(Tok::BQID);
            case Act::Acell: t.ival = decimal_literal(lexeme.substr(1, lexeme.size() - 2)); return done(Tok::ACELL);
            case Act::Dec: t.ival = decimal_literal(lexeme); return done(Tok::INT);
            case Act::Hex: t.ival = based_literal(lexeme, 16); return done(Tok::INT);
            case Act::Oct: t.ival = based_literal(lexeme, 8); return done(Tok::INT);
            case Act::Bin: t.ival = based_literal(lexeme, 2); return done(Tok::INT);
            case Act::Real: t.fval = std::strtod(lexeme.c_str(), nullptr); return done(Tok::REAL);
            case Act::Inf: t.fval = HUGE_VAL; return done(Tok::REAL);
            case Act::String: t.sval = read_string(b); return done(Tok::STRING);
            case Act::IllegalEscape: throw Global::Erreur("Illegal escape char");
            case Act::IdentArrow: t.sval = lexeme; return done(Tok::IDENT_ARROW);
            case Act::Command: {
                Token c = commande(b);
                return c;
            }
            case Act::Name:
                if (const Tok* k = Keyword::find_keyword(lexeme)) return done(*k);
                t.sval = std::move(lexeme);
                return done(Tok::ID);
        }
    }
}

namespace {

// The command rule, after "!".
Token commande(Buffer& b) {
    for (;;) {
        Position start = b.position();
        int c = b.peek();
        if (c == ' ') {
            b.advance();
            continue;
        }
        if (is_letter(c)) {
            size_t n = 1;
            while (is_letter(b.peek(n))) ++n;
            std::string word = b.text(n);
            b.advance(n);
            try {
                Token t;
                t.tok = Keyword::get_commande(word);
                t.start = start;
                t.end = b.position();
                return t;
            } catch (const Global::NotFound&) {
                std::fputs("\nNon existing command.\n\n", stdout);
                std::fflush(stdout);
                return token(b);
            }
        }
        if (c >= 0) b.advance();
        std::fputs("\nUnrecognized command\n\n", stdout);
        std::fflush(stdout);
        ignore_until_eol(b);
        return token(b);
    }
}

}  // namespace

void match_by_hand(bool on) { fast_paths.store(on, std::memory_order_relaxed); }

void init() {
    if (!rules) build_rules();
    Keyword::init();
}

}  // namespace Lexer
