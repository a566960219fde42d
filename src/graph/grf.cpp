/*
 * Answers the graph builtins: a function reads the Core_grf graph held by a collection record,
 * leaves structural work such as label lookup, merging and comparison to Core_grf, and wraps the
 * outcome as a Value. A position is first turned into an optional node index, so int and label
 * lookups follow the same path and a miss ends in an undefined value. New graphs go through make,
 * while grfify_grf shares the contents of its argument under another type. init gives 'grf its
 * empty graph and hands the implementations to the dispatcher.
 */
#include "graph/grf.h"

#include <utility>
#include <vector>

#include "builtins/dispatch.h"
#include "coll/bag.h"
#include "coll/elem_array.h"
#include "coll/mset.h"
#include "coll/rec.h"
#include "coll/seq.h"
#include "coll/value_order.h"
#include "core/auxfct.h"
#include "core/global.h"
#include "core/printer.h"
#include "graph/type_grf.h"

#define VYR_MODULE "Grf"

namespace Grf {

using Core_grf::Graph;
using Vec = std::vector<Value>;

namespace {

const Graph& graph(const CollRecord* r) { return Core_grf::of(r); }
Value symbol_of(const Graph& g, int32_t i) { return Value::symbol(g.label(i)); }

// The node at a position, or none.
std::optional<int32_t> at_index(const Graph& g, int32_t i) {
    // The index comes from the calling program and is later cast to size_t for a subscript, where
    // a negative one would turn into a huge offset; callers therefore subscript only after this
    // test.
    if (!g.has(i)) return std::nullopt;
    return i;
}
std::optional<int32_t> at_label(const Graph& g, const std::string& l) { return Core_grf::index_of_label(g, l); }

// The reason names the builtin and the position: take at 7 on a three-node graph gives "Grf: take:
// undefined position 7".
Value undefined_position(const char* what, int32_t i) {
    return Value::undef(std::string("Grf: ") + what + ": undefined position " + std::to_string(i));
}
Value undefined_position(const char* what, const std::string& l) {
    return Value::undef(std::string("Grf: ") + what + ": undefined position " + l);
}

// The values of node i's out-neighbours, the undefined ones left out.
Value neighbour_values(const Graph& g, int32_t i) {
    // The result can be shorter than the neighbour list, so its places need not match those of
    // neighbour_indices: with neighbours 1, 2, 4 and node 2 undefined, two values come back
    // against three indices.
    Vec out;
    for (int32_t j : g.neighbors(i))
        if (!g.data[static_cast<size_t>(j)].is_undef()) out.push_back(g.data[static_cast<size_t>(j)]);
    return Seq::make(std::move(out));
}

Value neighbour_indices(const Graph& g, int32_t i) {
    Vec out;
    for (int32_t j : g.neighbors(i)) out.push_back(Value::of_int(j));
    return Seq::make(std::move(out));
}

Value neighbour_labels(const Graph& g, int32_t i) {
    Vec out;
    for (int32_t j : g.neighbors(i)) out.push_back(symbol_of(g, j));
    return Seq::make(std::move(out));
}

// A graph with the values of g mapped by f(i), typed t.
template <class F>
Value mapped(const Graph& g, Type::TypeDescriptor* t, F&& f) {
    // One value is pushed per node, undefined results included, so the vector keeps the length and
    // index order of g.data that with_data needs to pair values with nodes.
    Vec data;
    data.reserve(g.data.size());
    for (int32_t i = 0; i < g.size(); ++i) data.push_back(f(i));
    return make(Core_grf::with_data(g, std::move(data)), t);
}

// ---- graphprocess ----

// A record field's value, through the record access of take.
Value field(CollRecord* rec, const char* name) { return Rec::take_rec_any(rec, Value::symbol(name)); }

// A label must be a symbol: the type error is written on standard error,
// then replaced by graphprocess's own.
const std::string& label_text(const Value& v) {
    try {
        return Valeur::to_symbol(v);
    } catch (const Global::Erreur&) {
        throw Global::Erreur("Grf: graphprocess: label expressions must be of type symbol");
    }
}

Core_grf::Spec spec_of(const Value& elt) {
    if (!Valeur::is_rec(elt)) throw Global::Erreur("Grf: graphprocess: internal error");
    CollRecord* rec = elt.as_coll();
    Core_grf::Spec s;
    // field returns a temporary, so the label text is taken within this statement, while that
    // value is still alive.
    s.label = label_text(field(rec, "label"));
    s.value = field(rec, "value");
    Value names = field(rec, "nghbr");
    // Called for its check alone: the result is dropped, and the as_coll below relies on names
    // being a sequence.
    Valeur::to_seq(names);
    // names is a local so that the sequence stays alive for the whole loop over its elements.
    for (const Value& l : Elem_array::of(names.as_coll())) s.neighbors.push_back(label_text(l));
    return s;
}

}  // namespace

Value make(Rc<Graph> g, Type::TypeDescriptor* t) {
    // Builds a second counted reference from the raw pointer, which relies on the count living in
    // the graph object itself; g drops its own reference on return.
    return Value::coll(Kind::Grf, new CollRecord(Rc<Payload>(g.get()), t ? t : Type_grf::grf()));
}

Value empty() { return make(Core_grf::empty()); }

// ---- queries ----

Value size_grf(CollRecord* g) { return Value::of_int(graph(g).size()); }
Value empty_grf(CollRecord* g) { return Valeur::of_bool(graph(g).size() == 0); }

Value count_any_grf(const Value& x, CollRecord* g) {
    int32_t k = 0;
    // The comparison yields 1 or 0 and is added directly. The whole array is scanned because nodes
    // are ordered by label, not by value.
    for (const Value& d : graph(g).data) k += Value_order::compare(x, d) == 0;
    return Value::of_int(k);
}

Value member_any_grf(const Value& x, CollRecord* g) {
    for (const Value& d : graph(g).data)
        if (Value_order::compare(x, d) == 0) return Valeur::vtrue;
    return Valeur::vfalse;
}

Value take_grf_int(CollRecord* g, int32_t i) {
    // A node that exists but has no value returns its own stored undefined value, so the
    // "undefined position" reason appears just for a missing node.
    if (auto k = at_index(graph(g), i)) return graph(g).data[static_cast<size_t>(*k)];
    return undefined_position("take", i);
}

Value take_grf_symbol(CollRecord* g, const std::string& l) {
    if (auto k = at_label(graph(g), l)) return graph(g).data[static_cast<size_t>(*k)];
    return undefined_position("take", l);
}

Value take_grf_string(CollRecord* g, const std::string& l) { return take_grf_symbol(g, l); }

Value neighbors_grf_int(CollRecord* g, int32_t i) {
    if (auto k = at_index(graph(g), i)) return neighbour_values(graph(g), *k);
    return undefined_position("neighbors", i);
}

Value neighbors_grf_symbol(CollRecord* g, const std::string& l) {
    if (auto k = at_label(graph(g), l)) return neighbour_values(graph(g), *k);
    return undefined_position("neighbors", l);
}

Value neighbors_grf_string(CollRecord* g, const std::string& l) { return neighbors_grf_symbol(g, l); }

Value neighborspos_grf_int(CollRecord* g, int32_t i) {
    // The answer uses the same sort of position as the question: an int gets node indices here, a
    // label gets symbols in neighborspos_grf_symbol.
    if (auto k = at_index(graph(g), i)) return neighbour_indices(graph(g), *k);
    return undefined_position("neighborspos", i);
}

Value neighborspos_grf_symbol(CollRecord* g, const std::string& l) {
    if (auto k = at_label(graph(g), l)) return neighbour_labels(graph(g), *k);
    return undefined_position("neighborspos", l);
}

Value neighborspos_grf_string(CollRecord* g, const std::string& l) { return neighborspos_grf_symbol(g, l); }

// ---- functions over a graph ----

Value map_funct_grf(Funct* f, CollRecord* g) {
    const Graph& x = graph(g);
    // f also receives undefined values, since nothing filters them here, unlike in
    // neighbour_values.
    return mapped(x, g->coll_type, [&](int32_t i) { return f->call(x.data[static_cast<size_t>(i)]); });
}

Value mapindexed_funct_grf(Funct* f, CollRecord* g) {
    const Graph& x = graph(g);
    // The function gets the label as a symbol first, then the value; the integer index is not
    // passed.
    return mapped(x, g->coll_type,
                  [&](int32_t i) { return Valeur::app_2(f, symbol_of(x, i), x.data[static_cast<size_t>(i)]); });
}

Value iter_funct_grf(Funct* f, CollRecord* g) {
    for (const Value& d : graph(g).data) f->call(d);
    return Value::undef("iter: grf");
}

Value iterindexed_funct_grf(Funct* f, CollRecord* g) {
    const Graph& x = graph(g);
    for (int32_t i = 0; i < x.size(); ++i) Valeur::app_2(f, symbol_of(x, i), x.data[static_cast<size_t>(i)]);
    return Value::undef("iter_indexed: grf");
}

Value fold_funct_any_grf(Funct* f, const Value& z, CollRecord* g) {
    Value acc = z;
    // The element comes first and the accumulator second. With values 1, 2, 3, z = 0 and f x y = x
    // - y, acc goes 1 - 0 = 1, 2 - 1 = 1, 3 - 1 = 2. An empty graph gives back z.
    for (const Value& d : graph(g).data) acc = Valeur::app_2(f, d, acc);
    return acc;
}

Value foldindexed_funct_any_grf(Funct* f, const Value& z, CollRecord* g) {
    const Graph& x = graph(g);
    Value acc = z;
    for (int32_t i = 0; i < x.size(); ++i) acc = Valeur::app_3(f, symbol_of(x, i), x.data[static_cast<size_t>(i)], acc);
    return acc;
}

// Stops at the first true answer, so f and its side effects are skipped for later nodes; an empty
// graph gives false.
Value exists_funct_grf(Funct* f, CollRecord* g) {
    for (const Value& d : graph(g).data)
        if (Auxfct::bool_from_val(f->call(d))) return Valeur::vtrue;
    return Valeur::vfalse;
}

// Stops at the first false answer; an empty graph gives true.
Value forall_funct_grf(Funct* f, CollRecord* g) {
    for (const Value& d : graph(g).data)
        if (!Auxfct::bool_from_val(f->call(d))) return Valeur::vfalse;
    return Valeur::vtrue;
}

// ---- conversions ----

Value sequify_grf(CollRecord* g) { return Seq::make(graph(g).data); }

Value setify_grf(CollRecord* g) {
    // s owns the intermediate sequence while setify_seq reads it through a raw pointer.
    Value s = sequify_grf(g);
    return Mset::setify_seq(s.as_coll());
}

Value bagify_grf(CollRecord* g) {
    Value s = sequify_grf(g);
    return Bag::bagify_seq(s.as_coll());
}

// Only the type changes: both records hold the same graph, so a change made in place would show
// through both.
Value grfify_grf(CollRecord* g) { return Value::coll(Kind::Grf, new CollRecord(g->contents, Type_grf::grf())); }

Value graphprocess_seq(CollRecord* s) {
    std::vector<Core_grf::Spec> specs;
    // The whole sequence is converted before process runs, so a malformed record raises its error
    // before any graph is built.
    for (const Value& elt : Elem_array::of(s)) specs.push_back(spec_of(elt));
    return make(Core_grf::process(Value(), specs));
}

// ---- two graphs ----

Value merge_funct_grf_grf(Funct* f, CollRecord* a, CollRecord* b) {
    Type::TypeDescriptor* t = Type::commontype(a->coll_type, b->coll_type);
    // f arrives as a raw pointer; this reference keeps the function alive through all the calls
    // merge makes to it.
    Rc<Funct> keep(f);
    return make(
        Core_grf::merge([&](const Value& x, const Value& y) { return Valeur::app_2(f, x, y); }, graph(a), graph(b)), t);
}

Value join_grf_grf(CollRecord* a, CollRecord* b) {
    Type::TypeDescriptor* t = Type::commontype(a->coll_type, b->coll_type);
    auto collide = [](const Value& x, const Value& y) -> Value {
        // The undefined cases come first so that compare and the error text below deal with two
        // defined values. Undefined with 3 gives 3, 3 with 3 gives 3, and 3 with 4 raises the
        // error.
        if (x.is_undef()) return y;
        if (y.is_undef()) return x;
        if (Value_order::compare(x, y) == 0) return x;
        throw Global::Erreur("Grf: join: collision of differents values ('" + Printer::prsvalue2(x) + "' and '" +
                             Printer::prsvalue2(y) + "') on the same node");
    };
    return make(Core_grf::merge(collide, graph(a), graph(b)), t);
}

Value isomorphism_grf_grf(CollRecord* a, CollRecord* b) {
    // The types of the two records play no part, unlike in compareVyrVal_grf_grf.
    return Valeur::of_bool(Core_grf::compare_iso(graph(a), graph(b)) == 0);
}

Value compareVyrVal_grf_grf(CollRecord* a, CollRecord* b) {
    // Type order decides first: a nonzero result is returned at once, and the graphs are compared
    // only when the types tie.
    if (int c = Valeur::compare_type(a->coll_type, b->coll_type)) return Value::of_int(c);
    return Value::of_int(Core_grf::compare(Value_order::compare, graph(a), graph(b)));
}

// ---- start-up ----

namespace {

// The cases of this module's kinds in the lists of the builtins every kind
// may serve.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    return {
        {"compareVyrVal", 2, {VYR_MODULE_CASE(compareVyrVal_grf_grf, P::Grf, P::Grf)}},
    };
}

