// The construction and access builtins: cons, join, take, member, size and
// their siblings.  Unlike the traversals, several of them answer some kinds
// here, and join and cons read an undefined value as an absent element;
// the case order below is what decides those answers.
#include "coll/bi_cases.h"
#include "coll/coll_families.h"
#include "coll/type_seq.h"
#include "core/scalar.h"

namespace Coll_families {

using namespace Coll_cases;
using Dispatch::Def;

namespace {

// The codes that size gives for the kinds that are not collections.
template <int Code>
Value size_code(const Value* const*, void*) {
    return Value::of_int(Code);
}

// join never fails: its rules, tried in order, end with the pair of its
// arguments.  Which values a collection takes as one element is the kind
// module's business.
Def join_def() {
    using namespace P;
    Def j{"join", 2, {}};
    auto& c = j.cases;
    auto keep = [&](int x, int y, Dispatch::Action a) { c.push_back(computed("join", {x, y}, a)); };
    // 1. x undef: the empty seq, y itself, or the one-element seq of y.
    c.push_back(rule_in("Seq", "join", {Undef, Undef}));
    for (int y : {Seq, Ring, Set, Bag, Geoprox}) keep(Undef, y, second_arg);
    c.push_back(rule("join", {Undef, Gab}, 1));
    c.push_back(rule_in("Seq", "join", {Undef, Any}));
    // 2. x seq.  A geoprox takes the seq's elements as join(geoprox, seq)
    // does, the geoprox first.
    c.push_back(rule("join", {Seq, Seq}, 0));
    keep(Seq, Geoprox, [](const Value* const* a, void*) { return Dispatch::bi_join(*a[1], *a[0]); });
    keep(Seq, Undef, first_arg);
    c.push_back(rule("join", {Seq, Any}, 0));
    // 3. x array: an undefined y is an element too.
    c.push_back(rule("join", {Array, Array}, 0));
    c.push_back(rule("join", {Array, Any}, 0));
    // 4. x set or bag.
    for (int k : {Set, Bag}) {
        c.push_back(rule("join", {k, k}, 0));
        keep(k, Undef, first_arg);
        c.push_back(rule("join", {k, Any}, 0));
    }
    // 5. x gab.
    for (int y : {Gab, Undef, Any}) c.push_back(rule("join", {Gab, y}, 0));
    // 6. x prox: an undefined y is an element too.
    c.push_back(rule("join", {Prox, Prox}, 0));
    c.push_back(rule("join", {Prox, Any}, 0));
    // 7. x geoprox; any other y falls to rule 9.
    c.push_back(named("Geoprox._append_geoprox_geoprox", {Geoprox, Geoprox}));
    c.push_back(rule("join", {Geoprox, Seq}, 0));
    keep(Geoprox, Undef, first_arg);
    // 8. x ring, gbf, grf or del with a y of its kind, or a ring with an
    // undefined y; any other y falls to rule 9.
    c.push_back(named("Ring._append_ring_ring", {Ring, Ring}));
    keep(Ring, Undef, first_arg);
    for (int k : {Gbf, Grf, Del}) c.push_back(rule("join", {k, k}, 0));
    // 9. every other x, by the kind of y.
    add(c, rules("join", {Any, Each}, {Seq, Array}));
    c.push_back(named("Ring._cons_any_ring", {Any, Ring}));
    add(c, rules("join", {Any, Each}, {Set, Bag, Gab, Del, Prox}));
    c.push_back(rule_in("Seq", "join", {Any, Undef}));
    c.push_back(rule_in("Seq", "join", {Any, Any}));
    return j;
}

}  // namespace

std::vector<Def> access_defs() {
    using namespace P;
    // One case per kind: (k) for the unary builtins, (k, y) for each y of ys,
    // (any, k) for the builtins that look for a value in a collection.
    auto unary = [](const char* name, const Pattern& kinds) { return Def{name, 1, rules(name, {Each}, kinds)}; };
    auto then = [](Def& d, const Pattern& kinds, const Pattern& ys) {
        for (int y : ys) add(d.cases, rules(d.name, {Each, y}, kinds));
    };
    auto any_then = [](Def& d, const Pattern& kinds) { add(d.cases, rules(d.name, {Any, Each}, kinds)); };
    std::vector<Def> d;

    // An undefined element is dropped from a seq, a set, a bag and a
    // geoprox, handed to the gab and the ring, and consed like any value
    // into an array, a del and a prox.
    Def cons{"cons", 2, {}};
    for (int k : {Seq, Set, Bag, Geoprox}) cons.cases.push_back(computed("cons", {Undef, k}, second_arg));
    add(cons.cases, rules("cons", {Undef, Each}, {Gab, Ring}));
    any_then(cons, {Seq, Array, Ring, Set, Bag, Gab, Del, Prox, Geoprox});
    d.push_back(std::move(cons));

    d.push_back({"endcons", 2, {rule("endcons", {Array, Any}, 0)}});
    Def append{"append", 2, {}};
    for (int k : {Seq, Array, Ring, Set, Bag, Gab, Geoprox}) append.cases.push_back(rule("append", {k, k}, 0));
    d.push_back(std::move(append));
    d.push_back(join_def());

    // The ring's emptiness is its length.
    d.push_back(
        unary("empty", {Rec, Seq, Array, Set, Bag, Gab, Gbf, Grf, Del, Prox, Geoprox, Achain, Dchain, Qmf, Ring}));
    d.back().cases.push_back(VYR_CASE(Scalar::empty_any, Any));

    const Pattern heads = {Rec, Seq, Array, Ring, Set, Bag, Gab, Del, Prox, Achain, Dchain, Qmf};
    d.push_back(unary("hd", heads));
    d.push_back(unary("tl", heads));
    d.push_back(unary("last", {Seq, Array, Ring, Del, Prox, Achain, Dchain, Qmf}));

    // take selects by the collection first.  A ring reads the index modulo
    // its length and a gab answers the count of any value.  An int after any
    // other first value walks it with tl and hd, or reports that it is not a
    // collection.
    Def take{"take", 2, {}};
    then(take, {Seq}, {Int, Any});
    then(take, {Array, Ring}, {Int});
    then(take, {Rec, Gab}, {Any});
    then(take, {Gbf}, {Posgbf});
    then(take, {Grf}, {Int, String, Symbol});
    then(take, {Del, Prox, Geoprox}, {Int});
    then(take, {Achain}, {Acell});
    then(take, {Dchain}, {Dcell, Int});
    then(take, {Qmf}, {Ncell});
    take.cases.push_back(rule_in("Mstream", "take", {Stream, Symbol}));
    take.cases.push_back(rule_in("Seq", "take", {Any, Int}));
    d.push_back(std::move(take));

    d.push_back({"setpos",
                 3,
                 {
                     rule("setpos", {Array, Int, Any}, 0),
                     rule("setpos", {Gbf, Posgbf, Undef}, 0),
                     rule("setpos", {Gbf, Posgbf, Any}, 0),
                     rule("setpos", {Achain, Acell, Any}, 0),
                     rule_in("Mstream", "setpos", {Stream, Symbol, Any}),
                 }});

    // The trees of sets, bags and gabs answer membership and counts
    // directly, and so do the uid table of an achain and the cell table of
    // a qmf.
    Def member{"member", 2, {}};
    any_then(member, {Seq, Array, Ring, Gbf, Grf, Del, Prox, Geoprox, Set, Bag, Gab});
    member.cases.push_back(rule("member", {Acell, Achain}, 1));
    member.cases.push_back(rule("member", {Dcell, Dchain}, 1));
    member.cases.push_back(rule("member", {Ncell, Qmf}, 1));
    d.push_back(std::move(member));
    Def count{"count", 2, {}};
    any_then(count, {Seq, Array, Ring, Set, Gbf, Grf, Del, Prox, Geoprox, Achain, Dchain, Qmf, Bag, Gab});
    d.push_back(std::move(count));

    // The length of a ring and the number of fields of a record are read
    // directly; a value that is not a collection has a negative code, and a
    // posgbf none.
    d.push_back(
        unary("size", {Seq, Array, Set, Bag, Gab, Gbf, Grf, Del, Prox, Geoprox, Achain, Dchain, Qmf, Ring, Rec}));
    const std::vector<Dispatch::Case> codes = {
        computed("size", {Undef}, size_code<-1>),   computed("size", {Int}, size_code<-2>),
        computed("size", {Bool}, size_code<-3>),    computed("size", {Float}, size_code<-4>),
        computed("size", {String}, size_code<-5>),  computed("size", {P::Funct}, size_code<-6>),
        computed("size", {Acell}, size_code<-8>),   computed("size", {Gmap}, size_code<-9>),
        computed("size", {Ncell}, size_code<-10>),  computed("size", {Bint}, size_code<-11>),
        computed("size", {Symbol}, size_code<-11>), computed("size", {Dcell}, size_code<-13>),
        computed("size", {Stream}, size_code<-15>),
    };
    add(d.back().cases, codes);

    d.push_back(unary("shape", {Rec, Seq, Array, Ring, Set, Bag, Gab, Qmf}));

    Def neighbors{"neighbors", 2, {}};
    then(neighbors, {Seq, Array, Ring, Set, Bag}, {Int});
    then(neighbors, {Gab}, {Any});
    then(neighbors, {Gbf}, {Posgbf});
    then(neighbors, {Grf}, {Int, String, Symbol});
    then(neighbors, {Del, Prox, Geoprox}, {Int});
    then(neighbors, {Qmf}, {Ncell});
    // No record position has a neighbour.
    neighbors.cases.push_back(
        computed("neighbors", {Rec, Any}, [](const Value* const*, void*) { return Type_seq::seq()->empty(); }));
    d.push_back(std::move(neighbors));
    Def neighborspos{"neighborspos", 2, {}};
    then(neighborspos, {Gbf}, {Posgbf});
    then(neighborspos, {Grf}, {Int, String, Symbol});
    then(neighborspos, {Del, Prox, Geoprox}, {Int});
    d.push_back(std::move(neighborspos));

    d.push_back({"iota", 2, rules("iota", {Int, Each}, {Seq, Array, Ring, Set, Bag, Gab})});
    d.push_back(unary("flatten", {Seq, Array, Ring, Set, Bag, Gab}));
    d.push_back(unary("copy", {Array}));

    Def diff{"diff", 2, {}};
    for (int k : {Set, Bag, Gab}) diff.cases.push_back(rule("diff", {k, k}, 0));
    then(diff, {Set, Bag}, {Any});
    d.push_back(std::move(diff));
    Def inter{"inter", 2, {}};
    for (int k : {Set, Bag, Gab}) inter.cases.push_back(rule("inter", {k, k}, 0));
    d.push_back(std::move(inter));
    // Bag inclusion is read on the two trees.
    d.push_back({"subset", 2, {rule("subset", {Set, Set}, 0), rule("subset", {Bag, Bag}, 0)}});
    return d;
}

}  // namespace Coll_families
