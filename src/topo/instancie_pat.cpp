/*
 * Turns a parsed pattern into a chain of matcher objects, and rewrites the terms of a rule so that
 * they read its variables by slot number. namepat puts names on the pattern tree, pattern_var
 * lists them, indexation numbers them, and instancie_pattern_gen builds the matchers from the last
 * part back to the first, each holding its continuation. Guards and local definitions go through
 * compile_term, which replaces variables by calls of the accessor kRuleEnv and compiles the
 * result. While a SharedCompilations is alive on the thread, compile_term reuses what it made
 * earlier for the same term. Names must have a slot before matchers are generated, since a missing
 * one is an internal error.
 */
#include "topo/instancie_pat.h"

#include <algorithm>
#include <cstdio>

#include "core/failure.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/printer.h"
#include "topo/pure_guard.h"
#include "vm/combinatorise.h"
#include "vm/compile.h"
#include "vm/rule_code.h"

namespace Instancie_pat {

using Terme::NamedPattern;
using Terme::NamedPatternP;
using Terme::NPatKind;
using Terme::PatKind;
using Terme::PatternP;
using Terme::TermKind;
using Terme::TermP;

namespace {

NamedPatternP node(NPatKind k, Names names) {
    NamedPatternP n(new NamedPattern(k));
    n->names = std::move(names);
    return n;
}

// The wrapper carries no name of its own; one_pat_var looks through it to the pattern below.
NamedPatternP negation(NamedPatternP p) {
    NamedPatternP n = node(NPatKind::NNot, {});
    n->p = std::move(p);
    return n;
}

// v, (v, (v, ...)): count single constants joined by plain steps.
PatternP expand_step(const Value& v, int count) {
    // Built from the right: with count 3 the loop runs twice and gives (v, (v, v)). A count below
    // 1 would still give one v, which is why namepat rejects such counts before it calls this.
    PatternP chain = Terme::ctepat(v, 1);
    for (int i = 1; i < count; ++i) chain = Terme::commapat(std::nullopt, std::nullopt, Terme::ctepat(v, 1), chain);
    return chain;
}

Names cat(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// ---- naming ----

NamedPatternP namepattern(const PatternP& p) { return namepat(false, false, {}, p); }

// Three things travel down the recursion. negated is handed on by the composite patterns and
// becomes an NNot node around wildcards, single constants and records. need asks for a name on
// parts that have none. given holds the names collected from the enclosing as clauses, and goes to
// the node that stands for the whole named match, not to its parts.
NamedPatternP namepat(bool negated, bool need, const Names& given, const PatternP& p) {
    // The recursion is as deep as the pattern, and a repeated constant adds one level for each
    // copy that expand_step chains.
    Global::check_stack();
    // The given names, or a generated one when the enclosing construct
    // reads this match and nobody named it; each call draws anew.
    auto newname = [&]() -> Names {
        if (need && given.empty()) return {Global::fresh_name("$patvar")};
        return given;
    };
    switch (p->kind) {
        case PatKind::NyiPat: throw Global::Erreur("Error: Sorry: pattern not yet implemented");
        case PatKind::Wildcard: {
            NamedPatternP b = node(NPatKind::NBlank, newname());
            return negated ? negation(b) : b;
        }
        // No node is made for this wrapper: the pattern inside takes its place, with the same
        // flags and names.
        case PatKind::NamedPat: return namepat(negated, need, given, p->left);
        case PatKind::CtePat: {
            if (p->count < 1)
                throw Global::Erreur("Error: a repeated constant needs a count of at least 1 (the count is " +
                                     std::to_string(p->count) + ")");
            if (p->count == 1) {
                // With need set and nothing given, the two calls draw two different names, one for
                // the inner blank and one for the constant. With a given name both nodes carry the
                // same one, and append_pattern_vars lists it once.
                Names n1 = newname();
                Names n2 = newname();
                NamedPatternP c = node(NPatKind::NCte, n2);
                c->value = p->value;
                c->count = 1;
                c->expansion = node(NPatKind::NBlank, n1);
                return negated ? negation(c) : c;
            }
            // Drawn once and passed down as given, so the node and the outermost comma of its
            // expansion share the same name. A second draw would give them different slots.
            Names n = newname();
            NamedPatternP e = namepat(negated, need, n, expand_step(p->value, p->count));
            // The negated form has no NCte node around it, only the expansion with the negation on
            // each constant: v repeated 3 times becomes (~v, (~v, ~v)).
            if (negated) return e;
            NamedPatternP c = node(NPatKind::NCte, n);
            c->value = p->value;
            c->count = p->count;
            c->expansion = e;
            return c;
        }
        // The inner name comes first: for (p as x) as y the outer call passes [y] down and the
        // inner one [x, y]. need becomes true for everything below, because the update_pattern of
        // a named sequence asks one_pat_var for a name of each part.
        case PatKind::AsPat: return namepat(negated, true, cat({p->name}, given), p->left);
        case PatKind::CommaPat: {
            // The right part is named before the left one and the node itself comes last, so
            // generated names are drawn in that order. The parts get an empty given list; the
            // given names belong to the whole sequence.
            NamedPatternP q = namepat(negated, need, {}, p->right);
            NamedPatternP l = namepat(negated, need, {}, p->left);
            NamedPatternP c = node(NPatKind::NComma, newname());
            c->relation = p->relation;
            c->dirname = p->as_name;
            c->p = l;
            c->q = q;
            return c;
        }
        case PatKind::UndefPat: {
            // The undefined neighbour needs a name of its own under need, since the generator
            // reads undef_names.front() when the whole construct is named.
            Names u = (need && p->names.empty()) ? Names{Global::fresh_name("$patvar")} : p->names;
            NamedPatternP l = namepat(negated, need, {}, p->left);
            NamedPatternP c = node(NPatKind::NUndef, newname());
            c->relation = p->relation;
            c->dirname = p->as_name;
            c->p = l;
            c->undef_names = std::move(u);
            return c;
        }
        case PatKind::DownPat: {
            // The right pattern describes the inside of the element and stays positive even when
            // negated is set. The left one, which matches the element itself, always gets need, so
            // that its matcher has a variable to hand to down_pattern.
            NamedPatternP in = namepat(false, need, {}, p->right);
            NamedPatternP out = namepat(negated, true, {}, p->left);
            NamedPatternP c = node(NPatKind::NDown, newname());
            c->p = out;
            c->q = in;
            return c;
        }
        case PatKind::GuardedPat: {
            // Guarded and binding nodes stay nameless and pass the given names to the pattern
            // below them; one_pat_var goes down through them to find those names again.
            NamedPatternP c = node(NPatKind::NGuarded, {});
            c->p = namepat(negated, need, given, p->left);
            c->guard = p->guard;
            return c;
        }
        case PatKind::BindingPat: {
            NamedPatternP c = node(NPatKind::NBinding, {});
            c->p = namepat(negated, need, given, p->left);
            c->bindings = p->bindings;
            return c;
        }
        case PatKind::OrPat: {
            NamedPatternP r = namepat(negated, need, {}, p->right);
            NamedPatternP l = namepat(negated, need, {}, p->left);
            // The names sit on the choice itself and not on its alternatives, so they are the same
            // whichever alternative matches.
            NamedPatternP c = node(NPatKind::NOr, newname());
            c->p = l;
            c->q = r;
            return c;
        }
        case PatKind::RecordPat: {
            NamedPatternP c = node(NPatKind::NRecord, newname());
            c->spec = p->filters;
            return negated ? negation(c) : c;
        }
        case PatKind::IterPat: {
            NamedPatternP body = namepat(negated, need, {}, p->left);
            NamedPatternP c = node(NPatKind::NIter, newname());
            c->iter = p->iter;
            c->p = body;
            return c;
        }
        case PatKind::NotPat: return namepat(true, true, given, p->left);
    }
    throw Global::Erreur("Error: Sorry: pattern not yet implemented");
}

namespace {

// The variables of np appended to out: one walk that appends, so that a
// pattern of n variables takes time linear in n.
void append_pattern_vars(const NamedPatternP& np, Names& out) {
    Global::check_stack();
    const NamedPattern& n = *np;
    auto add = [&out](const Names& names) { out.insert(out.end(), names.begin(), names.end()); };
    // The order of appending matters: indexation numbers the names by their place in this list, so
    // moving a line here changes the slots.
    switch (n.kind) {
        case NPatKind::NBlank: add(n.names); return;
        case NPatKind::NCte: {
            // A run of constants names each variable once, at its first place.
            Names all = n.names;
            // The names of the node and of its expansion are gathered apart, then copied without
            // repeats. The search begins at start, so it only compares names of this run: a name
            // already listed by an earlier part of the pattern is appended again.
            append_pattern_vars(n.expansion, all);
            const size_t start = out.size();
            for (const std::string& x : all)
                if (std::find(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), x) == out.end())
                    out.push_back(x);
            return;
        }
        case NPatKind::NComma:
            if (n.dirname) out.push_back(*n.dirname);
            add(n.names);
            append_pattern_vars(n.p, out);
            append_pattern_vars(n.q, out);
            return;
        case NPatKind::NUndef:
            if (n.dirname) out.push_back(*n.dirname);
            add(n.names);
            append_pattern_vars(n.p, out);
            add(n.undef_names);
            return;
        case NPatKind::NDown:
        case NPatKind::NOr:
            add(n.names);
            append_pattern_vars(n.p, out);
            append_pattern_vars(n.q, out);
            return;
        case NPatKind::NGuarded:
        case NPatKind::NNot:
        case NPatKind::NIter:
            add(n.names);
            append_pattern_vars(n.p, out);
            return;
        case NPatKind::NBinding:
            add(n.names);
            // The locally defined names need slots too, since compile_binding looks each of them
            // up.
            for (const auto& b : n.bindings) out.push_back(b.first);
            append_pattern_vars(n.p, out);
            return;
        case NPatKind::NRecord:
            // Only the filters with an as name contribute, taken from the last to the first.
            for (auto it = n.spec.rbegin(); it != n.spec.rend(); ++it)
                if (it->as_name) out.push_back(*it->as_name);
            add(n.names);
            return;
    }
}

}  // namespace

Names pattern_var(const NamedPatternP& np) {
    Names out;
    append_pattern_vars(np, out);
    return out;
}

// Gives the first name of the match, looking through guards, bindings and negations, which namepat
// leaves without names. It throws on a part that was named without need and had no name in the
// source.
std::string one_pat_var(const NamedPatternP& p) {
    switch (p->kind) {
        case NPatKind::NGuarded:
        case NPatKind::NBinding:
        case NPatKind::NNot: return one_pat_var(p->p);
        default: break;
    }
    if (p->names.empty())
        throw Global::Erreur(Global::internal_error("Instancie_pat.one_pat_var", "a sub-pattern without a name"));
    return p->names.front();
}

// Slots start at 1 and follow the order of vars, while the pairs are listed backwards: [x, y]
// gives (y, 2), (x, 1), ('self, 0), (self, 0). Slot 0 is kept for the collection, and its pairs
// come last, behind a pattern variable that has the same name. A repeated name keeps one pair for
// each place, the later one in front.
VarIndex indexation(const Names& vars) {
    VarIndex index;
    index.reserve(vars.size() + 2);
    for (size_t i = vars.size(); i-- > 0;) index.emplace_back(vars[i], static_cast<int>(i + 1));
    index.emplace_back("'self", 0);
    index.emplace_back("self", 0);
    return index;
}

void trace_index(const VarIndex& index) {
    if (!Global::trace_opt) return;
    std::printf("____ indexations des variables:\n");
    for (const auto& [name, slot] : index) std::printf("\t%s -> %d\n", name.c_str(), slot);
}

namespace {

[[noreturn]] void no_slot(const std::string& name) {
    throw Global::Erreur(Global::internal_error("Instancie_pat.indexvar", "the name " + name + " has no slot"));
}

// Serves both index forms: the type of where selects the slot_of overload, and a name without a
// slot throws.
template <class Where>
Slots slots_of(const Where& where, const Names& names) {
    Slots out;
    out.reserve(names.size());
    for (const std::string& n : names) out.push_back(slot_of(where, n));
    return out;
}

}  // namespace

int slot_of(const VarIndex& index, const std::string& name) {
    if (std::optional<int> s = Rebind::lookup(index, name)) return *s;
    no_slot(name);
}

Slots indexvar(const VarIndex& index, const Names& names) { return slots_of(index, names); }

int slot_of(const SlotTable& table, const std::string& name) {
    if (std::optional<int> s = table.find(name)) return *s;
    no_slot(name);
}

Slots indexvar(const SlotTable& table, const Names& names) { return slots_of(table, names); }

// Free names without a slot, such as global functions, are dropped here. The result can therefore
// go through indexvar, which would throw on them.
Names read_vars(const SlotTable& table, const TermP& t) {
    Names out;
    for (const std::string& x : Terme::free_vars(t))
        if (table.find(x)) out.push_back(x);
    return out;
}

std::string print_string_list(const Names& l) {
    std::string s;
    for (const std::string& x : l) s += x + " ";
    return s;
}

// A text for display, not one to parse again: constants, guards and record filters are shown by a
// fixed word. A wildcard named x gives "_ as [ x ]".
std::string string_of_named_pattern(const NamedPatternP& np) {
    const NamedPattern& n = *np;
    std::string as = " as [ " + print_string_list(n.names) + "]";
    switch (n.kind) {
        case NPatKind::NBlank: return "_" + as;
        case NPatKind::NCte:
            if (n.count == 1) return "cte" + as;
            return "cteP (== " + string_of_named_pattern(n.expansion) + ")" + as;
        case NPatKind::NComma: return "(" + string_of_named_pattern(n.p) + ", " + string_of_named_pattern(n.q) + ")" + as;
        case NPatKind::NUndef:
            return "(" + string_of_named_pattern(n.p) + ", <undef> as [ " + print_string_list(n.undef_names) + "])" +
                   as;
        case NPatKind::NDown: return "(" + string_of_named_pattern(n.p) + "\\/ " + string_of_named_pattern(n.q) + ")" + as;
        case NPatKind::NGuarded: return "(" + string_of_named_pattern(n.p) + ") / guard" + as;
        case NPatKind::NBinding: return "(" + string_of_named_pattern(n.p) + ") with some_local_definitions" + as;
        case NPatKind::NOr:
            return "((" + string_of_named_pattern(n.p) + ") | (" + string_of_named_pattern(n.q) + "))" + as;
        case NPatKind::NRecord: return "record" + as;
        case NPatKind::NIter: return "(" + string_of_named_pattern(n.p) + ")*" + as;
        case NPatKind::NNot: return "~ (" + string_of_named_pattern(n.p) + ")" + as;
    }
    return as;
}

// The least number of places a match can take. For (_, (a | (b, c))) it is 1 + min(1, 2) = 2. A
// repetition counts its body once for Plus and 0 for the other operators, an undefined neighbour
// adds 1, and a nested pattern counts only its outer part.
int minimal_taken(const NamedPatternP& np) {
    const NamedPattern& n = *np;
    switch (n.kind) {
        case NPatKind::NBlank:
        case NPatKind::NRecord: return 1;
        case NPatKind::NCte: return n.count;
        case NPatKind::NComma: return minimal_taken(n.p) + minimal_taken(n.q);
        case NPatKind::NUndef: return minimal_taken(n.p) + 1;
        case NPatKind::NDown: return minimal_taken(n.p);
        case NPatKind::NGuarded:
        case NPatKind::NBinding: return minimal_taken(n.p);
        case NPatKind::NOr: return std::min(minimal_taken(n.p), minimal_taken(n.q));
        case NPatKind::NIter: return n.iter.op == Terme::IterKind::Plus ? minimal_taken(n.p) : 0;
        case NPatKind::NNot: return 0;
    }
    return 0;
}

// ---- matcher chains ----

namespace {

// Whether a part of the pattern is repeated.
bool has_repetition(const NamedPatternP& np) {
    // A constant with a count is a run of fixed length, so it answers false; only NIter counts as
    // a repetition.
    const NamedPattern& n = *np;
    switch (n.kind) {
        case NPatKind::NIter: return true;
        case NPatKind::NComma:
        case NPatKind::NDown:
        case NPatKind::NOr: return has_repetition(n.p) || has_repetition(n.q);
        case NPatKind::NUndef:
        case NPatKind::NGuarded:
        case NPatKind::NBinding:
        case NPatKind::NNot: return has_repetition(n.p);
        case NPatKind::NBlank:
        case NPatKind::NCte:
        case NPatKind::NRecord: return false;
    }
    return false;
}

// Builds the matchers in continuation style: gen(k, np) returns the matcher of np, with k as what
// comes after it. opt and index are references, so a Gen must not outlive the arguments of
// instancie_pattern_gen, which makes one for a single call.
struct Gen {
    const Neighbourhood& opt;
    int nvars;
    const RuleIndex& index;
    // Only a repetition reads the purity of the guards (iter_pattern).
    bool repeats;

