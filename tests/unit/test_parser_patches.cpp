// The grammar of patches: what each notation hands to the patch engine.
//
// The engine's entry points are replaced by recorders: the first notation's
// motif (elements newest first, incidence triples, condition items, the
// consumed and star flags, fresh names for "_"), the rules given to the
// compiler (names, guards, right-hand sides, the options' rewriting), and
// the second notation's builder calls in their order with the elements
// (binders, steps, right-hand sides, "as" names) and where the guard and
// right-hand-side expressions end.
#include <cstdlib>
#include <string>
#include <vector>

#include "parser_test_support.h"

using namespace ParserTest;

namespace {

using Patch::Motif;
using Patch::MotifGuard;
using Patch::PatchRules;

// ---- the recorder ----

std::vector<Motif> motifs;         // reordonne's arguments
std::vector<PatchRules> compiled;  // patch's arguments
std::vector<std::string> builder;  // the second notation's calls

// The builder's values are tags: pointers into this array, never read, so
// that a call shows which earlier result it was given.
char tags[256];
int next_tag = 0;
template <class T>
std::shared_ptr<T> tag() {
    return std::shared_ptr<T>(std::shared_ptr<void>(), reinterpret_cast<T*>(&tags[++next_tag % 256]));
}
template <class P>
std::string tag_of(const P& p) {
    return p ? "#" + std::to_string(reinterpret_cast<const char*>(p.get()) - tags) : "null";
}

std::string value_text(const Value& v) {
    std::string s;
    Printer::uprbval2(s, v);
    return s;
}

std::string names_text(const std::vector<std::string>& ns) {
    std::string s = "[";
    for (size_t i = 0; i < ns.size(); ++i) s += (i ? " " : "") + ns[i];
    return s + "]";
}

std::string spec_text(const Patch::PeltSpec& e) {
    std::string s = names_text(e.value_part.first);
    if (e.value_part.second) s += "=" + value_text(*e.value_part.second);
    s += " pos" + names_text(e.position_part.first);
    if (e.position_part.second) s += "=" + value_text(*e.position_part.second);
    s += " dim" + names_text(e.dimension_part.first);
    if (e.dimension_part.second) s += "=" + term_text(e.dimension_part.second);
    return s + (e.consumed ? "" : " ~");
}

Patch::SortedMotif record_reordonne(const Motif& m) {
    motifs.push_back(m);
    // One entry per element, in list order, with its guards: what the
    // options' rewriting reaches.
    Patch::SortedMotif out;
    for (const Patch::MotifElt& e : m.elements) {
        Patch::EltRelations r;
        r.filtered = e.filtered;
        r.guards = e.guards;
        out.emplace_back(e.name, std::move(r));
    }
    return out;
}
Terme::HostFn record_patch(const PatchRules& rules) {
    compiled.push_back(rules);
    return [](const Value&) { return Value(); };
}
Patch::PpatP record_elt(const Patch::PeltSpec& e) {
    Patch::PpatP r = tag<Patch::Ppat>();
    builder.push_back("elt(" + spec_text(e) + ") " + tag_of(r));
    return r;
}
Patch::PpatP record_plus(const Patch::PpatP& p, int kind, const Patch::PeltSpec& e) {
    Patch::PpatP r = tag<Patch::Ppat>();
    builder.push_back("plus(" + tag_of(p) + ", " + std::to_string(kind) + ", " + spec_text(e) + ") " + tag_of(r));
    return r;
}
Patch::PpatP record_guard(const Patch::PpatP& p, const Terme::TermP& t) {
    Patch::PpatP r = tag<Patch::Ppat>();
    builder.push_back("guard(" + tag_of(p) + ", " + term_text(t) + ") " + tag_of(r));
    return r;
}
Patch::PpatP record_type(const Patch::PpatP& p, const std::string& n) {
    Patch::PpatP r = tag<Patch::Ppat>();
    builder.push_back("type(" + tag_of(p) + ", " + n + ") " + tag_of(r));
    return r;
}
Patch::PpatP record_finalize(const Patch::PpatP& p, const Terme::TermP& g) {
    Patch::PpatP r = tag<Patch::Ppat>();
    builder.push_back("finalize(" + tag_of(p) + ", " + (g ? term_text(g) : "none") + ") " + tag_of(r));
    return r;
}
Patch::ScheduleP record_schedule(const Patch::PpatP& p) {
    Patch::ScheduleP r = tag<Patch::Schedule>();
    builder.push_back("schedule(" + tag_of(p) + ") " + tag_of(r));
    return r;
}
Patch::SortedMotif record_convert(const Patch::ScheduleP& s, const Patch::PpatP& p) {
    builder.push_back("convert(" + tag_of(s) + ", " + tag_of(p) + ")");
    return Patch::SortedMotif{{"converted", Patch::EltRelations{}}};
}

// The rule's terms as they are, each noted with the pattern it reads.
std::vector<std::string> bound;
Terme::TermP record_bind(const Patch::PpatP& p, const Terme::TermP& t) {
    bound.push_back("bind(" + tag_of(p) + ", " + term_text(t) + ")");
    return t;
}

class ParserPatches : public testing::Test {
protected:
    void SetUp() override {
        setup();
        saved_ = Macro::patch_engine();
        Macro::patch_engine() =
            Macro::PatchEngine{&record_reordonne, &record_patch, &record_patch,    &record_elt,      &record_plus,
                               &record_guard,     &record_type,  &record_finalize, &record_schedule, &record_convert,
                               &record_bind};
        motifs.clear();
        compiled.clear();
        builder.clear();
        bound.clear();
        next_tag = 0;
    }
    void TearDown() override { Macro::patch_engine() = saved_; }

private:
    Macro::PatchEngine saved_{};
};

// The sentence read; its error, or "".
std::string read_sentence(const std::string& sentence, const std::string& source = "") {
    Reader r(sentence, source);
    return r.next_error();
}

std::string guard_text(const MotifGuard& g) {
    if (g.kind == MotifGuard::Kind::Cond) return "(cond " + term_text(g.term) + ")";
    return "(" + g.characteristic + " " + term_text(g.term) + ")";
}

// A motif as text: the elements in list order, then the triples.
std::string motif_text(const Motif& m) {
    std::string s;
    for (const Patch::MotifElt& e : m.elements) {
        s += e.name;
        if (!e.filtered) s += "~";
        if (e.starred) s += "*";
        for (const MotifGuard& g : e.guards) s += guard_text(g);
        s += " ";
    }
    s += "|";
    for (const Patch::MotifClause& c : m.clauses)
        s += " (" + std::to_string(c.kind) + " " + c.first + " " + c.second + ")";
    return s;
}

// ---- the first notation ----

struct MotifCase {
    const char* lhs;
    const char* motif;
};

TEST_F(ParserPatches, FirstNotationElementsAreNewestFirstWithTheirTriples) {
    const MotifCase cases[] = {
        {"a b", "b a | (0 a b)"},
        {"a", "a |"},
        {"a < ~b *", "b~* a | (1 a b)"},
        {"~a > b", "b a~ | (2 a b)"},
        {"a < e > b", "b e a | (2 e b) (1 a e)"},
        {"x : [dim = 2, cofaces in (y, z), x > 0]", "x(cond ('> x 0))(dim 2) | (1 x z) (1 x y)"},
        {"x : [faces in (y)] y : [val = 3]", "y(val 3) x | (0 x y) (2 x y)"},
        {"a < b : [faces in (c), cofaces in (d)] *", "b* a | (1 a b) (1 b d) (2 b c)"},
        {"x : [] y", "y x | (0 x y)"},
        {"x : [f(x), val = 'v] y", "y x(val 'v)(cond (f x)) | (0 x y)"},
        {"a a", "a a | (0 a a)"},
    };
    for (const MotifCase& c : cases) {
        motifs.clear();
        std::string err = read_sentence(std::string("patch ( ") + c.lhs + " => 0 ) ;;");
        ASSERT_EQ(err, "") << c.lhs;
        ASSERT_EQ(motifs.size(), 1u) << c.lhs;
        EXPECT_EQ(motif_text(motifs[0]), c.motif) << c.lhs;
    }
}

TEST_F(ParserPatches, FirstNotationRulesKeepNamesGuardsAndRightHandSides) {
    ASSERT_EQ(read_sentence("patch { r = a b => 1 ; c when c > 0 => 2 ; d with g(d) -> 3 ; } ;;"), "");
    ASSERT_EQ(compiled.size(), 1u);
    const PatchRules& rules = compiled[0];
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0].name, std::optional<std::string>("r"));
    EXPECT_EQ(rules[1].name, std::nullopt);
    EXPECT_EQ(term_text(rules[0].guard), "true");
    EXPECT_EQ(term_text(rules[1].guard), "('> c 0)");
    EXPECT_EQ(term_text(rules[2].guard), "(g d)");
    EXPECT_EQ(term_text(rules[0].rhs), "1");
    EXPECT_EQ(term_text(rules[2].rhs), "3");
    // The motif stored is what the ordering answered.
    ASSERT_EQ(rules[0].motif.size(), 2u);
    EXPECT_EQ(rules[0].motif[0].first, "b");
    EXPECT_EQ(rules[0].motif[1].first, "a");
    // One motif ordered per rule, in source order.
    ASSERT_EQ(motifs.size(), 3u);
    EXPECT_EQ(motif_text(motifs[2]), "d |");
}