// The kinds listed for an implementation must follow its parameters in order: count_any_grf takes
// the value first and the graph second, hence P::Any, P::Grf.
void register_implementations() {
    namespace P = Dispatch::P;
    VYR_REGISTER(size_grf, P::Grf);
    VYR_REGISTER(empty_grf, P::Grf);
    VYR_REGISTER(count_any_grf, P::Any, P::Grf);
    VYR_REGISTER(member_any_grf, P::Any, P::Grf);
    VYR_REGISTER(take_grf_int, P::Grf, P::Int);
    VYR_REGISTER(take_grf_symbol, P::Grf, P::Symbol);
    VYR_REGISTER(take_grf_string, P::Grf, P::String);
    VYR_REGISTER(neighbors_grf_int, P::Grf, P::Int);
    VYR_REGISTER(neighbors_grf_symbol, P::Grf, P::Symbol);
    VYR_REGISTER(neighbors_grf_string, P::Grf, P::String);
    VYR_REGISTER(neighborspos_grf_int, P::Grf, P::Int);
    VYR_REGISTER(neighborspos_grf_symbol, P::Grf, P::Symbol);
    VYR_REGISTER(neighborspos_grf_string, P::Grf, P::String);
    VYR_REGISTER(map_funct_grf, P::Funct, P::Grf);
    VYR_REGISTER(mapindexed_funct_grf, P::Funct, P::Grf);
    VYR_REGISTER(iter_funct_grf, P::Funct, P::Grf);
    VYR_REGISTER(iterindexed_funct_grf, P::Funct, P::Grf);
    VYR_REGISTER(fold_funct_any_grf, P::Funct, P::Any, P::Grf);
    VYR_REGISTER(foldindexed_funct_any_grf, P::Funct, P::Any, P::Grf);
    VYR_REGISTER(exists_funct_grf, P::Funct, P::Grf);
    VYR_REGISTER(forall_funct_grf, P::Funct, P::Grf);
    VYR_REGISTER(setify_grf, P::Grf);
    VYR_REGISTER(bagify_grf, P::Grf);
    VYR_REGISTER(sequify_grf, P::Grf);
    VYR_REGISTER(grfify_grf, P::Grf);
    VYR_REGISTER(graphprocess_seq, P::Seq);
    VYR_REGISTER(merge_funct_grf_grf, P::Funct, P::Grf, P::Grf);
    VYR_REGISTER(join_grf_grf, P::Grf, P::Grf);
    VYR_REGISTER(isomorphism_grf_grf, P::Grf, P::Grf);

    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: grf.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-28 15:00:00 $");
    // Stores a function rather than a value, so the empty graph is made when asked for and not
    // during start-up.
    Type_grf::grf()->empty = [] { return empty(); };
    register_implementations();
}

}  // namespace Grf
