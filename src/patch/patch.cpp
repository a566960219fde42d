/*
 * Compiles the rules of a patch into chains of matching elements and answers the function that
 * runs them on a value. For each rule, compile_rule numbers the motif's names, compiles the guard
 * into the end of the chain, lets instancie_ppattern link the elements in front of that end, and
 * compiles the right-hand side with the same numbering. The two entry points do all this before
 * they return, so a refused rule fails there and not at the first application. The returned
 * function then picks a rule list by the kind of its argument.
 */
#include "patch/patch.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "core/failure.h"
#include "core/global.h"
#include "core/printer.h"
#include "patch/compile.h"
#include "patch/ppattern.h"
#include "patch/ptopo_achain.h"
#include "patch/ptopo_dchain.h"
#include "patch/ptopo_grf.h"
#include "patch/ptopo_qmf.h"
#include "topo/pure_guard.h"

namespace Patch {

using Ptopology::CompiledRule;
using Ptopology::RuleList;
using Terme::TermP;

// ---- the terms of a rule ----

Names pattern_var(const SortedMotif& m) {
    // The names keep the motif's order, one per element, and compile_rule hands them to indexation
    // to number the rule's variables.
    Names r;
    r.reserve(m.size());
    for (const auto& e : m) r.push_back(e.first);
    return r;
}

TermP bind_pvar(const VarIndex& index, const TermP& t) {
    return Instancie_pat::bind_pvar(Instancie_pat::Notation::patch(), index, t);
}

TermP prepare_rhs(const VarIndex& index, const TermP& t) {
    return Instancie_pat::prepare_rhs(Instancie_pat::Notation::patch(), RuleIndex(index), t);
}

Rule_code::Compiled compile_term(const RuleIndex& index, const TermP& t) {
    return Instancie_pat::compile_term(Instancie_pat::Notation::patch(), index, t);
}

// ---- the chains of pattern elements ----

namespace {

// The slots a condition reads, when its answer is a bool that is a function
// of their ints.
std::optional<std::vector<int>> condition_reads(const RuleIndex& index, const TermP& t) {
    std::optional<Pure_guard::Reads> r = Pure_guard::int_reads(index, t);
    // No answer means that nothing is known about what the condition reads; an empty list would
    // instead claim that it reads no slot.
    if (!r || r->result != Pure_guard::Result::Bool) return std::nullopt;
    return std::move(r->slots);
}

// The same for a guard of the element in slot self: a condition, or a
// dimension or value that is such an int (the value is compared with the
// element's own).
std::optional<std::vector<int>> guard_reads(const RuleIndex& index, const MotifGuard& g, int self) {
    if (g.kind == MotifGuard::Kind::Cond) return condition_reads(index, g.term);
    std::optional<Pure_guard::Reads> r = Pure_guard::int_reads(index, g.term);
    if (!r || r->result != Pure_guard::Result::Int) return std::nullopt;
    // A value guard also depends on the element it is compared with, so its own slot joins the
    // list unless the term reads it already: with self 3, {0, 2} becomes {0, 2, 3} and {0, 3}
    // stays as it is.
    if (g.characteristic == "val") {
        if (std::find(r->slots.begin(), r->slots.end(), self) == r->slots.end()) r->slots.push_back(self);
    } else if (g.characteristic != "dim") {
        // For another characteristic the slots read are left unknown, even when the term itself is
        // an int.
        return std::nullopt;
    }
    return std::move(r->slots);
}

}  // namespace

Ptopology::PpatternP instancie_ppattern(int start, const RuleIndex& index, Ptopology::PpatternP end,
                                        const SortedMotif& motif) {
    // Every element names its neighbours: the rule's table of the slots
    // keeps a large motif linear.
    auto slot_for = [&](const std::string& n) {
        std::optional<int> s = index.table().find(n);
        if (!s) throw Global::Erreur(Global::internal_error("Patch.instancie_ppattern", "no slot for " + n));
        return *s;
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
    // The test reads k before lowering it, so the body still runs for k = 0 and the unsigned
    // counter never wraps into it. An empty motif skips the loop and the answer is the end itself.
    for (size_t k = motif.size(); k-- > 0;) {
        const std::string& x = motif[k].first;
        const EltRelations& r = motif[k].second;
        std::vector<Ptopology::CompiledGuard> compiled;
        for (const MotifGuard& g : r.guards)
            compiled.push_back(
                {g.kind, g.characteristic, compile_term(index, g.term), guard_reads(index, g, slot_for(x))});
        // The characteristic guards first, each group in its order, in both
        // lists alike.
        std::vector<size_t> order(r.guards.size());
        // The permutation is computed on positions so that both lists can follow it: guards Cond,
        // Char, Cond, Char give the order 1, 3, 0, 2. Each position occurs once, so each compiled
        // guard is moved from once.
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_partition(order.begin(), order.end(),
                              [&](size_t i) { return r.guards[i].kind == MotifGuard::Kind::Char; });
        std::vector<MotifGuard> texts;
        std::vector<Ptopology::CompiledGuard> guards;
        for (size_t i : order) {
            texts.push_back(r.guards[i]);
            guards.push_back(std::move(compiled[i]));
        }
        // The element's number is start plus its place in the motif, so start 0 and three elements
        // give 0, 1, 2. The transitive relation lists are not passed on. The rest of the chain
        // moves into the new element, which then becomes the head.
        next = std::make_shared<Ptopology::select_ppattern>(
            start + static_cast<int>(k), r.filtered, slot_for(x), x, slots(r.faceof), slots(r.rfaceof), slots(r.cofaceof),
            slots(r.rcofaceof), std::move(texts), std::move(guards), std::move(next));
    }
    return next;
}

// ---- rules ----

namespace {

void refuse_rules_consuming_nothing(const SortedMotif& m) {
    // One consumed element is enough; an empty motif is refused too, as the loop finds none.
    for (const auto& e : m)
        if (e.second.filtered) return;
    throw Global::Erreur("patch: a rule must consume at least one cell");
}

void trace_index(const VarIndex& index) {
    if (!Global::trace_opt) return;
    Instancie_pat::trace_index(index);
    std::fflush(stdout);
}

CompiledRule compile_rule(const PatchRule& rule, bool optional_guard) {
    // The check comes first, so a refused rule is neither compiled nor traced. A null guard gets
    // the plain end whatever optional_guard says; that flag only moves the trace, which comes
    // before the guard's compilation when it is false and after it when it is true.
    refuse_rules_consuming_nothing(rule.motif);
    Names names = pattern_var(rule.motif);
    const RuleIndex index(indexation(names));
    if (!optional_guard) trace_index(index.vars());
    Ptopology::PpatternP end;
    if (rule.guard)
        end = std::make_shared<Ptopology::guarded_end_ppattern>(compile_term(index, rule.guard),
                                                                condition_reads(index, rule.guard));
    else end = std::make_shared<Ptopology::end_ppattern>();
    if (optional_guard) trace_index(index.vars());
    CompiledRule c;
    c.name = rule.name;
    c.head = instancie_ppattern(0, index, std::move(end), rule.motif);
    c.props = rule.props;
    c.rhs = compile_term(index, rule.rhs);
    c.nvars = static_cast<int>(names.size());
    return c;
}

}  // namespace

CompiledRule instancie_one_rule(const PatchRule& rule) {
    // Only patch2 takes rules without a guard; on this path a missing one is an internal error,
    // since an unwritten guard arrives as the constant true.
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
    // The message alternates between stderr and stdout, because the value is printed on stdout in
    // the middle of it. Flushing at each switch keeps the pieces in order. The exception carries
    // only the short text with the kind.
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
    // One list per kind, made in this order: each kind's applications share
    // its list.  The kinds compile a rule's terms alike, so the lists share
    // those compilations wherever nothing would print twice.
    Instancie_pat::SharedCompilations shared;
    auto achain = std::make_shared<const RuleList>(instancie_rules(rules));
    auto dchain = std::make_shared<const RuleList>(instancie_rules(rules));
    auto qmf = std::make_shared<const RuleList>(instancie_rules(rules));
    auto grf = std::make_shared<const RuleList>(instancie_rules(rules));
    // The lists come from the same rules, so the trace prints the heads of one of them only.
    print_heads(*grf);
    // The lists are captured as shared pointers to const, so copies of the function use the same
    // compiled rules and keep them alive.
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
    Instancie_pat::SharedCompilations shared;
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
    // The last argument of each parameter row repeats the initial value written in patch.h, so a
    // new default has to be entered in both places.
    Global::register_version("$RCSfile: patch.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 18:00:00 $");
    Global::add_parameter(Global::Parameter::plain("pcover", pcover, std::string("profondeur")));
    Global::add_parameter(Global::Parameter::plain("pcriterion", pcriterion, std::string("-E+B-A")));
    Global::add_parameter(Global::Parameter::plain("psucc", psucc, std::string("(r)faces")));
    Ptopo_achain::init();
    Ptopo_dchain::init();
    Ptopo_grf::init();
    Ptopo_qmf::init();
}

}  // namespace Patch
