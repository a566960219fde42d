/*
 * Registers with the dispatch, under four families, the functions that build the case lists of the
 * collection builtins.
 */
#include "coll/coll_families.h"

namespace Coll_families {

void init() {
    using Dispatch::Family;
    Dispatch::add_family(Family::Traversal, traversal_defs);
    Dispatch::add_family(Family::Access, access_defs);
    Dispatch::add_family(Family::Conversion, conversion_defs);
    Dispatch::add_family(Family::Record, bag_defs);
}

}  // namespace Coll_families
