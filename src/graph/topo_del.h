// The transformation topology of Delaunay graphs (module Topo_del): the
// shared graph topology (graph/topo_graph_generique.h) over the nodes, and a
// result that is always a new graph of the same type: every element placed
// again by the type's function and the whole set triangulated again, since
// a change of one element can change the triangulation anywhere.  The type
// must have a definition when the transformation is applied; the result
// needs as many elements as any other construction.
#pragma once

#include "graph/core_del.h"
#include "graph/topo_graph_generique.h"

namespace Topo_del {

class topo_del final : public Topo_graph_generique::topo_graph_generique {
public:
    explicit topo_del(const Value& g);
    Value build_result() override;

private:
    const Core_del::Definition& def_;
};

// Start-up: the topology of the del kind in the transformation front.
void init();

}  // namespace Topo_del
