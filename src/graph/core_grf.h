// The structure of labelled graphs (kind grf): directed graphs whose nodes
// carry a label, a value and an ordered list of out-neighbours.
//
// A graph is its shape -- the labels and the edges -- and one value per
// node.  Graphs are values: nothing changes a graph once it is built, and
// the graphs that differ only by their values (map, mapindexed, the static
// rebuild of a transformation) share one shape.
//
// Invariants of every graph, which every constructor below establishes:
//   - labels are unique, and the nodes stand in increasing order of their
//     labels compared byte by byte as unsigned numbers, a proper prefix
//     first (a < a1 < b < node10 < node2); a node's index is its rank;
//   - every neighbour entry is a valid index; an entry may repeat (a
//     repeated edge) and every operation keeps repeats and list order.
// Edges are directed: i -> j exists when j occurs among the neighbours of i.
//
// Three ways of naming a node are in use: its index, its label, and (for
// the builders) the node record.  Lookups that can miss answer an empty
// optional or a null pointer, so that a caller tells the absent node from
// any other failure.  Failures of the functions given to an operation pass
// through unchanged; nothing has been built by then.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/valeur.h"

namespace Core_grf {

// The labels and edges of a graph: node i's out-neighbours are
// targets[first[i] .. first[i + 1]).
struct Shape final : RcObj {
    std::vector<std::string> labels;
    std::vector<uint32_t> first;  // size() + 1 offsets, first[0] = 0
    std::vector<int32_t> targets;
};

struct Graph final : Payload {
    Rc<const Shape> shape;
    std::vector<Value> data;  // one value per node, in index order

    Graph(Rc<const Shape> s, std::vector<Value> d) : shape(std::move(s)), data(std::move(d)) {}
    int32_t size() const { return static_cast<int32_t>(data.size()); }
    bool has(int64_t i) const { return i >= 0 && i < static_cast<int64_t>(data.size()); }
    // Preconditions: has(i).
    const std::string& label(int32_t i) const { return shape->labels[static_cast<size_t>(i)]; }
    std::span<const int32_t> neighbors(int32_t i) const {
        const uint32_t* f = shape->first.data() + i;
        return {shape->targets.data() + f[0], f[1] - f[0]};
    }

    // The node array's order: size, then node by node the label, the
    // number of neighbours, the neighbours, the value.
    int structural_compare(const Payload& other) const override;
    void structural_hash(Hash::StructuralHasher& h) const override;
};

// The graph of a collection record of kind grf.
inline const Graph& of(const CollRecord* r) { return static_cast<const Graph&>(*r->contents); }

// ---- building ----

// A node specification: label, value, the labels of its out-neighbours.
struct Spec {
    std::string label;
    Value value;
    std::vector<std::string> neighbors;
};

// A node given with its neighbours by index, for the builders that number
// their nodes themselves.
struct Node {
    std::string label;
    Value data;
    std::vector<int32_t> neighbors;
};

// The graph of the specifications: one node per distinct label, declared
// or only named as a neighbour, in label order; a declared node has its
// value and its neighbours in the given order (repeats kept), a label only
// named gets dflt and no neighbours.  A label declared twice is
// Global::Erreur "Core_grf: process: several nodes share the same label %s"
// with the first label found twice in array order; nothing is built.
Rc<Graph> process(const Value& dflt, const std::vector<Spec>& specs);
// The graph of nodes given in any order, numbered among themselves:
// sorted by label, the neighbour indices renumbered with them.  A label
// given twice is the duplicate error of process; an index out of range is
// Global::Failure.
Rc<Graph> of_nodes(std::vector<Node> nodes);
// The shared empty graph.
const Rc<Graph>& empty();
// A graph with g's shape and new values (data.size() == g.size()).
Rc<Graph> with_data(const Graph& g, std::vector<Value> data);

// ---- lookups (the not-found case is an empty answer) ----

std::optional<int32_t> index_of_label(const Graph& g, std::string_view l);
// The k-th entry (from 0) of node i's neighbours.
std::optional<int32_t> nth_neighbor_of(const Graph& g, int64_t i, int64_t k);

// ---- orders ----

// Sizes first; then, at the first index where they differ, the labels
// (byte order), the numbers of neighbours, the neighbour lists
// (lexicographic), and cmp on the values.
using Compare = int (*)(const Value&, const Value&);
int compare(Compare cmp, const Graph& a, const Graph& b);
// 0 when the two graphs are isomorphic as unlabelled directed graphs (labels
// and values play no part), else -1 or 1.  Different sizes answer the sign
// of their difference without the library.
int compare_iso(const Graph& a, const Graph& b);

// ---- operations on whole graphs ----

// The union by label, in label order.  A label of both graphs gives one
// node whose value is f(value in a, value in b), f called in label order;
// its neighbour list is its list in a, translated to the new indices, then
// merged with its list in b: the merge takes the smaller head each time
// (a's on a tie) and appends the rest of the list not exhausted, so an edge
// of both graphs occurs twice.
using Combine = std::function<Value(const Value&, const Value&)>;
Rc<Graph> merge(const Combine& f, const Graph& a, const Graph& b);
// The graph without the node labelled l (empty when l labels no node):
// later indices move down by one, entries equal to the removed index go.
std::optional<Rc<Graph>> remove(const Graph& g, std::string_view l);
// The subgraph of the nodes for which keep or keep_as_default holds: a
// kept node keeps its value, a node kept as default gets dflt (keep wins
// when both hold); edges to dropped nodes go.
using Keep = std::function<bool(int32_t)>;
Rc<Graph> filter(const Value& dflt, const Keep& keep, const Keep& keep_as_default, const Graph& g);

// The duplicate-label error of process.
[[noreturn]] void duplicate_label(const std::string& l);

}  // namespace Core_grf
