// The primitive catalogue: the interpreter's only way into the G-map kernel.
//
// Maps and cells reach programs as values of the kinds gmap (a handle on an
// SGMapVertex) and ncell (a map, a dart and a dimension: the dart's orbit
// for that dimension, 4 being the connected component). Dart and coverage
// handles pass only between this layer and the modules built on it.
//
// Handles. Maps are never released. A dart handle holds the dart and its
// serial number; every primitive checks, before it uses a dart, that the
// dart is still a dart of the map (the map's storage answers without
// reading the dart) with that serial, and refuses a deleted one, and every
// primitive that needs a dart refuses the null dart. Map and dart handles
// are ordered and hashed by serial numbers (creation order), never by
// address, so that outputs do not change from run to run.
//
// Failures. Every refusal is a Stub_gmap::LayerError (a Global::Erreur)
// with the text "Stub_gmap_ml: " + primitive + ": " + reason, raised before
// the map changes. Counts and dimensions that the kernel would reject are
// refused here, and a missing cell in a result is the null cell (the null
// dart with dimension -1).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/valeur.h"
#include "gmap/kernel/coverage_dispatch.h"
#include "gmap/native/stub_gmap.h"

namespace Stub_gmap_ml {

using Stub_gmap::MadeLink;
using Stub_gmap::SGMapVertex;

// A dart handle; null for ml_dart_null.
struct Dart {
    GMap3d::CDart* p = nullptr;
    std::uint64_t serial = 0;
    bool is_null() const { return p == nullptr; }
};
Dart dart_of(GMap3d::CDart* d);

// A cell of a map: the orbit of its dart for its dimension. The null cell
// has the null dart and dimension -1.
struct Ncell {
    SGMapVertex* g = nullptr;
    Dart dart;
    int dim = -1;
};
Ncell null_cell(SGMapVertex* g);

// An orbit iterator, usable until ml_delete_coverage; the map must not
// change while it is in use.
struct Coverage {
    SGMapVertex* g;
    std::unique_ptr<GMap3d::CCoverage> it;
};

// ---- Values of the kinds gmap and ncell ----

struct GmapHandle final : Payload {
    SGMapVertex* g;
    explicit GmapHandle(SGMapVertex* m) : g(m) {}
    int structural_compare(const Payload& other) const override;
    void structural_hash(Hash::StructuralHasher& h) const override;
};

// The triple (map handle, dart handle, dimension), compared and hashed field
// by field.
struct NcellHandle final : Payload {
    Ncell c;
    explicit NcellHandle(const Ncell& n) : c(n) {}
    int structural_compare(const Payload& other) const override;
    void structural_hash(Hash::StructuralHasher& h) const override;
};

// The generic hash of an ncell value and its structural order, for tables
// keyed by cells without building values.
uint32_t hash_ncell(const Ncell& c);
int compare_ncell_handles(const Ncell& a, const Ncell& b);

Value build_gmap(SGMapVertex* g);
Value build_ncell(const Ncell& c);
Value build_ncell(SGMapVertex* g, GMap3d::CDart* d, int dim);
// A pair of values, as a sequence of two.
Value build_couple(Value a, Value b);

// Unchecked: the caller has tested the kind.
SGMapVertex* get_gmap(const Value& v);
SGMapVertex* get_gmap(const Payload* p);
const Ncell& get_ncell(const Value& v);
const Ncell& get_ncell(const Payload* p);
inline SGMapVertex* get_gmap_from_ncell(const Ncell& c) { return c.g; }
inline Dart get_dart_from_ncell(const Ncell& c) { return c.dart; }
inline int get_dim_from_ncell(const Ncell& c) { return c.dim; }

// ---- Normal forms and freezing ----

Ncell ml_normal_form(const Ncell& c);
void ml_qmfy(SGMapVertex* g);
void ml_norm(SGMapVertex* g);
// The same after ml_new_dart made the darts of `made`, in that order, on a
// map whose normal forms were valid before and that nothing else changed,
// and ml_sew_made linked them by `links` (positions in `made`) only.
void ml_norm_made(SGMapVertex* g, const std::vector<Dart>& made, const std::vector<MadeLink>& links);
bool ml_is_frozen(SGMapVertex* g);
bool ml_is_not_frozen(SGMapVertex* g);
// 0 for the same cell of one map; else the maps' creation order (-1, 1),
// then the difference of the dimensions, then the darts' creation order.
int ml_compare_ncells(const Ncell& a, const Ncell& b);

// ---- Maps and darts ----

SGMapVertex* ml_create_gmap();
void ml_delete_gmap(SGMapVertex* g);
SGMapVertex* ml_copy_gmap(SGMapVertex* g);
int ml_copy_notmarked_dart(SGMapVertex* src, SGMapVertex* dst, int mark);
Dart ml_dart_null();
Dart ml_get_first_dart(SGMapVertex* g);
Dart ml_copy_dart(SGMapVertex* g, Dart d);
Dart ml_new_dart(SGMapVertex* g, double x, double y, double z);
Dart ml_alpha(SGMapVertex* g, Dart d, int i);
// One i-link between the darts when both are i-free; nothing otherwise.
void ml_sew(SGMapVertex* g, Dart d1, Dart d2, int i);
// The same for darts just made by ml_new_dart on a map nothing can edit in
// between (a frozen one): their handles are live, and are not looked up.
void ml_sew_made(SGMapVertex* g, Dart d1, Dart d2, int i);
// ml_sew_made of the darts of each link in order, `made` listing the darts
// just made by ml_new_dart; answers the links made (those between darts
// both free).
// `bare`: the darts were made by ml_new_bare_dart, and are sewn as if made
// by ml_new_dart at the origin.
std::vector<MadeLink> ml_sew_all_made(SGMapVertex* g, const std::vector<Dart>& made,
                                      const std::vector<MadeLink>& links, bool bare = false);
// A dart that holds no vertex yet, for ml_sew_all_made to give it one.
Dart ml_new_bare_dart(SGMapVertex* g);
bool ml_is_free(SGMapVertex* g, Dart d, int i);

// ---- Marks and direct information ----

int ml_get_new_mark(SGMapVertex* g);
void ml_free_mark(SGMapVertex* g, int mark);
void ml_mark_dart(SGMapVertex* g, Dart d, int mark);
void ml_mark_ncell(const Ncell& c, int mark);
void ml_unmark_dart(SGMapVertex* g, Dart d, int mark);
void ml_unmark_ncell(const Ncell& c, int mark);
bool ml_is_marked_dart(SGMapVertex* g, Dart d, int mark);
bool ml_is_marked_ncell(const Ncell& c, int mark);
int ml_get_new_directinfo(SGMapVertex* g);
void ml_free_directinfo(SGMapVertex* g, int slot);
void ml_set_directinfo(SGMapVertex* g, Dart d, int slot, Dart value);
// The dart stored in the slot, a dart of the map `owner` (g unless the slot
// was filled by ml_copy_notmarked_dart, whose darts are the destination's).
Dart ml_get_directinfo(SGMapVertex* g, Dart d, int slot, SGMapVertex* owner = nullptr);

// ---- Vertices and checks ----

std::array<double, 3> ml_get_coord_from_vertex(const Ncell& c);
void ml_set_coord_of_vertex(const Ncell& c, double x, double y, double z);
bool ml_check_gmap(SGMapVertex* g);

// ---- Coverages ----

std::unique_ptr<Coverage> ml_all_coverage(SGMapVertex* g);
std::unique_ptr<Coverage> ml_ncell_coverage(const Ncell& c);
void ml_delete_coverage(std::unique_ptr<Coverage>& cov);
// The dart of c, checked as ml_ncell_coverage checks it.
GMap3d::CDart* ml_walk_start(const Ncell& c);
// Calls f on every dart of the orbit of c, in the order of the coverage
// ml_ncell_coverage makes and with its checks, until f answers true;
// answers whether it did.  The walk lives on the stack, with no coverage
// object to allocate.
namespace detail {

// The darts a walk has reached: a scan of a few inline slots for the
// orbits of most cells, an open-addressed table once they overflow.
class WalkedDarts {
public:
    // Whether d is new; it is recorded.
    bool insert(GMap3d::CDart* d) {
        if (table_.empty()) {
            for (std::size_t i = 0; i < n_; ++i)
                if (few_[i] == d) return false;
            if (n_ < few_.size()) {
                few_[n_++] = d;
                return true;
            }
            grow();
        }
        std::size_t i = slot(d);
        if (table_[i] == d) return false;
        table_[i] = d;
        if (2 * ++n_ > table_.size()) grow();
        return true;
    }

private:
    std::size_t slot(GMap3d::CDart* d) const {
        const std::size_t mask = table_.size() - 1;
        std::size_t i = (reinterpret_cast<std::uintptr_t>(d) >> 4) * 0x9E3779B97F4A7C15ull >> 20 & mask;
        while (table_[i] != nullptr && table_[i] != d) i = (i + 1) & mask;
        return i;
    }
    void grow() {
        std::vector<GMap3d::CDart*> old = table_.empty() ? std::vector<GMap3d::CDart*>(few_.begin(), few_.end())
                                                         : std::move(table_);
        table_.assign(old.size() < 32 ? 64 : 4 * old.size(), nullptr);
        for (GMap3d::CDart* d : old)
            if (d != nullptr) table_[slot(d)] = d;
    }