    Slots ix(const Names& n) const { return indexvar(index.table(), n); }

    // The purity of the guard g and the equations it is, their other side
    // compiled; none under the trace, where a compilation prints.
    Pattern::guarded_pattern::Purity purity(const Terme::TermP& g) const {
        Pattern::guarded_pattern::Purity out;
        std::optional<Pure_guard::Reads> r = Pure_guard::int_reads(index, g);
        out.on_ints = r && r->result == Pure_guard::Result::Bool;
        if (!out.on_ints || Global::trace_opt) return out;
        std::optional<Pure_guard::Sides> sides = Pure_guard::int_equation(index, g);
        if (!sides) return out;
        // Records "slot k equals the other side" when one side is a bare variable. With x in slot
        // 1 and y in slot 2, x = y + 1 gives one entry, slot 1 from y + 1 reading [2], as y + 1 is
        // no identifier. x = y gives one entry for each direction, and x = x + 1 none, because the
        // other side reads x itself.
        auto add = [&](const Terme::TermP& v, const Terme::TermP& other) {
            if (v->kind != Terme::TermKind::Id) return;
            std::optional<int> k = index.table().find(v->name);
            // Slot 0 is the collection and not a variable of the match, so it cannot be the side
            // that an equation determines.
            if (!k || *k <= 0) return;
            Slots reads = ix(read_vars(index.table(), other));
            if (std::find(reads.begin(), reads.end(), *k) != reads.end()) return;
            out.equations.push_back({*k, compile_term(Notation::transformation(opt), index, other), std::move(reads)});
        };
        add(sides->left, sides->right);
        add(sides->right, sides->left);
        return out;
    }
    int slot(const std::string& x) const { return slot_of(index.table(), x); }

