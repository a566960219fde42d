/*
 * Matches paths over a labelled graph and builds the rewritten graph in one of two ways. The scan
 * and the neighbour methods work from the inherited used_ marks; when the matches are recorded,
 * build_result chooses by static_graph. The static way replaces node values and leaves the
 * structure alone. The dynamic way merges one graph per match, then merges in what is left of the
 * old graph, with cmp_v1 and cmp_v2 settling the value of a node that both sides name.
 */
#include "graph/topo_grf.h"

#include <memory>
#include <utility>
#include <vector>

#include "coll/elem_array.h"
#include "coll/value_order.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/printer.h"
#include "core/random.h"
#include "graph/core_grf.h"
#include "graph/grf.h"
#include "topo/trace.h"
#include "topo/transformation.h"

namespace Topo_grf {

using Core_grf::Graph;
using Topology::PathView;

namespace {

const Graph& graph_of(const Value& g) { return Core_grf::of(g.as_coll()); }
Type::TypeDescriptor* type_of(const Value& g) { return g.as_coll()->coll_type; }

// With noflat set, a sequence or a graph counts as one plain value, so both builds then accept it
// only for a path of one position.
bool flat_sequence(const topo_grf::Match& m) { return !m.props->noflat && Valeur::is_seq(m.value); }
bool flat_graph(const topo_grf::Match& m) { return !m.props->noflat && Valeur::is_grf(m.value); }
const ValueRun& elements(const Value& seq) { return Elem_array::of(seq.as_coll()); }

[[noreturn]] void different_size(const char* how, size_t k, size_t got) {
    throw Global::Erreur(std::string("Topo_grf: build (") + how +
                         "): cannot rewrite paths of different size; waiting " + std::to_string(k) + ", got " +
                         std::to_string(got));
}

[[noreturn]] void incompatible(const char* how, size_t k, const Value& v) {
    throw Global::Erreur(std::string("Topo_grf: build (") + how + "): incompatible values for graph rewriting " +
                         std::to_string(k) + ": " + Printer::prsvalue2(v));
}

}  // namespace

// Settles a node named by the results of two matches: an undefined value gives way, and equal
// values count as one. So 3 with undefined gives 3, 3 with 3 gives 3, and 3 with 4 stops the
// build.
Value cmp_v1(const Value& a, const Value& b) {
    if (a.is_undef()) return b;
    if (b.is_undef()) return a;
    if (Value_order::compare(a, b) == 0) return a;
    throw Global::Erreur("Topo_grf: build (dynamic): cmp_v1: inconsistent specification: two differents values ('" +
                         Printer::prsvalue2(a) + "' and '" + Printer::prsvalue2(b) + "')on the same node");
}

// Stricter than cmp_v1, for the last merge with the old graph's nodes: at least one side must be
// undefined, and two defined values fail even when they are equal.
Value cmp_v2(const Value& a, const Value& b) {
    if (a.is_undef()) return b;
    if (b.is_undef()) return a;
    throw Global::Erreur("Topo_grf: build (dynamic): cmp_v2: internal error");
}

void in_place_shuffle_array(int count, Neighbours& a) {
    // For two entries the number of attempts is itself drawn, 0 or 1, and an attempt with equal
    // draws changes nothing, so the pair may well keep its order.
    int attempts = count <= 1 ? 0 : count == 2 ? Random::crandom(2) : count;
    for (int k = 0; k < attempts; ++k) {
        int i = Random::crandom(count);
        int j = Random::crandom(count);
        if (i != j) std::swap(a.at(i), a.at(j));
    }
}

topo_grf::topo_grf(const Value& g)
    : topology(g, static_cast<size_t>(graph_of(g).size()), Global::crandom(graph_of(g).size())) {}

// The scan starts at `from` itself: the rule application visits the current
// start before it asks for the next one.
bool topo_grf::next_usable(Pos from, Pos& found) {
    int64_t n = graph_of(collection()).size();
    // An empty graph has no start to offer, and leaving here keeps n = 0 away from the draw and
    // the remainders below.
    if (n == 0) return false;
    int64_t offset = Global::match_random >= 2 ? Global::crandom(static_cast<int>(n)) : 0;
    for (int64_t k = 0; k < n; ++k) {
        // The offset only turns the starting point, and each node is still tried once: with n = 4,
        // from = 3 and offset = 2 the order is 1, 2, 3, 0.
        Pos j = static_cast<Pos>(((from + k + offset) % n + n) % n);
        TOPO_TRACE("---- topoGRF: next_usable: try %d\n", j);
        if (used_[static_cast<size_t>(j)] == Topology::Usage::PosFree) {
            TOPO_TRACE_NOFLUSH("---- topoGRF: next_usable: found %d\n", j);
            found = j;
            return true;
        }
    }
    return false;
}

// The common body of both neighbour methods. keep narrows the usable neighbours further, and the
// shuffle comes last so that it covers exactly the entries retained.
template <class Keep>
void topo_grf::usable_neighbours(Pos p, const Terme::Relation& dirs, Neighbours& out, Keep&& keep) {
    if (dirs) throw Global::Erreur("Topo_grf: some_neighbors: directions not yet implemented in graphs");
    out.clear();
    for (int32_t j : graph_of(collection()).neighbors(p))
        if (usable(j) && keep(j)) out.push(j);
    if (Global::match_random >= 1) Topo_grf::in_place_shuffle_array(out.size(), out);
}

void topo_grf::some_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) {
    usable_neighbours(p, dirs, out, [](int32_t) { return true; });
}

