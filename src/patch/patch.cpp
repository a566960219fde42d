#include "patch/patch.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "core/failure.h"
#include "core/global.h"
#include "core/printer.h"
#include "patch/compile.h"
#include "patch/ppattern.h"
#include "patch/ptopo_achain.h"
#include "patch/ptopo_dchain.h"
#include "patch/ptopo_grf.h"
#include "patch/ptopo_qmf.h"
#include "vm/compile.h"

namespace Patch {

using Ptopology::CompiledRule;
using Ptopology::RuleList;
using Terme::TermKind;
using Terme::TermP;

// ---- the terms of a rule ----

Names pattern_var(const SortedMotif& m) {
    Names r;
    r.reserve(m.size());
    for (const auto& e : m) r.push_back(e.first);
    return r;
}

VarIndex indexation(const Names& names) {
    VarIndex r;
    r.reserve(names.size() + 2);
    for (size_t i = names.size(); i-- > 0;) r.emplace_back(names[i], static_cast<int>(i) + 1);
    r.emplace_back("'self", 0);
    r.emplace_back("self", 0);
    return r;
}

namespace {

std::optional<int> lookup(const VarIndex& index, const std::string& name) {
    for (const auto& e : index)
        if (e.first == name) return e.second;
    return std::nullopt;
}

TermP env_read(int i) { return Terme::app(Terme::id(kRuleEnv), {Terme::cte(Value::of_int(i))}); }

TermP bind_term(const VarIndex& index, const TermP& t) {
    Global::check_stack();
    switch (t->kind) {
        case TermKind::Nyi:
        case TermKind::CNil:
        case TermKind::Cte: return t;
        case TermKind::Id: {
            std::optional<int> i = lookup(index, t->name);
            return i ? env_read(*i) : t;
        }
        case TermKind::App: {
            const TermP& h = t->head();
            if (h->kind == TermKind::Id && (h->name == "pos" || h->name == "'pos") && t->args.size() == 1 &&
                t->args[0]->kind == TermKind::Id)
                if (std::optional<int> i = lookup(index, t->args[0]->name)) return env_read(-*i);
            std::vector<TermP> args;
            args.reserve(t->args.size());
            for (const TermP& a : t->args) args.push_back(bind_term(index, a));
            return Terme::app(bind_term(index, h), std::move(args));
        }
        case TermKind::Abs: {
            // The parameter hides the first binding of its name.
            VarIndex inner = index;
            for (auto it = inner.begin(); it != inner.end(); ++it)
                if (it->first == t->name) {
                    inner.erase(it);
                    break;
                }
            return Terme::abs(t->name, bind_term(inner, t->body()));
        }
        case TermKind::Cond:
            return Terme::cond(bind_term(index, t->cond()), bind_term(index, t->then_branch()),
                               bind_term(index, t->else_branch()));
        case TermKind::Fby: return Terme::fby(bind_term(index, t->first()), bind_term(index, t->second()));
        case TermKind::Update: return Terme::update(t->name, bind_term(index, t->expr()));
    }
    return t;
}

}  // namespace

TermP bind_pvar(const VarIndex& index, const TermP& t) { return bind_term(index, t); }

TermP prepare_rhs(const VarIndex& index, const TermP& t) { return Terme::abs(kRuleEnv, bind_term(index, t)); }

Value compile_rhs_rule(const TermP& t) { return Global::trace_input ? Compile::traduit_evalue(t) : Compile::eval(t); }

// ---- the chains of pattern elements ----

Ptopology::PpatternP instancie_ppattern(int start, const VarIndex& index, Ptopology::PpatternP end,
                                        const SortedMotif& motif) {
    // Every element names its neighbours: a table of the slots, first
    // binding of a name winning as in lookup, keeps a large motif linear.
    std::unordered_map<std::string_view, int> slot_of;
    slot_of.reserve(index.size());
    for (const auto& e : index) slot_of.emplace(e.first, e.second);
    auto slot_for = [&](const std::string& n) {
        auto it = slot_of.find(n);
        if (it == slot_of.end())
            throw Global::Erreur(Global::internal_error("Patch.instancie_ppattern", "no slot for " + n));
        return it->second;
    };
    auto slots = [&](const Names& names) {
        Ptopology::Relation r;
        r.names = names;
        r.slots.reserve(names.size());
        for (const std::string& n : names) r.slots.push_back(slot_for(n));
        return r;
    };
    // The chain is built from its end: the last element first.
    Ptopology::PpatternP next = std::move(end);
    for (size_t k = motif.size(); k-- > 0;) {
        const std::string& x = motif[k].first;
        const EltRelations& r = motif[k].second;
        std::vector<Ptopology::CompiledGuard> compiled;
        for (const MotifGuard& g : r.guards)
            compiled.push_back({g.kind, g.characteristic, compile_rhs_rule(prepare_rhs(index, g.term))});
        // The characteristic guards first, each group in its order, in both
        // lists alike.
        std::vector<size_t> order(r.guards.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_partition(order.begin(), order.end(),
                              [&](size_t i) { return r.guards[i].kind == MotifGuard::Kind::Char; });
        std::vector<MotifGuard> texts;
        std::vector<Ptopology::CompiledGuard> guards;
        for (size_t i : order) {
            texts.push_back(r.guards[i]);
            guards.push_back(std::move(compiled[i]));
        }
        next = std::make_shared<Ptopology::select_ppattern>(
            start + static_cast<int>(k), r.filtered, slot_for(x), x, slots(r.faceof), slots(r.rfaceof), slots(r.cofaceof),
            slots(r.rcofaceof), std::move(texts), std::move(guards), std::move(next));
    }
    return next;
}

// ---- rules ----

namespace {

void refuse_rules_consuming_nothing(const SortedMotif& m) {
    for (const auto& e : m)
        if (e.second.filtered) return;
    throw Global::Erreur("patch: a rule must consume at least one cell");
}

void trace_index(const VarIndex& index) {
    if (!Global::trace_opt) return;
    std::printf("____ indexations des variables:\n");
    for (const auto& e : index) std::printf("\t%s -> %d\n", e.first.c_str(), e.second);
    std::fflush(stdout);
}

CompiledRule compile_rule(const PatchRule& rule, bool optional_guard) {
    refuse_rules_consuming_nothing(rule.motif);
    Names names = pattern_var(rule.motif);
    VarIndex index = indexation(names);
    if (!optional_guard) trace_index(index);
    Ptopology::PpatternP end;
    if (rule.guard)
        end = std::make_shared<Ptopology::guarded_end_ppattern>(compile_rhs_rule(prepare_rhs(index, rule.guard)));
    else end = std::make_shared<Ptopology::end_ppattern>();
    if (optional_guard) trace_index(index);
    CompiledRule c;
    c.name = rule.name;
    c.head = instancie_ppattern(0, index, std::move(end), rule.motif);
    c.props = rule.props;
    c.rhs = compile_rhs_rule(prepare_rhs(index, rule.rhs));
    c.nvars = static_cast<int>(names.size());
    return c;
}

}  // namespace

CompiledRule instancie_one_rule(const PatchRule& rule) {
    if (!rule.guard) throw Global::Erreur(Global::internal_error("Patch.instancie_one_rule", "a rule without guard"));
    return compile_rule(rule, false);
}

RuleList instancie_rules(const PatchRules& rules) {
    RuleList r;
    r.reserve(rules.size());
    for (const PatchRule& x : rules) r.push_back(instancie_one_rule(x));
    return r;
}

namespace {

RuleList instancie_rules2(const PatchRules& rules) {
    RuleList r;
    r.reserve(rules.size());
    for (const PatchRule& x : rules) r.push_back(compile_rule(x, true));
    return r;
}

void print_heads(const RuleList& rules) {
    if (!Global::trace_opt) return;
    for (const CompiledRule& r : rules) {
        std::printf("\n");
        r.head->print();
    }
}

[[noreturn]] void bad_argument(const Value& v) {
    std::string kind = Valeur::constructor_string(v);
    Global::flush_all();
    std::fprintf(stderr, "Error: patch: bad argument type %s", kind.c_str());
    std::fflush(stderr);
    std::printf("\t");
    Printer::pfvalue(v);
    std::fflush(stdout);
    std::fprintf(stderr, "\nis not yet handled in a patch (only aggregate types)\n");
    std::fflush(stderr);
    throw Global::Erreur("Error: patch: bad argument type " + kind);
}

Value apply_achain(const RuleList& rules, const Value& v) {
    Ptopo_achain::ptopo_achain t(v);
    return t.patch(rules);
}

Value apply_dchain(const RuleList& rules, const Value& v) {
    Ptopo_dchain::ptopo_dchain t(v);
    return t.patch(rules);
}

Value apply_qmf(const RuleList& rules, const Value& v) {
    Ptopo_qmf::ptopo_qmf t(v);
    return t.patch(rules);
}

Value apply_grf(const RuleList& rules, const Value& v) {
    Ptopo_grf::ptopo_grf t(v);
    return t.patch(rules);
}

}  // namespace

Terme::HostFn patch(const PatchRules& rules) {
    // One independent compilation per kind, in this order: each kind's
    // applications share its list.
    auto achain = std::make_shared<const RuleList>(instancie_rules(rules));
    auto dchain = std::make_shared<const RuleList>(instancie_rules(rules));
    auto qmf = std::make_shared<const RuleList>(instancie_rules(rules));
    auto grf = std::make_shared<const RuleList>(instancie_rules(rules));
    print_heads(*grf);
    return [achain, dchain, qmf, grf](const Value& v) -> Value {
        switch (v.kind()) {
            case Kind::Achain: return apply_achain(*achain, v);
            case Kind::Dchain: return apply_dchain(*dchain, v);
            case Kind::Qmf: return apply_qmf(*qmf, v);
            case Kind::Grf: return apply_grf(*grf, v);
            default: bad_argument(v);
        }
    };
}

Terme::HostFn patch2(const PatchRules& rules) {
    auto achain = std::make_shared<const RuleList>(instancie_rules2(rules));
    auto qmf = std::make_shared<const RuleList>(instancie_rules2(rules));
    print_heads(*achain);
    return [achain, qmf](const Value& v) -> Value {
        switch (v.kind()) {
            case Kind::Achain: return apply_achain(*achain, v);
            case Kind::Qmf: return apply_qmf(*qmf, v);
            default: bad_argument(v);
        }
    };
}

void init() {
    Global::register_version("$RCSfile: patch.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 18:00:00 $");
    Ptopo_achain::init();
    Ptopo_dchain::init();
    Ptopo_grf::init();
    Ptopo_qmf::init();
}

}  // namespace Patch
