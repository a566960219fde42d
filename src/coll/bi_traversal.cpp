// The traversal builtins: a user function applied to the elements of a
// collection.  The function (or, for partition, a count) comes first and the
// collection last; the module of the collection's kind does the work, in
// the order of traversal it documents.
#include "coll/bi_cases.h"
#include "coll/coll_families.h"
#include "core/scalar.h"

namespace Coll_families {

using namespace Coll_cases;
using Dispatch::Def;

std::vector<Def> traversal_defs() {
    using namespace P;
    // (funct, k) for each k of the list, and (funct, any, k) for the folds,
    // whose accumulator is not looked at.
    auto over = [](const char* name, const Pattern& kinds) {
        return Def{name, 2, rules(name, {P::Funct, Each}, kinds)};
    };
    auto folding = [](const char* name) { return Def{name, 3, rules(name, {P::Funct, Any, Each}, kCollections)}; };
    std::vector<Def> d;

    // map with a seq first composes the seq's functions, whatever the second
    // argument is; the map that the composition then calls checks the kinds.
    d.push_back(over("map", kCollections));
    d.back().cases.push_back(rule_in("Collection", "map", {Seq, Any}));
    d.push_back(over("mapindexed", kCollections));

    d.push_back(over("iter", kCollections));
    d.back().cases.push_back(VYR_CASE(Scalar::iter_funct_int, P::Funct, Int));
    d.push_back(over("iterindexed", kCollections));

    d.push_back(folding("fold"));
    d.back().cases.push_back(VYR_CASE(Scalar::fold_funct_any_int, P::Funct, Any, Int));
    d.back().cases.push_back(VYR_CASE(Scalar::fold_funct_any_float, P::Funct, Any, Float));
    d.push_back(folding("foldindexed"));

    d.push_back(over("filter", {Rec, Seq, Array, Ring, Set, Bag, Gab, Achain, Dchain}));
    const Pattern but_geoprox = {Rec, Seq, Array, Ring, Set, Bag, Gab, Gbf, Grf, Del, Prox, Achain, Dchain, Qmf};
    d.push_back(over("exists", but_geoprox));
    d.push_back(over("forall", but_geoprox));

    // A count does not cut a gab.
    d.push_back(over("partition", {Seq, Array, Ring, Set, Bag, Gab}));
    add(d.back().cases, rules("partition", {Int, Each}, {Seq, Array, Ring, Set, Bag}));
    d.push_back(over("partitioneq", {Seq, Set, Bag, Gab}));

    // Every value but a seq or an array goes to the array sort, which
    // converts a collection and refuses anything else.
    d.push_back(over("sort", {Seq, Array}));
    d.back().cases.push_back(rule_in("Marray", "sort", {P::Funct, Any}));
    return d;
}

}  // namespace Coll_families
