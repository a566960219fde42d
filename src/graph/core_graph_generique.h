// The node array shared by Delaunay graphs (kind del) and proximity graphs
// (kind prox), and the collection operations that need nothing of a node
// but its decoration (the element's value) and its neighbour list.
//
// Node i is the element at position i, 0 <= i < size().  Its neighbours are
// the indices nbrs[first[i] .. first[i + 1]), in the order the kind built
// them; the operations keep that order and any repetition.  A graph is a
// value's contents: nothing changes it once built, every operation answers
// new values.  Failures of the user's functions and of the value order pass
// through unchanged.
//
// Index arguments: hd and last of an empty graph, and removing an index
// outside [0, size()), are errors with the texts below; take, neighbors and
// neighborspos answer the undefined value "take out of range" instead, as
// every graph kind does for a position it does not hold.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/type.h"
#include "core/valeur.h"

namespace Core_graph_generique {

struct Graph : Payload {
    std::vector<Value> values;
    std::vector<uint32_t> first{0};  // size() + 1 offsets into nbrs
    std::vector<int32_t> nbrs;

    int32_t size() const { return static_cast<int32_t>(values.size()); }
    bool has(int64_t i) const { return i >= 0 && i < static_cast<int64_t>(values.size()); }
    // Preconditions: has(i).
    const Value& deco(int32_t i) const { return values[static_cast<size_t>(i)]; }
    std::span<const int32_t> vois(int32_t i) const {
        const uint32_t* f = first.data() + i;
        return {nbrs.data() + f[0], f[1] - f[0]};
    }

    // Size, then node by node the neighbour list and the value.
    int structural_compare(const Payload& other) const override;
    void structural_hash(Hash::StructuralHasher& h) const override;
};

// The graph of a del or prox collection record.
inline const Graph& of(const CollRecord* r) { return static_cast<const Graph&>(*r->contents); }

// ---- building ----

// Fills g's neighbour lists from one list per node.
void set_neighbours(Graph& g, const std::vector<std::vector<int32_t>>& lists);

// ---- conversions (typed 'set, 'bag, 'seq) ----

// The decorations added from the last node to the first.
Value setify(const Graph& g);
Value bagify(const Graph& g);
Value sequify(const Graph& g);

// ---- queries ----

// The nodes whose decoration equals v in the value order.
Value count(const Graph& g, const Value& v);
Value member(const Graph& g, const Value& v);
// "hd : cannot be applied on an empty graph".
Value hd(const Graph& g);
// "last : empty array".
Value last(const Graph& g);
Value take(const Graph& g, int32_t i);
// The decorations of node i's neighbours, in list order (a seq).
Value neighbors(const Graph& g, int32_t i);
// Node i's neighbour indices as ints (a seq).
Value neighborspos(const Graph& g, int32_t i);
// The undefined value of a position the graph does not hold.
Value out_of_range();

// ---- traversals, in index order ----

Value exists(const Graph& g, Funct* f);
Value forall(const Graph& g, Funct* f);
// The right fold f d0 (f d1 (... (f dn-1 init))), the last node first.
Value fold(Funct* f, const Graph& g, const Value& init);
// f applied to each decoration; the undefined value "iter".
Value iter(Funct* f, const Graph& g);
// f i di for each node; the undefined value "iter".
Value iterindexed(Funct* f, const Graph& g);

// The decorations of every node but i, in node order; "remove : cannot
// remove the %dth element of an array %d" for i outside [0, size()).
std::vector<Value> remove_one_from_array(int64_t i, const Graph& g);

// ---- orders ----

// The uids of the types, then the sizes, then node by node the neighbour
// lists (lexicographic, a proper prefix first) and the decorations (value
// order); the first difference decides.
int compare(const Graph& a, const Type::TypeDescriptor* ta, const Graph& b, const Type::TypeDescriptor* tb);
// 0 when the types and sizes are the same and the neighbourhoods are
// isomorphic as directed graphs (decorations play no part); otherwise the
// order of the types, the sizes, or the isomorphism test's sign.
int compare_iso(const Graph& a, const Type::TypeDescriptor* ta, const Graph& b, const Type::TypeDescriptor* tb);

// ---- labelled graphs ----

// The labelled graph (typed 'grf) of the nodes: node i labelled label
// followed by the decimal i, its decoration as data, its neighbour list
// as edges.  Labels are ordered as texts (node10 before node2), so the
// nodes are renumbered in label order, their edges with them.
Value grfify(const Graph& g, const char* label);

}  // namespace Core_graph_generique
