// Terms, patterns and rule properties: the syntax trees that the front end
// builds and that the compiler, the transformation engine and the printers
// consume.
//
// Terms, patterns and named patterns are immutable once built and shared
// freely through counted pointers.  A rule property is the one mutable
// record: it is filled while a rule is parsed and completed in place when
// the rule is compiled.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/global.h"
#include "core/hash.h"
#include "core/valeur.h"

namespace Terme {

// The annotation every block form of a term carries first.  Nothing in the
// interpreter fills it yet: builders leave it empty, substitution copies it
// and everything else ignores it.
using Annot = Rc<RcObj>;

// ---------------------------------------------------------------- terms

// Run stands for a run of constants as a literal writes them,
// head(k1, head(k2, ... head(kn-1, kn))) with n >= 2, or, from the left
// over a base term b, head(... head(head(b, k1), k2) ..., kn) with n >= 2,
// held as the values k1 ... kn under the one head: a long literal costs a
// value per element, not two terms.  It means exactly its nested
// applications, which expand_run builds; a pass that has no use for the
// run walks those.
enum class TermKind : uint8_t { Nyi, CNil, Cte, Id, App, Abs, Cond, Fby, Update, Run };

struct Term;
using TermP = Rc<Term>;

// The hashes (name_hash) of the names free in a term, in increasing order,
// while they are few; beyond that, the one set many(), which stands for any
// name.  No names is the null set.
struct FreeNames final : RcObj {
    static constexpr size_t kMost = 32;
    std::vector<size_t> hashes;
    static const Rc<const FreeNames>& many();
};
size_t name_hash(std::string_view name);
// Whether the name of hash h may be free where the set is.
bool may_be_free(const Rc<const FreeNames>& set, size_t h);

struct Term final : RcObj {
    const TermKind kind;
    // What the builders note of the parts: the names free in the term (of
    // identifiers and assignments, free_names below) and whether a Run is
    // inside, for a rewriting of names to leave as it is a term where it
    // meets none; and whether an abstraction is inside, which makes closures.
    bool has_run = false;
    bool has_abs = false;
    Annot annot;
    // A Run alone holds no value: its values take the place, and a term
    // keeps to the allocator's 128-byte class, where its combinator code
    // goes once it is translated and freed.  A Run has its head (an Id of
    // two arguments) in a, its constants in order in values, and the base
    // of a run from the left in b.
    union {
        Value value;            // Cte (every other kind holds it empty)
        Rc<ValueArray> values;  // Run
    };
    std::string name;         // Id, Abs (parameter), Update (assigned name)
    TermP a, b, c;            // App: a head; Abs: a body; Cond: a b c; Fby: a b; Update: a
    std::vector<TermP> args;  // App
    Rc<const FreeNames> free_names;

    explicit Term(TermKind k);
    ~Term() override;