TEST_F(ParserPatches, AnonymousElementsGetFreshNames) {
    // The counter's value now, whatever was made before.
    std::string probe = Global::fresh_name("probe");
    long n = std::strtol(probe.c_str() + probe.rfind('_') + 1, nullptr, 10);
    ASSERT_EQ(read_sentence("patch ( _ : [dim = 0] < _ => 0 ) ;;"), "");
    ASSERT_EQ(motifs.size(), 1u);
    const std::string d =
        "\xA7"
        "dummy_patch_variable_";
    std::string first = d + std::to_string(n + 1), second = d + std::to_string(n + 2);
    EXPECT_EQ(motif_text(motifs[0]), second + " " + first + "(dim 0) | (1 " + first + " " + second + ")");
}

struct ErrorCase {
    const char* sentence;
    const char* error;
};

TEST_F(ParserPatches, UnknownCellConditionsAreRefused) {
    const ErrorCase cases[] = {
        {"patch ( x : [size = 2] => 0 ) ;;", "Parse error: pguard: unknown cell characteristic"},
        {"patch ( x : ['dim = 2] => 0 ) ;;", "Parse error: pguard: unknown cell characteristic"},
        {"patch ( x : [edges in (y)] => 0 ) ;;", "Parse error: pguard: unknown cell specification"},
        {"patch ( a < x : [dim = 1, rfaces in (y, z)] => 0 ) ;;", "Parse error: pguard: unknown cell specification"},
        // A condition "name = e" needs a name on the left.
        {"patch ( x : [f(y) = 2] => 0 ) ;;", "Parser: parse_error: parsing failure: syntax error\n"},
        {"patch ( x : [1 in (y)] => 0 ) ;;", "Parser: parse_error: parsing failure: syntax error\n"},
        {"patch ( a < < b => 0 ) ;;", "Parser: parse_error: parsing failure: syntax error\n"},
        {"patch { } ;;", "Parser: parse_error: parsing failure: syntax error\n"},
    };
    for (const ErrorCase& c : cases) EXPECT_EQ(read_sentence(c.sentence), c.error) << c.sentence;
    EXPECT_TRUE(compiled.empty());
    // In a file, with the position of the condition.
    EXPECT_EQ(read_sentence("patch ( x : [size = 2] => 0 ) ;;", "p.vyr"),
              "Parser: parser_call: parsing failure in file 'p.vyr' from 1(13) to 1(21):\n\t"
              "Parse error: pguard: unknown cell characteristic");
}

