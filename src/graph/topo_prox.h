// The transformation topology of proximity graphs (module Topo_prox): the
// shared graph topology (graph/topo_graph_generique.h) over the nodes, and a
// result that is a new graph of the same type over the untouched values and
// those the matches gave, its neighbourhood asked of the type's predicate
// again.  The type must have a definition when the transformation is
// applied.
#pragma once

#include "graph/topo_graph_generique.h"

namespace Topo_prox {

class topo_prox final : public Topo_graph_generique::topo_graph_generique {
public:
    explicit topo_prox(const Value& g);
    Value build_result() override;

private:
    const Value& predicate_;
};

// Start-up: the topology of the prox kind in the transformation front.
void init();

}  // namespace Topo_prox