    const TermP& head() const { return a; }
    const TermP& body() const { return a; }
    const TermP& cond() const { return a; }
    const TermP& then_branch() const { return b; }
    const TermP& else_branch() const { return c; }
    const TermP& first() const { return a; }
    const TermP& second() const { return b; }
    const TermP& expr() const { return a; }
};

// Builders.  Nyi and CNil are shared constants.
TermP nyi();
TermP cnil();
TermP cte(Value v, Annot an = {});
TermP id(std::string name, Annot an = {});
TermP app(TermP head, std::vector<TermP> args, Annot an = {});
TermP abs(std::string param, TermP body, Annot an = {});
TermP cond(TermP c, TermP t, TermP e, Annot an = {});
TermP fby(TermP a, TermP b, Annot an = {});
TermP update(std::string name, TermP e, Annot an = {});
// A Run of head over values (at least two), from the left over base when
// there is one; the array is never changed.
TermP run(TermP head, Rc<ValueArray> values, TermP base = {});
// The nested applications a Run stands for, their head shared as the
// parser shares it.
TermP expand_run(const Term& t);

// Application of a named builtin or operator: the annotation goes on both nodes.
TermP op_apply1(Annot an, const std::string& name, TermP a);
TermP op_apply2(Annot an, const std::string& name, TermP a, TermP b);
TermP op_apply3(Annot an, const std::string& name, TermP a, TermP b, TermP c);
// Application of an arbitrary head term.
TermP fct_apply1(Annot an, TermP f, TermP a);
TermP fct_apply2(Annot an, TermP f, TermP a, TermP b);
TermP fct_apply3(Annot an, TermP f, TermP a, TermP b, TermP c);

// The operand of t that continues a run of applications of t's own named
// head (Runs): the last, or else the first, when it is an application of
// the same name to as many arguments; -1 otherwise.
int run_operand(const TermP& t);

// The generic fold of a term.  Sub-terms are folded in a fixed order that
// callers may rely on: the arguments of an application (left to right)
// before its head, the else branch before the then branch before the
// condition, the second part of a sequence before the first.
template <class R>
struct TermFold {
    std::function<R(const Value&)> cte;
    std::function<R(R, std::vector<R>)> app;
    std::function<R(const std::string&, R)> abs;
    std::function<R(const std::string&)> id;
    std::function<R(R, R)> fby;
    std::function<R(R, R, R)> cond;
    std::function<R(R)> update;
    std::function<R()> nyi;
};

template <class R>
R foldterm(const TermFold<R>& f, const TermP& t) {
    Global::check_stack();
    switch (t->kind) {
        case TermKind::Nyi:
        case TermKind::CNil: return f.nyi();
        case TermKind::Cte: return f.cte(t->value);
        case TermKind::Id: return f.id(t->name);
        case TermKind::App: {
            std::vector<R> args;
            args.reserve(t->args.size());
            for (const TermP& x : t->args) args.push_back(foldterm(f, x));
            R h = foldterm(f, t->head());
            return f.app(std::move(h), std::move(args));
        }
        case TermKind::Abs: return f.abs(t->name, foldterm(f, t->body()));
        case TermKind::Cond: {
            R e = foldterm(f, t->else_branch());
            R th = foldterm(f, t->then_branch());
            R c = foldterm(f, t->cond());
            return f.cond(std::move(c), std::move(th), std::move(e));
        }
        case TermKind::Fby: {
            R b = foldterm(f, t->second());
            R a = foldterm(f, t->first());
            return f.fby(std::move(a), std::move(b));
        }
        case TermKind::Update: return f.update(foldterm(f, t->expr()));
        case TermKind::Run: return foldterm(f, expand_run(*t));
    }
    return f.nyi();
}

// Names under byte-wise order, shorter prefix first.
using StringSet = std::set<std::string>;

StringSet free_vars(const TermP& t);
// The names of the list that occur free in t, ascending, once each.
std::vector<std::string> appear_list(const std::vector<std::string>& names, const TermP& t);
// t with every free occurrence of the identifier x replaced by e.  There is
// no renaming: an abstraction of t that binds a free name of e captures it.
TermP subst_term(const std::string& x, const TermP& e, const TermP& t);

// '$delay applied to t.
TermP wrap_delay(const TermP& t);

// ------------------------------------------------------------- patterns

using Relation = std::optional<std::vector<Value>>;

enum class FieldSpecKind : uint8_t { FieldPresent, FieldAbsent, FieldType, FieldOther, FieldEqual, FieldNotEqual };
struct FieldSpec {
    FieldSpecKind kind = FieldSpecKind::FieldPresent;
    Value v;  // the last four forms
};
// One element of a record filter: an optional as-name, the field's name and its spec.
struct FilterElt {
    std::optional<std::string> as_name;
    std::string field;
    FieldSpec spec;
};
using Filter = std::vector<FilterElt>;

struct IterKind {
    enum Op : uint8_t { Star, Plus } op = Star;
    Relation relation;
    bool doubled = false;  // "**" / "++"
};

using Bindings = std::vector<std::pair<std::string, TermP>>;

enum class PatKind : uint8_t {
    NyiPat, Wildcard, NamedPat, CtePat, AsPat, CommaPat, UndefPat, DownPat,
    GuardedPat, BindingPat, OrPat, RecordPat, IterPat, NotPat,
};

struct Pattern;
using PatternP = Rc<Pattern>;

struct Pattern final : RcObj {
    PatKind kind;
    Value value;                         // CtePat
    int count = 1;                       // CtePat
    std::string name;                    // AsPat
    Relation relation;                   // CommaPat, UndefPat
    std::optional<std::string> as_name;  // CommaPat, UndefPat
    PatternP left, right;                // the sub-patterns (single ones in left)
    std::vector<std::string> names;      // UndefPat
    TermP guard;                         // GuardedPat
    Bindings bindings;                   // BindingPat
    Filter filters;                      // RecordPat
    IterKind iter;                       // IterPat

