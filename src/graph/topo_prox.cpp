/*
 * Gives the transformation engine its view of a proximity graph. The generic graph base works on
 * the graph taken out of the collection, and the rebuild passes the resulting elements, the
 * predicate and the source's type to the proximity constructor.
 */
#include "graph/topo_prox.h"

#include <memory>

#include "core/global.h"
#include "graph/core_prox.h"
#include "topo/transformation.h"

namespace Topo_prox {

// The predicate is looked up once, by type name, and held by reference, so the stored definition
// must outlive this object.
topo_prox::topo_prox(const Value& g)
    : topo_graph_generique(g, Core_prox::of(g.as_coll())),
      predicate_(Core_prox::get_defs_from_proximal(g.as_coll()->coll_type->name)) {}

Value topo_prox::build_result() {
    return Core_prox::proximal_from_all_sommets(rebuilt_elements("internal error on proximal collections with un_match"),
                                                predicate_, collection().as_coll()->coll_type);
}

void init() {
    Global::register_version("$RCSfile: topo_prox.cpp,v $", "$Revision: 1.1 $", "$Date: 2027-01-05 10:00:00 $");
    Transformation::register_topology(Kind::Prox, {Transformation::fixed_family<Transformation::RuleFamily::Path>,
                                                   [](const Value& c, int, int) -> std::shared_ptr<Topology::topology> {
                                                       return std::make_shared<topo_prox>(c);
                                                   }});
}

}  // namespace Topo_prox
