#include "patch/ptopo_grf.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "coll/seq.h"
#include "core/dispatch_sig.h"
#include "core/global.h"
#include "core/global_aux.h"
#include "core/printer.h"
#include "graph/grf.h"
#include "patch/ptopo_shuffle.h"
#include "patch/rhs_spec.h"

namespace Ptopo_grf {

namespace {

const Core_grf::Graph& graph_of(const Value& v) { return Core_grf::of(v.as_coll()); }

// Positions, node numbers and the value forms of edges (g - S) must be
// ints of the language.
constexpr int64_t kMaxPositions = (int64_t{1} << 30) - 1;

int64_t positions_of(const Value& v) {
    const Core_grf::Graph& g = graph_of(v);
    int64_t t = static_cast<int64_t>(g.size()) + static_cast<int64_t>(g.shape->targets.size());
    if (t > kMaxPositions) throw Global::Erreur("Ptopo_grf: the graph is too large for a patch");
    return t;
}

// The initial cursor: a node drawn at random under match_random.
Pos initial_node(const Value& v) {
    const Core_grf::Graph& g = graph_of(v);
    int32_t n = g.size();
    return n > 0 ? static_cast<Pos>(g.shape->targets.size()) + Global::crandom(n) : 0;
}

}  // namespace

ptopo_grf::ptopo_grf(const Value& graph)
    : ptopology(graph, static_cast<size_t>(positions_of(graph)), initial_node(graph)),
      graph_(graph_of(graph)),
      shape_(*graph_.shape),
      type_(graph.as_coll()->coll_type),
      n_(graph_.size()),
      s_(static_cast<int32_t>(shape_.targets.size())) {
}

// ---- edge numbering ----

Pos ptopo_grf::local_to_global(int64_t i, int64_t k) const {
    if (!graph_.has(i) || k < 0) throw Global::NotFound{};
    uint32_t from = shape_.first[static_cast<size_t>(i)], to = shape_.first[static_cast<size_t>(i) + 1];
    if (k >= static_cast<int64_t>(to - from)) throw Global::NotFound{};
    return static_cast<Pos>(from + static_cast<uint32_t>(k));
}

std::pair<int32_t, int32_t> ptopo_grf::global_to_local(int64_t g) const {
    if (g < 0 || g >= s_) throw Global::NotFound{};
    int32_t i = source(static_cast<Pos>(g));
    return {i, static_cast<int32_t>(static_cast<uint32_t>(g) - shape_.first[static_cast<size_t>(i)])};
}

int32_t ptopo_grf::source(Pos e) const {
    // The last node whose edges start at or before e (nodes without edges
    // share their start with the next one).
    auto it = std::upper_bound(shape_.first.begin(), shape_.first.end(), static_cast<uint32_t>(e));
    return static_cast<int32_t>(it - shape_.first.begin()) - 1;
}

// ---- values ----

Value ptopo_grf::get_value_from_pos(Pos p) {
    if (is_edge(p)) return Value();
    return graph_.data[static_cast<size_t>(node_index(p))];
}

Value ptopo_grf::vyr_value_from_pos(Pos p) {
    if (is_edge(p)) return Value::of_int(p - s_);
    return Value::symbol(graph_.label(node_index(p)));
}

Pos ptopo_grf::pos_from_vyr_value(const Value& v) {
    if (v.is_int()) {
        int64_t i = v.as_int();
        if (i >= 0) {
            if (i >= n_) throw Global::NotFound{};
            return node_pos(static_cast<int32_t>(i));
        }
        if (i + s_ < 0) throw Global::NotFound{};
        return static_cast<Pos>(i + s_);
    }
    if (Valeur::is_seq(v)) {
        const ValueRun& l = Seq::elements(v.as_coll());
        if (l.size() == 2 && l[0].is_int() && l[1].is_int()) return local_to_global(l[0].as_int(), l[1].as_int());
    }
    throw Global::Erreur("Ptopo_grf: pos_from_vyr_value: incorrect type of value for a grf position" +
                         Printer::prsvalue2(v));
}

std::string ptopo_grf::prpos(Pos p) {
    if (!is_edge(p)) return graph_.label(node_index(p));
    return graph_.label(source(p)) + " -> " + graph_.label(target(p));
}

// ---- enumeration ----

Pos ptopo_grf::start() const { return Global::match_random > 0 ? Global::crandom(n_ + s_) : 0; }

bool ptopo_grf::iter_all(const Visit& f) {
    Pos t = n_ + s_, from = start();
    for (Pos p = from; p < t; ++p)
        if (f(p)) return true;
    for (Pos p = 0; p < from; ++p)
        if (f(p)) return true;
    return false;
}

bool ptopo_grf::iter_all_fresh(const Visit& f, int dim) {
    if (Global::match_random > 0) return iter_all(f);
    auto is_filtered = [&](Pos p) { return filtered(p); };
    auto from = [](Pos first) { return [first](size_t k) { return first + static_cast<Pos>(k); }; };
    // The edges come first, then the nodes; one scan inlined for each.
    Ptopology::HeadRefusals* kept = kept_refusals();
    if (dim < 0) return fresh_all_.scan(static_cast<size_t>(n_ + s_), from(0), is_filtered, f, kept);
    if (dim == 1) return fresh_edges_.scan(static_cast<size_t>(s_), from(0), is_filtered, f, kept);
    if (dim == 0) return fresh_nodes_.scan(static_cast<size_t>(n_), from(s_), is_filtered, f, kept);
    return false;
}

std::optional<bool> ptopo_grf::iter_all_near(const Visit& f, Pos w) {
    // A node's incidences are the edges leaving and reaching it, an edge's
    // its two ends.
    index_incoming();
    std::vector<Pos> near;
    auto edges_at = [&](int32_t v, auto&& each) {
        const size_t i = static_cast<size_t>(v);
        for (uint32_t e = shape_.first[i]; e < shape_.first[i + 1]; ++e) each(static_cast<Pos>(e));
        for (uint32_t k = in_first_[i]; k < in_first_[i + 1]; ++k) each(in_edges_[k]);
    };
    if (is_edge(w)) {
        for (int32_t v : {source(w), target(w)}) edges_at(v, [&](Pos e) { near.push_back(e); });
    } else {
        near.push_back(w);
        edges_at(node_index(w), [&](Pos e) {
            near.push_back(node_pos(source(e)));
            near.push_back(node_pos(target(e)));
        });
    }
    // iter_all's order is the positions' own.
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    for (Pos p : near)
        if (f(p)) return true;
    return false;
}

bool ptopo_grf::iter_faces(const Visit& f, Pos p) { return is_edge(p) && f(node_pos(target(p))); }

bool ptopo_grf::iter_cofaces(const Visit& f, Pos p) {
    if (is_edge(p)) return false;
    size_t i = static_cast<size_t>(node_index(p));
    Pos from = static_cast<Pos>(shape_.first[i]), to = static_cast<Pos>(shape_.first[i + 1]);
    if (Global::match_random >= 2 && to - from >= 2) {
        std::vector<Pos> l;
        l.reserve(static_cast<size_t>(to - from));
        for (Pos e = from; e < to; ++e) l.push_back(e);
        Ptopology::shuffle(l);
        for (Pos e : l)
            if (f(e)) return true;
        return false;
    }
    for (Pos e = from; e < to; ++e)
        if (f(e)) return true;
    return false;
}

// The rfaces and rcofaces are those of all positions, in iter_all's order,
// that stand in the relation; its random start is drawn alike.

bool ptopo_grf::iter_rfaces(const Visit& f, Pos p) {
    start();
    // An edge's only rface is its source; a node has none.
    return is_edge(p) && f(node_pos(source(p)));
}

bool ptopo_grf::iter_rcofaces(const Visit& f, Pos p) {
    Pos from = start();
    if (is_edge(p)) return false;
    index_incoming();
    size_t j = static_cast<size_t>(node_index(p));
    auto b = in_edges_.begin() + in_first_[j], e = in_edges_.begin() + in_first_[j + 1];
    auto mid = std::lower_bound(b, e, from);
    for (auto it = mid; it != e; ++it)
        if (f(*it)) return true;
    for (auto it = b; it != mid; ++it)
        if (f(*it)) return true;
    return false;
}

void ptopo_grf::index_incoming() {
    if (!in_first_.empty()) return;
    in_first_.assign(static_cast<size_t>(n_) + 1, 0);
    for (int32_t t : shape_.targets) ++in_first_[static_cast<size_t>(t) + 1];
    for (size_t j = 0; j < static_cast<size_t>(n_); ++j) in_first_[j + 1] += in_first_[j];
    in_edges_.resize(static_cast<size_t>(s_));
    std::vector<uint32_t> next(in_first_.begin(), in_first_.end() - 1);
    for (Pos e = 0; e < s_; ++e) in_edges_[next[static_cast<size_t>(target(e))]++] = e;
}

void ptopo_grf::cone_to_use(Pos p, std::vector<Pos>& out) {
    // The faces of p: an edge's target.
    if (!is_edge(p)) return;
    Pos t = node_pos(target(p));
    if (usable(t)) use(p, t);
    out.push_back(t);
}

// ---- the result ----

void ptopo_grf::add_match(const Terme::RulePropertyP&, Ptopology::Match m, Value v) {
    batch_.push_back(Recorded{std::move(m), std::move(v)});
}

void inconsistent_values(const Value& old_value, const Value& new_value) {
    throw Global::Erreur("Ptopo_grf: build (dynamic): cmp_v1: inconsistent specification: two differents values ('" +
                         Printer::prsvalue2(old_value) + "' and '" + Printer::prsvalue2(new_value) +
                         "')on the same node");
}

Value ptopo_grf::build_result() {
    std::printf("Number of matched subcollections: %i\n", static_cast<int>(batch_.size()));
    // The instances newest first, each adding one node or one edge with its
    // two ends to the graph built so far: the nodes are united by label and
    // a node keeps its first defined value; the edges accumulate.
    std::vector<Value> values(static_cast<size_t>(n_));
    std::vector<char> named(static_cast<size_t>(n_), 0);
    std::vector<std::pair<int32_t, int32_t>> links;
    for (auto it = batch_.rbegin(); it != batch_.rend(); ++it) {
        if (Ptopology::is_rhs_spec(it->v)) throw Global::Erreur("Ptopo_grf: build_result: internal error");
        if (it->m.consumed.size() != 1)
            throw Global::Erreur(
                "PTopo_grf: add_one_instance: an elementary rhs is used for the specification of an non-elementary "
                "lhs");
        Pos p = it->m.consumed.front();
        if (is_edge(p)) {
            int32_t i = source(p), j = target(p);
            links.emplace_back(i, j);
            // Both ends come with the plain undefined value, which replaces
            // an undefined one given by a newer instance.
            for (int32_t x : {i, j}) {
                named[static_cast<size_t>(x)] = 1;
                if (values[static_cast<size_t>(x)].is_undef()) values[static_cast<size_t>(x)] = Value();
            }
            continue;
        }
        size_t i = static_cast<size_t>(node_index(p));
        named[i] = 1;
        Value& old_value = values[i];
        const Value& v = it->v;
        if (old_value.is_undef()) old_value = v;
        else if (!v.is_undef() && Dispatch_sig::compare_vyr_value(old_value, v) != 0) inconsistent_values(old_value, v);
    }

    // The named nodes keep their order (their labels'); each one's edges go
    // to its targets in increasing order, repeats kept.
    std::vector<int32_t> rank(static_cast<size_t>(n_), -1);
    std::vector<Core_grf::Node> nodes;
    for (int32_t i = 0; i < n_; ++i) {
        if (!named[static_cast<size_t>(i)]) continue;
        rank[static_cast<size_t>(i)] = static_cast<int32_t>(nodes.size());
        nodes.push_back(Core_grf::Node{graph_.label(i), std::move(values[static_cast<size_t>(i)]), {}});
    }
    for (const auto& [i, j] : links)
        nodes[static_cast<size_t>(rank[static_cast<size_t>(i)])].neighbors.push_back(rank[static_cast<size_t>(j)]);
    for (Core_grf::Node& x : nodes) std::sort(x.neighbors.begin(), x.neighbors.end());
    return Grf::make(Core_grf::of_nodes(std::move(nodes)), type_);
}

void init() {
    Global::register_version("$RCSfile: ptopo_grf.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 21:00:00 $");
}

}  // namespace Ptopo_grf