    // A sequence is built backwards, because the constructor of a matcher takes its continuation:
    // the matcher for the later part has to exist before the one that leads to it.
    MatcherP gen(const MatcherP& k, const NamedPatternP& np) const {
        Global::check_stack();
        const NamedPattern& n = *np;
        switch (n.kind) {
            case NPatKind::NBlank: return std::make_shared<Pattern::blank_pattern>(ix(n.names), k);
            case NPatKind::NCte:
                if (n.count == 1) return std::make_shared<Pattern::cte_pattern1>(ix(n.names), n.value, k);
                // The matcher receives the expansion, whose chain already ends in k, and also k
                // itself.
                return std::make_shared<Pattern::cte_patternN>(ix(n.names), n.value, n.count, gen(k, n.expansion), k);
            case NPatKind::NComma: {
                // The chain runs left part, step to the neighbour, right part, update, k. The
                // update comes after both parts because it takes the slots of their variables to
                // fill those of the whole; without a name on the whole there is nothing to fill
                // and k follows directly.
                MatcherP c = n.names.empty() ? k
                                             : std::make_shared<Pattern::update_pattern>(
                                                   ix(n.names), slot(one_pat_var(n.p)), slot(one_pat_var(n.q)), k);
                // -1 stands for a step whose direction has no name; real slots are never negative.
                int dv = n.dirname ? slot(*n.dirname) : -1;
                MatcherP s = std::make_shared<Pattern::comma_pattern>(ix(n.names), n.relation, n.dirname, dv, gen(c, n.q));
                return gen(s, n.p);
            }
            case NPatKind::NUndef: {
                MatcherP c = k;
                if (!n.names.empty()) {
                    // The update takes the slot of the undefined neighbour as its second part, so
                    // that neighbour must have a name. namepat supplies one when it runs with
                    // need, as it does below an as clause.
                    if (n.undef_names.empty())
                        throw Global::Erreur(Global::internal_error("Instancie_pat.instancie_pattern_gen",
                                                                      "an undefined neighbour without a name"));
                    c = std::make_shared<Pattern::update_pattern>(ix(n.names), slot(one_pat_var(n.p)),
                                                                  slot(n.undef_names.front()), k);
                }
                int dv = n.dirname ? slot(*n.dirname) : -1;
                MatcherP s = std::make_shared<Pattern::undef_pattern>(ix(n.names), n.relation, n.dirname, dv,
                                                                      ix(n.undef_names), c);
                return gen(s, n.p);
            }
            case NPatKind::NDown: {
                // The outer and the inner pattern are closed chains, each with its own
                // end_pattern, since they run over different collections. Only down_pattern holds
                // k. make_down_topology is passed as a function because the nested collection is
                // known only when an element is matched.
                Slots iv = ix(pattern_var(n.q));
                MatcherP om = gen(std::make_shared<Pattern::end_pattern>(), n.p);
                MatcherP im = gen(std::make_shared<Pattern::end_pattern>(), n.q);
                Slots pv = om->get_patvar();
                return std::make_shared<Pattern::down_pattern>(ix(n.names), pv, Pattern::is_single_element(n.p), om, im,
                                                               nvars, iv, make_down_topology, k);
            }
            case NPatKind::NGuarded: {
                // The guard is placed behind its pattern, so the variables of n.p are set when it
                // is evaluated. The purity is worked out only if the whole pattern has a
                // repetition somewhere; otherwise an empty one is passed.
                Topology::CompiledTerm cg = compile_term(Notation::transformation(opt), index, n.guard);
                Slots used = ix(read_vars(index.table(), n.guard));
                MatcherP s = std::make_shared<Pattern::guarded_pattern>(
                    ix(n.names), used, n.guard, cg, k, repeats ? purity(n.guard) : Pattern::guarded_pattern::Purity{});
                return gen(s, n.p);
            }
            case NPatKind::NBinding: {
                Pattern::binding_pattern::Definitions defs;
                // The definitions keep their written order and sit between the pattern they extend
                // and k, so they can read the variables of n.p and k can read theirs.
                for (const auto& [name, t] : n.bindings) defs.push_back(compile_binding(opt, index, name, t));
                MatcherP s = std::make_shared<Pattern::binding_pattern>(ix(n.names), std::move(defs), k);
                return gen(s, n.p);
            }
            case NPatKind::NOr: {
                // Each alternative ends in its own end_pattern and k is held once by or_pattern,
                // so the rest of the pattern is not generated twice.
                MatcherP qm = gen(std::make_shared<Pattern::end_pattern>(), n.q);
                MatcherP pm = gen(std::make_shared<Pattern::end_pattern>(), n.p);
                return std::make_shared<Pattern::or_pattern>(ix(n.names), Pattern::is_single_element(np), pm, qm, k);
            }
            case NPatKind::NRecord:
                return std::make_shared<Pattern::record_pattern>(ix(n.names), n.spec,
                                                                 Pattern::record_slots(index.table(), n.spec), k);
            case NPatKind::NIter: {
                // The body is closed by an end_pattern so that it can be run again for each round;
                // k belongs to the repetition as a whole.
                MatcherP pm = gen(std::make_shared<Pattern::end_pattern>(), n.p);
                return std::make_shared<Pattern::iter_pattern>(ix(n.names), n.iter, pm, k);
            }
            // Unlike the choice and the repetition, the negated part is generated with the real
            // continuation k.
            case NPatKind::NNot: return std::make_shared<Pattern::not_pattern>(ix(n.names), gen(k, n.p));
        }
        throw Global::Erreur("Error: Sorry: pattern not yet implemented");
    }
};

// One entry for each kind of value, null until register_down_topology fills it. A null entry leads
// make_down_topology to one of its errors.
Pattern::TopologyMaker down_makers[kKindCount] = {};

}  // namespace

MatcherP instancie_pattern_gen(const Neighbourhood& opt, int nvars, const RuleIndex& index, const MatcherP& k,
                               const NamedPatternP& p) {
    return Gen{opt, nvars, index, has_repetition(p)}.gen(k, p);
}

void register_down_topology(Kind k, Pattern::TopologyMaker maker) { down_makers[kind_index(k)] = maker; }

// A registered maker is used first, whatever the kind. Without one, set, bag and gbf report an
// internal error that names the collection, and other kinds the general message.
std::shared_ptr<Topology::topology> make_down_topology(const Value& v) {
    Pattern::TopologyMaker m = down_makers[kind_index(v.kind())];
    if (m) return m(v);
    switch (v.kind()) {
        case Kind::Set:
        case Kind::Bag:
        case Kind::Gbf:
            throw Global::Erreur(Global::internal_error(
                "Instancie_pat.make_down_topology",
                std::string("a nested pattern over a ") + Valeur::constructor_string(v) + " is not available yet"));
        default: break;
    }
    throw Global::Erreur(
        "Instancie_pat: instancie_pattern_gen: not yet implemented downpat on other collection than aggregate types ");
}

// The name must already have a slot; pattern_var lists the names of local definitions for that
// purpose.
std::pair<int, Topology::CompiledTerm> compile_binding(const Neighbourhood& opt, const RuleIndex& index,
                                                       const std::string& name, const TermP& t) {
    return {slot_of(index.table(), name), compile_term(Notation::transformation(opt), index, t)};
}

// ---- right-hand sides ----

namespace {

// A read through the accessor of the match. The sign of i selects what is read: 2 is the value in
// slot 2, -2 its position, and 0 the collection.
TermP R(int i) { return Terme::app(Terme::id(kRuleEnv), {Terme::cte(Value::of_int(i))}); }

TermP op(const char* name, std::vector<TermP> args) { return Terme::app(Terme::id(name), std::move(args)); }

// The snapshot of the accessor that a closure made by a right-hand side
// keeps (src/topo/topology.h).
const Value& snapshot_fn() {
    // Made on the first call and kept for the life of the program, as the prepared terms hold it
    // as a constant.
    static Value f = [] {
        Value g = Valeur::fun_1([](const Value& acc) { return Topology::snapshot_accessor(acc); });
        g.as_funct()->make_immortal();
        return g;
    }();
    return f;
}

// Rewrites a term through three hooks of Rewriter: read turns a variable into an accessor call,
// whole replaces a neighbourhood call in one piece, and closure wraps an abstraction that reads
// the match. reads_opt_ is never reset, so use a new object for each term whose flag matters. The
// notation is kept by reference and must outlive the object.
class RhsRewriter final : public Rebind::Rewriter {
public:
    explicit RhsRewriter(const Notation& n) : Rewriter(n.hiding, false), n_(n) {}

private:
    TermP read(const Terme::Term&, int i) const override { return R(i); }

