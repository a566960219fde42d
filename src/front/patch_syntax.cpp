/*
 * Builds the pieces of a patch while it is parsed: attribute lists, motifs of elements and
 * incidence clauses, binders and cell attributes. A head carries its conditions into first_element
 * or next_element, which spread them over the motif's two lists, and newest_first turns the
 * finished motif round. Motifs are passed by value and moved along from call to call.
 */
#include "front/patch_syntax.h"

#include <algorithm>

#include "core/failure.h"
#include "core/global_aux.h"

namespace Patch_syntax {

using Patch::MotifClause;
using Patch::MotifElt;
using Patch::MotifGuard;

// ---- first notation ----

Conditions add_condition(Conditions cs, Condition c) {
    if (c.item) cs.items.insert(cs.items.begin(), std::move(*c.item));
    // The new relations go in front as a block that keeps its own order: [r2, r3] added to [r1]
    // gives [r2, r3, r1].
    cs.relations.insert(cs.relations.begin(), std::make_move_iterator(c.relations.begin()),
                        std::make_move_iterator(c.relations.end()));
    return cs;
}

Condition guard_condition(const TermP& e) { return Condition{MotifGuard::cond(e), {}}; }

Condition characteristic(const std::string& name, const TermP& e) {
    if (name != "dim" && name != "val") throw Global::Erreur("Parse error: pguard: unknown cell characteristic");
    return Condition{MotifGuard::chr(name, e), {}};
}

Condition specification(const std::string& name, const std::vector<std::string>& names) {
    int kind = name == "cofaces" ? 1 : name == "faces" ? 2 : 0;
    if (kind == 0) throw Global::Erreur("Parse error: pguard: unknown cell specification");
    Condition c;
    for (const std::string& n : names) c.relations.emplace_back(kind, n);
    return c;
}

Head dummy_head(Conditions cs) {
    // The literal is split because a hex escape takes in every hex digit that follows, and the "d"
    // of "dummy" is one.
    return Head{Global::fresh_name("\xA7"
                                   "dummy_patch_variable"),
                std::move(cs)};
}

namespace {

// The element of a head, and its own triples after the triples so far
// (the sequence is built in written order, each list the reverse of the
// motif's).
void push_element(Patch::Motif& m, Head h, bool star, bool consumed) {
    auto& relations = h.conditions.relations;
    // Read backwards, since the relations are newest first and the motif is still in written
    // order. This has to come before the name is moved into the element below.
    for (auto r = relations.rbegin(); r != relations.rend(); ++r)
        m.clauses.push_back(MotifClause{r->first, h.name, std::move(r->second)});
    m.elements.push_back(MotifElt{std::move(h.name), consumed, std::move(h.conditions.items), star});
}

}  // namespace

Patch::Motif first_element(Head h, bool star, bool consumed) {
    Patch::Motif m;
    push_element(m, std::move(h), star, consumed);
    return m;
}

Patch::Motif next_element(Patch::Motif m, int kind, Head h, bool star, bool consumed) {
    // The connector's triple comes before the element's own, both in front
    // of the earlier ones in the motif.
    std::string before = m.elements.back().name;
    // Copied now because push_element moves the head away.
    std::string name = h.name;
    push_element(m, std::move(h), star, consumed);
    // Pushed last so that it comes first after the reversal. For "a < b" where b lists "cofaces in
    // (c)", the clauses grow as (1, b, c), (1, a, b) and end as (1, a, b), (1, b, c).
    m.clauses.push_back(MotifClause{kind, std::move(before), std::move(name)});
    return m;
}

Patch::Motif newest_first(Patch::Motif m) {
    std::reverse(m.elements.begin(), m.elements.end());
    std::reverse(m.clauses.begin(), m.clauses.end());
    return m;
}

// ---- second notation ----

Binder named_binder(const std::string& ident, std::vector<std::string> as_names) {
    // For "x as a as b" the names arrive as [b, a] and leave as [x, b, a].
    as_names.insert(as_names.begin(), ident);
    return Binder{std::move(as_names), std::nullopt};
}

// ---- cell specifications ----

TermP cell_value(const TermP& e) {
    // Only a literal constant is recognised; an expression that might evaluate to undefined passes
    // through as it is.
    if (e->kind == Terme::TermKind::Cte && e->value.is_undef()) return Terme::cte(Value::symbol("PatchUndefVal"));
    return e;
}

Attribute cell_attribute(const std::string& name, const TermP& e) {
    struct Alias {
        const char* key;
        const char* names[3];
    };
    // The keys are the ones make_patchRhsSpec looks up. It ignores a key it does not know and uses
    // the default, so a misspelt name has to be refused here.
    static const Alias kAliases[] = {
        {"d", {"d", "dim", "dimension"}},    {"f", {"f", "face", "faces"}},           {"rf", {"rf", "rface", "rfaces"}},
        {"cf", {"cf", "coface", "cofaces"}}, {"rcf", {"rcf", "rcoface", "rcofaces"}}, {"v", {"v", "val", "value"}},
    };
    for (const Alias& a : kAliases)
        for (const char* n : a.names)
            if (name == n) return Attribute{a.key, a.key[0] == 'v' ? cell_value(e) : e};
    throw Global::Erreur("Parse error: pnew_elem: invalid attribute in a patch rhs specification");
}

// Keys are compared, not the names as written, so "dim" and "dimension" in one list clash: both
// have become "d".
std::vector<Attribute> add_attribute(Attribute a, std::vector<Attribute> rest) {
    for (const Attribute& r : rest)
        if (r.first == a.first)
            throw Global::Erreur("Parse error: patch_new_elem_list: attribute " + a.first +
                                 " is specified too many times");
    rest.insert(rest.begin(), std::move(a));
    return rest;
}

}  // namespace Patch_syntax