TEST_F(ParserPatches, NamedPatchesAreAssignedAndTheirOptionsRead) {
    Reader r("patch P = { a => 1 } ;;");
    Eval::Sentence s = r.next();
    ASSERT_EQ(s.term->kind, Terme::TermKind::Update);
    EXPECT_EQ(s.term->name, "P");
    EXPECT_EQ(s.term->expr()->kind, Terme::TermKind::Cte);
    EXPECT_TRUE(s.term->expr()->value.is_funct());

    // A global k elsewhere: the rules read the option, whose default is 5.
    Compile::eval(Reader("k := 100 ;;").next().term);
    compiled.clear();
    ASSERT_EQ(read_sentence("patch Q[k = 5, j] = { x : [dim = k, k > 1] when k > 0 => k + 1 } ;;"), "");
    ASSERT_TRUE(Options::fct_with_option("Q"));
    ASSERT_EQ(compiled.size(), 1u);
    const Patch::PatchRule& rule = compiled[0][0];
    auto eval = [](const Terme::TermP& t) { return value_text(Compile::eval(t)); };
    EXPECT_EQ(eval(rule.rhs), "6");
    EXPECT_EQ(eval(rule.guard), "true");
    ASSERT_EQ(rule.motif.size(), 1u);
    const std::vector<MotifGuard>& gs = rule.motif[0].second.guards;
    ASSERT_EQ(gs.size(), 2u);
    EXPECT_EQ(gs[0].kind, MotifGuard::Kind::Cond);
    EXPECT_EQ(eval(gs[0].term), "true");
    EXPECT_EQ(gs[1].characteristic, "dim");
    EXPECT_EQ(eval(gs[1].term), "5");
    // A default that fails ends the definition, without the position of the
    // phrase even in a file (the options are processed outside the call
    // wrapper).
    std::string direct;
    try {
        Compile::eval(Reader("1 / 0 ;;").next().term);
    } catch (const Global::Erreur& e) {
        direct = e.msg;
    }
    ASSERT_NE(direct, "");
    EXPECT_EQ(read_sentence("patch R[k = 1 / 0] = ( a => 1 ) ;;", "o.vyr"), direct);
}

