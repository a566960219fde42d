// Abstract chains from other collections: sequences, Delaunay graphs with
// their Voronoi diagrams, and quasi-manifolds.
#include <algorithm>
#include <array>
#include <map>
#include <unordered_map>

#include "cells/core_achain.h"

namespace Core_achain {

// Each builder makes its cells from low dimension to high and enters them in a table, so a cell
// that names faces finds them already made. A sequence becomes a path of vertices and edges, and a
// list of points with neighbours becomes a graph. The Voronoi builder makes vertices and regions
// first, then the edges that join them, and keeps positions aside by uid until a callback turns
// them into coefficients. A quasi-manifold is copied one dimension at a time through a map from
// its cells to the new ones. No state outlives a call.
Table from_seq(const Value& x, const std::function<Value(const Core_rec::T&)>& edge, const ValueRun& elems) {
    (void)x;
    Table r(11);
    const Value vi = Value::symbol("vi"), vj = Value::symbol("vj");
    Acell* previous = nullptr;
    for (const Value& e : elems) {
        Acell* v = new_acell_force(0, {}, {});
        add_acell(r, v, e);
        if (previous) {
            Acell* s = new_acell_force(1, {v, previous}, {});
            // Elements a, b, c call edge with vi = a, vj = b, then vi = b, vj = c; an empty or
            // single-element run makes no edge.
            Core_rec::T rec = Core_rec::add(vi, value_of(previous), Core_rec::add(vj, value_of(v), Core_rec::T()));
            add_acell(r, s, edge(rec));
        }
        previous = v;
    }
    return r;
}

Table from_delaunay_gen(const Value& x, const std::vector<DelPoint>& points) {
    (void)x;
    Table r(11);
    const Value dummy = Value::undef("Achainify from delaunay dummy value");
    // A null entry means the vertex is not made yet. If points 0 and 1 list each other, 0 skips 1
    // and the edge is made at 1; so an edge must be listed by its higher-numbered point.
    std::vector<Acell*> vertex(points.size(), nullptr);
    for (size_t i = 0; i < points.size(); ++i) {
        vertex[i] = new_acell_force(0, {}, {});
        add_acell(r, vertex[i], points[i].value);
        // Each edge once, when its second end is made.
        for (int j : points[i].neighbours)
            if (j >= 0 && static_cast<size_t>(j) < points.size() && vertex[static_cast<size_t>(j)])
                add_acell(r, new_acell_force(1, {vertex[i], vertex[static_cast<size_t>(j)]}, {}), dummy);
    }
    return r;
}

namespace {

// A chain of position pairs, before they become coefficients.
struct Placed {
    Acell* cell;
    std::array<double, 2> at;
};
using PosTable = Hash::Table<int32_t, Placed>;

void place(PosTable& t, Acell* c, double x, double y) { t.replace(c->uid, Placed{c, {x, y}}); }

// Missing coordinates count as 0, so a position of just 5 gives (5, 0); those past the second are
// ignored.
std::array<double, 2> plane(const DelPoint& p) {
    return {p.pos.size() > 0 ? p.pos[0] : 0.0, p.pos.size() > 1 ? p.pos[1] : 0.0};
}

// Runs f once per placed cell. It is called only when the whole complex is linked, so f may look
// at a cell's faces and cofaces.
Table mapped(const PosTable& t, const std::function<Value(Acell*, double, double)>& f) {
    Table r(11);
    t.iter([&](int32_t uid, const Placed& p) { r.add(uid, Binding{p.cell, f(p.cell, p.at[0], p.at[1])}); });
    return r;
}

}  // namespace

// The second table covers Voronoi positions, the third the Delaunay side: points, edge midpoints
// and centroids. A cell never placed is absent from that table, as regions are from the second.
VoronoiChains from_delaunay_dim2true(const Value& x, const std::function<Value(Acell*, double, double)>& f,
                                     const std::vector<DelPoint>& points, const std::vector<VoronoiVertex>& voronoi) {
    Table vor(11);
    PosTable positions(11), centres(11);
    const size_t n = points.size();
    auto valid = [n](int i) { return i >= 0 && static_cast<size_t>(i) < n; };

    // A vertex per Delaunay triangle, at its Voronoi vertex.
    std::vector<Acell*> w(voronoi.size());
    for (size_t k = 0; k < voronoi.size(); ++k) {
        w[k] = new_acell_force(0, {}, {});
        add_acell(vor, w[k], x);
        place(positions, w[k], voronoi[k].x, voronoi[k].y);
    }
    // A region per point, at the point.
    std::vector<Acell*> region(n);
    for (size_t i = 0; i < n; ++i) {
        region[i] = new_acell_force(2, {}, {});
        add_acell(vor, region[i], points[i].value);
        std::array<double, 2> c = plane(points[i]);
        place(centres, region[i], c[0], c[1]);
    }
    // The centroid of each triangle.
    for (size_t k = 0; k < voronoi.size(); ++k) {
        double sx = 0, sy = 0;
        int m = 0;
        for (int i : voronoi[k].triangle)
            if (valid(i)) {
                std::array<double, 2> c = plane(points[static_cast<size_t>(i)]);
                sx += c[0];
                sy += c[1];
                ++m;
            }
        // Corners (0,0), (3,0), (0,3) give (1,1). Invalid indices are left out of both sum and
        // count, and a triangle with no valid corner gets no entry instead of a division by zero.
        if (m > 0) place(centres, w[k], sx / m, sy / m);
    }
    // The triangles on each pair of points, the last one listed first.
    std::map<std::pair<int, int>, std::vector<int>> on_pair;
    for (size_t k = 0; k < voronoi.size(); ++k) {
        const std::vector<int>& t = voronoi[k].triangle;
        for (size_t a = 0; a < t.size(); ++a)
            for (size_t b = a + 1; b < t.size(); ++b) {
                // The smaller index goes first, so corners 5, 2 and 2, 5 share one key, and the
                // lookup below can use i < j directly.
                std::vector<int>& l = on_pair[{std::min(t[a], t[b]), std::max(t[a], t[b])}];
                l.insert(l.begin(), static_cast<int>(k));
            }
    }
    // A Voronoi edge per Delaunay edge, between the regions of its points.
    for (size_t i = 0; i < n; ++i) {
        std::array<double, 2> ci = plane(points[i]);
        for (int j : points[i].neighbours) {
            // Only the lower-numbered point makes the edge, so it must be the one that lists it.
            // The range test comes first, since a negative j would turn huge in the cast.
            if (!valid(j) || static_cast<size_t>(j) <= i) continue;
            std::array<double, 2> cj = plane(points[static_cast<size_t>(j)]);
            Cells ends;
            auto it = on_pair.find({static_cast<int>(i), j});
            if (it != on_pair.end())
                for (int k : it->second) ends.push_back(w[static_cast<size_t>(k)]);
            Acell* s = new_acell_force(1, ends, {region[i], region[static_cast<size_t>(j)]});
            add_acell(vor, s, x);
            place(centres, s, (ci[0] + cj[0]) / 2, (ci[1] + cj[1]) / 2);
            if (ends.size() == 1) {
                // An unbounded edge: a far vertex of its own, with no position.
                add_acell(vor, new_acell_force(0, {}, {s}), x);
            } else if (ends.size() == 2) {
                // Two ends mean the pair was found, so the iterator can be read here.
                const VoronoiVertex& a = voronoi[static_cast<size_t>(it->second[0])];
                const VoronoiVertex& b = voronoi[static_cast<size_t>(it->second[1])];
                place(positions, s, (a.x + b.x) / 2, (a.y + b.y) / 2);
            }
        }
    }
    return {std::move(vor), mapped(positions, f), mapped(centres, f)};
}

namespace {

// An n-cell of one map, told by its dart and dimension.
struct NcellKey {
    uint64_t serial;
    int dim;
    bool operator==(const NcellKey&) const = default;
};
struct NcellKeyHash {
    size_t operator()(const NcellKey& k) const {
        // Dart 5 with dimension 2 hashes 42. Equality compares both fields, so a collision costs
        // only time.
        return std::hash<uint64_t>()(k.serial * 8 + static_cast<uint64_t>(k.dim));
    }
};
NcellKey key_of(const Stub_gmap_ml::Ncell& c) { return {c.dart.serial, c.dim}; }

}  // namespace

Table from_qmf(const Value& x, const QmfView& q) {
    (void)x;
    Table r(11);
    std::unordered_map<NcellKey, Acell*, NcellKeyHash> made;
    for (int d = 0; d <= q.dim; ++d)
        q.iter_d(d, [&](const Stub_gmap_ml::Ncell& c, const Value& v) {
            Cells faces;
            for (const Stub_gmap_ml::Ncell& f : q.faces(c)) {
                // Faces are looked up by normal form but cells are stored as iter_d gives them, so
                // iter_d must hand out normal forms. The rising dimension loop ensures faces are
                // stored first.
                auto it = made.find(key_of(Stub_gmap_ml::ml_normal_form(f)));
                if (it == made.end()) throw Global::Erreur("gloups ");
                faces.push_back(it->second);
            }
            Acell* a = new_acell_force(d, faces, {});
            made[key_of(c)] = a;
            add_acell(r, a, v);
        });
    return r;
}

}  // namespace Core_achain
