/*
 * Operations shared by graph values that hold one value per node and one ordered list of neighbour
 * indices per node. They compare and hash graphs, convert them to sets, bags, sequences and grf
 * values, and run user functions over the nodes. Graphs are only read here, except by
 * set_neighbours, which fills in the neighbour storage. Walks that build a set or bag, hash or
 * fold go from the last node to the first, the others upwards.
 */
#include "graph/core_graph_generique.h"

#include <string>

#include "coll/bag.h"
#include "coll/core_bag.h"
#include "coll/core_set.h"
#include "coll/mset.h"
#include "coll/seq.h"
#include "coll/value_order.h"
#include "core/auxfct.h"
#include "core/global.h"
#include "graph/core_grf.h"
#include "graph/grf.h"
#include "graph/stub_nauty.h"

namespace Core_graph_generique {

// Neighbour order matters: the same edges listed in another order make graphs unequal. Here a
// shorter list sorts first whatever it holds, unlike in compare below.
int Graph::structural_compare(const Payload& other) const {
    const Graph& o = static_cast<const Graph&>(other);
    if (size() != o.size()) return size() < o.size() ? -1 : 1;
    for (int32_t i = 0; i < size(); ++i) {
        std::span<const int32_t> x = vois(i), y = o.vois(i);
        if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
        for (size_t k = 0; k < x.size(); ++k)
            if (x[k] != y[k]) return x[k] < y[k] ? -1 : 1;
        if (int c = Valeur::structural_compare(deco(i), o.deco(i))) return c;
    }
    return 0;
}

// Neighbours are left out, so graphs that differ only in their edges hash alike;
// structural_compare tells them apart.
void Graph::structural_hash(Hash::StructuralHasher& h) const {
    if (!h.block(0)) return;
    h.int_leaf(size());
    for (int32_t i = size(); i-- > 0 && !h.exhausted();) Valeur::structural_hash(deco(i), h);
}

// Packs the lists end to end, list i lying at nbrs[first[i]] up to first[i + 1]: {1, 2}, {0}, {}
// give nbrs 1, 2, 0 and first 0, 2, 3, 3.
void set_neighbours(Graph& g, const std::vector<std::vector<int32_t>>& lists) {
    g.first.assign(1, 0);
    g.nbrs.clear();
    for (const auto& l : lists) {
        g.nbrs.insert(g.nbrs.end(), l.begin(), l.end());
        g.first.push_back(static_cast<uint32_t>(g.nbrs.size()));
    }
}

Value setify(const Graph& g) {
    Core_set::T t;
    for (int32_t i = g.size(); i-- > 0;) t = Core_set::set_add(g.deco(i), t);
    // Counted from the finished set, since equal node values may have merged, and before t is
    // moved away.
    int n = Core_set::set_cardinal(t);
    return Mset::make(Core_set::make(n, std::move(t)));
}

Value bagify(const Graph& g) {
    Core_bag::T t;
    for (int32_t i = g.size(); i-- > 0;) t = Core_bag::add_b(g.deco(i), t);
    return Bag::make(t);
}

Value sequify(const Graph& g) { return Seq::make(g.values); }

Value count(const Graph& g, const Value& v) {
    int32_t k = 0;
    for (const Value& d : g.values) k += Value_order::compare(d, v) == 0;
    return Value::of_int(k);
}

Value member(const Graph& g, const Value& v) {
    for (const Value& d : g.values)
        if (Value_order::compare(d, v) == 0) return Valeur::vtrue;
    return Valeur::vfalse;
}

Value hd(const Graph& g) {
    if (g.size() == 0) throw Global::Erreur("hd : cannot be applied on an empty graph");
    return g.deco(0);
}

Value last(const Graph& g) {
    if (g.size() == 0) throw Global::Erreur("last : empty array");
    return g.deco(g.size() - 1);
}

// A bad index answers this undef value, whereas hd and last throw on an empty graph.
Value out_of_range() { return Value::undef("take out of range"); }

Value take(const Graph& g, int32_t i) { return g.has(i) ? g.deco(i) : out_of_range(); }

// A node without neighbours gives an empty sequence, which stays distinct from the undef of a bad
// index.
Value neighbors(const Graph& g, int32_t i) {
    if (!g.has(i)) return out_of_range();
    std::vector<Value> out;
    for (int32_t j : g.vois(i)) out.push_back(g.deco(j));
    return Seq::make(std::move(out));
}

Value neighborspos(const Graph& g, int32_t i) {
    if (!g.has(i)) return out_of_range();
    std::vector<Value> out;
    for (int32_t j : g.vois(i)) out.push_back(Value::of_int(j));
    return Seq::make(std::move(out));
}

// Stops at the first node that satisfies f, so f may not run on the rest; an empty graph gives
// false.
Value exists(const Graph& g, Funct* f) {
    for (const Value& d : g.values)
        if (Auxfct::bool_from_val(f->call(d))) return Valeur::vtrue;
    return Valeur::vfalse;
}

// Stops at the first node that fails f; an empty graph gives true.
Value forall(const Graph& g, Funct* f) {
    for (const Value& d : g.values)
        if (!Auxfct::bool_from_val(f->call(d))) return Valeur::vfalse;
    return Valeur::vtrue;
}

// Nodes 0, 1 and 2 give f(v0, f(v1, f(v2, init))), and an empty graph gives init itself.
Value fold(Funct* f, const Graph& g, const Value& init) {
    Value acc = init;
    for (int32_t i = g.size(); i-- > 0;) acc = Valeur::app_2(f, g.deco(i), acc);
    return acc;
}

Value iter(Funct* f, const Graph& g) {
    for (const Value& d : g.values) f->call(d);
    return Value::undef("iter");
}

Value iterindexed(Funct* f, const Graph& g) {
    for (int32_t i = 0; i < g.size(); ++i) Valeur::app_2(f, Value::of_int(i), g.deco(i));
    return Value::undef("iter");
}

// Answers values only: the indices after i shift down, so the old neighbour lists no longer fit
// and the caller must build a graph anew.
std::vector<Value> remove_one_from_array(int64_t i, const Graph& g) {
    if (!g.has(i))
        throw Global::Erreur("remove : cannot remove the " + std::to_string(i) + "th element of an array " +
                             std::to_string(g.size()));
    std::vector<Value> out;
    out.reserve(g.values.size() - 1);
    for (int32_t j = 0; j < g.size(); ++j)
        if (j != i) out.push_back(g.deco(j));
    return out;
}

namespace {

// Subtracting instead could overflow.
int order_of(int64_t a, int64_t b) { return (a > b) - (a < b); }

}  // namespace

// Lists compare item by item before length: {0, 5} sorts before {3} here, but after it in
// structural_compare. Graphs of different types are ordered by uid alone.
int compare(const Graph& a, const Type::TypeDescriptor* ta, const Graph& b, const Type::TypeDescriptor* tb) {
    if (int c = order_of(ta->uid, tb->uid)) return c;
    if (int c = order_of(a.size(), b.size())) return c;
    for (int32_t i = 0; i < a.size(); ++i) {
        std::span<const int32_t> x = a.vois(i), y = b.vois(i);
        size_t k = 0;
        for (; k < x.size() && k < y.size(); ++k)
            if (x[k] != y[k]) return x[k] < y[k] ? -1 : 1;
        if (int c = order_of(static_cast<int64_t>(x.size()), static_cast<int64_t>(y.size()))) return c;
        if (int c = Value_order::compare(a.deco(i), b.deco(i))) return c < 0 ? -1 : 1;
    }
    return 0;
}

// Node values are not passed on, so only the shape of the graphs counts. Sizes are equal by the
// time the loop runs, so one index serves both.
int compare_iso(const Graph& a, const Type::TypeDescriptor* ta, const Graph& b, const Type::TypeDescriptor* tb) {
    if (int c = order_of(ta->uid, tb->uid)) return c;
    if (int c = order_of(a.size(), b.size())) return c;
    Stub_nauty::Rows ra, rb;
    ra.reserve(static_cast<size_t>(a.size()));
    rb.reserve(static_cast<size_t>(b.size()));
    for (int32_t i = 0; i < a.size(); ++i) {
        ra.push_back(a.vois(i));
        rb.push_back(b.vois(i));
    }
    return Stub_nauty::nauty_compare(a.size(), ra, rb);
}

// With label "n" the nodes are named n0, n1 and so on; they keep their order, so neighbour indices
// carry over unchanged.
Value grfify(const Graph& g, const char* label) {
    std::vector<Core_grf::Node> nodes;
    nodes.reserve(g.values.size());
    for (int32_t i = 0; i < g.size(); ++i) {
        std::span<const int32_t> n = g.vois(i);
        nodes.push_back({label + std::to_string(i), g.deco(i), std::vector<int32_t>(n.begin(), n.end())});
    }
    return Grf::make(Core_grf::of_nodes(std::move(nodes)));
}

}  // namespace Core_graph_generique
