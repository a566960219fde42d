#include "topo/topo_set.h"

#include <vector>

#include "coll/mset.h"
#include "core/global.h"
#include "core/printer.h"
#include "topo/transformation.h"

namespace Topo_set {

SetKind::C SetKind::from_coll(const Value& v) {
    if (!v.is(Kind::Set)) throw Global::Erreur("set awaited, received : " + Printer::prsvalue2(v));
    return Core_set::Contents(&Core_set::of(v.as_coll()));
}

Value SetKind::to_coll(const C& c, Type::TypeDescriptor* t) { return Mset::make(c, t); }

SetKind::C SetKind::usable(const Topo_ac::topo_ac& topo) {
    // The positions hold the elements in increasing order, so the usable
    // ones, when of the totally ordered kinds, are an ascending run: a
    // single match left most of a large set untouched, and its insertions,
    // one descent each, made every step of a strategy that matches once
    // cost the size of the set many times over.
    std::vector<Topology::Pos> kept;
    for (Topology::Pos i = 0; i < topo.size(); ++i)
        if (topo.usable_now(i) && !topo.element(i).is_undef()) kept.push_back(i);
    auto key = [&](size_t i) -> const Value& { return topo.element(kept[i]); };
    if (!Core_set::Tree::ascending_total(kept.size(), key)) return Topo_ac::add_usable<SetKind>(topo);
    struct Field {
        const Value& k;
        Vtree::NoPayload p;
    };
    Core_set::T tree = Core_set::Tree::inserted_upwards(kept.size(), [&](size_t i) { return Field{key(i), {}}; });
    return Core_set::make_inserted(static_cast<int32_t>(kept.size()), std::move(tree));
}

topo_set::topo_set(const Value& set) : topo_ac(set, Core_set::elements(Core_set::of(set.as_coll()))) {}

std::optional<Topology::topology::Found> topo_set::get_NposS_from_pos(Topology::Pos p, int c, const Value& v) {
    if (c != 1 || !usable_now(p) || !holds(p, v)) return std::nullopt;
    return Found{{p}, p};
}

namespace {

// Without AC matching, a set's rules are those of sequences.
Transformation::RuleFamily rule_family(const Value&) {
    return Global::opt_ac ? Transformation::RuleFamily::Set : Transformation::RuleFamily::Path;
}

}  // namespace

void init() {
    Transformation::register_topology(
        Kind::Set, {rule_family, [](const Value& c, int, int) -> std::shared_ptr<Topology::topology> {
                        return std::make_shared<topo_set>(c);
                    }});
    Instancie_pat::register_down_topology(
        Kind::Set, [](const Value& c) -> std::shared_ptr<Topology::topology> { return std::make_shared<topo_set>(c); });
}

}  // namespace Topo_set