void topo_grf::some_undef_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) {
    const Graph& g = graph_of(collection());
    usable_neighbours(p, dirs, out, [&](int32_t j) { return g.data[static_cast<size_t>(j)].is_undef(); });
}

Value topo_grf::direction_from_to(Pos, Pos) { return Value::undef("Topo_grf: no direction"); }

Value topo_grf::get_value_from_pos(Pos p) { return graph_of(collection()).data[static_cast<size_t>(p)]; }

// Unlike the index used internally, what is given out for a position is its node's label.
Value topo_grf::vyr_value_from_pos(Pos p) { return Value::symbol(graph_of(collection()).label(p)); }

std::string topo_grf::prpos(Pos p) { return graph_of(collection()).label(p); }

// The parameter is read when the result is built, so the matching itself does not depend on it.
Value topo_grf::build_result() { return static_graph ? build_result_static() : build_result_dynamic(); }

// Works on a copy of the values, so the matched graph stays unchanged. A sequence is laid along
// its path: for positions 2, 5 and the sequence [a; b], data[2] becomes a and data[5] becomes b.
Value topo_grf::build_result_static() {
    const Graph& g = graph_of(collection());
    std::vector<Value> data = g.data;
    for (auto m = batch().rbegin(); m != batch().rend(); ++m) {
        PathView path = path_of(*m);
        if (flat_sequence(*m)) {
            const ValueRun& e = elements(m->value);
            if (e.size() != path.size()) different_size("static", path.size(), e.size());
            for (size_t i = 0; i < path.size(); ++i) data[static_cast<size_t>(path[i])] = e[i];
        } else if (flat_graph(*m)) {
            throw Global::Erreur(
                "Topo_grf: build (static): flat rewriting of grf not allowed in static case; try '!set static_graph "
                ":= false ;;'");
        } else if (path.size() == 1 && !m->value.is_undef()) {
            data[static_cast<size_t>(path[0])] = m->value;
        } else {
            // Reached by an undefined value, or by a value that is not spliced when the path has
            // more than one position.
            incompatible("static", path.size(), m->value);
        }
    }
    return Grf::make(Core_grf::with_data(g, std::move(data)), type_of(collection()));
}

Value topo_grf::build_result_dynamic() {
    const Graph& g = graph_of(collection());
    Rc<Graph> acc = Core_grf::empty();
    for (auto m = batch().rbegin(); m != batch().rend(); ++m) {
        PathView path = path_of(*m);
        Rc<Graph> s;  // the subgraph the match describes
        // Just one of the two is set before the merge: s owns a graph made here, while sub borrows
        // the one inside the match's value.
        const Graph* sub = nullptr;
        if (flat_sequence(*m)) {
            // The path becomes a chain of edges, each node to the next.
            const ValueRun& e = elements(m->value);
            if (e.size() != path.size()) different_size("dynamic", path.size(), e.size());
            std::vector<Core_grf::Spec> specs(path.size());
            for (size_t i = 0; i < path.size(); ++i) {
                specs[i].label = g.label(path[i]);
                specs[i].value = e[i];
                // The last node names no successor: a path labelled A, B, C gives A the neighbour
                // B, B the neighbour C, and C none.
                if (i + 1 < path.size()) specs[i].neighbors.push_back(g.label(path[i + 1]));
            }
            s = Core_grf::process(Value(), specs);
        } else if (flat_graph(*m)) {
            sub = &Core_grf::of(m->value.as_coll());  // the batch holds the value
        } else if (path.size() == 1 && !m->value.is_undef()) {
            // The node is described again under its old label, with no neighbours listed in this
            // description.
            s = Core_grf::process(Value(), {Core_grf::Spec{g.label(path[0]), m->value, {}}});
        } else {
            incompatible("dynamic", path.size(), m->value);
        }
        // Merging match by match lets several results name the same node, provided cmp_v1 can
        // reconcile their values.
        acc = Core_grf::merge(cmp_v1, *acc, sub ? *sub : *s);
    }
    // The nodes no match consumed keep their values; a consumed node stays
    // only when the matches name it, with an undefined value that gives way
    // to theirs.
    const Graph& built = *acc;
    // This must wait until every match is merged, because the second test looks labels up in the
    // finished graph. If B was consumed and the matches name only A and C, B disappears; if one of
    // them names B, it stays.
    Rc<Graph> survivors = Core_grf::filter(
        Value(), [&](int32_t i) { return !used(i); },
        [&](int32_t i) { return Core_grf::index_of_label(built, g.label(i)).has_value(); }, g);
    return Grf::make(Core_grf::merge(cmp_v2, *acc, *survivors), type_of(collection()));
}

void init() {
    Global::register_version("$RCSfile: topo_grf.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-28 15:00:00 $");
    // Registered under this name, the flag can be changed with the '!set' command that the static
    // build's error message suggests.
    Global::add_parameter(Global::Parameter::plain("static_graph", static_graph, true));
    // The factory ignores its two integer arguments: the topology is made from the collection
    // alone.
    Transformation::register_topology(Kind::Grf, {Transformation::fixed_family<Transformation::RuleFamily::Path>,
                                                  [](const Value& c, int, int) -> std::shared_ptr<Topology::topology> {
                                                      return std::make_shared<topo_grf>(c);
                                                  }});
}

}  // namespace Topo_grf