// ---- the second notation ----

struct BuilderCase {
    const char* lhs;
    std::vector<std::string> calls;  // the builder's calls before finalize
};

TEST_F(ParserPatches, SecondNotationBuildsThePatternFromTheLeft) {
    const std::string ab_a = "elt([a] pos[] dim[]) #1";
    const BuilderCase cases[] = {
        {"a + b", {ab_a, "plus(#1, 0, [b] pos[] dim[]) #2"}},
        {"a b", {ab_a, "plus(#1, 0, [b] pos[] dim[]) #2"}},
        {"a < b > c", {ab_a, "plus(#1, 1, [b] pos[] dim[]) #2", "plus(#2, 2, [c] pos[] dim[]) #3"}},
        {"~a + _", {"elt([a] pos[] dim[] ~) #1", "plus(#1, 0, [] pos[] dim[]) #2"}},
        {"x as y as z", {"elt([x z y] pos[] dim[]) #1"}},
        {"_ as u", {"elt([u] pos[] dim[]) #1"}},
        {"3 as v", {"elt([v]=3 pos[] dim[]) #1"}},
        {"-2", {"elt([]=-2 pos[] dim[]) #1"}},
        {"x . 3", {"elt([x] pos[]=3 dim[]) #1"}},
        {"x * 3", {"elt([x] pos[]=3 dim[]) #1"}},
        {"x @ p as q", {"elt([x] pos[p q] dim[]) #1"}},
        {"x ^ 2", {"elt([x] pos[] dim[]=2) #1"}},
        {"x ^ d + 1", {"elt([x] pos[] dim[]=d) #1", "plus(#1, 0, []=1 pos[] dim[]) #2"}},
        {"x ^ 2 as n as m", {"elt([x] pos[] dim[m n]=2) #1"}},
        {"x ^ (d + 1) as n", {"elt([x] pos[] dim[n]=('+ d 1)) #1"}},
        {"x . 1 ^ 2", {"elt([x] pos[]=1 dim[]=2) #1"}},
        {"a ^ x < b", {"elt([a] pos[] dim[]=x) #1", "plus(#1, 1, [b] pos[] dim[]) #2"}},
        // A guard ends at a top-level "+", "-", "<" or ">"; other operators
        // continue it.
        {"a / x + b", {ab_a, "guard(#1, x) #2", "plus(#2, 0, [b] pos[] dim[]) #3"}},
        {"a / x * 2 b", {ab_a, "guard(#1, ('* x 2)) #2", "plus(#2, 0, [b] pos[] dim[]) #3"}},
        {"a / x == 1 b", {ab_a, "guard(#1, ('== x 1)) #2", "plus(#2, 0, [b] pos[] dim[]) #3"}},
        {"a / x == 1 + b", {ab_a, "guard(#1, ('== x ('+ 1 b))) #2"}},
        {"a / x / y > b", {ab_a, "guard(#1, ('/ x y)) #2", "plus(#2, 2, [b] pos[] dim[]) #3"}},
        {"a / x -1", {ab_a, "guard(#1, x) #2", "plus(#2, 0, []=-1 pos[] dim[]) #3"}},
        {"a : T b", {ab_a, "type(#1, T) #2", "plus(#2, 0, [b] pos[] dim[]) #3"}},
        {"a / (x) : 'T", {ab_a, "guard(#1, x) #2", "type(#2, 'T) #3"}},
    };
    for (const BuilderCase& c : cases) {
        builder.clear();
        next_tag = 0;
        std::string err = read_sentence(std::string("patch ++ ( ") + c.lhs + " => 0 ) ;;");
        ASSERT_EQ(err, "") << c.lhs;
        std::vector<std::string> want = c.calls;
        int last = static_cast<int>(want.size());
        want.push_back("finalize(#" + std::to_string(last) + ", none) #" + std::to_string(last + 1));
        want.push_back("schedule(#" + std::to_string(last + 1) + ") #" + std::to_string(last + 2));
        want.push_back("convert(#" + std::to_string(last + 2) + ", #" + std::to_string(last + 1) + ")");
        EXPECT_EQ(builder, want) << c.lhs;
    }
}

