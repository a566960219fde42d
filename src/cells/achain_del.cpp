// The abstract chains of Delaunay graphs: achainify of a del, and the
// coefficients of a chain read by the Delaunay and proximity joins.  The
// graph layer sits below this one, so the chain reader is installed into
// it from here.
#include "builtins/dispatch.h"
#include "cells/achain.h"
#include "cells/core_achain.h"
#include "core/global.h"
#include "graph/core_del.h"

#define VYR_MODULE "Achain"

namespace Achain {

namespace {

Value achainify_del(CollRecord* g) {
    const Core_del::Definition& def = Core_del::get_defs_from_delaunay(g->coll_type->name);
    const Core_del::Contents& c = Core_del::of(g);
    std::vector<Core_achain::DelPoint> points;
    points.reserve(static_cast<size_t>(c.size()));
    for (int32_t i = 0; i < c.size(); ++i) {
        std::span<const double> p = c.pos(i);
        std::span<const int32_t> n = c.vois(i);
        std::vector<double> pos(p.begin(), p.end());
        // The construction reads two coordinates; a line lies on y = 0.
        pos.resize(std::max<size_t>(pos.size(), 2), 0.0);
        points.push_back({c.deco(i), std::move(pos), std::vector<int>(n.begin(), n.end())});
    }
    if (!(def.dimension == 2 && def.has_voronoi)) return achainify_delaunay(points, nullptr);
    std::vector<Core_achain::VoronoiVertex> voronoi;
    voronoi.reserve(c.vertices.size());
    for (const Stub_del::VoronoiVertex& v : c.vertices)
        voronoi.push_back({v.x, v.y, std::vector<int>(v.ids.begin(), v.ids.end())});
    return achainify_delaunay(points, &voronoi);
}

// Each coefficient put in front of the list during the table's fold.
void coefficients(const Value& chain, std::vector<Value>& out) {
    std::vector<Value> folded;
    Core_achain::table(chain.as_coll()).iter([&](int32_t, const Core_achain::Binding& b) { folded.push_back(b.coef); });
    out.insert(out.end(), folded.rbegin(), folded.rend());
}

}  // namespace

void init_del() {
    namespace P = Dispatch::P;
    VYR_REGISTER(achainify_del, P::Del);
    Core_del::set_achain_reader(coefficients);
}

}  // namespace Achain
