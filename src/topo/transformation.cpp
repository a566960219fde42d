/*
 * Compiles transformation rules into matchers and right-hand sides, then applies them to a value.
 * transform and transform2 turn a rule list into a function holding one compiled list per rule
 * family. When that function is applied, the registry entry for the value's kind gives both the
 * topology that wraps the value and the family number that selects the list, and the topology then
 * runs the rules. The registry is shared state: init and register_topology must have filled the
 * entry of a kind before a value of that kind is transformed.
 */
#include "topo/transformation.h"

#include <cstdio>
#include <string_view>

#include "core/auxfct.h"
#include "core/environnement.h"
#include "core/failure.h"
#include "core/global.h"
#include "core/printer.h"
#include "topo/instancie_pat_ac.h"
#include "topo/pattern.h"
#include "topo/pattern_ac.h"
#include "topo/topo_scalar.h"
#include "topo/topo_seq.h"
#include "topo/trace.h"
#include "vm/compile.h"

namespace Transformation {

using Topology::MatcherP;
using Topology::topology;

namespace {

// Indexed by kind_index. An entry whose make is empty marks a kind that cannot be transformed;
// topology_of and transform2 both test for that before using it.
KindTopology registry[kKindCount];

struct FamilyRow {
    Mode mode;
    bool cellular;
};
// A row's position is its family number: transform pushes its lists in this order, and the result
// of k.family(c) indexes those lists and, in transform2, this table. Reordering rows without the
// family numbers would run the wrong rules.
constexpr FamilyRow kFamilies[] = {
#define VYR_RULE_FAMILY(name, mode, cellular) {mode, cellular},
    VYR_RULE_FAMILIES(VYR_RULE_FAMILY)
#undef VYR_RULE_FAMILY
};

// ---- compilation ----

Terme::HostFn compiled_fn(Value f) {
    // The closure captures its own Value, so it does not depend on the lifetime of the caller's
    // variable.
    return [f](const Value& x) { return f.as_funct()->call(x); };
}

// The term is evaluated once, while the rule is compiled, and a result that is not a function is
// reported then. That check is what lets compiled_fn use as_funct without testing.
Value eval_function(const Terme::TermP& t) {
    Value v = Compile::eval(t);
    if (!v.is_funct()) Valeur::error_bad_type("funct", v);
    return v;
}

// A private copy of a rule's properties (the record is counted, so it is
// copied field by field).
Terme::RulePropertyP copy_props(const Terme::RuleProperty& a) {
    // A field added to RuleProperty must be added here too; otherwise compiled rules silently get
    // its default value.
    Terme::RulePropertyP p(new Terme::RuleProperty);
    p->noflat = a.noflat;
    p->extra_1 = a.extra_1;
    p->extra_2 = a.extra_2;
    p->on_value = a.on_value;
    p->extra_4 = a.extra_4;
    p->extra_5 = a.extra_5;
    p->hook_6 = a.hook_6;
    p->rate_kind = a.rate_kind;
    p->extra_8 = a.extra_8;
    p->hook_9 = a.hook_9;
    p->rate_term = a.rate_term;
    p->rate_function = a.rate_function;
    p->required_species = a.required_species;
    p->a_gillespie_H = a.a_gillespie_H;
    p->probability = a.probability;
    p->date_term = a.date_term;
    p->date_function = a.date_function;
    return p;
}

}  // namespace

// Works on a copy because the same source rule is compiled again for other families and for each
// head of its pattern, so the properties in props must stay as they were. props must not be null.
Terme::RulePropertyP instancie_rtype(const Neighbourhood& opt, const Instancie_pat::RuleIndex& index,
                                     const Terme::RulePropertyP& props) {
    Terme::RulePropertyP p = copy_props(*props);
    if (p->rate_kind == 1 || p->rate_kind == 2) p->rate_function = compiled_fn(eval_function(p->rate_term));
    // Only a PExp probability is evaluated; it is replaced whole by a ProbCompiled one holding the
    // function. Other kinds keep what was copied.
    if (p->probability && p->probability->kind == Terme::Probability::PExp) {
        Terme::Probability c;
        c.kind = Terme::Probability::ProbCompiled;
        c.f = compiled_fn(eval_function(p->probability->t));
        p->probability = c;
    }
    // Unlike the rate and the probability, which are evaluated here without the index, the date
    // term is compiled against it like a right-hand side, so it can refer to the pattern's
    // variables.
    if (p->date_term)
        p->date_function = Instancie_pat::compile_rhs_rule(
            Instancie_pat::prepare_rhs(Instancie_pat::Notation::transformation(opt), index, *p->date_term));
    return p;
}

namespace {

// The int c of a pattern that begins with "x / x == c" (or "c == x", or
// "equal"), the equality the builtin whose binding the compiled guard
// keeps, and the slots of x; nothing for any other pattern.
std::optional<Value> equality_constant(const Instancie_pat::RuleIndex& index, Terme::NamedPatternP p,
                                       Pattern::Slots& bound) {
    using Terme::NPatKind;
    using Terme::TermKind;
    while (p->kind == NPatKind::NComma) p = p->p;
    // The loop above has followed the left side of the commas to the first element. That element
    // must itself be the guarded one, carry no name of its own, and wrap a blank with exactly one
    // name.
    if (p->kind != NPatKind::NGuarded || !p->names.empty()) return std::nullopt;
    const Terme::NamedPattern& x = *p->p;
    const Terme::TermP& g = p->guard;
    if (x.kind != NPatKind::NBlank || x.names.size() != 1 || g->kind != TermKind::App || g->args.size() != 2)
        return std::nullopt;
    // The names of the builtin equality first: the lookups below cost more
    // than the rest of the compilation of a small guard.
    const Terme::TermP& h = g->head();
    if (h->kind != TermKind::Id) return std::nullopt;
    const std::string_view name = h->name;
    // A pattern variable with the same name hides the builtin, so the guard is then left to the
    // general matcher.
    if ((name != "'==" && name != "'equal") || index.table().find(name)) return std::nullopt;
    std::optional<Environnement::Binding> b = Environnement::find_binding(h->name);
    if (!b || b->impure) return std::nullopt;
    const Value& eq = Environnement::get_varidx(b->slot);
    // The name alone proves nothing, since it may have been rebound: the value now in the slot
    // must be the int equality itself.
    if (!eq.is_funct() || !Auxfct::is_int_equality(eq.as_funct())) return std::nullopt;
    // Side 0 accepts x == 3, with x as args[0] and 3 as args[1]; side 1 accepts 3 == x. bound is
    // written only on success.
    for (int side = 0; side < 2; ++side) {
        const Terme::TermP& a = g->args[static_cast<size_t>(side)];
        const Terme::TermP& c = g->args[static_cast<size_t>(1 - side)];
        if (a->kind == TermKind::Id && a->name == x.names.front() && c->kind == TermKind::Cte && c->value.is_int()) {
            std::optional<int> slot = index.table().find(a->name);
            if (!slot) return std::nullopt;
            bound.assign(1, *slot);
            return c->value;
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<MatcherP> instancie_pattern(int nvars, const Instancie_pat::RuleIndex& index, const MatcherP& end,
                                        const Terme::NamedPatternP& named, int mode) {
    if (mode == ModePath) {
        MatcherP head = Pattern::line_head(Instancie_pat::instancie_pattern_gen(std::nullopt, nvars, index, end, named));
        Pattern::Slots bound;
        // The general matcher is built in either case; a recognised equality only wraps it,
        // together with the int and the slot of x.
        if (std::optional<Value> c = equality_constant(index, named, bound))
            head = std::make_shared<Pattern::guarded_constant>(std::move(head), std::move(*c), std::move(bound));
        std::vector<MatcherP> heads;
        heads.push_back(std::move(head));
        return heads;
    }
    // Sets and bags: one head per or-free alternative.
    std::vector<MatcherP> heads;
    for (const Terme::NamedPatternP& alt : Instancie_pat_ac::remove_OrPat({}, named))
        heads.push_back(Instancie_pat_ac::instancie_pattern_ac(nvars, index, end, alt));
    return heads;
}

// One source rule may give several compiled rules, one per head. The pattern, the properties and
// the right-hand side are all compiled against the same index, which is what makes their variable
// slots agree.
RuleList instancie_one_rule(const Neighbourhood& opt, int mode, const Terme::TransRule& rule) {
    Terme::NamedPatternP named = Instancie_pat::namepattern(rule.pattern);
    Instancie_pat::Names vars = Instancie_pat::pattern_var(named);
    const Instancie_pat::RuleIndex index(Instancie_pat::indexation(vars));
    int nvars = static_cast<int>(vars.size());
    // Checked before any matcher is built: a minimum of 0 elements is refused, a minimum of 1
    // passes.
    if (Instancie_pat::minimal_taken(named) == 0)
        throw Global::Erreur("Error: a rule's pattern must take at least one element (this one can match an empty path)");
    Instancie_pat::trace_index(index.vars());
    MatcherP end = std::make_shared<Pattern::end_pattern>();
    RuleList out;
    for (const MatcherP& head : instancie_pattern(nvars, index, end, named, mode)) {
        Topology::compiled_rule r;
        r.name = rule.name;
        r.pattern = head;
        // Done once per head, so rate and probability terms are evaluated again for each
        // alternative, and no two compiled rules share a property record.
        r.props = instancie_rtype(opt, index, rule.props ? rule.props : Terme::emtpy_rule_property());
        r.rhs = Instancie_pat::compile_term(Instancie_pat::Notation::transformation(opt), index, rule.rhs);
        r.nvars = nvars;
        r.gillespie = std::make_shared<Topology::GillespieCache>();
        out.push_back(std::move(r));
    }
    return out;
}

// Keeps source order, with the alternatives of a rule side by side: a rule with one head followed
// by a rule with two gives three entries, the last two bearing the second rule's name.
RuleList instancie_rules(const Neighbourhood& opt, const Rules& rules, int mode) {
    RuleList out;
    for (const Terme::TransRule& r : rules) {
        RuleList one = instancie_one_rule(opt, mode, r);
        for (auto& c : one) out.push_back(std::move(c));
    }
    return out;
}

// ---- application ----

void register_topology(Kind k, const KindTopology& t) { registry[kind_index(k)] = t; }

namespace {

const KindTopology& topology_of(const Value& c) {
    const KindTopology& k = registry[kind_index(c.kind())];
    if (!k.make)
        throw Global::Erreur(Global::internal_error(
            "Transformation.transform",
            std::string("transformations of a ") + Valeur::constructor_string(c) + " are not available yet"));
    return k;
}

// apply_lists of a bag its holder gives up: the topology holds it from
// then on, alone when no one else holds it, and the result may then be
// made in its place.  Every value is dropped in the order apply_lists and
// the holder's own release drop them.
Value apply_lists_owned(const FamilyLists& lists, Value&& c) {
    Global::check_stack();
    const KindTopology& k = topology_of(c);
    // 0 and 1 are the same pair that transform gives to the cellular families when it compiles
    // their rules.
    std::shared_ptr<topology> t = k.make(c, 0, 1);
    const RuleList& rules = lists[static_cast<size_t>(k.family(c))];
    // c refers to the caller's own value, so this empties the caller's variable. The family had to
    // be read first, since it is computed from c.
    c = Value();
    return t->transform(rules);
}

// The function of transform's rules.
struct Applier {
    // Shared, so copying the function does not copy the compiled rules.
    std::shared_ptr<FamilyLists> lists;
    Value operator()(const Value& c) const { return apply_lists(*lists, c); }
};

// Its function value, whose applications to a bag given up take it over.
struct TransformationFunct final : Valeur::detail::HostOne {
    Applier f;
    explicit TransformationFunct(Applier a) : f(std::move(a)) {}
    Value call(const Value& x) override { return f(x); }
    Value call_owned(Value&& x) override {
        // Other kinds take the ordinary path.
        if (!x.is(Kind::Bag)) return f(x);
        return apply_lists_owned(*f.lists, std::move(x));
    }
};

}  // namespace

// c is only borrowed here. lists must have an entry for every family number, since the index is
// not checked.
Value apply_lists(const FamilyLists& lists, const Value& c) {
    Global::check_stack();
    const KindTopology& k = topology_of(c);
    std::shared_ptr<topology> t = k.make(c, 0, 1);
    return t->transform(lists[static_cast<size_t>(k.family(c))]);
}

// Every family is compiled up front, before any value is seen, so a pattern refused by
// instancie_one_rule throws here and not at the first application.
Terme::HostFn transform(const Rules& rules) {
    auto lists = std::make_shared<FamilyLists>();
    Instancie_pat::SharedCompilations shared;
    for (const FamilyRow& f : kFamilies)
        lists->push_back(instancie_rules(f.cellular ? Neighbourhood(std::pair{0, 1}) : std::nullopt, rules, f.mode));
    return Applier{std::move(lists)};
}

Value function_value(Terme::HostFn f) {
    // target gives null for any other callable, including the lambda of transform2, which
    // therefore becomes a plain fun_1. f is a by-value parameter, so its Applier can be moved out.
    if (Applier* a = f.target<Applier>()) return Value::funct(new TransformationFunct(std::move(*a)));
    return Valeur::fun_1(std::move(f));
}

Terme::HostFn transform2(int a, int b, const Rules& rules) {
    // Sized in advance so that positions stay equal to family numbers. The lists of families that
    // are not cellular stay empty, and the returned function rejects such values before reading
    // them.
    auto lists = std::make_shared<FamilyLists>(std::size(kFamilies));
    Instancie_pat::SharedCompilations shared;
    for (size_t f = 0; f < std::size(kFamilies); ++f)
        if (kFamilies[f].cellular) (*lists)[f] = instancie_rules(std::pair{a, b}, rules, kFamilies[f].mode);
    return [lists, a, b](const Value& c) -> Value {
        Global::check_stack();
        const KindTopology& k = registry[kind_index(c.kind())];
        // make is tested first so that family is not called on an unregistered kind.
        if (!k.make || !kFamilies[static_cast<size_t>(k.family(c))].cellular) {
            std::string head = std::string("Error: transformation2: bad argument type ") + Valeur::constructor_string(c);
            Global::flush_all();
            std::fprintf(stderr, "%s\t", head.c_str());
            Printer::pffvalue(stderr, c);
            std::fputs("\nis not yet handled in a transformation2 (only aggregate types)\n", stderr);
            std::fflush(stderr);
            // The exception carries only the head text; the offending value has gone to stderr
            // alone.
            throw Global::Erreur(head);
        }
        std::shared_ptr<topology> t = k.make(c, a, b);
        return t->transform((*lists)[static_cast<size_t>(k.family(c))]);
    };
}

// ---- the kinds of this layer ----

namespace {

// The two ints are ignored; they are there to fit the signature the registry calls.
template <class T>
std::shared_ptr<topology> make(const Value& c, int, int) {
    return std::make_shared<T>(c);
}

template <class T>
std::shared_ptr<topology> make_down(const Value& c) {
    return std::make_shared<T>(c);
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: topo_seq.cpp,v $", "$Revision: 1.5 $", "$Date: 2014-01-06 06:24:31 $");
    Global::register_version("$RCSfile: topo_array.cpp,v $", "$Revision: 1.5 $", "$Date: 2014-01-20 15:26:43 $");
    Global::register_version("$RCSfile: topo_ring.cpp,v $", "$Revision: 1.8 $", "$Date: 2014-01-06 06:24:31 $");
    // Gives every non-collection kind the scalar topology. Collection kinds not registered below
    // stay empty until register_topology is called for them.
    for (int k = 0; k < kKindCount; ++k)
        if (!is_collection_kind(static_cast<Kind>(k)))
            registry[k] = {fixed_family<RuleFamily::Scalar>, make<Topo_scalar::topo_scalar>};
    // A formal integer combination is one element to a transformation.
    register_topology(Kind::Gab, {fixed_family<RuleFamily::Scalar>, make<Topo_scalar::topo_scalar>});
    register_topology(Kind::Rec, {fixed_family<RuleFamily::Record>, make<Topo_rec::topo_record>});
    // Sequences, arrays and rings share one family, hence one compiled rule list; only the
    // topology wrapped around the value differs.
    register_topology(Kind::Seq, {fixed_family<RuleFamily::Path>, make<Topo_seq::topo_sequence>});
    register_topology(Kind::Array, {fixed_family<RuleFamily::Path>, make<Topo_array::topo_array>});
    register_topology(Kind::Ring, {fixed_family<RuleFamily::Path>, make<Topo_ring::topo_ring>});
    Instancie_pat::register_down_topology(Kind::Rec, make_down<Topo_rec::topo_record>);
    Instancie_pat::register_down_topology(Kind::Seq, make_down<Topo_seq::topo_sequence>);
    Instancie_pat::init();
    Instancie_pat_ac::init();
    Pattern_ac::init();
}

}  // namespace Transformation