    TermP closure(TermP a) const override {
        // An abstraction that does not mention the accessor depends on nothing in the match, so it
        // is returned as it is, without the cost of a snapshot.
        if (!n_.snapshot_closures || !Terme::free_vars(a).count(kRuleEnv)) return a;
        // It reads the bindings of this match, however late it is called.
        TermP snap = Terme::app(Terme::cte(snapshot_fn()), {Terme::id(kRuleEnv)});
        // The new abstraction binds the same name kRuleEnv, so the body needs no change: its reads
        // now reach the snapshot passed here instead of the accessor outside.
        return Terme::app(Terme::abs(kRuleEnv, a), {snap});
    }

    // The slot of an identifier argument that is a pattern variable.
    static std::optional<int> var_slot(const Rebind::Table& table, const TermP& x) {
        if (x->kind != TermKind::Id) return std::nullopt;
        return table.find(x->name);
    }

    // The neighbourhood functions applied to a pattern variable.
    TermP whole(Rebind::Table& table, const Terme::Term& t) const override {
        // Returns null when no form fits, for instance when the argument is an expression and not
        // a pattern variable. Rewriting a form here keeps its variable from being read as a value:
        // the call needs the position.
        const TermP& h = t.head();
        if (h->kind != TermKind::Id) return nullptr;
        std::string_view f = h->name;
        // A form is recognised with or without a leading quote, so 'neighbors(x) and neighbors(x)
        // are treated alike.
        if (!f.empty() && f[0] == '\'') f.remove_prefix(1);
        const std::vector<TermP>& a = t.args;
        size_t n = a.size();
        // The argument x is at index xi; the form has exactly n arguments.
        auto var = [&](size_t xi) -> std::optional<int> { return xi < n ? var_slot(table, a[xi]) : std::nullopt; };
        auto is = [&](std::initializer_list<const char*> names, size_t arity) {
            if (n != arity) return false;
            for (const char* x : names)
                if (f == x) return true;
            return false;
        };
        // Set inside the conditions below. is() comes first, so var() looks at an argument only
        // once the name and the arity fit, and each form reads the i of its own condition.
        std::optional<int> i;
        // Tested before neighbourhood_forms, so pos works in every notation: for x in slot 2,
        // pos(x) becomes a read of -2.
        if (is({"pos"}, 1) && (i = var(0))) return R(-*i);
        if (!n_.neighbourhood_forms) return nullptr;
        const Neighbourhood& opt = n_.opt;
        auto arg = [&](size_t k) { return walk(table, a[k], 0); };
        auto S = []() { return R(0); };
        // For x in slot 1, neighbors(x) becomes 'neighbors(R(0), R(-1)). If a neighbourhood is
        // given with second number 2, it becomes 'ccells(R(0), R(-1), 2). Since the result
        // differs, the flag is set in both cases.
        auto N = [&](int k) {
            reads_opt_ = true;
            if (opt) return op("'ccells", {S(), R(-k), Terme::cte(Value::of_int(opt->second))});
            return op("'neighbors", {S(), R(-k)});
        };
        auto NP = [&](int k) {
            reads_opt_ = true;
            if (opt) return op("'ccells", {R(-k), Terme::cte(Value::of_int(opt->second))});
            return op("'neighborspos", {S(), R(-k)});
        };
        if (is({"neighbors"}, 1) && (i = var(0))) return N(*i);
        if (is({"neighborspos"}, 1) && (i = var(0))) return NP(*i);
        // The flag is set even when opt is given and the form below is skipped: whether the call
        // is rewritten at all depends on opt, so the result may not be shared with another
        // neighbourhood.
        if (is({"neighbor"}, 2) && var(1)) reads_opt_ = true;
        if (!opt && is({"neighbor"}, 2) && (i = var(1))) return op("'neighbor", {S(), R(-*i), arg(0)});
        if (is({"neighbors_exists", "neighborsexists"}, 2) && (i = var(1))) return op("'exists", {arg(0), N(*i)});
        if (is({"neighbors_forall", "neighborsforall"}, 2) && (i = var(1))) return op("'forall", {arg(0), N(*i)});
        if (is({"neighbors_fold", "neighborsfold"}, 3) && (i = var(2))) return op("'fold", {arg(0), arg(1), N(*i)});
        if (is({"neighborspos_fold", "neighborsposfold"}, 3) && (i = var(2)))
            return op("'fold", {arg(0), arg(1), NP(*i)});
        if (is({"neighbors_fold_indexed", "neighborsfold_indexed"}, 3) && (i = var(2))) {
            // f applied to the position, the element there and the accumulator.
            TermP body = Terme::app(a[0], {Terme::id("@p@"), op("'take", {Terme::id("'self"), Terme::id("@p@")}),
                                           Terme::id("@acc@")});
            // The abstraction is built from the raw a[0] and walked once as a whole. That turns
            // 'self in the body into a read of slot 0 and gives closure the chance to wrap the
            // abstraction; walking a[0] beforehand would rewrite it twice.
            TermP L = walk(table, Terme::abs("@p@", Terme::abs("@acc@", body)), 0);
            return op("'fold", {L, arg(1), NP(*i)});
        }
        // From here on the forms do not look at opt, so they leave reads_opt_ alone. Where a
        // dimension is needed it comes from the call, as the last argument.
        if (is({"ccells"}, 2) && (i = var(0))) return op("'ccells", {S(), R(-*i), arg(1)});
        if (is({"icells"}, 2) && (i = var(0))) return op("'icells", {S(), R(-*i), arg(1)});
        if (is({"faces"}, 1) && (i = var(0))) return op("'faces", {S(), R(-*i)});
        if (is({"cofaces"}, 1) && (i = var(0))) return op("'cofaces", {S(), R(-*i)});
        if (is({"ccells_fold", "ccellsfold"}, 4) && (i = var(2)))
            return op("'fold", {arg(0), arg(1), op("'ccells", {S(), R(-*i), arg(3)})});
        if (is({"icells_fold", "icellsfold"}, 4) && (i = var(2)))
            return op("'fold", {arg(0), arg(1), op("'icells", {S(), R(-*i), arg(3)})});
        if (is({"faces_fold", "facesfold"}, 3) && (i = var(2)))
            return op("'fold", {arg(0), arg(1), op("'faces", {S(), R(-*i)})});
        if (is({"cofaces_fold", "cofacesfold"}, 3) && (i = var(2)))
            return op("'fold", {arg(0), arg(1), op("'cofaces", {S(), R(-*i)})});
        if (is({"left"}, 1) && (i = var(0))) return op("'left", {S(), R(-*i)});
        if (is({"right"}, 1) && (i = var(0))) return op("'right", {S(), R(-*i)});
        if (is({"leftq", "qleft"}, 1) && (i = var(0))) return op("'leftq", {S(), R(-*i)});
        if (is({"rightq", "qright"}, 1) && (i = var(0))) return op("'rightq", {S(), R(-*i)});
        return nullptr;
    }