TEST_F(ParserPatches, SecondNotationRulesTakeTheirGuardAndConvertedMotif) {
    ASSERT_EQ(read_sentence("patch ++ { a => 1 ; b when b > 0 => 2 ; } ;;"), "");
    ASSERT_EQ(compiled.size(), 1u);
    const PatchRules& rules = compiled[0];
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].name, std::nullopt);
    EXPECT_EQ(term_text(rules[0].guard), "true");
    EXPECT_EQ(term_text(rules[1].guard), "('> b 0)");
    EXPECT_EQ(term_text(rules[1].rhs), "2");
    ASSERT_EQ(rules[1].motif.size(), 1u);
    EXPECT_EQ(rules[1].motif[0].first, "converted");
    EXPECT_EQ(builder[1], "finalize(#1, none) #2");
    EXPECT_EQ(builder[5], "finalize(#4, ('> b 0)) #5");
    // The right-hand side, and the guard when there is one, read the
    // finalized pattern's names.
    EXPECT_EQ(bound, (std::vector<std::string>{"bind(#2, 1)", "bind(#5, 2)", "bind(#5, ('> b 0))"}));
    // Named, with options.
    compiled.clear();
    ASSERT_EQ(read_sentence("patch ++ N[w = 2] = ( a => w ) ;;"), "");
    ASSERT_EQ(compiled.size(), 1u);
    EXPECT_EQ(value_text(Compile::eval(compiled[0][0].rhs)), "2");
    // The second notation has no named rules.
    EXPECT_EQ(read_sentence("patch ++ { r = a => 1 } ;;"), "Parser: parse_error: parsing failure: syntax error\n");
}

}  // namespace

namespace {

// ---- cell specifications ----

TEST_F(ParserPatches, LetcellNamesItsCellsWhenTheSentenceIsRead) {
    std::string probe = Global::fresh_name("probe");
    long n = std::strtol(probe.c_str() + probe.rfind('_') + 1, nullptr, 10);
    Reader r("letcell a(1) and b(2, a) in 3 * a end ;;");
    Terme::TermP t = r.next().term;
    // The bindings newest first: b's symbol is made before a's.
    std::string sa = "`##a_" + std::to_string(n + 2), sb = "`##b_" + std::to_string(n + 1);
    const char* E = "():'seq";
    std::string want = "(" + sa + ", 3, (1, " + E + ", " + E + ", " + E + ", " + E + "):'seq, " + sb +
                       ", `PatchDefaultVal, (2, " + sa + ", " + E + ", " + E + ", " + E + "):'seq):'pRhsSpec";
    EXPECT_EQ(value_text(Compile::eval(t)), want);
    // Evaluated again: the same cells.
    EXPECT_EQ(value_text(Compile::eval(t)), want);
}

}  // namespace
