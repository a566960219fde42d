#include "front/patch_syntax.h"

#include "core/failure.h"
#include "core/global_aux.h"

namespace Patch_syntax {

using Patch::MotifClause;
using Patch::MotifElt;
using Patch::MotifGuard;

// ---- first notation ----

Conditions add_condition(Conditions cs, Condition c) {
    if (c.item) cs.items.insert(cs.items.begin(), std::move(*c.item));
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
    return Head{Global::fresh_name("\xA7"
                                   "dummy_patch_variable"),
                std::move(cs)};
}

namespace {

// The element of a head, and its own triples in front of the triples so
// far.
void push_element(Patch::Motif& m, Head h, bool star, bool consumed) {
    std::vector<MotifClause> own;
    own.reserve(h.conditions.relations.size());
    for (auto& [kind, other] : h.conditions.relations) own.push_back(MotifClause{kind, h.name, std::move(other)});
    m.clauses.insert(m.clauses.begin(), std::make_move_iterator(own.begin()), std::make_move_iterator(own.end()));
    m.elements.insert(m.elements.begin(), MotifElt{std::move(h.name), consumed, std::move(h.conditions.items), star});
}

}  // namespace

Patch::Motif first_element(Head h, bool star, bool consumed) {
    Patch::Motif m;
    push_element(m, std::move(h), star, consumed);
    return m;
}

Patch::Motif next_element(Patch::Motif m, int kind, Head h, bool star, bool consumed) {
    // The connector's triple comes before the element's own, both in front
    // of the earlier ones.
    std::string before = m.elements.front().name;
    std::string name = h.name;
    push_element(m, std::move(h), star, consumed);
    m.clauses.insert(m.clauses.begin(), MotifClause{kind, std::move(before), std::move(name)});
    return m;
}

// ---- second notation ----

Binder named_binder(const std::string& ident, std::vector<std::string> as_names) {
    as_names.insert(as_names.begin(), ident);
    return Binder{std::move(as_names), std::nullopt};
}

// ---- cell specifications ----

TermP cell_value(const TermP& e) {
    if (e->kind == Terme::TermKind::Cte && e->value.is_undef()) return Terme::cte(Value::symbol("PatchUndefVal"));
    return e;
}

Attribute cell_attribute(const std::string& name, const TermP& e) {
    struct Alias {
        const char* key;
        const char* names[3];
    };
    static const Alias kAliases[] = {
        {"d", {"d", "dim", "dimension"}},    {"f", {"f", "face", "faces"}},           {"rf", {"rf", "rface", "rfaces"}},
        {"cf", {"cf", "coface", "cofaces"}}, {"rcf", {"rcf", "rcoface", "rcofaces"}}, {"v", {"v", "val", "value"}},
    };
    for (const Alias& a : kAliases)
        for (const char* n : a.names)
            if (name == n) return Attribute{a.key, a.key[0] == 'v' ? cell_value(e) : e};
    throw Global::Erreur("Parse error: pnew_elem: invalid attribute in a patch rhs specification");
}

std::vector<Attribute> add_attribute(Attribute a, std::vector<Attribute> rest) {
    for (const Attribute& r : rest)
        if (r.first == a.first)
            throw Global::Erreur("Parse error: patch_new_elem_list: attribute " + a.first +
                                 " is specified too many times");
    rest.insert(rest.begin(), std::move(a));
    return rest;
}

}  // namespace Patch_syntax
