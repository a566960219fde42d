// The patch topology of labelled graphs (module Ptopo_grf).
//
// The positions are the nodes of the graph, cells of dimension 0, and its
// edges, cells of dimension 1: an edge is one entry of a node's neighbour
// list, a link from the node (its rface) to that neighbour (its face).
// Edges are numbered globally: node 0's in list order, then node 1's, and
// so on, so the edge (i, k) -- node i's k-th entry -- is number
// first[i] + k of the graph's shape.  A position is that number for an
// edge and S + i for node i, S being the number of edges: the order in
// which iter_all enumerates them.
//
// An edge has one position whatever road reached it (all positions, or the
// cofaces of its source), so it holds one usage state and one binding: two
// elements of a match can never take it twice, and the users of a used
// node compare equal however they were found.  Its value form is the
// negative number g - S; the pair (i, k) as a sequence of two ints reads
// back as the same position.
//
// After the last rule the result is built from the matched instances only:
// every match consumes one position; a consumed node is in the result with
// the rule's value, a consumed edge with its source and target (the edge's
// value is not used); nodes named by several instances take the first
// defined value, newest instance first, and two different defined values
// are an error.  What no instance names is not in the result.
//
// Under match_random 1 iter_all starts at a random position; from 2 on the
// cofaces of a node are shuffled too.
//
// Throws: Global::Erreur with the texts "Ptopo_grf: ..." and
// "PTopo_grf: ..." of the design; Global::NotFound for a position outside
// the graph (a node number, edge number or neighbour rank out of range).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "graph/core_grf.h"
#include "patch/ptopology.h"

namespace Ptopo_grf {

using Ptopology::Pos;
using Ptopology::Visit;

class ptopo_grf final : public Ptopology::ptopology {
public:
    explicit ptopo_grf(const Value& graph);

    int32_t nodes() const { return n_; }
    int32_t edges() const { return s_; }
    bool is_edge(Pos p) const { return p < s_; }
    Pos node_pos(int32_t i) const { return s_ + i; }
    int32_t node_index(Pos p) const { return p - s_; }

    // The edge number of node i's k-th entry, and back; Global::NotFound
    // when there is no such entry or edge.
    Pos local_to_global(int64_t i, int64_t k) const;
    std::pair<int32_t, int32_t> global_to_local(int64_t g) const;
    // The source and the target node of an edge.
    int32_t source(Pos e) const;
    int32_t target(Pos e) const { return shape_.targets[static_cast<size_t>(e)]; }

    Value get_value_from_pos(Pos p) override;
    Value vyr_value_from_pos(Pos p) override;
    Pos pos_from_vyr_value(const Value& v) override;
    int dimension(Pos p) override { return is_edge(p) ? 1 : 0; }
    void cone_to_use(Pos p, std::vector<Pos>& out) override;
    bool iter_faces(const Visit& f, Pos p) override;
    bool iter_cofaces(const Visit& f, Pos p) override;
    bool iter_rfaces(const Visit& f, Pos p) override;
    bool iter_rcofaces(const Visit& f, Pos p) override;
    bool iter_all(const Visit& f) override;
    bool iter_all_fresh(const Visit& f, int dim) override;
    std::optional<bool> iter_all_near(const Visit& f, Pos w) override;
    // The graph is a value: nothing changes it.
    std::optional<uint64_t> incidences_version() const override { return 0; }
    // p is the target of the edge q.
    bool isFaceOf(Pos p, Pos q) override { return is_edge(q) && p == node_pos(target(q)); }
    // p is an edge leaving the node q.
    bool isCoFaceOf(Pos p, Pos q) override { return !is_edge(q) && is_edge(p) && source_is(p, node_index(q)); }
    bool isRFaceOf(Pos p, Pos q) override { return isCoFaceOf(q, p); }
    bool isRCoFaceOf(Pos p, Pos q) override { return isFaceOf(q, p); }
    void add_match(const Terme::RulePropertyP& props, Ptopology::Match m, Value v) override;
    Value build_result() override;
    std::string prpos(Pos p) override;

private:
    struct Recorded {
        Ptopology::Match m;
        Value v;
    };

    bool source_is(Pos e, int32_t i) const {
        return static_cast<uint32_t>(e) >= shape_.first[static_cast<size_t>(i)] &&
               static_cast<uint32_t>(e) < shape_.first[static_cast<size_t>(i) + 1];
    }
    // The start of iter_all: random under match_random, else 0.
    Pos start() const;
    // The edges that reach each node, by increasing number (built on first
    // need).
    void index_incoming();

    const Core_grf::Graph& graph_;
    const Core_grf::Shape& shape_;
    Type::TypeDescriptor* type_;
    int32_t n_, s_;
    std::vector<uint32_t> in_first_;
    std::vector<Pos> in_edges_;
    // The scans that skip the positions consumed for good: over everything,
    // over the edges, over the nodes.
    Ptopology::FreshScan fresh_all_, fresh_edges_, fresh_nodes_;
    std::vector<Recorded> batch_;  // oldest first
};

// The text of two different values given to one node by two instances
// (the old one, newest instance first, then the new one).
[[noreturn]] void inconsistent_values(const Value& old_value, const Value& new_value);

// Start-up: the module's version.
void init();

}  // namespace Ptopo_grf
