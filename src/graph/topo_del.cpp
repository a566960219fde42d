/*
 * Rebuilds a Delaunay graph after a transformation: the inherited rebuilt_elements gathers the
 * remaining and new values, the type's definition places them, and the whole set is triangulated
 * again under the same collection type.
 */
#include "graph/topo_del.h"

#include <memory>

#include "core/global.h"
#include "topo/transformation.h"

namespace Topo_del {

topo_del::topo_del(const Value& g)
    : topo_graph_generique(g, Core_del::of(g.as_coll())),
      def_(Core_del::get_defs_from_delaunay(g.as_coll()->coll_type->name)) {}

// A match over several positions must give a sequence or an undefined value; any other value
// raises the message passed to rebuilt_elements.
Value topo_del::build_result() {
    Core_del::Elements e;
    Core_del::append_placed(def_, rebuilt_elements("internal error on delaunay graphs with un_match"), e);
    return Core_del::delaunay_from_all_sommets_positions(def_.dimension, std::move(e),
                                                         collection().as_coll()->coll_type, def_.has_voronoi);
}

void init() {
    Global::register_version("$RCSfile: topo_del.cpp,v $", "$Revision: 1.1 $", "$Date: 2027-01-05 10:00:00 $");
    Transformation::register_topology(Kind::Del, {Transformation::fixed_family<Transformation::RuleFamily::Path>,
                                                  [](const Value& c, int, int) -> std::shared_ptr<Topology::topology> {
                                                      return std::make_shared<topo_del>(c);
                                                  }});
}

}  // namespace Topo_del