    const Notation& n_;

public:
    // Set once a form whose rewriting depends on the neighbourhood is met.
    mutable bool reads_opt_ = false;
};

}  // namespace

// The result still has kRuleEnv free; prepare is what adds the abstraction that binds it.
TermP bind_pvar(const Notation& n, const VarIndex& index, const TermP& t) { return RhsRewriter(n).rewrite(index, t); }

namespace {

// prepare_rhs, and whether the term made depends on n.opt.
TermP prepare(const Notation& n, const RuleIndex& index, const TermP& t, bool& reads_opt) {
    RhsRewriter r(n);
    // The outer abstraction is the compiled function itself, applied to the
    // accessor at once: it is no closure of the right-hand side.
    TermP prepared = Terme::abs(kRuleEnv, r.rewrite(index.table(), t));
    // Read after the rewriting, since the walk is what sets it.
    reads_opt = r.reads_opt_;
    return prepared;
}

// The innermost live SharedCompilations of this thread, or null when nothing is shared. Each
// object keeps the one before it in outer_.
thread_local SharedCompilations* shared_now = nullptr;
// Gives each object of the thread its own number, starting at 1, so that a shape cached in a
// RuleIndex by an earlier object is not taken for one of the current object.
thread_local uint64_t shared_serials = 0;

// A generated name counts for its first character only (see shape_of).
bool same_name(const std::string& a, const std::string& b) {
    // Fresh names differ from one naming to the next. Comparing them in full would keep two
    // otherwise equal patterns from ever sharing a shape.
    return a == b || (a.starts_with('$') && b.starts_with('$'));
}

// The pairs are compared place by place, so the same names in another order, or with other slots,
// make a different shape.
bool same_shape(const VarIndex& a, const VarIndex& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].second != b[i].second || !same_name(a[i].first, b[i].first)) return false;
    return true;
}

size_t shape_hash(const VarIndex& index) {
    size_t h = index.size();
    for (const auto& [name, slot] : index) {
        // Must agree with same_name: two names it calls equal have to add the same value here, or
        // equal shapes would land in different buckets and never be compared.
        size_t e = name.starts_with('$') ? 0 : Terme::name_hash(name);
        h = (h * 1000003) ^ e ^ (static_cast<size_t>(slot) << 1);
    }
    return h;
}

}  // namespace