    explicit Pattern(PatKind k) : kind(k) {}
};

PatternP nyipat();
PatternP wildcard();
PatternP namedpat(PatternP p);
PatternP ctepat(Value v, int count);
PatternP aspat(std::string name, PatternP p);
PatternP var_pat(std::string name);  // AsPat over Wildcard
PatternP commapat(Relation rel, std::optional<std::string> as_name, PatternP l, PatternP r);
PatternP undefpat(Relation rel, std::optional<std::string> as_name, PatternP l, std::vector<std::string> names);
PatternP downpat(PatternP outer, PatternP inner);
PatternP guardedpat(PatternP p, TermP guard);
PatternP bindingpat(PatternP p, Bindings bs);
PatternP orpat(PatternP l, PatternP r);
PatternP recordpat(Filter f);
PatternP iterpat(IterKind k, PatternP p);
PatternP notpat(PatternP p);

// The fold of a pattern: the right (inner) sub-pattern is folded before the
// left (outer) one; NamedPat is transparent.
template <class R>
struct PatternFold {
    R nyipat;
    R wildcard;
    std::function<R(const Value&, int)> ctepat;
    std::function<R(const std::string&, R)> aspat;
    std::function<R(const Relation&, const std::optional<std::string>&, R, R)> commapat;
    std::function<R(const Relation&, const std::optional<std::string>&, R, const std::vector<std::string>&)> undefpat;
    std::function<R(R, R)> downpat;
    std::function<R(R, const TermP&)> guardedpat;
    std::function<R(R, const Bindings&)> bindingpat;
    std::function<R(R, R)> orpat;
    std::function<R(const Filter&)> recordpat;
    std::function<R(const IterKind&, R)> iterpat;
    std::function<R(R)> notpat;
};

template <class R>
R fold_pattern(const PatternFold<R>& f, const PatternP& p) {
    Global::check_stack();
    switch (p->kind) {
        case PatKind::NyiPat: return f.nyipat;
        case PatKind::Wildcard: return f.wildcard;
        case PatKind::NamedPat: return fold_pattern(f, p->left);
        case PatKind::CtePat: return f.ctepat(p->value, p->count);
        case PatKind::AsPat: return f.aspat(p->name, fold_pattern(f, p->left));
        case PatKind::CommaPat: {
            R r = fold_pattern(f, p->right);
            R l = fold_pattern(f, p->left);
            return f.commapat(p->relation, p->as_name, std::move(l), std::move(r));
        }
        case PatKind::UndefPat: return f.undefpat(p->relation, p->as_name, fold_pattern(f, p->left), p->names);
        case PatKind::DownPat: {
            R in = fold_pattern(f, p->right);
            R out = fold_pattern(f, p->left);
            return f.downpat(std::move(out), std::move(in));
        }
        case PatKind::GuardedPat: return f.guardedpat(fold_pattern(f, p->left), p->guard);
        case PatKind::BindingPat: return f.bindingpat(fold_pattern(f, p->left), p->bindings);
        case PatKind::OrPat: {
            R r = fold_pattern(f, p->right);
            R l = fold_pattern(f, p->left);
            return f.orpat(std::move(l), std::move(r));
        }
        case PatKind::RecordPat: return f.recordpat(p->filters);
        case PatKind::IterPat: return f.iterpat(p->iter, fold_pattern(f, p->left));
        case PatKind::NotPat: return f.notpat(fold_pattern(f, p->left));
    }
    return f.nyipat;
}

// The names a pattern binds, duplicates kept.
std::vector<std::string> pattern_vars(const PatternP& p);

// ------------------------------------------------------- named patterns

enum class NPatKind : uint8_t { NBlank, NCte, NComma, NUndef, NDown, NGuarded, NBinding, NOr, NRecord, NIter, NNot };

struct NamedPattern;
using NamedPatternP = Rc<NamedPattern>;

// A pattern whose every node carries the names under which its match is
// read (the first field of every form).
struct NamedPattern final : RcObj {
    NPatKind kind;
    std::vector<std::string> names;
    Value value;                          // NCte
    int count = 1;                        // NCte
    NamedPatternP expansion;              // NCte: the named chain of single constants
    Relation relation;                    // NComma, NUndef
    std::optional<std::string> dirname;   // NComma, NUndef
    NamedPatternP p, q;                   // sub-patterns (single ones in p)
    std::vector<std::string> undef_names; // NUndef
    TermP guard;                          // NGuarded
    Bindings bindings;                    // NBinding
    Filter spec;                          // NRecord
    IterKind iter;                        // NIter

