/*
 * Turns patch rules and the cell specifications of right-hand sides into terms. Rules go through
 * one shared table of engine functions, and the function that comes back is embedded as a
 * constant. A cell specification becomes a term that builds three slots per cell: the cell, its
 * value and its geometry. For a letcell, the new cells get their symbols while the term is built,
 * but the specifications and the summed values are merged only when it is evaluated.
 */
#include <set>

#include "coll/core_rec.h"
#include "coll/seq.h"
#include "coll/type_seq.h"
#include "core/failure.h"
#include "core/global_aux.h"
#include "front/macro.h"
#include "patch/pattern_builder.h"

namespace Macro {

using namespace Terme;

PatchEngine& patch_engine() {
    // Built on the first call and shared from then on. The reference is not const, so an entry
    // replaced by a caller also changes what make_patch and make_patch2 use afterwards. The
    // entries are positional and must follow the order PatchEngine expects.
    static PatchEngine engine{&Patch::reordonne,     &Patch::patch,
                              &Patch::patch2,        &Patch::make_elt_pat,
                              &Patch::make_plus_pat, &Patch::add_guard,
                              &Patch::add_type,      &Patch::finalize_pat,
                              &Patch::schedule,      &Patch::convert_for_compatibility,
                              &Patch::bind_pattern_names};
    return engine;
}

// The engine runs here, while the term is built; evaluating the term only yields the finished
// function.
TermP make_patch(const PatchRules& rules) { return cte(Valeur::fun_1(patch_engine().patch(rules))); }

TermP make_patch2(const PatchRules& rules) { return cte(Valeur::fun_1(patch_engine().patch2(rules))); }

PatchRules process_option_patch(const std::string& name, const std::vector<Options::Declaration>& decls,
                                const PatchRules& rules) {
    return Options::process_option_patch(name, decls, rules,
                                         [](const Options::TermRewriter& rw, const Patch::PatchRule& r) {
                                             // The rules come in as const, so the rewriter works
                                             // on a copy: its guard, its right-hand side and the
                                             // guards inside its motif.
                                             Patch::PatchRule out = r;
                                             out.guard = rw(r.guard);
                                             out.rhs = rw(r.rhs);
                                             for (auto& entry : out.motif)
                                                 for (Patch::MotifGuard& g : entry.second.guards) g.term = rw(g.term);
                                             return out;
                                         });
}

// ---- cell specifications ----

namespace {

TermP cons(TermP a, TermP b) { return op_apply2({}, "'::", std::move(a), std::move(b)); }
TermP empty_seq() { return cte(Type_seq::seq()->empty()); }
TermP empty_spec() { return cte(Type_seq::pRhsSpec()->empty()); }
TermP default_val() { return cte(Value::symbol("PatchDefaultVal")); }

// 'seq [d, f, rf, cf, rcf] and the 'pRhsSpec [x, v, that]: "'::" keeps
// the type of the sequence it extends.
TermP geometry(TermP d, TermP f, TermP rf, TermP cf, TermP rcf) {
    return cons(std::move(d),
                cons(std::move(f), cons(std::move(rf), cons(std::move(cf), cons(std::move(rcf), empty_seq())))));
}
// The value must stay in the second slot, because merge_specifications overwrites index 1.
TermP spec(TermP x, TermP v, TermP g) {
    return cons(std::move(x), cons(std::move(v), cons(std::move(g), empty_spec())));
}

// The result points into attrs and is valid only as long as attrs is. Null means that the key is
// absent, and the first of several equal keys wins.
const TermP* attribute(const CellAttributes& attrs, const char* key) {
    for (const auto& [k, t] : attrs)
        if (k == key) return &t;
    return nullptr;
}

[[noreturn]] void build_error() { throw Global::Erreur("Macro: make_patchRhsSpec2: build: internal error"); }

// The merge of a letcell's records at run time: r1 maps each new cell's
// symbol to its specification, r2 each cell of the sum to its value.
Value merge_specifications(const Value& r1, const Value& r2) {
    if (!Valeur::is_rec(r1) || !Valeur::is_rec(r2)) build_error();
    Core_rec::T map = Core_rec::of(r1.as_coll());
    Core_rec::Tree::iter(Core_rec::of(r2.as_coll()), [&](const Core_rec::N& n) {
        if (const Core_rec::N* old = Core_rec::find(n.k, map)) {
            if (!Valeur::is_seq(old->p)) build_error();
            std::vector<Value> elems = Seq::elements(old->p.as_coll()).to_vector();
            if (elems.size() < 2) build_error();
            // Until here the slot holds the PatchDefaultVal put in by make_patchRhsSpec2; a new
            // cell that the sum does not mention keeps it.
            elems[1] = n.p;
            map = Core_rec::add(n.k, Seq::make(std::move(elems), old->p.as_coll()->coll_type), map);
        } else {
            // An existing cell that the sum gives a value: its geometry is
            // not read.
            Value g = Seq::make({Value::of_int(0), Type_seq::seq()->empty(), Type_seq::seq()->empty()});
            map = Core_rec::add(n.k, Seq::make({n.k, n.p, g}, Type_seq::pRhsSpec()), map);
        }
    });
    std::vector<Value> out;
    // The specifications are laid end to end, not nested: one new cell and one existing cell
    // valued by the sum give six elements, three for each.
    Core_rec::Tree::iter(map, [&](const Core_rec::N& n) {
        if (!Valeur::is_seq(n.p)) build_error();
        const ValueRun& e = Seq::elements(n.p.as_coll());
        out.insert(out.end(), e.begin(), e.end());
    });
    return Seq::make(std::move(out), Type_seq::pRhsSpec());
}

}  // namespace

TermP make_patchRhsSpec(const TermP& cell, const CellAttributes& attrs) {
    auto or_else = [&](const char* key, TermP dflt) {
        const TermP* t = attribute(attrs, key);
        return t ? *t : std::move(dflt);
    };
    TermP g = geometry(or_else("d", cte(Value::of_int(0))), or_else("f", empty_seq()), or_else("rf", empty_seq()),
                       or_else("cf", empty_seq()), or_else("rcf", empty_seq()));
    return spec(cell, or_else("v", default_val()), std::move(g));
}

TermP make_patchRhsSpec2(const LetcellBindings& bindings, const std::vector<TermPair>& sum) {
    std::set<std::string> names;
    for (const LetcellBinding& b : bindings) names.insert(b.name);
    // The set drops duplicates, so the bindings x, y, x leave 2 names against 3 bindings and are
    // refused. Two cells under one name could not be told apart by the substitution below.
    if (names.size() != bindings.size())
        throw Global::Erreur("Macro: make_patchRhsSpec2: some cell variables are bound several times");
    // The symbols of the new cells, fixed now: every evaluation of the
    // right-hand side names the same cells.
    std::vector<std::pair<std::string, Value>> symbols;
    symbols.reserve(bindings.size());
    for (const LetcellBinding& b : bindings)
        symbols.emplace_back(b.name, Value::symbol(Global::fresh_name("##" + b.name)));
    // Replaces the bound names one after the other. What goes in is a constant, so a later round
    // finds no variable in it to replace.
    auto subst = [&](TermP t) {
        for (const auto& [a, s] : symbols) t = subst_term(a, cte(s), t);
        return t;
    };
    // Every symbol exists before the first specification is built, so the cells may refer to each
    // other in both directions: the faces of one can name a cell bound after it.
    std::vector<TermPair> cells;
    cells.reserve(bindings.size());
    for (size_t i = 0; i < bindings.size(); ++i) {
        const LetcellBinding& b = bindings[i];
        TermP s = cte(symbols[i].second);
        TermP g = geometry(b.d, subst(b.f), subst(b.rf), subst(b.cf), subst(b.rcf));
        cells.emplace_back(s, spec(s, default_val(), std::move(g)));
    }
    std::vector<TermPair> values;
    values.reserve(sum.size());
    // The cells of the sum take the same symbols, so a new cell has the same key in both records
    // and the merge finds it.
    for (const auto& [x, k] : sum) values.emplace_back(subst(x), k);
    TermP record = cte(Value::string("'record"));
    TermP e1 = op_apply2({}, "'extension", record, make_valposlist(cells));
    TermP e2 = op_apply2({}, "'extension", record, make_valposlist(values));
    static const Value merge = Valeur::fun_2(merge_specifications);
    return app(cte(merge), {std::move(e1), std::move(e2)});
}

}  // namespace Macro
