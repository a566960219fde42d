/*
 * Builds graphs whose edges are decided by a user's function asked about pairs of values.
 * Definitions are kept by name in one registry: process adds them, and rebuild finds the one named
 * by a type and recomputes all edges from the values. The neighbour lists are computed first, then
 * stored with the values in a Core_graph_generique graph and wrapped in a collection record. A
 * separate function flattens a value into the list of elements it contributes to a proximal join.
 */
#include "graph/core_prox.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "coll/core_bag.h"
#include "coll/core_set.h"
#include "coll/elem_array.h"
#include "core/global.h"
#include "graph/core_del.h"
#include "graph/core_grf.h"

namespace Core_prox {

namespace {

// Created on first use, so a definition can be registered even while other static objects are
// being initialised.
std::unordered_map<std::string, Value>& registry() {
    static std::unordered_map<std::string, Value> r;
    return r;
}

// An answer that is not a boolean counts as false, not as an error.
bool is_true(const Value& v) { return v.is_bool() && v.as_bool(); }

}  // namespace

void check_definition(const std::string& name, const Value& p) {
    // The name is tested first, so a name already taken is reported even when p is not a function
    // either.
    if (registry().count(name)) throw Global::Erreur("a proximal definition of that name already exists");
    if (!p.is_funct()) Valeur::error_bad_type("funct", p);
}

void process(const std::string& name, const Value& p) {
    // Needed before emplace, which would otherwise silently keep the old definition.
    check_definition(name, p);
    registry().emplace(name, p);
}

const Value& get_defs_from_proximal(const std::string& name) {
    auto it = registry().find(name);
    if (it == registry().end()) throw Global::Erreur(name + " does not correspond to any proximal definition");
    // The reference stays valid as definitions are added, since unordered_map does not move its
    // elements when it grows.
    return it->second;
}

std::vector<std::vector<int32_t>> compute_proximal_neighbors(const Value& p, const std::vector<Value>& values) {
    int32_t n = static_cast<int32_t>(values.size());
    // Each list is filled in increasing order and read backwards.
    std::vector<std::vector<int32_t>> lists(values.size());
    Funct* f = p.as_funct();
    // Asks about each pair once, lower index first, and records a yes on both sides. The graph is
    // therefore symmetric even if the function is not, and has no self edges; 4 values take 6
    // calls.
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = i + 1; j < n; ++j)
            if (is_true(f->call_then(values[static_cast<size_t>(i)], values[static_cast<size_t>(j)]))) {
                lists[static_cast<size_t>(i)].push_back(j);
                lists[static_cast<size_t>(j)].push_back(i);
            }
    // With three values all near each other, node 1 collects 0, 2 and ends with 2, 0.
    for (auto& l : lists) std::reverse(l.begin(), l.end());
    return lists;
}

Value empty(Type::TypeDescriptor* t) {
    // One node-less graph serves every call; only the record carrying the type t is new.
    static Rc<Core_graph_generique::Graph> none(new Core_graph_generique::Graph);
    return Value::coll(Kind::Prox, new CollRecord(Rc<Payload>(none.get()), t));
}

Value proximal_from_all_sommets(std::vector<Value> values, const Value& p, Type::TypeDescriptor* t) {
    // Must come before values is moved into the graph, as the function is called on its elements.
    std::vector<std::vector<int32_t>> lists = compute_proximal_neighbors(p, values);
    Rc<Core_graph_generique::Graph> g(new Core_graph_generique::Graph);
    g->values = std::move(values);
    Core_graph_generique::set_neighbours(*g, lists);
    return Value::coll(Kind::Prox, new CollRecord(Rc<Payload>(g.get()), t));
}

Value rebuild(std::vector<Value> values, Type::TypeDescriptor* t) {
    // The type's name is the key, so an unregistered name fails before any work is done.
    const Value& p = get_defs_from_proximal(t->name);
    return proximal_from_all_sommets(std::move(values), p, t);
}

// Appends to out without clearing it, so several values can be gathered in turn. A value of the
// first group counts as one element.
void array_of_vyr_value(const Value& v, std::vector<Value>& out) {
    switch (v.kind()) {
        case Kind::Int:
        case Kind::Bool:
        case Kind::Float:
        case Kind::String:
        case Kind::Posgbf:
        case Kind::Gmap:
        case Kind::Ncell:
        case Kind::Rec: out.push_back(v); return;
        case Kind::Seq: {
            const ValueRun& e = Elem_array::of(v.as_coll());
            out.insert(out.end(), e.begin(), e.end());
            return;
        }
        case Kind::Set:
            Core_set::each_up(Core_set::of(v.as_coll()), [&](const Value& x) { out.push_back(x); });
            return;
        case Kind::Bag: Core_bag::iter_b([&](const Value& x) { out.push_back(x); }, Core_bag::of(v.as_coll())); return;
        case Kind::Grf: {
            // Takes the node values in label order; labels and edges are dropped.
            const std::vector<Value>& d = Core_grf::of(v.as_coll()).data;
            out.insert(out.end(), d.begin(), d.end());
            return;
        }
        // Both kinds store the same graph structure, so one case reads either, in node order.
        case Kind::Del:
        case Kind::Prox: {
            const std::vector<Value>& d = Core_graph_generique::of(v.as_coll()).values;
            out.insert(out.end(), d.begin(), d.end());
            return;
        }
        case Kind::Achain: Core_del::achain_coefficients(v, out); return;
        default: throw Global::Erreur("don't know that to do with such a value in a proximal join");
    }
}

}  // namespace Core_prox