    explicit NamedPattern(NPatKind k) : kind(k) {}
};

// The fold of a named pattern: every form's fields in order, sub-patterns
// replaced by their folded results (the later sub-pattern folded first).
template <class R>
struct NamedPatternFold {
    using Names = std::vector<std::string>;
    using OptName = std::optional<std::string>;
    std::function<R(const Names&)> blank;
    std::function<R(const Names&, const Value&, int, const NamedPatternP&)> constant;
    std::function<R(const Names&, const Relation&, const OptName&, R, R)> comma;
    std::function<R(const Names&, const Relation&, const OptName&, R, const Names&)> undef;
    std::function<R(const Names&, R, R)> down;
    std::function<R(const Names&, R, const TermP&)> guarded;
    std::function<R(const Names&, R, const Bindings&)> binding;
    std::function<R(const Names&, R, R)> or_;
    std::function<R(const Names&, const Filter&)> record;
    std::function<R(const Names&, const IterKind&, R)> iter;
    std::function<R(const Names&, R)> not_;
};

template <class R>
R fold_named_pattern(const NamedPatternFold<R>& f, const NamedPatternP& np) {
    Global::check_stack();
    const NamedPattern& n = *np;
    switch (n.kind) {
        case NPatKind::NBlank: return f.blank(n.names);
        case NPatKind::NCte: return f.constant(n.names, n.value, n.count, n.expansion);
        case NPatKind::NComma: {
            R r = fold_named_pattern(f, n.q);
            R l = fold_named_pattern(f, n.p);
            return f.comma(n.names, n.relation, n.dirname, std::move(l), std::move(r));
        }
        case NPatKind::NUndef: return f.undef(n.names, n.relation, n.dirname, fold_named_pattern(f, n.p), n.undef_names);
        case NPatKind::NDown: {
            R in = fold_named_pattern(f, n.q);
            R out = fold_named_pattern(f, n.p);
            return f.down(n.names, std::move(out), std::move(in));
        }
        case NPatKind::NGuarded: return f.guarded(n.names, fold_named_pattern(f, n.p), n.guard);
        case NPatKind::NBinding: return f.binding(n.names, fold_named_pattern(f, n.p), n.bindings);
        case NPatKind::NOr: {
            R r = fold_named_pattern(f, n.q);
            R l = fold_named_pattern(f, n.p);
            return f.or_(n.names, std::move(l), std::move(r));
        }
        case NPatKind::NRecord: return f.record(n.names, n.spec);
        case NPatKind::NIter: return f.iter(n.names, n.iter, fold_named_pattern(f, n.p));
        case NPatKind::NNot: return f.not_(n.names, fold_named_pattern(f, n.p));
    }
    return f.blank(n.names);
}

// ------------------------------------------------------- rule properties

using HostFn = std::function<Value(const Value&)>;
// Value -> count, keyed by the structural identity of values.
using SpeciesTable = Hash::Table<Value, int>;

struct RateExp {
    enum Kind : uint8_t { CExp, AExp } kind = CExp;
    TermP t;
};

struct Probability {
    enum Kind : uint8_t { ProbConst, ProbFunction, PExp, ProbCompiled } kind = ProbConst;
    double c = 1.0;  // ProbConst
    HostFn f;        // ProbFunction, ProbCompiled
    TermP t;         // PExp
};

enum class RuleItemKind : uint8_t {
    Additive, Abstract, FlatItem, PriorityItem, TraceItem, OnItem, RateItem, ProbabilityItem, DateItem,
};

struct RuleItem {
    RuleItemKind kind = RuleItemKind::Additive;
    bool noflat = false;          // FlatItem
    TermP term;                   // PriorityItem, TraceItem (optional), DateItem
    Value value;                  // OnItem
    RateExp rate;                 // RateItem
    Probability prob;             // ProbabilityItem

    explicit RuleItem(RuleItemKind k = RuleItemKind::Additive) : kind(k) {}
};

// The properties of one rule arrow.
struct RuleProperty final : RcObj {
    bool noflat = false;
    bool extra_1 = false;
    bool extra_2 = false;
    std::optional<Value> on_value;
    bool extra_4 = false;
    bool extra_5 = false;
    HostFn hook_6;
    int rate_kind = 0;  // 1: A (propensity), 2: C (rate constant)
    double extra_8 = 0.0;
    HostFn hook_9;
    TermP rate_term;
    HostFn rate_function;
    std::shared_ptr<SpeciesTable> required_species;     // null: none
    std::function<double(const SpeciesTable&)> a_gillespie_H;  // empty: none
    std::optional<Probability> probability;
    std::optional<TermP> date_term;
    Value date_function;
};
using RulePropertyP = Rc<RuleProperty>;

RulePropertyP emtpy_rule_property();
void compile_one_rp(RuleProperty& rp, const RuleItem& item);
RulePropertyP compile_rule_property(const std::vector<RuleItem>& items);

// One parsed transformation rule.
struct TransRule {
    std::optional<std::string> name;
    PatternP pattern;
    RulePropertyP props;
    TermP rhs;
};

// Start-up: registers the module and binds '$delay.
void init();

}  // namespace Terme