// table_ is built from the member index_ and not from the parameter, which has been moved from by
// then. This relies on index_ being declared before table_.
RuleIndex::RuleIndex(VarIndex index) : index_(std::move(index)), table_(index_) {}

// The objects form a stack: the destructor puts the outer one back, so they must end in reverse
// order of creation and on the thread that made them.
SharedCompilations::SharedCompilations() : serial_(++shared_serials), outer_(shared_now) { shared_now = this; }
SharedCompilations::~SharedCompilations() { shared_now = outer_; }

// Numbers the distinct shapes of indexes: the first one seen gets 0, an equal one later gets 0
// again, and the next different one gets 1. Comparing two indexes then costs one integer
// comparison.
int SharedCompilations::shape_of(const RuleIndex& index) {
    // The index remembers its shape together with the serial of the object that gave it, so the
    // hash is computed once for an index as long as the same object asks.
    if (index.shared_serial_ == serial_) return index.shape_;
    std::vector<int>& same_hash = shapes_by_hash_[shape_hash(index.vars())];
    int shape = -1;
    // An equal hash is not enough, so each candidate of the bucket is compared in full.
    for (int s : same_hash)
        if (same_shape(shapes_[static_cast<size_t>(s)], index.vars())) shape = s;
    if (shape < 0) {
        shape = static_cast<int>(shapes_.size());
        shapes_.push_back(index.vars());
        same_hash.push_back(shape);
    }
    index.shared_serial_ = serial_;
    index.shape_ = shape;
    return shape;
}

