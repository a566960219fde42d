// The conversion builtins, which turn any value into a collection of one
// kind or re-type a collection, and the operations of sequences, arrays,
// rings and matrices.  Most conversions accept every kind: a value without
// a case of its own goes to the fallback named with "any".
#include "coll/bi_cases.h"
#include "coll/coll_families.h"
#include "core/type.h"

namespace Coll_families {

using namespace Coll_cases;
using Dispatch::Def;

std::vector<Def> conversion_defs() {
    using namespace P;
    // (k, rest...) for each k of the list, served by k's module.
    auto per_kind = [](const char* name, const Pattern& kinds, Pattern rest = {}) {
        rest.insert(rest.begin(), Each);
        return Def{name, static_cast<int>(rest.size()), rules(name, rest, kinds)};
    };
    // The fallback of a conversion: (any) in the module named.
    auto fallback = [](Def& d, const char* module) { d.cases.push_back(rule_in(module, d.name, {Any})); };
    std::vector<Def> d;

    d.push_back(per_kind("sequify", kCollections));
    d.back().cases.push_back(rule_in("Gbf", "sequify", {Posgbf}));
    d.back().cases.push_back(rule_in("Seq", "sequify", {String}));
    fallback(d.back(), "Seq");

    // The fallbacks of setify, bagify and gabify fold a true collection
    // into the new one and take any other value as its one element.
    d.push_back({"setify", 1, rules_in("Mset", "setify", {Each}, {Set, Seq})});
    add(d.back().cases, rules("setify", {Each}, {Gab, Gbf, Grf, Del, Prox}));
    fallback(d.back(), "Mset");
    d.push_back({"bagify", 1, rules_in("Bag", "bagify", {Each}, {Bag, Seq})});
    add(d.back().cases, rules("bagify", {Each}, {Gab, Gbf, Grf, Del, Prox, Geoprox, Achain, Dchain, Qmf}));
    fallback(d.back(), "Bag");
    d.push_back({"gabify", 1, rules_in("Gab", "gabify", {Each}, {Undef, Seq, Set, Bag, Gab})});
    fallback(d.back(), "Gab");
    // arrayify never looks inside: a set or a ring becomes a one-element array.
    d.push_back({"arrayify", 1, rules_in("Marray", "arrayify", {Each}, {Array, Seq, String})});
    fallback(d.back(), "Marray");
    d.push_back({"ringify", 1, {rule_in("Ring", "ringify", {Seq})}});
    d.push_back(per_kind("grfify", {Grf, Del, Prox, Geoprox}));
    // The graph conversions take the collection of the wanted type first.
    d.push_back(per_kind("proxify", {Prox}, {Any}));
    d.push_back({"geoproxify", 1, {rule_in("Geoprox", "geoproxify", {Any})}});
    d.push_back(per_kind("delaunayfy", {Del}, {Any}));
    d.push_back({"extension", 2, {VYR_CASE(Type::_extension_string_seq, String, Seq)}});
    d.push_back({"setColor", 2, {VYR_CASE(Type::_setColor_any_any, Any, Any)}});

    // Sequence, array and ring operations.  Every ring position has both
    // neighbours.
    const Pattern sar = {Seq, Array, Ring};
    for (const char* name : {"left", "right"}) d.push_back(per_kind(name, sar, {Int}));
    for (const char* name : {"leftq", "rightq"}) {
        d.push_back(per_kind(name, {Seq, Array}, {Int}));
        d.back().cases.push_back(
            computed(name, {Ring, Int}, [](const Value* const*, void*) -> Value { return Valeur::vtrue; }));
    }
    for (const char* name : {"padLeft", "padRight"}) d.push_back(per_kind(name, sar, {Int, Any}));
    for (const char* name : {"reverse", "rotateleft", "rotateright"}) d.push_back(per_kind(name, sar));

    // Matrices are seqs of seqs.  rank, matrixCheck and matrixDim answer
    // every other value, and matrixify2 looks at its second argument only.
    d.push_back(per_kind("transpose", {Seq}));
    d.push_back({"outerproduct", 4, {rule_in("Seq", "outerproduct", {P::Funct, P::Funct, Seq, Seq})}});
    d.push_back(per_kind("scalarproduct", {Seq}, {Seq}));
    for (const char* name : {"rank", "matrixCheck", "matrixDim"}) {
        d.push_back(per_kind(name, {Seq}));
        fallback(d.back(), "Seq");
    }
    d.push_back(per_kind("maxRank", {Seq}, {Seq}));
    d.push_back(
        {"matrixify2",
         2,
         {named("Seq._matrixify2_'intlist_seq", {Any, Seq}), named("Seq._matrixify2_'intlist_any", {Any, Any})}});
    return d;
}

}  // namespace Coll_families
