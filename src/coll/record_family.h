// The case lists of the record family of builtins that this layer serves:
// records (set_field, remove_field, equal), colours (color, gray and the
// colour arithmetic) and group-based fields and positions (following,
// order, smith, unsmith, neighbor, merge); the cases of the graph kinds in
// the same builtins name their modules' implementations.  The bag builtins
// of the family are the collection families' (Coll_families::bag_defs).
#pragma once

#include <vector>

#include "builtins/dispatch.h"

namespace Record_family {

std::vector<Dispatch::Def> record_defs();

// Start-up, before the builtins: gives the list to the dispatch.
void init();

}  // namespace Record_family