// Terms are recognised by address and not by content, so a term must stay alive as long as the
// object that has seen it. The pointer returned leads into a vector that add may reallocate; copy
// the result before anything else is added, as compile_term does.
const Topology::CompiledTerm* SharedCompilations::find(const Notation& n, const RuleIndex& index,
                                                       const Terme::Term* t) {
    auto it = done_.find(t);
    if (it == done_.end()) return nullptr;
    const int shape = shape_of(index);
    // opt is compared only if the rewriting depended on it. A guard such as x > 0 compiled for one
    // neighbourhood therefore serves another, while one that contains neighbors(x) does not.
    for (const Compiled& c : it->second)
        if (c.hiding == n.hiding && c.neighbourhood_forms == n.neighbourhood_forms &&
            c.snapshot_closures == n.snapshot_closures && (!c.reads_opt || c.opt == n.opt) && c.shape == shape)
            return &c.compiled;
    return nullptr;
}

void SharedCompilations::add(const Notation& n, bool reads_opt, const RuleIndex& index, const Terme::Term* t,
                             const Topology::CompiledTerm& c) {
    done_[t].push_back({n.hiding, n.neighbourhood_forms, n.snapshot_closures, reads_opt, n.opt, shape_of(index), c});
}

// For callers that want only the term: the flag is needed for sharing alone and is dropped.
TermP prepare_rhs(const Notation& n, const RuleIndex& index, const TermP& t) {
    bool reads_opt;
    return prepare(n, index, t, reads_opt);
}

