/*
 * Checks the arguments that come from the interpreter, hands bare kernel darts to the Stub_gmap
 * layer or the kernel map, and wraps the darts that come back as cells. A handle pairs a dart's
 * pointer with its serial number, and live turns it back into a pointer once the map confirms
 * both. Shape and cell edits run in a fixed order: refusals first, then the layer call, then
 * check_after_edit, then the wrapping of results. ml_sew, ml_sew_made and ml_new_bare_dart edit
 * the kernel map directly, so they record the change on the map record themselves. The functions
 * for darts just made skip the liveness check and rely on their caller for it.
 */
#include "gmap/native/stub_gmap_ml.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "coll/seq.h"
#include "gmap/kernel/coverage.h"

namespace Stub_gmap_ml {

using GMap3d::CDart;
using Stub_gmap::fail;

namespace {

// The most darts one primitive creates: beyond it, a count from a program
// would take the process's memory rather than give a shape.
constexpr std::int64_t kMaxNewDarts = std::int64_t(1) << 24;

// Ends in fail, which does not return, so callers need no return or else after a refusal. The
// primitive's name goes into the text to tell the user which call was refused.
[[noreturn]] void refuse(const char* prim, const std::string& reason) {
    fail(std::string("Stub_gmap_ml: ") + prim + ": " + reason);
}

// The dart of a handle, checked: not null, and still a dart of g with the
// handle's serial.
CDart* live(const char* prim, SGMapVertex* g, const Dart& d) {
    if (d.is_null()) refuse(prim, "null dart");
    // The pointer alone is not enough: the serial must match too, so a handle kept after its dart
    // was deleted is refused before anything reads the dart.
    if (!g->map().isDart(d.p, d.serial)) refuse(prim, "the dart of this cell was deleted from its gmap");
    return d.p;
}
CDart* live(const char* prim, const Ncell& c) { return live(prim, c.g, c.dart); }

// Drops the serials without checking liveness, so the darts must be known to be live. Order is
// kept, because the positions in a MadeLink index this list and the handles alike.
std::vector<CDart*> pointers(const std::vector<Dart>& made) {
    std::vector<CDart*> darts;
    darts.reserve(made.size());
    for (const Dart& d : made) darts.push_back(d.p);
    return darts;
}

void check_mark(const char* prim, SGMapVertex* g, int mark) {
    if (!g->map().isUsedMark(mark)) refuse(prim, "mark " + std::to_string(mark) + " is not reserved");
}
void check_slot(const char* prim, SGMapVertex* g, int slot) {
    if (!g->map().isUsedDirectInfo(slot))
        refuse(prim, "direct information " + std::to_string(slot) + " is not reserved");
}
void check_involution(const char* prim, int i) {
    if (i < 0 || i > 3) refuse(prim, "the involution must be 0, 1, 2 or 3");
}
// Dimension -1 passes as well: cell_orbit takes it as the dart alone. Dimension 4 is the connected
// component.
void check_cell_dim(const char* prim, const Ncell& c) {
    if (c.dim < -1 || c.dim > 4) refuse(prim, "the dimension of a cell is 0 to 4");
}
// The limit itself is allowed: 16777216 darts pass and 16777217 are refused. The count is 64-bit
// so that callers can widen their int arguments before multiplying.
void check_new_darts(const char* prim, std::int64_t n) {
    if (n > kMaxNewDarts) refuse(prim, "unable to create more than " + std::to_string(kMaxNewDarts) + " darts at once");
}

// In debug builds, every edit is followed by an integrity check of the whole
// map: a broken map is a fault of this layer. (The kernel's checkTopology
// clears its mark by inverting the mark's sense, which a saved file shows;
// this check takes no mark, so that debug builds write the same files.)
void check_after_edit(SGMapVertex* g, const char* prim) {
#ifndef NDEBUG
    // The pairs of involutions whose numbers differ by two or more. In a 3D G-map these must
    // commute wherever both are sewn.
    static const int pairs[3][2] = {{0, 2}, {0, 3}, {1, 3}};
    for (CDart* d = g->map().getFirstDart(); d; d = d->getNext()) {
        bool ok = true;
        // Each involution applied twice must come back to the dart. A free dart passes, being its
        // own image.
        for (int i = 0; i < 4; ++i) ok = ok && d->getAlpha(i)->getAlpha(i) == d;
        for (const auto& p : pairs)
            if (!d->isFree(p[0]) && !d->isFree(p[1]))
                ok = ok && d->getAlpha(p[0])->getAlpha(p[1]) == d->getAlpha(p[1])->getAlpha(p[0]);
        if (!ok)
            throw Global::Failure(Global::internal_error("Stub_gmap_ml", std::string(prim) + " left a broken gmap"));
    }
#else
    (void)g;
    (void)prim;
#endif
}

// Double to single precision: out of range gives an infinity, as the
// hardware does, without the undefined conversion.
float narrow(double x) {
    // NaN compares false with both bounds below, so it is answered before them.
    if (std::isnan(x)) return std::numeric_limits<float>::quiet_NaN();
    // Anything beyond the largest float becomes an infinity: 1e39 gives +infinity and -1e39 gives
    // -infinity. Only values within range reach the cast, where 0.1 is merely rounded.
    if (x > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (x < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(x);
}

// A null dart gives the null cell, of dimension -1, whatever dim was asked. Results that a layer
// function leaves null thus come out as null cells of the same map.
Ncell cell(SGMapVertex* g, CDart* d, int dim) { return d ? Ncell{g, dart_of(d), dim} : null_cell(g); }

template <class T>
int three_way(const T& a, const T& b) {
    // Needs only operator<, and avoids a subtraction that would wrap on unsigned serials: 3
    // against 5 gives -1, not a huge positive number.
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// Reads the serial from the dart itself, so d must be null or still live. The handle then stays
// tied to that dart even if its memory is used again.
Dart dart_of(CDart* d) { return d ? Dart{d, d->getSerial()} : Dart{}; }
Ncell null_cell(SGMapVertex* g) { return Ncell{g, Dart{}, -1}; }

// ---- Values ------------------------------------------------------------------------

int GmapHandle::structural_compare(const Payload& other) const {
    // Orders by creation serial, not by address, so the order does not depend on where maps were
    // allocated. The cast requires the other payload to be a GmapHandle too.
    return three_way(g->serial, static_cast<const GmapHandle&>(other).g->serial);
}

// Keeps the low 32 bits of the serial. Handles that compare equal still hash equal, which is what
// a hash table needs.
void GmapHandle::structural_hash(Hash::StructuralHasher& h) const { h.handle_leaf(static_cast<uint32_t>(g->serial)); }

// Compares the handles, not the cells: two darts of one vertex give different handles here, while
// ml_compare_ncells finds them equal. Only serials are read, so handles to deleted darts can still
// be compared and kept in tables.
int compare_ncell_handles(const Ncell& c, const Ncell& o) {
    if (int r = three_way(c.g->serial, o.g->serial)) return r;
    if (int r = three_way(c.dart.serial, o.dart.serial)) return r;
    return three_way(c.dim, o.dim);
}

namespace {
void hash_fields(const Ncell& c, Hash::StructuralHasher& h) {
    // When the hasher refuses the block, no field is added.
    if (!h.block(0)) return;
    h.int_leaf(c.dim);
    h.handle_leaf(static_cast<uint32_t>(c.dart.serial));
    h.handle_leaf(static_cast<uint32_t>(c.g->serial));
}
}  // namespace

// hash_fields on a fresh hasher, whose budget four nodes never exhaust: a
// block of tag 0, then three leaves.
uint32_t hash_ncell(const Ncell& c) {
    // The fields go in the same order as in hash_fields, and the two must be changed together.
    // Unsigned arithmetic wraps, so dimension -1 is fine. With dimension 1, dart 2 and map 3: 1 *
    // 65599 + 2 = 65601, then 65601 * 65599 + 3 wraps to 8392706, which the 30-bit mask leaves as
    // it is.
    uint32_t h = static_cast<uint32_t>(c.dim);
    h = h * 65599u + static_cast<uint32_t>(c.dart.serial);
    h = h * 65599u + static_cast<uint32_t>(c.g->serial);
    return h & 0x3FFFFFFFu;
}

int NcellHandle::structural_compare(const Payload& other) const {
    return compare_ncell_handles(c, static_cast<const NcellHandle&>(other).c);
}

void NcellHandle::structural_hash(Hash::StructuralHasher& h) const { hash_fields(c, h); }

Value build_gmap(SGMapVertex* g) { return Value::payload(Kind::Gmap, new GmapHandle(g)); }
Value build_ncell(const Ncell& c) { return Value::payload(Kind::Ncell, new NcellHandle(c)); }
// Unlike cell, keeps dim when d is null, so the value is a null dart with the dimension asked for.
Value build_ncell(SGMapVertex* g, CDart* d, int dim) { return build_ncell(Ncell{g, dart_of(d), dim}); }
Value build_couple(Value a, Value b) { return Seq::make({std::move(a), std::move(b)}); }

// The cast does not look at the payload's kind, so the caller must already know that it is a gmap.
// The same holds for get_ncell and cells.
SGMapVertex* get_gmap(const Payload* p) { return static_cast<const GmapHandle*>(p)->g; }
SGMapVertex* get_gmap(const Value& v) { return get_gmap(v.as_payload()); }
// Answers a reference into the payload, valid only as long as the payload lives.
const Ncell& get_ncell(const Payload* p) { return static_cast<const NcellHandle*>(p)->c; }
const Ncell& get_ncell(const Value& v) { return get_ncell(v.as_payload()); }

// ---- Normal forms and freezing ------------------------------------------------------

Ncell ml_normal_form(const Ncell& c) {
    CDart* d = live("ml_normal_form", c);
    // Normal forms exist for dimensions 0 to 3 only, as DI_Norm has four slots. Dimensions -1 and
    // 4, accepted for marking and walking, are refused here.
    if (c.dim < 0 || c.dim > 3) refuse("ml_normal_form", "the dimension must be 0, 1, 2 or 3");
    return Ncell{c.g, dart_of(Stub_gmap::normalForm(*c.g, d, c.dim)), c.dim};
}

void ml_qmfy(SGMapVertex* g) { Stub_gmap::qmfy(*g); }
void ml_norm(SGMapVertex* g) { Stub_gmap::normAll(*g); }

void ml_norm_made(SGMapVertex* g, const std::vector<Dart>& made, const std::vector<MadeLink>& links) {
    // The handles go through without a liveness check; the darts must be the ones just added, in
    // the order they were added.
    Stub_gmap::normMade(*g, pointers(made), links);
}
bool ml_is_frozen(SGMapVertex* g) { return Stub_gmap::isFrozen(*g) != 0; }
bool ml_is_not_frozen(SGMapVertex* g) { return Stub_gmap::isFrozen(*g) == 0; }

int ml_compare_ncells(const Ncell& a, const Ncell& b) {
    // Maps are compared first and dimensions second, so only cells of the same map and dimension
    // need their darts looked at. Cells of different maps compare even if their darts were
    // deleted.
    if (a.g != b.g) return three_way(a.g->serial, b.g->serial);
    // Only the sign matters to an order: dimension 3 against 0 answers 3, not 1.
    if (a.dim != b.dim) return a.dim - b.dim;
    // Null darts skip the check because compareNcells gives them a place, older than every dart.
    for (const Ncell* c : {&a, &b})
        if (!c->dart.is_null()) live("ml_compare_ncells", *c);
    return Stub_gmap::compareNcells(*a.g, a.dart.p, b.dart.p, a.dim);
}

// ---- Maps and darts ----------------------------------------------------------------

SGMapVertex* ml_create_gmap() { return Stub_gmap::createGmap(); }
void ml_delete_gmap(SGMapVertex* g) { Stub_gmap::deleteGmap(g); }
SGMapVertex* ml_copy_gmap(SGMapVertex* g) { return Stub_gmap::copyGmap(*g); }

int ml_copy_notmarked_dart(SGMapVertex* src, SGMapVertex* dst, int mark) {
    const char* prim = "ml_copy_notmarked_dart";
    if (src == dst) refuse(prim, "the two gmaps must be different");
    // The mark is read on the source's darts, so it must be reserved in the source; the
    // destination's marks play no part.
    check_mark(prim, src, mark);
    // The copy takes one direct-information slot of the source and leaves it reserved. The caller
    // gets its number and can give it back with ml_free_directinfo.
    if (src->map().getNbUsedDirectInfos() == GMap3d::NB_DIRECT_INFO) refuse(prim, "no free direct information");
    const int k = Stub_gmap::copy_notmarked_dart(*src, *dst, mark);
    check_after_edit(dst, prim);
    return k;
}

Dart ml_dart_null() { return Dart{}; }

Dart ml_get_first_dart(SGMapVertex* g) {
    CDart* d = g->map().getFirstDart();
    // An empty map has no first dart, and this is refused rather than answered as a null dart.
    if (d == nullptr) refuse("ml_get_first_dart", "empty gmap");
    return dart_of(d);
}

Dart ml_copy_dart(SGMapVertex* g, Dart d) { return dart_of(Stub_gmap::copyDart(*g, live("ml_copy_dart", g, d))); }

Dart ml_new_dart(SGMapVertex* g, double x, double y, double z) {
    return dart_of(Stub_gmap::newDart(*g, narrow(x), narrow(y), narrow(z)));
}

Dart ml_alpha(SGMapVertex* g, Dart d, int i) {
    CDart* p = live("ml_alpha", g, d);
    check_involution("ml_alpha", i);
    return dart_of(p->getAlpha(i));
}

void ml_sew(SGMapVertex* g, Dart d1, Dart d2, int i) {
    CDart* a = live("ml_sew", g, d1);
    CDart* b = live("ml_sew", g, d2);
    check_involution("ml_sew", i);
    // Sewing where either dart is already sewn by i does nothing and raises nothing. The test
    // comes before changed, so such a call leaves the normal forms valid and the counters alone.
    if (!a->isFree(i) || !b->isFree(i)) return;
    // changed rather than grew: these darts may be reachable from older ones, so the link can
    // alter what a walk meets.
    g->changed();
    g->map().dartSew(a, b, i);
}

// The quick form of ml_sew for darts just made: both must be live and linked to no older dart,
// which is what allows grew in place of changed. On older darts, relinks would miss the new link.
void ml_sew_made(SGMapVertex* g, Dart d1, Dart d2, int i) {
    check_involution("ml_sew", i);
    if (!d1.p->isFree(i) || !d2.p->isFree(i)) return;
    g->grew();
    g->map().dartSew(d1.p, d2.p, i);
}

// The dart gets no vertex, unlike one from ml_new_dart. ml_sew_all_made with bare set gives such
// darts their vertex at the origin.
Dart ml_new_bare_dart(SGMapVertex* g) {
    g->grew();
    return dart_of(g->map().addMapDart());
}

std::vector<MadeLink> ml_sew_all_made(SGMapVertex* g, const std::vector<Dart>& made,
                                      const std::vector<MadeLink>& links, bool bare) {
    // All involutions are checked before the first link, so one bad link refuses the whole list
    // with the map untouched.
    for (const MadeLink& l : links) check_involution("ml_sew", l.i);
    const std::vector<CDart*> darts = pointers(made);
    const GMap3d::CVertex origin(0, 0, 0);
    // The quick way. When sewMade answers nothing it has linked nothing, so the slower way below
    // starts from the same map. With bare set, that way first gives each dart its own vertex at
    // the origin and then sews one link at a time.
    if (auto done = Stub_gmap::sewMade(*g, darts, links, bare ? &origin : nullptr)) return std::move(*done);
    if (bare)
        for (CDart* x : darts) g->map().setVertex(x, origin);
    std::vector<MadeLink> done;
    done.reserve(links.size());
    for (const MadeLink& l : links) {
        // Tested here as well as in ml_sew_made, which skips silently, so that done lists only
        // links really made. With links 0-1 and then 0-2, both by involution 1, the second is left
        // out because dart 0 is no longer free.
        if (!darts[l.a]->isFree(l.i) || !darts[l.b]->isFree(l.i)) continue;
        ml_sew_made(g, made[l.a], made[l.b], l.i);
        done.push_back(l);
    }
    return done;
}

bool ml_is_free(SGMapVertex* g, Dart d, int i) {
    CDart* p = live("ml_is_free", g, d);
    check_involution("ml_is_free", i);
    return p->isFree(i);
}

// ---- Marks and direct information -----------------------------------------------------

int ml_get_new_mark(SGMapVertex* g) {
    // Running out of marks is refused here, before the kernel is asked for one. The mark stays
    // reserved until ml_free_mark.
    if (g->map().getNbUsedMarks() == GMap3d::NB_MARKS) refuse("ml_get_new_mark", "no free mark");
    return g->map().getNewMark();
}

void ml_free_mark(SGMapVertex* g, int mark) {
    check_mark("ml_free_mark", g, mark);
    g->map().freeMark(mark);
}

void ml_mark_dart(SGMapVertex* g, Dart d, int mark) {
    CDart* p = live("ml_mark_dart", g, d);
    check_mark("ml_mark_dart", g, mark);
    g->map().setMark(p, mark);
}

void ml_unmark_dart(SGMapVertex* g, Dart d, int mark) {
    CDart* p = live("ml_unmark_dart", g, d);
    check_mark("ml_unmark_dart", g, mark);
    g->map().unsetMark(p, mark);
}

bool ml_is_marked_dart(SGMapVertex* g, Dart d, int mark) {
    CDart* p = live("ml_is_marked_dart", g, d);
    check_mark("ml_is_marked_dart", g, mark);
    return g->map().isMarked(p, mark);
}

void ml_mark_ncell(const Ncell& c, int mark) {
    CDart* p = live("ml_mark_ncell", c);
    check_cell_dim("ml_mark_ncell", c);
    check_mark("ml_mark_ncell", c.g, mark);
    // Marks every dart of the cell, not just the handle's. With dimension -1 the orbit is that
    // single dart.
    c.g->map().markOrbit(p, Stub_gmap::cell_orbit(c.dim), mark);
}

void ml_unmark_ncell(const Ncell& c, int mark) {
    CDart* p = live("ml_unmark_ncell", c);
    check_cell_dim("ml_unmark_ncell", c);
    check_mark("ml_unmark_ncell", c.g, mark);
    c.g->map().unmarkOrbit(p, Stub_gmap::cell_orbit(c.dim), mark);
}

bool ml_is_marked_ncell(const Ncell& c, int mark) {
    CDart* p = live("ml_is_marked_ncell", c);
    check_cell_dim("ml_is_marked_ncell", c);
    check_mark("ml_is_marked_ncell", c.g, mark);
    // A partly marked cell answers false: every dart of the orbit must carry the mark.
    return c.g->map().isWholeCellMarked(p, Stub_gmap::cell_orbit(c.dim), mark);
}

int ml_get_new_directinfo(SGMapVertex* g) {
    if (g->map().getNbUsedDirectInfos() == GMap3d::NB_DIRECT_INFO)
        refuse("ml_get_new_directinfo", "no free direct information");
    return g->map().getNewDirectInfo();
}

void ml_free_directinfo(SGMapVertex* g, int slot) {
    check_slot("ml_free_directinfo", g, slot);
    // Giving up one of these slots would let other data overwrite the stored normal forms. Slots
    // not yet taken hold -1, which no reserved slot equals, so they never cause a refusal.
    for (int n : g->DI_Norm)
        if (n == slot) refuse("ml_free_directinfo", "the direct information of the normal forms stays reserved");
    g->map().freeDirectInfo(slot);
}

void ml_set_directinfo(SGMapVertex* g, Dart d, int slot, Dart value) {
    CDart* p = live("ml_set_directinfo", g, d);
    check_slot("ml_set_directinfo", g, slot);
    // Stores the bare pointer and drops the serial. The value is not checked: it may be null,
    // belong to another map or die later, which is why ml_get_directinfo tests it on reading.
    g->map().setDirectInfo(p, slot, value.p);
}

Dart ml_get_directinfo(SGMapVertex* g, Dart d, int slot, SGMapVertex* owner) {
    CDart* p = live("ml_get_directinfo", g, d);
    check_slot("ml_get_directinfo", g, slot);
    // owner names the map that the stored darts belong to, null meaning g itself. To read the slot
    // left by ml_copy_notmarked_dart, g is the source and owner the destination.
    auto* v = static_cast<CDart*>(g->map().getDirectInfo(p, slot));
    // Only a dart of its map is read; anything else reads as a deleted dart.
    if (v == nullptr || !(owner ? owner : g)->map().isLiveDart(v)) return Dart{v, 0};
    return dart_of(v);
}

// ---- Vertices and checks --------------------------------------------------------------

std::array<double, 3> ml_get_coord_from_vertex(const Ncell& c) {
    CDart* p = live("ml_get_coord_from_vertex", c);
    // A cell of another dimension is treated like a vertex without coordinates, and both get the
    // same refusal.
    const GMap3d::CAttributeVertex* v = c.dim == 0 ? c.g->map().findVertex(p) : nullptr;
    if (v == nullptr) refuse("ml_get_coord_from_vertex", "any coordinates associated !!!");
    return {v->getX(), v->getY(), v->getZ()};
}

void ml_set_coord_of_vertex(const Ncell& c, double x, double y, double z) {
    CDart* p = live("ml_set_coord_of_vertex", c);
    // No call to changed: coordinates alter no dart or link, so normal forms and walks stay as
    // they were.
    c.g->map().updateVertex(p, GMap3d::CVertex(narrow(x), narrow(y), narrow(z)));
}

bool ml_check_gmap(SGMapVertex* g) { return g->map().checkTopology(); }

// ---- Coverages ------------------------------------------------------------------------

std::unique_ptr<Coverage> ml_all_coverage(SGMapVertex* g) {
    // The coverage keeps a plain pointer to the map, so the map must outlive it.
    return std::make_unique<Coverage>(Coverage{g, std::make_unique<GMap3d::CDynamicCoverageAll>(&g->map())});
}

// The checks of ml_ncell_coverage on their own, giving the starting dart without building a
// coverage. Refusals carry that primitive's name.
CDart* ml_walk_start(const Ncell& c) {
    CDart* p = live("ml_ncell_coverage", c);
    check_cell_dim("ml_ncell_coverage", c);
    return p;
}

std::unique_ptr<Coverage> ml_ncell_coverage(const Ncell& c) {
    CDart* p = ml_walk_start(c);
    return std::make_unique<Coverage>(Coverage{c.g, c.g->map().getDynamicCoverage(p, Stub_gmap::cell_orbit(c.dim))});
}

// Taken by reference so that the caller's pointer becomes null; deleting again does nothing.
void ml_delete_coverage(std::unique_ptr<Coverage>& cov) { cov.reset(); }
void ml_reinit_coverage(Coverage& cov) { cov.it->reinit(); }
bool ml_cont_coverage(Coverage& cov) { return cov.it->cont(); }

Dart ml_get_current_dart(Coverage& cov) {
    // A walk asks ml_cont_coverage, reads the dart, then calls ml_next_dart. Reading or stepping
    // past the end is refused here instead of reaching the iterator.
    if (!cov.it->cont()) refuse("ml_get_current_dart", "the coverage is over");
    return dart_of(**cov.it);
}

void ml_next_dart(Coverage& cov) {
    if (!cov.it->cont()) refuse("ml_next_dart", "the coverage is over");
    ++*cov.it;
}

// ---- Moka files -----------------------------------------------------------------------

std::vector<Ncell> ml_load_moka(SGMapVertex* g, const std::string& file) {
    // The file is read in full before the map is touched, so a read that fails adds nothing.
    return ml_load_moka_text(g, file, ml_read_moka(file));
}

std::string ml_read_moka(const std::string& file) { return Stub_gmap::readMoka(file); }

std::vector<Ncell> ml_load_moka_text(SGMapVertex* g, const std::string& file, std::string text) {
    std::vector<Ncell> volumes;
    // Each dart answered stands for one new volume, hence dimension 3.
    for (CDart* d : Stub_gmap::loadMokaText(*g, file, std::move(text))) volumes.push_back(Ncell{g, dart_of(d), 3});
    return volumes;
}

void ml_save_moka(SGMapVertex* g, const std::string& file) { Stub_gmap::saveMoka(*g, file); }

// ---- Cells and shapes -----------------------------------------------------------------

Ncell ml_new_ncell(SGMapVertex* g, int dim) {
    if (dim < 0 || dim > 3) refuse("ml_new_ncell", "the dimension must be 0, 1, 2 or 3");
    Ncell c{g, dart_of(Stub_gmap::new_ncell(*g, dim)), dim};
    check_after_edit(g, "ml_new_ncell");
    return c;
}

Ncell ml_new_polygon(SGMapVertex* g, int sides) {
    const char* prim = "ml_new_poygon";
    if (sides == 0) refuse(prim, "unable to create a polygon with 0 side");
    if (sides < 3) refuse(prim, "unable to create a polygon with fewer than 3 sides");
    // Two darts per side: a triangle takes 6, and 8388608 sides reach the limit exactly.
    check_new_darts(prim, 2 * std::int64_t(sides));
    Ncell c{g, dart_of(Stub_gmap::new_ncell_polygon(*g, sides)), 2};
    check_after_edit(g, prim);
    return c;
}

std::pair<Ncell, Ncell> ml_new_sphere(SGMapVertex* g, int meridians, int parallels) {
    const char* prim = "ml_new_sphere";
    if (meridians == 0 || parallels == 0) refuse(prim, "unable to create a sphere with 0 meridian or 0 parallel");
    if (meridians < 3 || parallels < 1)
        refuse(prim, "unable to create a sphere with fewer than 3 meridians or fewer than 1 parallel");
    check_new_darts(prim, 8 * std::int64_t(meridians) * (std::int64_t(parallels) + 1));
    CDart *south = nullptr, *north = nullptr;
    Stub_gmap::new_ncell_sphere(*g, meridians, parallels, &south, &north);
    check_after_edit(g, prim);
    // North comes first in the pair, though the layer function takes south first.
    return {Ncell{g, dart_of(north), 0}, Ncell{g, dart_of(south), 0}};
}

Ncell ml_new_polyline(SGMapVertex* g, int vertices) {
    const char* prim = "ml_new_polyline";
    if (vertices == 0) refuse(prim, "unable to create a polyline without vertex");
    if (vertices < 0) refuse(prim, "unable to create a polyline with a negative number of vertices");
    check_new_darts(prim, 2 * std::int64_t(vertices));
    Ncell c{g, dart_of(Stub_gmap::new_ncell_polyline(*g, vertices)), 0};
    check_after_edit(g, prim);
    return c;
}

Ncell ml_new_square(SGMapVertex* g, int ax, int ay, int mesh_dim) {
    const char* prim = "ml_new_square";
    if (!(ax > 0 && ay > 0)) refuse(prim, "unable to create a square with null parameters");
    if (mesh_dim < 0 || mesh_dim > 2)
        refuse(prim, "unable to create a square with a mesh dimension other than 0, 1 or 2");
    // For 3 by 2 the count is 8 * 3 * 2 = 48 with mesh dimension 2, eight darts for each square,
    // and 8 * (3 + 2) = 40 with 0 or 1.
    check_new_darts(prim, mesh_dim == 2 ? 8 * std::int64_t(ax) * ay : 8 * (std::int64_t(ax) + ay));
    // The mesh dimension is also the dimension of the cell answered: 0 a vertex, 1 an edge, 2 a
    // face.
    Ncell c{g, dart_of(Stub_gmap::new_ncell_square(*g, ax, ay, mesh_dim)), mesh_dim};
    check_after_edit(g, prim);
    return c;
}

// ---- Insertion, creation and removal --------------------------------------------------

std::array<Ncell, 3> ml_insert_vertex(const Ncell& e) {
    const char* prim = "ml_insert_vertex";
    if (e.dim != 1) refuse(prim, "this only works on edge !!!");
    CDart* d = live(prim, e);
    // Both start null, so an edge the layer does not set comes back as a null cell.
    CDart *e1 = nullptr, *e2 = nullptr;
    CDart* v = Stub_gmap::insert_vertex(*e.g, d, &e1, &e2);
    check_after_edit(e.g, prim);
    return {cell(e.g, v, 0), cell(e.g, e1, 1), cell(e.g, e2, 1)};
}

std::array<Ncell, 5> ml_insert_edge(const Ncell& a, const Ncell& b) {
    const char* prim = "ml_insert_edge";
    if (a.g != b.g || a.dim != 0 || b.dim != 0) refuse(prim, "this only works on 2 vertices of the same gmap !!!");
    CDart* x = live(prim, a);
    CDart* y = live(prim, b);
    CDart *f1 = nullptr, *f2 = nullptr;
    CDart* e = Stub_gmap::insert_edge(*a.g, x, y, &f1, &f2);
    check_after_edit(a.g, prim);
    // The two vertices are handed back as given, between the new edge and the two faces.
    return {cell(a.g, e, 1), a, b, cell(a.g, f1, 2), cell(a.g, f2, 2)};
}

std::vector<Ncell> ml_insert_face(const Ncell& vol, const std::vector<Ncell>& edges, int n) {
    const char* prim = "ml_insert_face";
    if (vol.dim != 3) refuse(prim, "this function is to be applied on a volume");
    if (n < 1) refuse(prim, "array size must be greater than 0");
    // A count that differs from the array is a fault of the calling code, not of the user's
    // program, so it raises an internal error and not a refusal. The cast is sound because n is at
    // least 1 here.
    if (static_cast<std::size_t>(n) != edges.size())
        throw Global::Failure(
            Global::internal_error("Stub_gmap_ml", "ml_insert_face: the count differs from the array"));
    for (const Ncell& e : edges) {
        if (e.g != vol.g) refuse(prim, "all ncells must belong to the same gmap");
        if (e.dim != 1) refuse(prim, "all ncells must be edges");
    }
    CDart* v = live(prim, vol);
    std::vector<CDart*> et;
    et.reserve(edges.size());
    for (const Ncell& e : edges) et.push_back(live(prim, e));
    CDart *rv1 = nullptr, *rv2 = nullptr;
    CDart* f = Stub_gmap::insert_face(*vol.g, v, et, &rv1, &rv2);
    check_after_edit(vol.g, prim);
    std::vector<Ncell> r{cell(vol.g, f, 2), cell(vol.g, rv1, 3), cell(vol.g, rv2, 3)};
    // insert_face rewrites et, so these are the edge darts it really used, not those passed in.
    // The answer is the face, two volumes, then the edges: 7 cells for 4 edges.
    for (CDart* e : et) r.push_back(cell(vol.g, e, 1));
    return r;
}

std::array<Ncell, 3> ml_create_edge(const Ncell& a, const Ncell& b) {
    const char* prim = "ml_create_edge";
    if (a.g != b.g || a.dim != 0 || b.dim != 0) refuse(prim, "this only works on 2 vertices of the same gmap !!!");
    CDart* x = live(prim, a);
    CDart* y = live(prim, b);
    CDart* e = Stub_gmap::create_edge(*a.g, x, y);
    check_after_edit(a.g, prim);
    return {cell(a.g, e, 1), a, b};
}

std::vector<Ncell> ml_create_face(const std::vector<std::pair<Ncell, Ncell>>& pairs, int n) {
    const char* prim = "ml_create_face";
    if (n < 1) refuse(prim, "array size must be greater than 0");
    if (static_cast<std::size_t>(n) != pairs.size())
        throw Global::Failure(
            Global::internal_error("Stub_gmap_ml", "ml_create_face: the count differs from the array"));
    // There is a first pair, since n is at least 1 and equals the size.
    SGMapVertex* g = pairs[0].first.g;
    for (const auto& p : pairs)
        for (const Ncell* c : {&p.first, &p.second}) {
            if (c->g != g) refuse(prim, "all ncells must belong to the same gmap");
            if (c->dim != 0) refuse(prim, "all ncells must be vertices");
        }
    std::vector<Stub_gmap::VertexPair> vp;
    vp.reserve(pairs.size());
    for (const auto& p : pairs) vp.push_back({live(prim, p.first), live(prim, p.second)});
    CDart* f = Stub_gmap::create_face(*g, vp);
    check_after_edit(g, prim);
    std::vector<Ncell> r{cell(g, f, 2)};
    // create_face rewrites vp, so the vertices answered are the darts the face uses. Three pairs
    // give 1 + 2 * 3 = 7 cells: the face, then both ends of each corner in order.
    for (const auto& p : vp) {
        r.push_back(cell(g, p.a, 0));
        r.push_back(cell(g, p.b, 0));
    }
    return r;
}

void ml_create_volume(const std::vector<Ncell>& faces, int nfaces, const std::vector<std::vector<Ncell>>& vertices,
                      const std::vector<int>& lengths, int ngroups) {
    const char* prim = "ml_create_volume";
    if (ngroups < 1) refuse(prim, "array size must be greater than 0 (1)");
    if (nfaces < 1 || faces.empty()) refuse(prim, "array size must be greater than 0 (3)");
    SGMapVertex* g = faces[0].g;
    for (const Ncell& f : faces) {
        if (f.g != g) refuse(prim, "all ncells must belong to the same gmap");
        if (f.dim != 2) refuse(prim, "i'm waiting for faces (dim = 2)");
        live(prim, f);
    }
    for (int len : lengths)
        if (len < 1) refuse(prim, "array size must be greater than 0 (2)");
    for (const auto& group : vertices)
        for (const Ncell& v : group) {
            if (v.g != g) refuse(prim, "all ncells must belong to the same gmap");
            if (v.dim != 0) refuse(prim, "all ncells must be vertices");
            live(prim, v);
        }
    refuse(prim, "not yet implemented in fact  :o ");
}

Ncell ml_remove_ncell(const Ncell& c) {
    const char* prim = "ml_remove_ncell";
    CDart* d = live(prim, c);
    CDart* r = Stub_gmap::basic_remove(*c.g, d, c.dim);
    check_after_edit(c.g, prim);
    // Removing a cell merges its neighbours one dimension up: removing an edge answers a face.
    // When no dart of the merged cell is left, the answer is the null cell.
    return cell(c.g, r, c.dim + 1);
}

std::vector<Ncell> ml_delete_ncell(const Ncell& c) {
    const char* prim = "ml_delete_ncell";
    CDart* d = live(prim, c);
    std::vector<Ncell> r;
    // The cells answered are one dimension below the deleted one: deleting a face answers edges.
    for (CDart* x : Stub_gmap::basic_delete(*c.g, d, c.dim)) r.push_back(cell(c.g, x, c.dim - 1));
    check_after_edit(c.g, prim);
    return r;
}

void ml_glue2FacesBy4Verteces(const std::array<std::pair<Ncell, Ncell>, 3>& cells) {
    const char* prim = "ml_glue2FacesBy4Verteces";
    const auto& [faces, p, q] = cells;
    if (faces.first.dim != 2 || faces.second.dim != 2 || p.first.dim != 0 || p.second.dim != 0 || q.first.dim != 0 ||
        q.second.dim != 0)
        refuse(prim, "unable to glue: verify dimension of ncells");
    SGMapVertex* g = faces.first.g;
    for (const auto& pr : cells)
        if (pr.first.g != g || pr.second.g != g) refuse(prim, "unable to glue: ncells must be in the same gmap");
    // Flattens the three pairs in order: the faces in d[0] and d[1], then the two pairs of
    // vertices in d[2] to d[5]. This is the argument order of the layer function, so the order of
    // cells matters.
    CDart* d[6];
    int k = 0;
    for (const auto& pr : cells) {
        d[k++] = live(prim, pr.first);
        d[k++] = live(prim, pr.second);
    }
    Stub_gmap::glue2FacesBy4Verteces(*g, d[0], d[1], d[2], d[3], d[4], d[5]);
    check_after_edit(g, prim);
}

std::string ml_get_surface_name(const Ncell& c) {
    const char* prim = "ml_getSurfaceName";
    if (c.dim != 3) refuse(prim, "only works on volume surface (check ncell dimension = 3)");
    // The dimension is refused before the dart is looked at, so a wrong dimension is reported even
    // when the dart was deleted.
    return Stub_gmap::getSurfaceName(*c.g, live(prim, c));
}

}  // namespace Stub_gmap_ml
