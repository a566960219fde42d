/*
 * Walks the elements of a geoprox collection for the path matcher, then builds a new collection
 * from what the matches gave. next_usable looks for a free start and some_neighbors lists the
 * entries beside a position that are still unused; both read the inherited used_ marks without
 * setting them. build_result combines those marks with the recorded batch, so it needs the
 * matching to be finished.
 */
#include "graph/topo_geoprox.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "core/global.h"
#include "core/global_aux.h"
#include "core/printer.h"
#include "core/random.h"
#include "graph/type_geoprox.h"
#include "topo/trace.h"
#include "topo/transformation.h"

namespace Topo_geoprox {

void in_place_shuffle_array(int n, Neighbours& a) {
    if (n <= 1) return;
    if (n == 2) {
        std::swap(a.at(0), a.at(1));
        return;
    }
    for (int k = 0; k < n; ++k) {
        int i, j;
        // Drawing again until the two differ makes each round a real exchange. This is why n <= 1
        // must return earlier: two distinct indices would not exist and the loop would not end.
        do {
            i = Random::crandom(n);
            j = Random::crandom(n);
        } while (i == j);
        std::swap(a.at(i), a.at(j));
    }
}

topo_geoprox::topo_geoprox(const Value& g)
    : topology(g, static_cast<size_t>(Core_geoprox::of(g.as_coll()).size()),
               Global::crandom(Core_geoprox::of(g.as_coll()).size())),
      contents_(Core_geoprox::of(g.as_coll())),
      spec_(Type_geoprox::get_spec_from_name(g.as_coll()->coll_type->name)) {}

bool topo_geoprox::next_usable(Pos from, Pos& found) {
    int64_t n = contents_.size();
    // The offset is drawn once per call, so the scan still tries each index exactly once: with n =
    // 5, from = 3 and s = 4 it tries 2, 3, 4, 0, 1.
    int64_t s = Global::match_random >= 2 ? Global::crandom(static_cast<int>(n)) : 0;
    for (int64_t k = 0; k < n; ++k) {
        Pos p = static_cast<Pos>(((from + k + s) % n + n) % n);
        TOPO_TRACE("---- topoGEOPROX: next_usable: try %d\n", p);
        if (used_[static_cast<size_t>(p)] == Topology::Usage::PosFree) {
            TOPO_TRACE("---- topoGEOPROX: next_usable: found %d\n", p);
            found = p;
            return true;
        }
    }
    return false;
}

void topo_geoprox::some_neighbors(Pos p, const Terme::Relation& dirs, Neighbours& out) {
    if (dirs) {
        std::string text = "Error: cannot use directions in geoprox\n";
        for (const Value& d : *dirs) {
            text += "\t" + Valeur::to_string(Printer::pfsvalue(d)) + "\n";
        }
        Global::flush_all();
        std::fputs(text.c_str(), stderr);
        std::fputs("\n", stderr);
        std::fflush(stderr);
        throw Global::Erreur(text);
    }
    out.clear();
    // A position that the contents do not have gets an empty list, since out was cleared just
    // before.
    if (!contents_.has(p)) return;
    for (int32_t j : contents_.elts[static_cast<size_t>(p)].nbrs)
        if (!Topology::pos_used(used_[static_cast<size_t>(j)])) out.push(j);
    if (Global::match_random >= 1) Topo_geoprox::in_place_shuffle_array(out.size(), out);
}

// The order is gathered backwards and reversed at the end. With elements a, b left and two matches
// giving [x; y] then z, it grows to a, b, z, x, y and is handed over as y, x, z, b, a.
Value topo_geoprox::build_result() {
    Type::TypeDescriptor* t = collection().as_coll()->coll_type;
    std::vector<Value> order;
    for (int32_t i = 0; i < contents_.size(); ++i)
        if (!Topology::pos_used(used_[static_cast<size_t>(i)])) order.push_back(contents_.elts[static_cast<size_t>(i)].value);
    for (auto m = batch().rbegin(); m != batch().rend(); ++m) {
        const Value& v = m->value;
        bool flat = !m->props->noflat;
        if (v.is_undef()) continue;
        // Without noflat a sequence or an array is spliced in value by value. A geoprox collection
        // is spliced only if its type is among the fathers of t; otherwise it becomes a single
        // element.
        if (flat && (v.is(Kind::Seq) || v.is(Kind::Array))) {
            const ValueRun& e = Valeur::to_seqarr(v);
            order.insert(order.end(), e.begin(), e.end());
        } else if (flat && v.is(Kind::Geoprox) &&
                   std::find(t->fathers.begin(), t->fathers.end(), v.as_coll()->coll_type) != t->fathers.end()) {
            for (const Core_geoprox::Element& e : Core_geoprox::of(v.as_coll()).elts) order.push_back(e.value);
        } else {
            order.push_back(v);
        }
    }
    std::reverse(order.begin(), order.end());
    return Core_geoprox::make(Core_geoprox::nadd(spec_, order), t);
}

void init() {
    Transformation::register_topology(Kind::Geoprox,
                                      {Transformation::fixed_family<Transformation::RuleFamily::Path>,
                                       [](const Value& c, int, int) -> std::shared_ptr<Topology::topology> {
                                           return std::make_shared<topo_geoprox>(c);
                                       }});
}

}  // namespace Topo_geoprox