Value compile_rhs_rule(const TermP& t) { return Global::trace_input ? Compile::traduit_evalue(t) : Compile::eval(t); }

Topology::CompiledTerm compile_term(const Notation& n, const RuleIndex& index, const TermP& t) {
    // Nothing is shared under a trace, because a reused result would leave out the output that a
    // compilation prints.
    SharedCompilations* shared = Global::trace_opt || Global::trace_input ? nullptr : shared_now;
    if (shared)
        if (const Topology::CompiledTerm* c = shared->find(n, index, t.get())) return *c;
    // The count is compared again after the compilation. If it has grown, the result is not
    // stored, so that compiling the same term again prints its warning again.
    const long warned = Combinatorise::warnings_printed();
    bool reads_opt;
    TermP prepared = prepare(n, index, t, reads_opt);
    Topology::CompiledTerm c;
    // The function value comes first because Rule_code::compile takes it together with the
    // prepared term.
    c.f = compile_rhs_rule(prepared);
    c.code = Rule_code::compile(prepared, c.f);
    if (shared && Combinatorise::warnings_printed() == warned) shared->add(n, reads_opt, index, t.get(), c);
    return c;
}

void init() {
    Global::register_version("$RCSfile: instancie_pat.cpp,v $", "$Revision: 1.17 $", "$Date: 2014-09-08 23:37:37 $");
}

}  // namespace Instancie_pat
