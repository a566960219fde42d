/*
 * Implements the builtins on proximity graphs as thin functions over the generic node-array graph.
 * Operations that make a proximity graph gather a vector of values and pass it to
 * Core_prox::rebuild with the type of an operand, so neighbours are worked out afresh and the
 * operands stay unchanged. Queries, traversals and conversions mostly forward to the generic graph
 * code. init registers the functions with their argument kinds and must run before the interpreter
 * can call them.
 */
#include "graph/prox.h"

#include <string>
#include <utility>
#include <vector>

#include "builtins/dispatch.h"
#include "core/global.h"
#include "graph/core_graph_generique.h"
#include "graph/core_prox.h"

#define VYR_MODULE "Prox"

namespace Prox {

namespace G = Core_graph_generique;

namespace {

const G::Graph& graph(const CollRecord* r) { return Core_prox::of(r); }

}  // namespace

// ---- building ----

Value join_prox_prox(CollRecord* a, CollRecord* b) {
    // Types are matched by name, not by pointer: two type records with the same name may be
    // joined, and the result carries a's record.
    const std::string &na = a->coll_type->name, &nb = b->coll_type->name;
    if (na != nb) throw Global::Erreur("cannot join proximal of different names " + na + " and " + nb);
    // This is a copy, so the insert below leaves a's graph alone and also works when a and b are
    // the same graph: values 1, 2 joined with themselves give 1, 2, 1, 2. Duplicates are not
    // removed here.
    std::vector<Value> values = graph(a).values;
    values.insert(values.end(), graph(b).values.begin(), graph(b).values.end());
    return Core_prox::rebuild(std::move(values), a->coll_type);
}

Value join_any_prox(const Value& x, CollRecord* g) {
    // The result is dropped: the call is made for its effect alone, before x is converted and the
    // new graph built.
    Core_prox::get_defs_from_proximal(g->coll_type->name);
    std::vector<Value> values;
    // The elements of x fill the empty vector first, so they take the lowest positions and g's
    // nodes move up: two elements in x turn g's node 0 into node 2.
    Core_prox::array_of_vyr_value(x, values);
    values.insert(values.end(), graph(g).values.begin(), graph(g).values.end());
    return Core_prox::rebuild(std::move(values), g->coll_type);
}

// Despite the argument order, x's elements still go in front of g's values, exactly as in the two
// builtins below.
Value join_prox_any(CollRecord* g, const Value& x) { return join_any_prox(x, g); }
Value cons_any_prox(const Value& x, CollRecord* g) { return join_any_prox(x, g); }
Value proxify_prox_any(CollRecord* g, const Value& x) { return join_any_prox(x, g); }

Value tl_prox(CollRecord* g) {
    const G::Graph& c = graph(g);
    // The test has to come before the range below, since begin() + 1 on an empty vector is
    // undefined behaviour. A graph of one node passes and gives an empty graph.
    if (c.size() == 0) throw Global::Erreur("tl : cannot be applied on an empty proximal");
    return Core_prox::rebuild(std::vector<Value>(c.values.begin() + 1, c.values.end()), g->coll_type);
}

Value map_funct_prox(Funct* f, CollRecord* g) {
    std::vector<Value> images;
    images.reserve(graph(g).values.size());
    // f is applied from node 0 upwards and each image keeps its node's position. The images are
    // then rebuilt under g's type, so its predicate is asked about the images, not the old values,
    // and the neighbours may differ from g's.
    for (const Value& v : graph(g).values) images.push_back(f->call(v));
    return Core_prox::rebuild(std::move(images), g->coll_type);
}

Value mapindexed_funct_prox(Funct* f, CollRecord* g) {
    const G::Graph& c = graph(g);
    std::vector<Value> images;
    images.reserve(c.values.size());
    // f receives the position first, counted from 0, then the value.
    for (int32_t i = 0; i < c.size(); ++i) images.push_back(Valeur::app_2(f, Value::of_int(i), c.deco(i)));
    return Core_prox::rebuild(std::move(images), g->coll_type);
}

// ---- queries and traversals ----

Value size_prox(CollRecord* g) { return Value::of_int(graph(g).size()); }
Value empty_prox(CollRecord* g) { return Valeur::of_bool(graph(g).size() == 0); }
Value hd_prox(CollRecord* g) { return G::hd(graph(g)); }
Value last_prox(CollRecord* g) { return G::last(graph(g)); }
Value take_prox_int(CollRecord* g, int32_t i) { return G::take(graph(g), i); }
Value count_any_prox(const Value& x, CollRecord* g) { return G::count(graph(g), x); }
Value member_any_prox(const Value& x, CollRecord* g) { return G::member(graph(g), x); }
Value neighbors_prox_int(CollRecord* g, int32_t i) { return G::neighbors(graph(g), i); }
Value neighborspos_prox_int(CollRecord* g, int32_t i) { return G::neighborspos(graph(g), i); }
// The generic functions differ in argument order: exists, forall and fold take the graph before
// the function, iter and iterindexed the function first.
Value exists_funct_prox(Funct* f, CollRecord* g) { return G::exists(graph(g), f); }
Value forall_funct_prox(Funct* f, CollRecord* g) { return G::forall(graph(g), f); }
Value iter_funct_prox(Funct* f, CollRecord* g) { return G::iter(f, graph(g)); }
Value iterindexed_funct_prox(Funct* f, CollRecord* g) { return G::iterindexed(f, graph(g)); }
Value fold_funct_any_prox(Funct* f, const Value& z, CollRecord* g) { return G::fold(f, graph(g), z); }

Value foldindexed_funct_any_prox(Funct* f, const Value& z, CollRecord* g) {
    const G::Graph& c = graph(g);
    Value acc = z;
    // The test reads i before the decrement, so the body sees size - 1 down to 0. For three nodes
    // the calls are f 2 v2 z, then f 1 v1 and f 0 v0 on the accumulator; an empty graph returns z
    // without calling f.
    for (int32_t i = c.size(); i-- > 0;) acc = Valeur::app_3(f, Value::of_int(i), c.deco(i), acc);
    return acc;
}

Value setify_prox(CollRecord* g) { return G::setify(graph(g)); }
Value bagify_prox(CollRecord* g) { return G::bagify(graph(g)); }
Value sequify_prox(CollRecord* g) { return G::sequify(graph(g)); }
Value grfify_prox(CollRecord* g) { return G::grfify(graph(g), "proxNode"); }

Value compareVyrVal_prox_prox(CollRecord* a, CollRecord* b) {
    return Value::of_int(G::compare(graph(a), a->coll_type, graph(b), b->coll_type));
}

Value isomorphism_prox_prox(CollRecord* a, CollRecord* b) {
    // Only a zero result counts as isomorphic; the sign, which compareVyrVal_prox_prox passes on
    // in its integer, is dropped here.
    return Valeur::of_bool(G::compare_iso(graph(a), a->coll_type, graph(b), b->coll_type) == 0);
}

// ---- registration ----

namespace {

// The cases of this module's kinds in the lists of the builtins every kind
// may serve.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    return {
        {"compareVyrVal", 2, {VYR_MODULE_CASE(compareVyrVal_prox_prox, P::Prox, P::Prox)}},
    };
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: prox.cpp,v $", "$Revision: 1.1 $", "$Date: 2027-01-05 10:00:00 $");
    namespace P = Dispatch::P;
    // The kinds must follow the C++ parameters in order: Prox stands for a CollRecord*, Any for a
    // const Value&, Int for an int32_t and Funct for a Funct*. A new builtin needs its line here
    // as well as its definition.
    VYR_REGISTER(join_prox_prox, P::Prox, P::Prox);
    VYR_REGISTER(join_any_prox, P::Any, P::Prox);
    VYR_REGISTER(join_prox_any, P::Prox, P::Any);
    VYR_REGISTER(cons_any_prox, P::Any, P::Prox);
    VYR_REGISTER(proxify_prox_any, P::Prox, P::Any);
    VYR_REGISTER(size_prox, P::Prox);
    VYR_REGISTER(empty_prox, P::Prox);
    VYR_REGISTER(hd_prox, P::Prox);
    VYR_REGISTER(tl_prox, P::Prox);
    VYR_REGISTER(last_prox, P::Prox);
    VYR_REGISTER(take_prox_int, P::Prox, P::Int);
    VYR_REGISTER(count_any_prox, P::Any, P::Prox);
    VYR_REGISTER(member_any_prox, P::Any, P::Prox);
    VYR_REGISTER(neighbors_prox_int, P::Prox, P::Int);
    VYR_REGISTER(neighborspos_prox_int, P::Prox, P::Int);
    VYR_REGISTER(exists_funct_prox, P::Funct, P::Prox);
    VYR_REGISTER(forall_funct_prox, P::Funct, P::Prox);
    VYR_REGISTER(map_funct_prox, P::Funct, P::Prox);
    VYR_REGISTER(mapindexed_funct_prox, P::Funct, P::Prox);
    VYR_REGISTER(iter_funct_prox, P::Funct, P::Prox);
    VYR_REGISTER(iterindexed_funct_prox, P::Funct, P::Prox);
    VYR_REGISTER(fold_funct_any_prox, P::Funct, P::Any, P::Prox);
    VYR_REGISTER(foldindexed_funct_any_prox, P::Funct, P::Any, P::Prox);
    VYR_REGISTER(setify_prox, P::Prox);
    VYR_REGISTER(bagify_prox, P::Prox);
    VYR_REGISTER(sequify_prox, P::Prox);
    VYR_REGISTER(grfify_prox, P::Prox);
    VYR_REGISTER(isomorphism_prox_prox, P::Prox, P::Prox);

    // The comparison is added apart from the registrations above because its case joins a list
    // shared with other kinds.
    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace Prox
