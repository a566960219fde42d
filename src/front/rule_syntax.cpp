/*
 * Builds pattern, filter and arrow terms for the parser's actions, mostly by composing Terme
 * constructors. Conditions written inside a pattern become guards: typed and equal_filter each
 * take a fresh variable from patid, bind it, and test it in the guard. Refused forms throw
 * Global::Erreur, while a nested transformation only prints a warning and yields an empty list.
 */
#include "front/rule_syntax.h"

#include <cstdio>
#include <utility>

#include "coll/core_gbf.h"
#include "core/failure.h"
#include "core/global_aux.h"

namespace Rule_syntax {

using namespace Terme;

namespace {

// The fresh variable of a generated guard.
std::string patid() { return Global::fresh_name("$patid"); }

}  // namespace

// ---- patterns ----

PatternP named(const std::string& name, const PatternP& p) {
    // The new name goes in front: naming an undefined neighbour u and then w leaves w ahead of u.
    if (p->kind != PatKind::UndefPat) return aspat(name, p);
    std::vector<std::string> names;
    names.reserve(p->names.size() + 1);
    names.push_back(name);
    names.insert(names.end(), p->names.begin(), p->names.end());
    return undefpat(p->relation, p->as_name, p->left, std::move(names));
}

PatternP parenthesised(const PatternP& p) { return p->kind == PatKind::UndefPat ? namedpat(p) : p; }

PatternP typed(const PatternP& p, const std::string& type, bool negated) {
    std::string v = patid();
    // The type name is applied like a predicate to the bound element, so "p : ~T" is guarded by
    // 'not over T(v).
    TermP test = app(id(type), {id(v)});
    if (negated) test = op_apply1({}, "'not", test);
    return guardedpat(aspat(v, p), test);
}

PatternP repeated_constant(int32_t n, const Value& v) {
    // The matchers of a repeated constant need at least one element.
    if (n <= 0)
        throw Global::Erreur("Parser: pattern: a repeated constant needs a positive count, not " + std::to_string(n));
    return ctepat(v, n);
}

Relation generator_step(const Type_gbf::Combination& c) {
    return std::vector<Value>{Type_gbf::posgbf_from_expr(std::nullopt, false, c)};
}

void direction_list() {
    try {
        // The function is declared noreturn, so it relies on this call throwing; only a Failure is
        // converted, other exceptions pass through.
        Core_gbf::gbf_pos_from_gbf_expr();
    } catch (const Global::Failure& f) {
        // A user's input, not a broken invariant: the loop goes on.
        throw Global::Erreur(f.text);
    }
}

void repetition_nyi(const std::string& text) {
    throw Global::Erreur("pattern iteration " + text + " not yet implemented");
}

FilterEntry equal_filter(const std::string& field, const TermP& e) {
    std::string v = patid();
    FilterEntry entry;
    entry.elt.as_name = v;
    entry.elt.field = field;
    entry.guard = op_apply2({}, "'==", id(v), e);
    return entry;
}

PatternP record_filter(const FilterEntries& entries) {
    Filter f;
    f.reserve(entries.size());
    for (const FilterEntry& e : entries) f.push_back(e.elt);
    PatternP p = recordpat(std::move(f));
    // Guards go on once the whole record pattern exists; with guards g1 and g2 in entry order, g1
    // ends up innermost and g2 outermost.
    for (const FilterEntry& e : entries)
        if (e.guard) p = guardedpat(p, e.guard);
    return p;
}

// ---- arrows ----

RuleItem arrow_item(const std::string& letter, const TermP& e) {
    if (letter == "A" || letter == "Ai" || letter == "C" || letter == "Ci") {
        // Only the first letter counts: A and Ai both give AExp, C and Ci both give CExp.
        bool propensity = letter[0] == 'A';
        RuleItem it(RuleItemKind::RateItem);
        it.rate.kind = propensity ? RateExp::AExp : RateExp::CExp;
        it.rate.t = abs(propensity ? "$dummy_arg_AExp" : "$dummy_arg_CExp", e);
        return it;
    }
    if (letter == "P" || letter == "p") {
        RuleItem it(RuleItemKind::ProbabilityItem);
        it.prob.kind = Probability::PExp;
        it.prob.t = abs("$dummy_arg_PExp", e);
        return it;
    }
    if (letter == "D" || letter == "d") {
        RuleItem it(RuleItemKind::DateItem);
        // Unlike rates and probabilities, the delay is stored as written, without abs over a dummy
        // argument.
        it.term = e;
        return it;
    }
    throw Global::Erreur("Parser: arrow_property: only C, Ci, A, Ai, P and p are allowed");
}

void named_arrow() { throw Global::Erreur("PARSER: not yet implemented naming an arrow"); }

// ---- transformations ----

std::vector<TransRule> nested_transformation(const char* which) {
    std::printf("Warning: nested %s not yet implemented\n", which);
    return {};
}

}  // namespace Rule_syntax
