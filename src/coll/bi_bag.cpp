// The builtins of bags alone: folding, iterating and mapping over the
// distinct elements with their multiplicities, and the sub-bags below a
// value or without it.
#include "coll/bi_cases.h"
#include "coll/coll_families.h"

namespace Coll_families {

using namespace Coll_cases;
using Dispatch::Def;

std::vector<Def> bag_defs() {
    using namespace P;
    return {
        {"bfold", 3, {rule("bfold", {P::Funct, Any, Bag}, 2)}}, {"biter", 2, {rule("biter", {P::Funct, Bag}, 1)}},
        {"bmap", 2, {rule("bmap", {P::Funct, Bag}, 1)}},        {"lowerElts", 2, {rule("lowerElts", {Any, Bag}, 1)}},
        {"removeall", 2, {rule("removeall", {Any, Bag}, 1)}},
    };
}

}  // namespace Coll_families
