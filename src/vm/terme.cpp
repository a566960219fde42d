/*
 * Builds the nodes of terms, patterns and rule properties, and runs the passes that read or
 * rewrite them. A term builder takes finished parts and notes on the new node which names are free
 * in it and whether a Run or an abstraction lies inside, so a term is made from the leaves up and
 * the notes hold as long as its parts stay unchanged. Sets of free names are shared between nodes,
 * with null for no names and one common object for too many. The passes for free variables and
 * pattern variables are tables of functions given to the generic folds, while substitution
 * recurses itself and rebuilds through the builders, which renews the notes. Rule properties start
 * from defaults that the parsed items then overwrite in order.
 */
#include "vm/terme.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <span>

#include "core/environnement.h"

namespace Terme {

// A field that pushes Term past the allocator's 128-byte class stops the build here.
static_assert(sizeof(Term) <= 128);

// The language constructs no member of the union by itself, so placement new starts the one that
// kind selects. As kind is const, that member stays the live one until the destructor ends it.
Term::Term(TermKind k) : kind(k) {
    if (k == TermKind::Run) new (&values) Rc<ValueArray>();
    else new (&value) Value();
}

// Ends the member the constructor started. Both must test kind the same way, or the wrong type
// would be destroyed and a reference count spoiled.
Term::~Term() {
    if (kind == TermKind::Run) values.~Rc<ValueArray>();
    else value.~Value();
}

namespace {

TermP make(TermKind k, Annot an) {
    TermP t(new Term(k));
    t->annot = std::move(an);
    return t;
}

using FreeNamesP = Rc<const FreeNames>;

// The hashes must come in increasing order without repeats, since the binary searches and merges
// rely on it. An empty list becomes the null set; 32 hashes are still stored, and 33 give many().
FreeNamesP of_hashes(std::vector<size_t> hs) {
    if (hs.empty()) return {};
    if (hs.size() > FreeNames::kMost) return FreeNames::many();
    auto* s = new FreeNames;
    s->hashes = std::move(hs);
    return FreeNamesP(s);
}

// Most nodes have the free names of one of their parts: they share its set.
FreeNamesP set_union(const FreeNamesP& x, const FreeNamesP& y) {
    if (!y || x == y) return x;
    if (!x) return y;
    // This test must precede the merge: many() holds an empty vector, so merging with it would
    // look like adding no names at all.
    if (x == FreeNames::many() || y == FreeNames::many()) return FreeNames::many();
    std::vector<size_t> u;
    u.reserve(x->hashes.size() + y->hashes.size());
    std::set_union(x->hashes.begin(), x->hashes.end(), y->hashes.begin(), y->hashes.end(), std::back_inserter(u));
    // A union no larger than x means that y added nothing, so x's set is shared: {1, 4, 7} with
    // {4} has three hashes, as x does. The next line does the same for y.
    if (u.size() == x->hashes.size()) return x;
    if (u.size() == y->hashes.size()) return y;
    return of_hashes(std::move(u));
}

// Taking a name out of many() leaves many(), because the names it stands for are not recorded.
// When h is absent the same set is returned without allocating; when h was the last hash,
// of_hashes gives the null set.
FreeNamesP without(const FreeNamesP& x, size_t h) {
    if (!x || x == FreeNames::many() || !std::binary_search(x->hashes.begin(), x->hashes.end(), h)) return x;
    std::vector<size_t> rest;
    rest.reserve(x->hashes.size() - 1);
    for (size_t e : x->hashes)
        if (e != h) rest.push_back(e);
    return of_hashes(std::move(rest));
}

FreeNamesP named(const std::string& name) { return of_hashes({name_hash(name)}); }

// t notes what part notes.
void note(Term& t, const TermP& part) {
    // An absent part, such as the base of a run from the right, adds nothing.
    if (!part) return;
    t.free_names = set_union(t.free_names, part->free_names);
    t.has_run = t.has_run || part->has_run;
    t.has_abs = t.has_abs || part->has_abs;
}

TermP shared_constant(TermKind k) {
    Term* t = new Term(k);
    t->make_immortal();
    return TermP(t);
}

PatternP shared_pattern(PatKind k) {
    Pattern* p = new Pattern(k);
    p->make_immortal();
    return PatternP(p);
}

PatternP pat(PatKind k) { return PatternP(new Pattern(k)); }

}  // namespace

TermP nyi() {
    static TermP t = shared_constant(TermKind::Nyi);
    return t;
}

TermP cnil() {
    static TermP t = shared_constant(TermKind::CNil);
    return t;
}

const Rc<const FreeNames>& FreeNames::many() {
    // The holder is allocated and never deleted, so the reference stays valid while other statics
    // are destroyed at exit. The set is recognised by its address, so there must be just one.
    static const FreeNamesP& m = *new FreeNamesP([] {
        auto* s = new FreeNames;
        s->make_immortal();
        return s;
    }());
    return m;
}

// std::hash promises equal results only within one execution, so these values must not be stored
// for a later one.
size_t name_hash(std::string_view name) { return std::hash<std::string_view>{}(name); }

// True does not prove that the name occurs: many() answers true for any hash, and two different
// names may share one.
bool may_be_free(const Rc<const FreeNames>& set, size_t h) {
    if (!set) return false;
    return set == FreeNames::many() || std::binary_search(set->hashes.begin(), set->hashes.end(), h);
}

TermP cte(Value v, Annot an) {
    TermP t = make(TermKind::Cte, std::move(an));
    t->value = std::move(v);
    return t;
}

TermP id(std::string name, Annot an) {
    TermP t = make(TermKind::Id, std::move(an));
    // The name is hashed before the next line moves it away.
    t->free_names = named(name);
    t->name = std::move(name);
    return t;
}

// The head is noted like the arguments, so an operator's own name counts among the free names of
// its application.
TermP app(TermP head, std::vector<TermP> args, Annot an) {
    TermP t = make(TermKind::App, std::move(an));
    t->a = std::move(head);
    t->args = std::move(args);
    note(*t, t->a);
    for (const TermP& x : t->args) note(*t, x);
    return t;
}

TermP abs(std::string param, TermP body, Annot an) {
    TermP t = make(TermKind::Abs, std::move(an));
    t->name = std::move(param);
    t->a = std::move(body);
    // The body must not be null. Its set is shared as it is when the parameter does not occur in
    // it, as in a constant function.
    t->free_names = without(t->a->free_names, name_hash(t->name));
    t->has_run = t->a->has_run;
    t->has_abs = true;
    return t;
}

TermP cond(TermP c, TermP th, TermP e, Annot an) {
    TermP t = make(TermKind::Cond, std::move(an));
    t->a = std::move(c);
    t->b = std::move(th);
    t->c = std::move(e);
    note(*t, t->a);
    note(*t, t->b);
    note(*t, t->c);
    return t;
}

TermP fby(TermP a, TermP b, Annot an) {
    TermP t = make(TermKind::Fby, std::move(an));
    t->a = std::move(a);
    t->b = std::move(b);
    note(*t, t->a);
    note(*t, t->b);
    return t;
}

TermP update(std::string name, TermP e, Annot an) {
    TermP t = make(TermKind::Update, std::move(an));
    // The assigned name counts as free here, unlike in free_vars: an update of x with a constant
    // has x in free_names, yet free_vars gives the empty set.
    t->free_names = named(name);
    t->name = std::move(name);
    t->a = std::move(e);
    note(*t, t->a);
    return t;
}

// The annotation is copied into both nodes; moving it into one argument could empty it before the
// other is evaluated, as the order of arguments is not fixed.
TermP op_apply1(Annot an, const std::string& name, TermP a) { return app(id(name, an), {std::move(a)}, an); }
TermP op_apply2(Annot an, const std::string& name, TermP a, TermP b) {
    return app(id(name, an), {std::move(a), std::move(b)}, an);
}
TermP op_apply3(Annot an, const std::string& name, TermP a, TermP b, TermP c) {
    return app(id(name, an), {std::move(a), std::move(b), std::move(c)}, an);
}
TermP fct_apply1(Annot an, TermP f, TermP a) { return app(std::move(f), {std::move(a)}, std::move(an)); }
TermP fct_apply2(Annot an, TermP f, TermP a, TermP b) {
    return app(std::move(f), {std::move(a), std::move(b)}, std::move(an));
}
TermP fct_apply3(Annot an, TermP f, TermP a, TermP b, TermP c) {
    return app(std::move(f), {std::move(a), std::move(b), std::move(c)}, std::move(an));
}

TermP run(TermP head, Rc<ValueArray> values, TermP base) {
    TermP t = make(TermKind::Run, {});
    t->a = std::move(head);
    t->b = std::move(base);
    t->values = std::move(values);
    note(*t, t->a);
    note(*t, t->b);
    // Set after the notes, which would leave it false for a plain head and base. The values are
    // constants and bring no free names.
    t->has_run = true;
    return t;
}

TermP expand_run(const Term& t) {
    const ValueRun& vs = t.values->elems;
    // From the left, base b with values 1, 2, 3 gives head(head(head(b, 1), 2), 3).
    if (t.b) {
        TermP acc = t.b;
        for (const Value& v : vs) acc = app(t.a, {std::move(acc), cte(v)});
        return acc;
    }
    TermP acc = cte(vs.back());
    // The last value is already in acc, so the walk starts one before it: with 1, 2, 3 the index
    // takes 1, then 0, giving head(1, head(2, 3)). The test compares before it decrements, so the
    // body never sees the unsigned index wrapped.
    for (size_t i = vs.size() - 1; i-- > 0;) acc = app(t.a, {cte(vs[i]), std::move(acc)});
    return acc;
}

int run_operand(const TermP& t) {
    if (t->kind != TermKind::App || t->args.size() < 2 || t->a->kind != TermKind::Id) return -1;
    auto same = [&](const TermP& x) {
        // The parser's runs share their head.
        return x->kind == TermKind::App && x->args.size() == t->args.size() &&
               (x->a == t->a || (x->a->kind == TermKind::Id && x->a->name == t->a->name));
    };
    // The last operand wins when both ends qualify. For join(e1, join(e2, e3)) the answer is 1,
    // and for the inner node, if e2 and e3 are not joins, it is -1, which ends the run.
    if (same(t->args.back())) return static_cast<int>(t->args.size()) - 1;
    if (same(t->args.front())) return 0;
    return -1;
}

// ------------------------------------------------------------ free names

namespace {

// The union of the sets, the smaller ones added to the largest: along a
// nest of applications (a long sum) each name is then copied a logarithmic
// number of times, not once per level.
StringSet join(StringSet first, std::span<StringSet> rest) {
    auto largest = std::max_element(rest.begin(), rest.end(),
                                    [](const StringSet& a, const StringSet& b) { return a.size() < b.size(); });
    // The swap leaves the old first set in the larger one's slot, so the loop below still adds it:
    // one name against a thousand costs one insertion. With an empty rest, max_element returns the
    // end and nothing is swapped.
    if (largest != rest.end() && largest->size() > first.size()) std::swap(first, *largest);
    for (const StringSet& s : rest) first.insert(s.begin(), s.end());
    return first;
}

}  // namespace

StringSet free_vars(const TermP& t) {
    // The table is built on the first call and reused by later ones.
    static const TermFold<StringSet> fv = [] {
        TermFold<StringSet> f;
        f.cte = [](const Value&) { return StringSet{}; };
        f.app = [](StringSet h, std::vector<StringSet> args) { return join(std::move(h), args); };
        f.abs = [](const std::string& x, StringSet b) {
            b.erase(x);
            return b;
        };
        f.id = [](const std::string& x) { return StringSet{x}; };
        f.fby = [](StringSet a, StringSet b) { return join(std::move(a), std::span(&b, 1)); };
        f.cond = [](StringSet c, StringSet th, StringSet e) {
            StringSet branches[] = {std::move(th), std::move(e)};
            return join(std::move(c), branches);
        };
        // The fold hands over just the result of the expression, so the assigned name is not
        // counted.
        f.update = [](StringSet e) { return e; };
        f.nyi = [] { return StringSet{}; };
        return f;
    }();
    return foldterm(fv, t);
}

std::vector<std::string> appear_list(const std::vector<std::string>& names, const TermP& t) {
    StringSet fv = free_vars(t);
    // Copying the list into a set sorts it and drops repeats: b, a, b gives a, b when both are
    // free.
    StringSet wanted(names.begin(), names.end());
    std::vector<std::string> out;
    for (const std::string& n : wanted)
        if (fv.count(n)) out.push_back(n);
    return out;
}

// ---------------------------------------------------------- substitution

TermP subst_term(const std::string& x, const TermP& e, const TermP& t) {
    // Each level of nesting is one call deeper, so the stack is checked before going down. Nodes
    // with parts are rebuilt even where x does not occur.
    Global::check_stack();
    switch (t->kind) {
        case TermKind::Nyi:
        case TermKind::CNil: return t;
        case TermKind::Cte: return cte(t->value, t->annot);
        // The replacement is e itself, shared between occurrences and keeping its own annotation.
        case TermKind::Id: return t->name == x ? e : t;
        case TermKind::App: {
            std::vector<TermP> args;
            args.reserve(t->args.size());
            for (const TermP& a : t->args) args.push_back(subst_term(x, e, a));
            TermP h = subst_term(x, e, t->head());
            return app(std::move(h), std::move(args), t->annot);
        }
        case TermKind::Abs:
            // The parameter hides x, so the body is kept as it stands.
            if (t->name == x) return abs(t->name, t->body(), t->annot);
            return abs(t->name, subst_term(x, e, t->body()), t->annot);
        case TermKind::Cond: {
            // Separate statements fix the order, else branch first as in foldterm; as arguments of
            // one call they could be evaluated in any order.
            TermP el = subst_term(x, e, t->else_branch());
            TermP th = subst_term(x, e, t->then_branch());
            TermP c = subst_term(x, e, t->cond());
            return cond(std::move(c), std::move(th), std::move(el), t->annot);
        }
        case TermKind::Fby: {
            TermP b = subst_term(x, e, t->second());
            TermP a = subst_term(x, e, t->first());
            return fby(std::move(a), std::move(b), t->annot);
        }
        // An assignment to x keeps its target: with 3 for x, x := x + 1 becomes x := 3 + 1.
        case TermKind::Update: return update(t->name, subst_term(x, e, t->expr()), t->annot);
        // The head or the base may hold x, so the run is expanded first; the result is nested
        // applications, not a Run.
        case TermKind::Run: return subst_term(x, e, expand_run(*t));
    }
    return t;
}

TermP wrap_delay(const TermP& t) {
    // Every read and write of a let's names goes through '$delay: one
    // identifier serves them all, so a nest of lets holds no copy per name.
    static const TermP& delay = *new TermP([] {
        TermP d = id("'$delay");
        d->make_immortal();
        return d;
    }());
    // The shared head puts '$delay among the free names of each wrapped term.
    return app(delay, {t});
}

// -------------------------------------------------------------- patterns

PatternP nyipat() {
    static PatternP p = shared_pattern(PatKind::NyiPat);
    return p;
}

PatternP wildcard() {
    static PatternP p = shared_pattern(PatKind::Wildcard);
    return p;
}

PatternP namedpat(PatternP q) {
    PatternP p = pat(PatKind::NamedPat);
    p->left = std::move(q);
    return p;
}

PatternP ctepat(Value v, int count) {
    PatternP p = pat(PatKind::CtePat);
    p->value = std::move(v);
    p->count = count;
    return p;
}

PatternP aspat(std::string name, PatternP q) {
    PatternP p = pat(PatKind::AsPat);
    p->name = std::move(name);
    p->left = std::move(q);
    return p;
}

PatternP var_pat(std::string name) { return aspat(std::move(name), wildcard()); }

PatternP commapat(Relation rel, std::optional<std::string> as_name, PatternP l, PatternP r) {
    PatternP p = pat(PatKind::CommaPat);
    p->relation = std::move(rel);
    p->as_name = std::move(as_name);
    p->left = std::move(l);
    p->right = std::move(r);
    return p;
}

PatternP undefpat(Relation rel, std::optional<std::string> as_name, PatternP l, std::vector<std::string> names) {
    PatternP p = pat(PatKind::UndefPat);
    p->relation = std::move(rel);
    p->as_name = std::move(as_name);
    p->left = std::move(l);
    p->names = std::move(names);
    return p;
}

PatternP downpat(PatternP outer, PatternP inner) {
    PatternP p = pat(PatKind::DownPat);
    p->left = std::move(outer);
    p->right = std::move(inner);
    return p;
}

PatternP guardedpat(PatternP q, TermP guard) {
    PatternP p = pat(PatKind::GuardedPat);
    p->left = std::move(q);
    p->guard = std::move(guard);
    return p;
}

PatternP bindingpat(PatternP q, Bindings bs) {
    PatternP p = pat(PatKind::BindingPat);
    p->left = std::move(q);
    p->bindings = std::move(bs);
    return p;
}

PatternP orpat(PatternP l, PatternP r) {
    PatternP p = pat(PatKind::OrPat);
    p->left = std::move(l);
    p->right = std::move(r);
    return p;
}

PatternP recordpat(Filter f) {
    PatternP p = pat(PatKind::RecordPat);
    p->filters = std::move(f);
    return p;
}

PatternP iterpat(IterKind k, PatternP q) {
    PatternP p = pat(PatKind::IterPat);
    p->iter = std::move(k);
    p->left = std::move(q);
    return p;
}

PatternP notpat(PatternP q) {
    PatternP p = pat(PatKind::NotPat);
    p->left = std::move(q);
    return p;
}

std::vector<std::string> pattern_vars(const PatternP& p) {
    using Names = std::vector<std::string>;
    // In the result a node's own names precede those of its sub-patterns: a comma pattern named xs
    // over variables a and b gives xs, a, b.
    static const PatternFold<Names> pv = [] {
        auto cat = [](Names a, const Names& b) {
            a.insert(a.end(), b.begin(), b.end());
            return a;
        };
        PatternFold<Names> f;
        f.nyipat = {};
        f.wildcard = {};
        f.ctepat = [](const Value&, int) { return Names{}; };
        f.aspat = [cat](const std::string& x, Names q) { return cat(Names{x}, q); };
        f.commapat = [cat](const Relation&, const std::optional<std::string>& as, Names l, Names r) {
            Names out;
            if (as) out.push_back(*as);
            return cat(cat(std::move(out), l), r);
        };
        // The undefined names come last, after the optional as-name and the names of the left
        // pattern.
        f.undefpat = [cat](const Relation&, const std::optional<std::string>& as, Names l, const Names& names) {
            Names out;
            if (as) out.push_back(*as);
            return cat(cat(std::move(out), l), names);
        };
        f.downpat = [cat](Names a, Names b) { return cat(std::move(a), b); };
        f.guardedpat = [](Names q, const TermP&) { return q; };
        // The bound names come before those of the pattern: bindings u and v over variable a give
        // u, v, a. The bound terms are not searched.
        f.bindingpat = [cat](Names q, const Bindings& bs) {
            Names out;
            for (const auto& b : bs) out.push_back(b.first);
            return cat(std::move(out), q);
        };
        // A name bound on both sides of an alternative appears twice.
        f.orpat = [cat](Names a, Names b) { return cat(std::move(a), b); };
        f.recordpat = [](const Filter& fl) {
            Names out;
            // The elements are read backwards, so as-names p then q come out as q, p; elements
            // without one are skipped.
            for (auto it = fl.rbegin(); it != fl.rend(); ++it)
                if (it->as_name) out.push_back(*it->as_name);
            return out;
        };
        f.iterpat = [](const IterKind&, Names q) { return q; };
        f.notpat = [](Names q) { return q; };
        return f;
    }();
    return fold_pattern(pv, p);
}

// ------------------------------------------------------- rule properties

namespace {

// A stand-by for rules without a rate: building the term is harmless, and the error comes when the
// function is applied.
const Value& no_rate_term_function() {
    static Value f = Valeur::fun_1([](const Value&) -> Value {
        throw Global::Erreur("Terme: empty_rule_property: no term for a gillespie strategy application");
    });
    return f;
}

const Value& no_date_function() {
    // Unlike the rate default, this one returns an undefined value instead of throwing.
    static Value f =
        Valeur::fun_1([](const Value&) { return Value::undef("Terme: empty_rule_property: no compiled date"); });
    return f;
}

Value identity(const Value& v) { return v; }

}  // namespace

// Each call allocates a new record, because compile_one_rp writes into it; sharing one would carry
// settings from rule to rule.
RulePropertyP emtpy_rule_property() {
    RulePropertyP rp(new RuleProperty);
    rp->hook_6 = identity;
    rp->hook_9 = identity;
    rp->rate_term = cte(no_rate_term_function());
    rp->rate_function = identity;
    Probability p;
    p.kind = Probability::ProbConst;
    p.c = 1.0;
    rp->probability = p;
    rp->date_function = no_date_function();
    return rp;
}

// A handled kind returns from the switch; leaving it by break leads to the error below. A second
// item of the same kind overwrites the first.
void compile_one_rp(RuleProperty& rp, const RuleItem& item) {
    switch (item.kind) {
        case RuleItemKind::FlatItem: rp.noflat = item.noflat; return;
        case RuleItemKind::OnItem: rp.on_value = item.value; return;
        case RuleItemKind::RateItem:
            // An AExp rate gives 1 and a CExp rate gives 2; the field keeps its initial 0 when a
            // rule has no rate item.
            rp.rate_kind = item.rate.kind == RateExp::AExp ? 1 : 2;
            rp.rate_term = item.rate.t;
            return;
        case RuleItemKind::ProbabilityItem: rp.probability = item.prob; return;
        // Stores the term alone; date_function keeps its default here.
        case RuleItemKind::DateItem: rp.date_term = item.term; return;
        case RuleItemKind::PriorityItem:
        case RuleItemKind::TraceItem:
        case RuleItemKind::Additive:
        case RuleItemKind::Abstract: break;
    }
    throw Global::Erreur("Terme: compile_one_rp: Not yet REimplemented");
}

RulePropertyP compile_rule_property(const std::vector<RuleItem>& items) {
    RulePropertyP rp = emtpy_rule_property();
    // Order matters, as the last of two items of one kind wins. An unsupported item throws, and
    // the counted pointer then releases the partly filled record.
    for (const RuleItem& it : items) compile_one_rp(*rp, it);
    return rp;
}

void init() {
    Global::register_version("$RCSfile: terme.cpp,v $", "$Revision: 1.12 $", "$Date: 2014-02-27 09:21:01 $");
    // Binds the name that wrap_delay uses as its head. The function returns its argument, so the
    // wrapping leaves the value as it was.
    Environnement::addenv_unique("'$delay", true, Valeur::fun_1(identity));
}

}  // namespace Terme