    std::array<GMap3d::CDart*, 24> few_{};
    std::size_t n_ = 0;
    std::vector<GMap3d::CDart*> table_;
};

// The walk of the coverage of an orbit of three involutions that do not
// commute (CTemplateBasicDynamicCoverage3b), step for step, with the darts
// reached recorded here instead of under a mark of the map: the same darts
// in the same order, without the marking, the queue on the heap and the
// second walk that clears the mark.
template <int Ai, int Aj, int Ak, class F>
bool walk_unmarked(GMap3d::CDart* start, F& f) {
    WalkedDarts reached;
    std::array<GMap3d::CDart*, 16> few{};  // the waiting darts, oldest first
    std::vector<GMap3d::CDart*> more;
    std::size_t head = 0, tail = 0;
    // The dart the walk is on was reached before it moved there: a free
    // involution (a fixed point) leads nowhere new, without a scan.
    GMap3d::CDart* c = start;
    auto fresh = [&](GMap3d::CDart* d) { return d != c && reached.insert(d); };
    auto enqueue = [&](GMap3d::CDart* d) {
        if (!fresh(d)) return;
        if (tail < few.size()) few[tail] = d;
        else more.push_back(d);
        ++tail;
    };
    reached.insert(start);
    while (c != nullptr) {
        if (f(c)) return true;
        GMap3d::CDart* n;
        if (fresh(n = c->getAlpha(Ai))) {
            enqueue(c->getAlpha(Aj));
            enqueue(c->getAlpha(Ak));
            c = n;
        } else if (fresh(n = c->getAlpha(Aj))) {
            enqueue(c->getAlpha(Ak));
            c = n;
        } else if (fresh(n = c->getAlpha(Ak))) {
            c = n;
        } else if (head < tail) {
            c = head < few.size() ? few[head] : more[head - few.size()];
            ++head;
        } else {
            c = nullptr;
        }
    }
    return false;
}

// The darts of a vertex none of whose darts is 3-linked (a vertex of a
// surface), in walk_unmarked<1, 2, 3>'s order: with alpha3 fixing every
// dart, the orbit is a cycle or a path of alternating 1- and 2-links, which
// that walk follows from the start, 1-link first, and, on a path, from the
// start's 2-neighbour on, the waiting dart it then takes.  Answers how many
// darts it wrote, 0 when a dart is 3-linked or the orbit does not fit.
template <std::size_t N>
std::size_t surface_vertex(GMap3d::CDart* start, std::array<GMap3d::CDart*, N>& out) {
    if (!start->isFree3()) return 0;
    std::size_t n = 0;
    out[n++] = start;
    // From c, the links 1 and 2 taken in turn, `link` first; false when a
    // dart is 3-linked or does not fit, *closed when the cycle came back.
    auto follow = [&](GMap3d::CDart* c, int link, bool* closed) {
        for (;;) {
            GMap3d::CDart* d = c->getAlpha(link);
            if (d == c) return true;
            if (d == start) {
                *closed = true;
                return true;
            }
            if (!d->isFree3() || n == N) return false;
            out[n++] = d;
            c = d;
            link = 3 - link;
        }
    };
    bool closed = false;
    if (!follow(start, 1, &closed)) return 0;
    if (closed) return n;
    GMap3d::CDart* other = start->getAlpha2();
    if (other == start) return n;
    if (!other->isFree3() || n == N) return 0;
    out[n++] = other;
    if (!follow(other, 1, &closed) || closed) return 0;
    return n;
}

}  // namespace detail

// ml_walk from a dart that a walk of g has just given (so live) and a
// dimension of 0 to 4, without the checks.
template <class F>
bool ml_walk_live(SGMapVertex* g, GMap3d::CDart* p, int dim, F&& f) {
    const int orbit = Stub_gmap::cell_orbit(dim);
    if (orbit == GMap3d::ORBIT_123) {
        std::array<GMap3d::CDart*, 32> darts;
        if (const std::size_t n = detail::surface_vertex(p, darts)) {
            for (std::size_t i = 0; i < n; ++i)
                if (f(darts[i])) return true;
            return false;
        }
        return detail::walk_unmarked<1, 2, 3>(p, f);
    }
    if (orbit == GMap3d::ORBIT_012) return detail::walk_unmarked<0, 1, 2>(p, f);
    bool stopped = false;
    GMap3d::withDynamicCoverage(&g->map(), p, orbit, [&](auto& cov) {
        for (; cov.cont(); ++cov)
            if (f(*cov)) {
                stopped = true;
                return;
            }
    });
    return stopped;
}

template <class F>
bool ml_walk(const Ncell& c, F&& f) {
    GMap3d::CDart* p = ml_walk_start(c);
    return ml_walk_live(c.g, p, c.dim, f);
}
void ml_reinit_coverage(Coverage& cov);
Dart ml_get_current_dart(Coverage& cov);
bool ml_cont_coverage(Coverage& cov);
void ml_next_dart(Coverage& cov);

// ---- Moka files ----

// One volume cell per new volume (all of them), in the map's list order.
std::vector<Ncell> ml_load_moka(SGMapVertex* g, const std::string& file);
// The same in two steps: the file's bytes, read with the interpreter lock
// released, then the darts they describe added to the map.
std::string ml_read_moka(const std::string& file);
std::vector<Ncell> ml_load_moka_text(SGMapVertex* g, const std::string& file, std::string text);
void ml_save_moka(SGMapVertex* g, const std::string& file);

// ---- Cells and shapes ----

Ncell ml_new_ncell(SGMapVertex* g, int dim);
Ncell ml_new_polygon(SGMapVertex* g, int sides);
// (north pole vertex, south pole vertex).
std::pair<Ncell, Ncell> ml_new_sphere(SGMapVertex* g, int meridians, int parallels);
Ncell ml_new_polyline(SGMapVertex* g, int vertices);
// Corner [0][0], with the mesh dimension as its dimension.
Ncell ml_new_square(SGMapVertex* g, int ax, int ay, int mesh_dim);

// ---- Insertion, creation and removal ----

// (new vertex; edge of the dart; edge of its former alpha0, or the null cell).
std::array<Ncell, 3> ml_insert_vertex(const Ncell& e);
// (new edge; first vertex; second vertex; the two faces it separates, the
// second the null cell when there is none).
std::array<Ncell, 5> ml_insert_edge(const Ncell& a, const Ncell& b);
// (new face; the volumes on its two sides, the second possibly the null
// cell; the n edges with the darts the insertion used).
std::vector<Ncell> ml_insert_face(const Ncell& vol, const std::vector<Ncell>& edges, int n);
// (new edge; first vertex; second vertex).
std::array<Ncell, 3> ml_create_edge(const Ncell& a, const Ncell& b);
// (new face; then each pair's two vertices with the darts the face uses).
std::vector<Ncell> ml_create_face(const std::vector<std::pair<Ncell, Ncell>>& pairs, int n);
// Checks its arguments, then always refuses: volume creation is not built.
[[noreturn]] void ml_create_volume(const std::vector<Ncell>& faces, int nfaces,
                                   const std::vector<std::vector<Ncell>>& vertices, const std::vector<int>& lengths,
                                   int ngroups);
// The merged cell (dimension + 1), or the null cell.
Ncell ml_remove_ncell(const Ncell& c);
// The cells handed back (dimension - 1).
std::vector<Ncell> ml_delete_ncell(const Ncell& c);
// ((face 1, face 2), (P in face 1, P in face 2), (Q in face 1, Q in face 2)).
void ml_glue2FacesBy4Verteces(const std::array<std::pair<Ncell, Ncell>, 3>& cells);
std::string ml_get_surface_name(const Ncell& c);

}  // namespace Stub_gmap_ml
