// The incidence queries over n-cells: orbit walks that record the cells
// they meet with marks of the map, and their forms relative to a
// quasi-manifold.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "cells/core_qmf.h"
#include "core/global.h"
#include "core/seen_set.h"

namespace Core_qmf {

namespace Ml = Stub_gmap_ml;

namespace {

// A mark of a map, held for one query: every cell marked through it is
// cleared and the mark freed when the query ends, also when it ends by an
// exception.
class CellMark {
public:
    explicit CellMark(SGMapVertex* g) : g_(g), m_(Ml::ml_get_new_mark(g)) {}
    CellMark(const CellMark&) = delete;
    CellMark& operator=(const CellMark&) = delete;
    ~CellMark() {
        // The cells come from walks of the map, which nothing changes while
        // a query runs: their darts are live, so the layer accepts them.
        for (const Ncell& c : marked_) Ml::ml_unmark_ncell(c, m_);
        Ml::ml_free_mark(g_, m_);
    }
    void mark(const Ncell& c) {
        Ml::ml_mark_ncell(c, m_);
        marked_.push_back(c);
    }
    bool marks(Ml::Dart d) const { return Ml::ml_is_marked_dart(g_, d, m_); }
    bool marks_whole(const Ncell& c) const { return Ml::ml_is_marked_ncell(c, m_); }

private:
    SGMapVertex* g_;
    int m_;
    Cells marked_;
};

// Calls f on every dart of the orbit of c.
template <class F>
void walk(const Ncell& c, F&& f) {
    Ml::ml_walk(c, [&](GMap3d::CDart* x) {
        f(Ml::dart_of(x));
        return false;
    });
}

// The marks of the walks stand for a relation the normal forms already
// hold: on a frozen map whose normal forms are up to date, two darts lie in
// one d-cell (d 0 to 3) exactly when they read the same normal form, in
// constant time, where marking the cell walks its whole orbit (a volume of a
// surface is the surface).  The walks answer the same cells in the same
// order, and the mark stack comes back as the marking walks leave it.
bool reads_normal_forms(const Ncell& c) { return c.g->qmfied && c.g->norms_valid; }

// The d-cell of the dart x, as a key of the sets below: its normal form.
[[gnu::always_inline]] inline GMap3d::CDart* cell_key(const Ncell& c, GMap3d::CDart* x, int d) {
    if (c.g->norms_valid)
        if (auto* n = static_cast<GMap3d::CDart*>(x->getDirectInfo(c.g->DI_Norm[d]))) [[likely]]
            return n;
    return Stub_gmap::normalForm(*c.g, x, d);
}

// The cells met so far by one walk, by key.  The walks of most cells meet
// a handful (the cells around a vertex of a surface), which a scan of a few
// slots finds with nothing to clear before each walk.
class Seen {
public:
    // Whether k is new; it is recorded.
    [[gnu::always_inline]] bool insert(GMap3d::CDart* k) {
        if (k == nullptr) return !std::exchange(null_seen_, true);
        // The darts of an orbit come in pairs one link apart that share
        // most of their cells: a key is most often the one just asked.
        if (k == last_) return false;
        last_ = k;
        return keys_.insert(k);
    }

