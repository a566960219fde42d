// The case lists of the builtin families that the collection kinds serve:
// traversal, construction and access, conversion, and the bag builtins.
// Each function returns the definitions of its family (Dispatch::Def), in
// any order; the builtin table puts them in index order.
#pragma once

#include <vector>

#include "builtins/dispatch.h"

namespace Coll_families {

std::vector<Dispatch::Def> traversal_defs();   // map, fold, filter, partition, sort ...
std::vector<Dispatch::Def> access_defs();      // cons, join, take, member, size ...
std::vector<Dispatch::Def> conversion_defs();  // sequify, setify ..., left, pad, matrices
std::vector<Dispatch::Def> bag_defs();         // bfold, biter, bmap, lowerElts, removeall

// Start-up, before the builtins: gives the four lists to the dispatch.
void init();

}  // namespace Coll_families
