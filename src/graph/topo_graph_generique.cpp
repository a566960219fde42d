/*
 * Offers the nodes of a graph to the path matcher and gathers the values from which a derived
 * topology builds its new graph. The scan and the neighbour lists depend on the inherited used_
 * marks, while rebuilt_elements relies on the recorded matches alone and keeps its own note of the
 * positions they took.
 */
#include "graph/topo_graph_generique.h"

#include <utility>

#include "coll/elem_array.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/random.h"
#include "topo/trace.h"

namespace Topo_graph_generique {

void in_place_shuffle_array(int n, Neighbours& a) {
    int attempts = n <= 1 ? 0 : n == 2 ? 1 : n;
    for (int k = 0; k < attempts; ++k) {
        int i = Random::crandom(n);
        int j = Random::crandom(n);
        if (i != j) std::swap(a.at(i), a.at(j));
    }
}

topo_graph_generique::topo_graph_generique(const Value& c, const Core_graph_generique::Graph& g)
    : topology(c, static_cast<size_t>(g.size()), Global::crandom(g.size())), graph_(g) {}

bool topo_graph_generique::next_usable(Pos from, Pos& found) {
    int64_t n = graph_.size();
    for (int64_t i = 0; i < n; ++i) {
        // The double remainder keeps the index in 0 .. n-1 even for a negative from, as % keeps
        // the sign: with n = 4, from = -1 starts at 3.
        Pos j = static_cast<Pos>(((from + i) % n + n) % n);
        if (used_[static_cast<size_t>(j)] == Topology::Usage::PosFree) {
            TOPO_TRACE("---- topoGraphs: next_usable: found %d\n", j);
            found = j;
            return true;
        }
    }
    return false;
}

void topo_graph_generique::some_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) {
    if (dirs) throw Global::Erreur("directions not yet implemented in graphs");
    out.clear();
    // A neighbour only has to pass pos_usable, whereas next_usable requires a start to be exactly
    // PosFree.
    for (int32_t j : graph_.vois(p))
        if (Topology::pos_usable(used_[static_cast<size_t>(j)])) out.push(j);
    if (Global::match_random >= 1) Topo_graph_generique::in_place_shuffle_array(out.size(), out);
}

void topo_graph_generique::some_undef_neighbors(Pos, const Terme::Relation&, Neighbours&) {
    throw Global::Erreur("Topo_graph_generique: some_undef_neighbors: NYI");
}

Value topo_graph_generique::direction_from_to(Pos, Pos) { return Value::undef("direction"); }

std::vector<Value> topo_graph_generique::rebuilt_elements(const char* un_match_error) const {
    size_t n = static_cast<size_t>(graph_.size());
    std::vector<uint8_t> consumed(n, 0);
    std::vector<Value> fresh;
    // Matches are read from last to first, but each sequence keeps its own order: [a; b] followed
    // by [c; d] gives c, d, a, b.
    for (auto m = batch().rbegin(); m != batch().rend(); ++m) {
        Topology::PathView path = path_of(*m);
        for (Pos p : path) {
            // The range tests come first because they guard the index into consumed. A position
            // repeated within one path is refused too.
            if (p < 0 || static_cast<size_t>(p) >= n || consumed[static_cast<size_t>(p)])
                throw Global::Erreur(
                    Global::internal_error("Topo_graph_generique", "a position consumed by two matches"));
            consumed[static_cast<size_t>(p)] = 1;
        }
        const Value& v = m->value;
        if (Valeur::is_seq(v)) {
            const ValueRun& e = Elem_array::of(v.as_coll());
            fresh.insert(fresh.end(), e.begin(), e.end());
        } else if (!v.is_undef()) {
            // A sequence may be longer or shorter than its path, so the number of nodes can
            // change; only a lone value is tied to a path of one position.
            if (path.size() != 1) throw Global::Erreur(un_match_error);
            fresh.push_back(v);
        }
    }
    std::vector<Value> out;
    out.reserve(n + fresh.size());
    for (size_t i = 0; i < n; ++i)
        if (!consumed[i]) out.push_back(graph_.values[i]);
    // The new values can be moved, being local; those of graph_ are copied, as the graph still
    // belongs to the collection.
    out.insert(out.end(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    return out;
}

}  // namespace Topo_graph_generique