    bool contains(GMap3d::CDart* k) const { return k == nullptr ? null_seen_ : keys_.contains(k); }

private:
    Seen_set::SeenSet<GMap3d::CDart*, 16> keys_;
    GMap3d::CDart* last_ = nullptr;
    bool null_seen_ = false;
};

// A query's cell: a dart and a dimension of 0 to 3.
void check_cell(const char* op, const Ncell& c) {
    if (c.dim < 0 || c.dim > 3)
        throw Global::Erreur(std::string("Error: Core_qmf.") + op +
                             ": the dimension of the ncell must be 0, 1, 2 or 3");
    if (c.dart.is_null()) throw Global::Erreur(std::string("Error: Core_qmf.") + op + ": the ncell has no dart");
}

void check_incidence(const char* op, int d) {
    if (d < 0 || d > 4)
        throw Global::Erreur(std::string("Error: Core_qmf.") + op + ": the incidence dimension must be 0 to 4");
}

void check_same_map(const char* op, const Ncell& a, const Ncell& b) {
    if (a.g != b.g)
        throw Global::Erreur(std::string("Error: Core_qmf.") + op + ": the two ncells are not in the same gmap");
}

// The d-cells through the darts of c, in the order met.
Cells icells_met(const Ncell& c, int d) {
    if (d == 4) {
        // The first dart met marks the whole component, which holds every
        // other dart of c.
        Cells met;
        Ml::ml_walk(c, [&](GMap3d::CDart* x) {
            met.push_back(Ncell{c.g, Ml::dart_of(x), d});
            return true;
        });
        return met;
    }
    if (reads_normal_forms(c)) {
        Seen seen;
        Cells met;
        met.reserve(8);
        walk(c, [&](Ml::Dart x) {
            if (seen.insert(cell_key(c, x.p, d))) met.push_back(Ncell{c.g, x, d});
        });
        return met;
    }
    CellMark m(c.g);
    Cells met;
    walk(c, [&](Ml::Dart x) {
        if (m.marks(x)) return;
        Ncell n{c.g, x, d};
        met.push_back(n);
        m.mark(n);
    });
    return met;
}

Cells reversed(Cells v) {
    std::reverse(v.begin(), v.end());
    return v;
}

// The cells of l2 that are cells of l1, in l2's order.  One dimension at a
// time: the orbits of the cells of one dimension are disjoint, so a cell
// whose whole orbit is marked is one of l1's; marked together with a
// volume, every cell of its component would pass.
Cells common(const Ncell& c1, const Cells& l1, const Cells& l2) {
    std::vector<bool> kept(l2.size(), false);
    for (int d = 0; d <= 4; ++d) {
        auto of_d = [d](const Ncell& f) { return f.dim == d; };
        if (std::none_of(l1.begin(), l1.end(), of_d) || std::none_of(l2.begin(), l2.end(), of_d)) continue;
        if (d < 4 && reads_normal_forms(c1)) {
            Seen m;
            for (const Ncell& f : l1)
                if (of_d(f)) m.insert(cell_key(f, f.dart.p, d));
            for (size_t i = 0; i < l2.size(); ++i)
                if (of_d(l2[i]) && m.contains(cell_key(l2[i], l2[i].dart.p, d))) kept[i] = true;
            continue;
        }
        CellMark m(c1.g);
        for (const Ncell& f : l1)
            if (of_d(f)) m.mark(f);
        for (size_t i = 0; i < l2.size(); ++i)
            if (of_d(l2[i]) && m.marks_whole(l2[i])) kept[i] = true;
    }
    Cells r;
    for (size_t i = 0; i < l2.size(); ++i)
        if (kept[i]) r.push_back(l2[i]);
    return r;
}

template <class Query>
Cells common_of(const char* op, const Ncell& c1, const Ncell& c2, Query q) {
    check_same_map(op, c1, c2);
    Cells l1 = q(c1);
    Cells l2 = q(c2);
    return common(c1, l1, l2);
}

}  // namespace

// ---- bare queries ----

Cells icells(const Ncell& c, int d) {
    check_cell("icells", c);
    check_incidence("icells", d);
    return reversed(icells_met(c, d));
}

Cells faces(const Ncell& c) {
    check_cell("faces", c);
    return c.dim == 0 ? Cells{} : icells(c, c.dim - 1);
}

Cells cofaces(const Ncell& c) {
    check_cell("cofaces", c);
    return c.dim == 3 ? Cells{} : icells(c, c.dim + 1);
}

Cells transitive_faces(const Ncell& c) {
    check_cell("transitive_faces", c);
    Cells r;
    for (int d = c.dim - 1; d >= 0; --d) {
        Cells l = icells(c, d);
        r.insert(r.end(), l.begin(), l.end());
    }
    return r;
}

Cells transitive_cofaces(const Ncell& c) {
    check_cell("transitive_cofaces", c);
    Cells r;
    for (int d = c.dim + 1; d <= 3; ++d) {
        Cells l = icells(c, d);
        r.insert(r.end(), l.begin(), l.end());
    }
    return r;
}

// m1 keeps c and the cells of its dimension already reported, m2 the
// d-cells already walked: c itself is never reported.
Cells ccells(const Ncell& c, int d) {
    check_cell("ccells", c);
    check_incidence("ccells", d);
    if (reads_normal_forms(c)) {
        Seen reported;  // c and the cells reported, as m1 below
        Seen through;   // the d-cells walked, as m2 below
        bool component_walked = false;
        reported.insert(cell_key(c, c.dart.p, c.dim));
        Cells met;
        met.reserve(8);
        walk(c, [&](Ml::Dart x) {
            if (d == 4 ? component_walked : !through.insert(cell_key(c, x.p, d))) return;
            component_walked = true;
            walk(Ncell{c.g, x, d}, [&](Ml::Dart y) {
                if (reported.insert(cell_key(c, y.p, c.dim))) met.push_back(Ncell{c.g, y, c.dim});
            });
        });
        return reversed(std::move(met));
    }
    CellMark m1(c.g);
    CellMark m2(c.g);
    m1.mark(c);
    Cells met;
    walk(c, [&](Ml::Dart x) {
        if (m2.marks(x)) return;
        Ncell through{c.g, x, d};
        m2.mark(through);
        walk(through, [&](Ml::Dart y) {
            if (m1.marks(y)) return;
            Ncell n{c.g, y, c.dim};
            met.push_back(n);
            m1.mark(n);
        });
    });
    return reversed(std::move(met));
}

Cells common_faces(const Ncell& c1, const Ncell& c2) { return common_of("common_faces", c1, c2, faces); }
Cells common_cofaces(const Ncell& c1, const Ncell& c2) { return common_of("common_cofaces", c1, c2, cofaces); }
Cells common_transitive_faces(const Ncell& c1, const Ncell& c2) {
    return common_of("common_transitive_faces", c1, c2, transitive_faces);
}
Cells common_transitive_cofaces(const Ncell& c1, const Ncell& c2) {
    return common_of("common_transitive_cofaces", c1, c2, transitive_cofaces);
}

// ---- relative to a quasi-manifold ----
//
// The answers hold only cells that q holds, so a dimension in which q holds
// nothing is never walked: the cofaces of a face in a surface would walk
// the whole surface for a volume q cannot hold.  The answers are those of
// the full walks, filtered.

namespace {

// The cell must be held by q; else the message, written and raised.
void require_held(const char* op, const Qmf& q, const Ncell& c) {
    if (!mem(q, c)) raise_written(std::string("Error: Core_qmf.") + op + ": ncell not in qmf");
}

bool holds_some(const Qmf& q, int d) { return d >= 0 && d <= q.dim && table(q, d).stored_size() > 0; }

// The held cells of the list with their values: in its order, or in its
// reverse; the others are left out.
Held gather(const Qmf& q, const Cells& cells, bool reverse) {
    Held r;
    r.reserve(cells.size());
    // The cells come from walks of q's map: their darts are live, and the
    // normal form is read once.
    for (const Ncell& f : cells) {
        if (f.g != q.g || f.dim < 0 || f.dim > q.dim || f.dim > 3) continue;
        Ncell k{f.g, Ml::dart_of(Stub_gmap::normalForm(*f.g, f.dart.p, f.dim)), f.dim};
        if (const Value* v = table(q, k.dim).find_opt(k)) r.emplace_back(k, *v);
    }
    if (reverse) std::reverse(r.begin(), r.end());
    return r;
}

// The dimensions a query of a cell of dimension k answers, in its order.
enum class Reach { Below, Above, AllBelow, AllAbove };

struct Dims {
    std::array<int, 4> d{};
    size_t n = 0;
    void add(int x) { d[n++] = x; }
};

Dims reached(Reach r, int k) {
    Dims d;
    switch (r) {
        case Reach::Below:
            if (k > 0) d.add(k - 1);
            break;
        case Reach::Above:
            if (k < 3) d.add(k + 1);
            break;
        case Reach::AllBelow:
            for (int i = k - 1; i >= 0; --i) d.add(i);
            break;
        case Reach::AllAbove:
            for (int i = k + 1; i <= 3; ++i) d.add(i);
            break;
    }
    return d;
}

// The cells of c of those dimensions that q may hold, in the query's order.
Cells incident_held(const Qmf& q, const Ncell& c, Reach r) {
    Dims dims = reached(r, c.dim);
    Cells all;
    for (size_t i = 0; i < dims.n; ++i)
        if (holds_some(q, dims.d[i])) {
            Cells l = icells(c, dims.d[i]);
            if (all.empty()) all = std::move(l);
            else all.insert(all.end(), l.begin(), l.end());
        }
    return all;
}

// The fast paths of the queries of held cells, on the normal forms (see
// reads_normal_forms): a cell met is looked up in q by the normal form that
// the walk has read already, as it is met, and the bindings are gathered
// in one list; the answers are those of gather over the full walks'
// answers.  A held cell is a live cell of q's map of dimension 0 to 3.

// Where the fast paths put the bindings they find: as Held, or as the
// elements the builtins answer (Given).
struct ToHeld {
    Held r;
    void put(const Ncell& n, const Value& v) { r.emplace_back(n, v); }
};
struct ToGiven {
    Give give;
    Given r;
    void put(const Ncell& n, const Value& v) {
        if (v.is_undef()) return;
        r.push_back(give == Give::Values ? v : Ml::build_ncell(n));
    }
};

template <class Out>
void put_all(const Held& h, Out& o) {
    for (const auto& [n, v] : h) o.put(n, v);
}

// Puts the binding of the d-cell whose normal form is k, when q holds it.
template <class Out>
[[gnu::always_inline]] inline void add_held(const Qmf& q, GMap3d::CDart* k, int d, Out& o) {
    if (d > q.dim) return;
    Ncell n{q.g, Ml::dart_of(k), d};
    if (const Value* v = table(q, d).find_opt(n)) o.put(n, *v);
}

// The held d-cells (d 0 to 3) through the darts of c, put in the order the
// walk meets them.
template <class Out>
void held_met(const Qmf& q, const Ncell& c, int d, Out& o) {
    Seen seen;
    Ml::ml_walk_live(c.g, c.dart.p, c.dim, [&](GMap3d::CDart* x) {
        GMap3d::CDart* k = cell_key(c, x, d);
        if (seen.insert(k)) add_held(q, k, d, o);
        return false;
    });
}

// gather(q, incident_held(q, c, r), reverse): each dimension's cells come in
// the reverse of the order met.
template <class Out>
void held_incident(const Qmf& q, const Ncell& c, Reach r, bool reverse, Out& o) {
    Dims dims = reached(r, c.dim);
    o.r.reserve(8);
    for (size_t i = 0; i < dims.n; ++i)
        if (holds_some(q, dims.d[i])) {
            const auto from = static_cast<std::ptrdiff_t>(o.r.size());
            held_met(q, c, dims.d[i], o);
            std::reverse(o.r.begin() + from, o.r.end());
        }
    if (reverse) std::reverse(o.r.begin(), o.r.end());
}

template <class Out>
void one_into(const char* op, const Qmf& q, const Ncell& c, Reach r, bool reverse, Out& o) {
    require_held(op, q, c);
    if (reads_normal_forms(c)) held_incident(q, c, r, reverse, o);
    else put_all(gather(q, incident_held(q, c, r), reverse), o);
}

template <class Out>
Out one(const char* op, const Qmf& q, const Ncell& c, Reach r, bool reverse, Out o) {
    one_into(op, q, c, r, reverse, o);
    return o;
}

// gather(q, ccells(c, d), true), the walk of ccells on the normal forms.
template <class Out>
void held_ccells(const Qmf& q, const Ncell& c, int d, Out& o) {
    Seen reported;
    Seen through;
    bool component_walked = false;
    reported.insert(cell_key(c, c.dart.p, c.dim));
    o.r.reserve(16);
    Ml::ml_walk_live(c.g, c.dart.p, c.dim, [&](GMap3d::CDart* x) {
        if (d == 4 ? component_walked : !through.insert(cell_key(c, x, d))) return false;
        component_walked = true;
        Ml::ml_walk_live(c.g, x, d, [&](GMap3d::CDart* y) {
            GMap3d::CDart* k = cell_key(c, y, c.dim);
            if (reported.insert(k)) add_held(q, k, c.dim, o);
            return false;
        });
        return false;
    });
}

template <class Out>
Out icells_held(const Qmf& q, const Ncell& c, int d, Out o) {
    require_held("icells_qmf", q, c);
    check_incidence("icells_qmf", d);
    if (!holds_some(q, d)) return o;
    if (reads_normal_forms(c)) held_met(q, c, d, o);
    else put_all(gather(q, icells(c, d), true), o);
    return o;
}

template <class Out>
Out ccells_held(const Qmf& q, const Ncell& c, int d, Out o) {
    require_held("ccells_qmf", q, c);
    if (reads_normal_forms(c)) {
        check_incidence("ccells", d);
        held_ccells(q, c, d, o);
    } else {
        put_all(gather(q, ccells(c, d), true), o);
    }
    return o;
}

Held two(const char* op, const Qmf& q, const Ncell& c1, const Ncell& c2, Reach r, bool reverse) {
    require_held(op, q, c1);
    require_held(op, q, c2);
    check_same_map(op, c1, c2);
    Cells l2 = incident_held(q, c2, r);
    if (l2.empty()) return {};
    return gather(q, common(c1, incident_held(q, c1, r), l2), reverse);
}

}  // namespace

Held faces_qmf(const Qmf& q, const Ncell& c) { return one("faces_qmf", q, c, Reach::Below, false, ToHeld{}).r; }
Held transitive_faces_qmf(const Qmf& q, const Ncell& c) {
    return one("transitive_faces_qmf", q, c, Reach::AllBelow, false, ToHeld{}).r;
}
Held common_faces_qmf(const Qmf& q, const Ncell& c1, const Ncell& c2) {
    return two("common_faces_qmf", q, c1, c2, Reach::Below, false);
}
Held common_transitive_faces_qmf(const Qmf& q, const Ncell& c1, const Ncell& c2) {
    return two("common_transitive_faces_qmf", q, c1, c2, Reach::AllBelow, false);
}
Held cofaces_qmf(const Qmf& q, const Ncell& c) { return one("cofaces_qmf", q, c, Reach::Above, true, ToHeld{}).r; }
Held transitive_cofaces_qmf(const Qmf& q, const Ncell& c) {
    return one("transitive_cofaces_qmf", q, c, Reach::AllAbove, true, ToHeld{}).r;
}
Held icells_qmf(const Qmf& q, const Ncell& c, int d) { return icells_held(q, c, d, ToHeld{}).r; }
Held ccells_qmf(const Qmf& q, const Ncell& c, int d) { return ccells_held(q, c, d, ToHeld{}).r; }
Held common_cofaces_qmf(const Qmf& q, const Ncell& c1, const Ncell& c2) {
    return two("common_cofaces_qmf", q, c1, c2, Reach::Above, true);
}
Held common_transitive_cofaces_qmf(const Qmf& q, const Ncell& c1, const Ncell& c2) {
    return two("common_transitive_cofaces_qmf", q, c1, c2, Reach::AllAbove, true);
}

Given given(const Held& h, Give g) {
    ToGiven o{g, {}};
    o.r.reserve(h.size());
    put_all(h, o);
    return std::move(o.r);
}
Given faces_qmf_given(const Qmf& q, const Ncell& c, Give g) {
    return one("faces_qmf", q, c, Reach::Below, false, ToGiven{g, {}}).r;
}
Given transitive_faces_qmf_given(const Qmf& q, const Ncell& c, Give g) {
    return one("transitive_faces_qmf", q, c, Reach::AllBelow, false, ToGiven{g, {}}).r;
}
Given cofaces_qmf_given(const Qmf& q, const Ncell& c, Give g) {
    return one("cofaces_qmf", q, c, Reach::Above, true, ToGiven{g, {}}).r;
}
Given transitive_cofaces_qmf_given(const Qmf& q, const Ncell& c, Give g) {
    return one("transitive_cofaces_qmf", q, c, Reach::AllAbove, true, ToGiven{g, {}}).r;
}
Given icells_qmf_given(const Qmf& q, const Ncell& c, int d, Give g) { return icells_held(q, c, d, ToGiven{g, {}}).r; }
Given ccells_qmf_given(const Qmf& q, const Ncell& c, int d, Give g) { return ccells_held(q, c, d, ToGiven{g, {}}).r; }

}  // namespace Core_qmf
