#include "topo/topo_set.h"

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
