// The definition module of the labelled graphs.  It holds no type: a graph
// keeps its labels sorted, byte by byte, in its own shape (src/graph/core_grf.h).
#pragma once

namespace Def_grf {

// Records the module in the version registry.
void init();

}  // namespace Def_grf
