#include "patch/ptopo_qmf.h"

#include <algorithm>

#include "core/global.h"
#include "core/hash.h"
#include "core/seen_set.h"

namespace Ptopo_qmf {

namespace Ml = Stub_gmap_ml;
using GMap3d::CDart;

// ---- cells of a frozen map ----

Ncell normal_form(SGMapVertex* g, CDart* x, int d) { return Ncell{g, Ml::dart_of(Stub_gmap::normalForm(*g, x, d)), d}; }

namespace {

// The keys met so far by one walk.
using Seen = Seen_set::SeenSet<uint64_t, 32>;

// Calls f on every dart of the orbit of c, in the walk order of the cell
// queries; f answers true to stop.
template <class F>
bool walk(const Ncell& c, F&& f) {
    return Ml::ml_walk(c, f);
}

}  // namespace

std::vector<Ncell> icells(const Ncell& c, int d) {
    // The cells of one dimension part the darts: the walk would meet c alone,
    // through its own dart first.
    if (d == c.dim) return {c};
    std::vector<Ncell> met;
    Seen seen;
    walk(c, [&](CDart* x) {
        if (seen.insert(key_of(normal_form(c.g, x, d)))) met.push_back(Ncell{c.g, Ml::dart_of(x), d});
        return false;
    });
    std::reverse(met.begin(), met.end());
    return met;
}

bool share_a_dart(const Ncell& lo, const Ncell& hi) {
    const uint64_t k = key_of(Core_qmf::nf(hi));
    return walk(lo, [&](CDart* x) { return key_of(normal_form(lo.g, x, hi.dim)) == k; });
}

uint32_t hash_of_dart(uint64_t serial) {
    Hash::StructuralHasher h;
    h.handle_leaf(static_cast<uint32_t>(serial));
    return h.result();
}

// ---- the topology ----

ptopo_qmf::ptopo_qmf(const Value& q)
    : ptopology(q, 0, 0), input_(Core_qmf::of(q)), type_(q.as_coll()->coll_type), g_(input_.g) {
    // The walks read the normal forms of the map; a map changed since they
    // were computed gets them again (the same darts: the oldest of each
    // cell).
    if (!g_->norms_valid) Ml::ml_norm(g_);
    Core_qmf::iter(
        [&](const Ncell& c, const Value& v) {
            Pos p = static_cast<Pos>(cells_.size());
            cells_.push_back(c);
            values_.push_back(v);
            pos_of_key_.emplace(key_of(c), p);
            by_dim_[c.dim].push_back(p);
        },
        input_);
    states_.resize(cells_.size());
}

Pos ptopo_qmf::pos_of(const Ncell& c) const {
    if (c.g != g_ || c.dim < 0 || c.dim > 3 || c.dart.is_null()) return -1;
    auto it = pos_of_key_.find(key_of(Core_qmf::nf(c)));
    return it == pos_of_key_.end() ? -1 : it->second;
}

Pos ptopo_qmf::pos_as_met(const Ncell& c) {
    Pos p = pos_of(c);
    if (p < 0 || c.dart.serial == cells_[static_cast<size_t>(p)].dart.serial) return p;
    auto [it, fresh] = alias_of_key_.try_emplace(key_of(c), 0);
    if (fresh) {
        it->second = static_cast<Pos>(cells_.size() + names_.size());
        names_.push_back(c);
        aliases_.push_back(p);
    }
    return it->second;
}

Pos ptopo_qmf::pos_from_vyr_value(const Value& v) {
    if (!Valeur::is_ncell(v)) throw Global::Erreur("ptopoQMF: pos_from_vyr_value: wait for a ncell");
    Pos p = pos_of(Ml::get_ncell(v));
    if (p < 0) throw Global::NotFound{};
    return p;
}

// ---- neighbours ----

bool ptopo_qmf::iter_cells(const Visit& f, const std::vector<Ncell>& l) {
    for (const Ncell& c : l)
        if (Pos p = pos_as_met(c); p >= 0 && f(p)) return true;
    return false;
}

bool ptopo_qmf::iter_faces(const Visit& f, Pos p) {
    const Ncell c = cell(p);
    return c.dim > 0 && iter_cells(f, icells(c, c.dim - 1));
}

bool ptopo_qmf::iter_cofaces(const Visit& f, Pos p) {
    const Ncell c = cell(p);
    return c.dim < 3 && iter_cells(f, icells(c, c.dim + 1));
}

bool ptopo_qmf::iter_all(const Visit& f) {
    for (size_t i = 0; i < cells_.size(); ++i)
        if (f(static_cast<Pos>(i))) return true;
    return false;
}

bool ptopo_qmf::iter_all_fresh(const Visit& f, int dim) {
    auto is_filtered = [&](Pos p) { return filtered(p); };
    if (dim < 0)
        return fresh_all_.scan(
            cells_.size(), [](size_t k) { return static_cast<Pos>(k); }, is_filtered, f, kept_refusals());
    if (dim > 3) return false;
    const std::vector<Pos>& l = by_dim_[dim];
    return fresh_[dim].scan(
        l.size(), [&](size_t k) { return l[k]; }, is_filtered, f, kept_refusals());
}

bool ptopo_qmf::isFaceOf(Pos p, Pos q) {
    const Ncell& a = cell(p);
    const Ncell& b = cell(q);
    return a.dim == b.dim - 1 && share_a_dart(a, b);
}

bool ptopo_qmf::isCoFaceOf(Pos p, Pos q) {
    const Ncell& a = cell(p);
    const Ncell& b = cell(q);
    return a.dim == b.dim + 1 && share_a_dart(b, a);
}

void ptopo_qmf::cone_to_use(Pos p, std::vector<Pos>& out) {
    const Ncell c = cell(p);  // a copy: the walk may add names
    size_t from = out.size();
    auto examine = [&](int d) {
        for (const Ncell& x : icells(c, d)) {
            Pos q = pos_as_met(x);
            if (q < 0) continue;
            if (usable(q)) use(p, q);
            out.push_back(q);
        }
    };
    for (int d = c.dim - 1; d >= 0; --d) examine(d);
    for (int d = c.dim + 1; d <= 3; ++d) examine(d);
    // Each examined cell went in front of the cone.
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
}

void ptopo_qmf::add_match(const Terme::RulePropertyP&, Ptopology::Match m, Value v) {
    // The rewriting reads the consumed cells, not the names they were met by.
    for (Pos& p : m.consumed) p = state_slot(p);
    batch_.push_back(Recorded{std::move(m), std::move(v)});
}

void init() {
    Global::register_version("$RCSfile: ptopo_qmf.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-26 21:00:00 $");
}

}  // namespace Ptopo_qmf
