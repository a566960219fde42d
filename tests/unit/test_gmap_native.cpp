// The native G-map layer, called directly: handles and their order, normal
// forms, cells and shapes, editing and its refusals, and Moka files on disk
// (bytes, round trips, damaged files that leave the map as it was).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "coll/seq.h"
#include "error_test_support.h"
#include "front/init.h"
#include "gmap/native/qmf_gmap.h"
#include "gmap/native/stub_gmap_ml.h"
#include "system_test_support.h"

using namespace Stub_gmap_ml;
using GMap3d::CDart;

namespace {

// Builds small G-maps, edits or damages them, and compares the outcome with counts worked out by
// hand, with a slower reference walk, or with the state before a refused call. Cells travel as
// triples of map, dart and dimension, and a triple goes stale once its dart is deleted, so handles
// are taken before the edit that is meant to break them. A refused call is turned into its text, a
// snapshot shows that nothing moved, and a final check looks at marks, slots and links. The later
// tests go through the Qmf builtins, which put the frozen-map rule on top of the same layer.
class GmapNative : public ::testing::Test {
protected:
    // GoogleTest runs this before every test of the fixture, so the start-up call has to bear
    // being repeated within one process.
    void SetUp() override { SystemTest::start_once(); }
};

// The text of the layer's refusal, or "" when f refuses nothing.
template <class F>
std::string refusal(F&& f) {
    // LayerError is the one type caught here. Any other exception passes through and fails the
    // test, so a crash of another kind is not mistaken for a refusal text.
    try {
        f();
    } catch (const Stub_gmap::LayerError& e) {
        return e.msg;
    }
    return "";
}

// Every dart's links, marks and vertex, in list order, as serials.
std::vector<double> snapshot(SGMapVertex* g) {
    // A dart adds six numbers (its serial, four link serials and its marks), or nine when
    // getVertex gives it a vertex. A vertex handed from one dart to another therefore changes the
    // result even if no link moved. Coordinates are compared as doubles, so a NaN would make a
    // snapshot differ from itself.
    std::vector<double> r;
    auto& m = g->map();
    for (CDart* d = m.getFirstDart(); d; d = d->getNext()) {
        r.push_back(static_cast<double>(d->getSerial()));
        // A free link is a dart linked to itself, so getAlpha can be followed for every dimension
        // without a null test and gives the dart's own serial.
        for (int i = 0; i < 4; ++i) r.push_back(static_cast<double>(d->getAlpha(i)->getSerial()));
        r.push_back(m.getMarks(d));
        if (auto* v = m.getVertex(d)) {
            r.push_back(v->getX());
            r.push_back(v->getY());
            r.push_back(v->getZ());
        }
    }
    return r;
}

// No mark is left reserved or set, and the four normal-form slots are the
// only direct information reserved.
::testing::AssertionResult clean(SGMapVertex* g) {
    auto& m = g->map();
    // A mark can be given back while its bit is still set on some darts, so the reserved count
    // here and the bits in the loop below are tested apart.
    if (m.getNbUsedMarks() != 0) return ::testing::AssertionFailure() << m.getNbUsedMarks() << " marks reserved";
    // A test that takes a direct-information slot of its own must free it before calling this, or
    // the count would be five.
    if (m.getNbUsedDirectInfos() != 4) return ::testing::AssertionFailure() << m.getNbUsedDirectInfos() << " slots";
    for (CDart* d = m.getFirstDart(); d; d = d->getNext())
        if (m.getMarks(d) != 0) return ::testing::AssertionFailure() << "a dart keeps a mark";
    if (!m.checkTopology()) return ::testing::AssertionFailure() << "broken map";
    return ::testing::AssertionSuccess();
}

// The expected values in the tests are brace lists in this field order: darts, vertices, edges,
// faces, volumes. Reordering the fields would silently change what those lists mean.
struct Counts {
    int darts, vertices, edges, faces, volumes;
    bool operator==(const Counts&) const = default;
};
Counts counts(SGMapVertex* g) {
    Counts c{};
    auto& m = g->map();
    // Receives the count that the tests do not compare. Note also that countCells hands out the
    // darts last, while Counts holds them first.
    int cc;
    m.countCells(0, &c.vertices, &c.edges, &c.faces, &c.volumes, &cc, &c.darts);
    return c;
}
// Lets GoogleTest print readable counts when a comparison fails. It has to stay in the same
// namespace as Counts, because that is where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& o, const Counts& c) {
    return o << "{darts " << c.darts << ", V " << c.vertices << ", E " << c.edges << ", F " << c.faces << ", Vol "
             << c.volumes << "}";
}

// dart_of pairs the pointer with the dart's serial, so d must still be alive here. The dimension
// is passed on unchecked, which lets tests hand in 4 or 5 to reach the layer's own refusal.
Ncell cell(SGMapVertex* g, CDart* d, int dim) { return Ncell{g, dart_of(d), dim}; }

// A fresh directory for the test's files, removed with them.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char t[] = "/tmp/vyr-gmap-XXXXXX";
        path_ = ::mkdtemp(t);
    }
    // Runs on every way out of the test's scope, including the early return of a failed ASSERT.
    // The directory must be writable again by then.
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    // An empty name gives the directory itself with a trailing slash, which some tests use to load
    // from or save to a directory.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A file that cannot be opened reads as an empty string rather than an error, so comparing two
// paths that both fail to open would succeed.
std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
// The temporary stream is closed at the end of the statement, so the text is on its way to the
// file before the next call reads it. An existing file is truncated and keeps its permissions.
void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

}  // namespace

// ---- Handles ---------------------------------------------------------------------------

TEST_F(GmapNative, MapsReserveFourSlotsAndOrderBySerial) {
    // The order of these two lines decides the signs below: a is made first, so it compares as
    // less than b.
    SGMapVertex* a = ml_create_gmap();
    SGMapVertex* b = ml_create_gmap();
    EXPECT_EQ(a->map().getNbUsedDirectInfos(), 4);
    EXPECT_FALSE(ml_is_frozen(a));
    // va and va2 are two separate values around one map. Identity tells them apart, while
    // structural comparison and hash go by the map and must agree, or the two could not serve as
    // one key.
    const Value va = build_gmap(a), va2 = build_gmap(a), vb = build_gmap(b);
    EXPECT_FALSE(va.identical(va2));
    EXPECT_EQ(Valeur::structural_compare(va, va2), 0);
    EXPECT_EQ(Valeur::structural_compare(va, vb), -1);
    EXPECT_EQ(Valeur::structural_compare(vb, va), 1);
    EXPECT_EQ(Valeur::structural_hash(va), Valeur::structural_hash(va2));
    // The builtin comparison takes payloads directly and must give the same order as the
    // structural one above.
    EXPECT_EQ(Qmf::compareVyrVal_gmap_gmap(va.as_payload(), vb.as_payload()).as_int(), -1);
    EXPECT_EQ(Qmf::compareVyrVal_gmap_gmap(va.as_payload(), va2.as_payload()).as_int(), 0);
}

TEST_F(GmapNative, TriplesOfOneDartAreEqualValues) {
    SGMapVertex* g = ml_create_gmap();
    const Ncell v = ml_new_ncell(g, 0);
    // Two wrappings of one triple, so equality has to come from the map, dart and dimension and
    // not from the address of the value.
    const Value x = build_ncell(v), y = build_ncell(v);
    EXPECT_FALSE(x.identical(y));
    EXPECT_EQ(Valeur::structural_compare(x, y), 0);
    EXPECT_EQ(Valeur::structural_hash(x), Valeur::structural_hash(y));
    // The null dart is older than every dart.
    const Value n = build_ncell(null_cell(g));
    EXPECT_EQ(Valeur::structural_compare(n, x), -1);
    // Two null cells compare as equal and are not refused, unlike a deleted dart, which is refused
    // even when compared with itself.
    EXPECT_EQ(ml_compare_ncells(null_cell(g), null_cell(g)), 0);
}

TEST_F(GmapNative, DeletedDartsAreRefused) {
    SGMapVertex* g = ml_create_gmap();
    // A new 3-cell is a tetrahedron of 24 darts, and this face owns six of them.
    const Ncell face = cell(g, ml_new_ncell(g, 3).dart.p, 2);  // sewn on every side: its darts go
    // Taken before the deletion and on the same dart as the face, so that both triples hold a
    // stale pointer and serial afterwards.
    const Ncell edge = cell(g, face.dart.p, 1);
    ml_delete_ncell(face);
    const std::string deleted = "the dart of this cell was deleted from its gmap";
    EXPECT_EQ(refusal([&] { ml_normal_form(face); }), "Stub_gmap_ml: ml_normal_form: " + deleted);
    EXPECT_EQ(refusal([&] { ml_insert_vertex(edge); }), "Stub_gmap_ml: ml_insert_vertex: " + deleted);
    // Both arguments are the same triple, so a shortcut that answered 0 for equal handles before
    // checking the dart would show up here.
    EXPECT_EQ(refusal([&] { ml_compare_ncells(face, face); }), "Stub_gmap_ml: ml_compare_ncells: " + deleted);
    EXPECT_EQ(refusal([&] {
                  ml_get_coord_from_vertex(Ncell{g, face.dart, 0});
              }),
              "Stub_gmap_ml: ml_get_coord_from_vertex: " + deleted);
    // A dart of another map is no dart of this one.
    SGMapVertex* h = ml_create_gmap();
    const Ncell other = ml_new_ncell(h, 0);
    // The dart is alive, but in h. Membership is judged against the map passed in, so the answer
    // is the same text as for a deleted dart.
    EXPECT_EQ(refusal([&] { ml_sew(g, other.dart, other.dart, 0); }), "Stub_gmap_ml: ml_sew: " + deleted);
    EXPECT_EQ(refusal([&] { ml_alpha(g, ml_dart_null(), 0); }), "Stub_gmap_ml: ml_alpha: null dart");
    // The text says ml_getSurfaceName although the function is ml_get_surface_name. Callers see
    // the text, so it is matched as it stands.
    EXPECT_EQ(refusal([&] { ml_get_surface_name(Ncell{g, Dart{}, 3}); }), "Stub_gmap_ml: ml_getSurfaceName: null dart");
}

// The walk built on the stack meets the darts of every orbit in the order of
// the coverage object, stops when asked, and refuses what it refuses.
// Vertices and volumes are walked without a mark of the map: orbits
// larger than the walk's inline records (a pole of many meridians, a whole
// sphere, a large grid) keep the coverage's order too, and an early stop
// deep in such an orbit answers the dart it stopped at.
TEST_F(GmapNative, UnmarkedWalksFollowTheCoveragesOnLargeOrbits) {
    SGMapVertex* g = ml_create_gmap();
    // Forty meridians meet at a pole, which gives that vertex 80 darts, two for each edge that
    // ends there.
    ml_new_sphere(g, 40, 12);
    ml_new_square(g, 12, 9, 2);
    std::vector<CDart*> all;
    for (CDart* d = g->map().getFirstDart(); d != nullptr; d = d->getNext()) all.push_back(d);
    size_t large = 0;
    // Sampling every seventh dart keeps the cost down, because each start in dimension 3 walks the
    // whole surface it lies on.
    for (size_t k = 0; k < all.size(); k += 7)
        for (int dim : {0, 3}) {
            const Ncell c = cell(g, all[k], dim);
            std::vector<CDart*> by_object, on_stack;
            std::unique_ptr<Coverage> cov = ml_ncell_coverage(c);
            // The coverage is the reference: its darts are recorded in the order it hands them
            // out, and the walk below must give the same sequence and not just the same set.
            for (; ml_cont_coverage(*cov); ml_next_dart(*cov)) by_object.push_back(ml_get_current_dart(*cov).p);
            ml_delete_coverage(cov);
            // The callback's answer steers the walk: false goes on, true stops. ml_walk itself
            // answers true if it was stopped.
            ml_walk(c, [&](CDart* x) {
                on_stack.push_back(x);
                return false;
            });
            // An assertion and not an expectation, because the stopping dart below is taken out of
            // by_object by index.
            ASSERT_EQ(on_stack, by_object) << "dimension " << dim;
            if (by_object.size() > 40) ++large;
            size_t seen = 0;
            CDart* stop = by_object[by_object.size() / 2];
            EXPECT_TRUE(ml_walk(c, [&](CDart* x) {
                ++seen;
                return x == stop;
            }));
            // The stopping dart is counted too. In an orbit of 80 darts it sits at index 40, so
            // the callback must have run 41 times, and one run more or less means the walk
            // overshot or skipped.
            EXPECT_EQ(seen, by_object.size() / 2 + 1);
        }
    // Guards the test itself: if the shapes became smaller, the comparisons above could all pass
    // without a single large orbit having been met.
    EXPECT_GT(large, 10u);
    EXPECT_EQ(g->map().getNbUsedMarks(), 0);
}

// A vertex of a surface is walked as its chain of 1- and 2-links: open
// chains (the border of a grid, a lone face) and closed ones keep the
// coverage's order from every start, and so does a vertex one of whose
// darts, at the start or deep in the chain, is 3-linked, or a pole too
// large for the chain's records, which take the general walk.
TEST_F(GmapNative, SurfaceVertexWalksFollowTheCoverages) {
    SGMapVertex* g = ml_create_gmap();
    ml_new_square(g, 4, 3, 2);
    ml_new_sphere(g, 20, 3);
    ml_new_ncell(g, 2);
    // A new edge has no 1- or 2-links, so its vertices give the shortest chain, a single dart.
    ml_new_ncell(g, 1);
    auto darts = [&] {
        std::vector<CDart*> all;
        for (CDart* d = g->map().getFirstDart(); d != nullptr; d = d->getNext()) all.push_back(d);
        return all;
    };
    // The lambda returns nothing so that ASSERT_EQ can be used in it. A failed assertion leaves
    // the lambda alone, and the test then goes on with the next stage.
    auto walks_agree = [&](const char* stage) {
        for (CDart* d : darts()) {
            const Ncell c = cell(g, d, 0);
            std::vector<CDart*> by_object, on_stack;
            std::unique_ptr<Coverage> cov = ml_ncell_coverage(c);
            for (; ml_cont_coverage(*cov); ml_next_dart(*cov)) by_object.push_back(ml_get_current_dart(*cov).p);
            ml_delete_coverage(cov);
            ml_walk(c, [&](CDart* x) {
                on_stack.push_back(x);
                return false;
            });
            ASSERT_EQ(on_stack, by_object) << stage;
            size_t seen = 0;
            // Stopping at the very last dart tells two endings apart: the walk must answer true
            // for being stopped there, although it has no dart left to visit.
            CDart* stop = by_object.back();
            EXPECT_TRUE(ml_walk(c, [&](CDart* x) {
                ++seen;
                return x == stop;
            }));
            EXPECT_EQ(seen, by_object.size()) << stage;
        }
    };
    walks_agree("surfaces");
    // Collected once before the sewing, which changes links but adds no dart, so the indices stay
    // good throughout the loop.
    const std::vector<CDart*> all = darts();
    // List neighbours are linked without regard to their faces, which puts 3-links at scattered
    // places in the vertex chains. Writing k + 1 < size keeps the second index in range and,
    // unlike size - 1, does not wrap around on an empty list.
    for (size_t k = 0; k + 1 < all.size(); k += 11)
        if (all[k]->isFree3() && all[k + 1]->isFree3()) ml_sew(g, dart_of(all[k]), dart_of(all[k + 1]), 3);
    walks_agree("some darts 3-linked");
    EXPECT_EQ(g->map().getNbUsedMarks(), 0);
}

TEST_F(GmapNative, StackWalksFollowTheCoverages) {
    SGMapVertex* g = ml_create_gmap();
    ml_new_square(g, 3, 2, 2);
    ml_new_sphere(g, 4, 2);
    ml_new_ncell(g, 3);
    ml_new_polyline(g, 3);
    // Gathered before any walk, and before the tetrahedron made further down, so all[0] is still
    // alive after that tetrahedron loses a face.
    std::vector<CDart*> all;
    for (CDart* d = g->map().getFirstDart(); d != nullptr; d = d->getNext()) all.push_back(d);
    size_t walks = 0;
    for (CDart* d : all)
        for (int dim = -1; dim <= 4; ++dim) {
            // Dimensions -1 and 4 are accepted here and not refused, so the walk has to agree with
            // the coverage on them as well.
            const Ncell c = cell(g, d, dim);
            std::vector<CDart*> by_object, on_stack;
            std::unique_ptr<Coverage> cov = ml_ncell_coverage(c);
            for (; ml_cont_coverage(*cov); ml_next_dart(*cov)) by_object.push_back(ml_get_current_dart(*cov).p);
            ml_delete_coverage(cov);
            // A walk whose callback never asks to stop must answer false, even though it visited
            // the whole orbit.
            EXPECT_FALSE(ml_walk(c, [&](CDart* x) {
                on_stack.push_back(x);
                return false;
            }));
            ASSERT_EQ(on_stack, by_object) << "dimension " << dim;
            std::vector<CDart*> first;
            EXPECT_TRUE(ml_walk(c, [&](CDart* x) {
                first.push_back(x);
                return true;
            }));
            // The starting dart is handed out first, and a stop on that first call must hold back
            // all the others.
            ASSERT_EQ(first, std::vector<CDart*>{d});
            ++walks;
        }
    EXPECT_GT(walks, 100u);
    // Every mark the walks took is back.
    EXPECT_EQ(g->map().getNbUsedMarks(), 0);
    auto nothing = [](CDart*) { return false; };
    const Ncell face = cell(g, ml_new_ncell(g, 3).dart.p, 2);
    ml_delete_ncell(face);
    // The refusal names ml_ncell_coverage although ml_walk was called, so a caller reads the same
    // text whichever of the two is used.
    EXPECT_EQ(refusal([&] { ml_walk(face, nothing); }),
              "Stub_gmap_ml: ml_ncell_coverage: the dart of this cell was deleted from its gmap");
    EXPECT_EQ(refusal([&] { ml_walk(Ncell{g, Dart{}, 1}, nothing); }), "Stub_gmap_ml: ml_ncell_coverage: null dart");
    // The two refusals are compared with each other and not with a fixed text, which ties the walk
    // to whatever the coverage says about dimension 5.
    EXPECT_EQ(refusal([&] { ml_walk(cell(g, all[0], 5), nothing); }),
              refusal([&] { ml_ncell_coverage(cell(g, all[0], 5)); }));
}

// ---- Normal forms ------------------------------------------------------------------------

TEST_F(GmapNative, NormalFormsOfOneCellAgree) {
    SGMapVertex* g = ml_create_gmap();
    const Ncell e = ml_new_ncell(g, 1);
    // The edge has two darts, and this triple names it by its other one. Everything that follows
    // compares two names of one cell.
    const Ncell other = cell(g, e.dart.p->getAlpha0(), 1);
    EXPECT_EQ(ml_compare_ncells(e, other), 0);  // before any normalisation
    EXPECT_EQ(ml_normal_form(e).dart.p, ml_normal_form(other).dart.p);
    ml_norm(g);
    EXPECT_EQ(ml_compare_ncells(e, other), 0);
    // The dart handed back by ml_new_ncell is the older of the two, and it stands for the cell
    // whichever dart the question starts from.
    EXPECT_EQ(ml_normal_form(other).dart.p, e.dart.p);  // the oldest dart
    // Same dart, dimensions 1 and 2: 1 - 2.
    EXPECT_EQ(ml_compare_ncells(e, cell(g, e.dart.p, 2)), -1);
    // Different cells compare by their darts' age, both ways.
    const Ncell v1 = cell(g, e.dart.p, 0), v2 = cell(g, other.dart.p, 0);
    // The sign is left open. What sorting needs is that swapping the arguments swaps the sign and
    // that different cells do not give 0.
    EXPECT_EQ(ml_compare_ncells(v1, v2), -ml_compare_ncells(v2, v1));
    EXPECT_NE(ml_compare_ncells(v1, v2), 0);
    // Maps first: -1 or 1 whatever the cells.
    SGMapVertex* h = ml_create_gmap();
    // h was made after g, so the answer is -1 from the maps alone. The dimensions, 1 against 3, do
    // not come into it.
    EXPECT_EQ(ml_compare_ncells(e, ml_new_ncell(h, 3)), -1);
    // Normal forms exist for dimensions 0 to 3, so 4 is refused here although a coverage walk
    // accepts it.
    EXPECT_EQ(refusal([&] { ml_normal_form(cell(g, e.dart.p, 4)); }),
              "Stub_gmap_ml: ml_normal_form: the dimension must be 0, 1, 2 or 3");
}

TEST_F(GmapNative, NormalFormsAfterEditsNeverReadStaleSlots) {
    SGMapVertex* g = ml_create_gmap();
    const Ncell poly = ml_new_polygon(g, 4);
    // Fills the slots while the first square is the only shape, so the square deleted below is the
    // one the stored normal forms speak of.
    ml_norm(g);
    // Deleting the square frees the darts the slots of the others named; a
    // new square's darts have empty slots.
    const Ncell second = ml_new_polygon(g, 4);
    const auto left = ml_delete_ncell(poly);
    // A free square falls apart into its four edges. The loop then asks for normal forms from
    // darts whose stored face and volume answers are out of date.
    ASSERT_EQ(left.size(), 4u);
    for (const Ncell& e : left) {
        const Ncell nf = ml_normal_form(e);
        EXPECT_EQ(ml_compare_ncells(nf, e), 0);
    }
    const Ncell nf = ml_normal_form(cell(g, second.dart.p->getAlpha0(), 2));
    // Asked from the other end of an edge, and checked against minDart, which finds the oldest
    // dart of the cell from the map's links.
    EXPECT_EQ(nf.dart.p, Stub_gmap::minDart(g->map(), second.dart.p, 2));
}

// Normalising reads each cell's oldest dart: on a map whose list runs from
// the newest dart to the oldest (as making darts leaves it, also after
// deletions freed slots that new darts took) and on a loaded copy.
TEST_F(GmapNative, NormalisingFindsTheOldestDartOfEveryCell) {
    SGMapVertex* g = ml_create_gmap();
    ml_new_square(g, 3, 2, 2);
    // Built between two other shapes so that deleting it opens a gap among the existing darts. The
    // cells made after the deletion can then land in places that were used before.
    const Ncell doomed = ml_new_polygon(g, 5);
    ml_new_sphere(g, 4, 2);
    ml_delete_ncell(cell(g, doomed.dart.p, 2));
    ml_new_ncell(g, 3);
    ml_new_polygon(g, 3);
    ml_norm(g);
    int cells = 0;
    for (CDart* d = g->map().getFirstDart(); d != nullptr; d = d->getNext())
        for (int dim = 0; dim < 4; ++dim) {
            // Every dart is tried in all four dimensions, so a cell is asked from each of its
            // darts and must name the same oldest one every time.
            ASSERT_EQ(Stub_gmap::normalForm(*g, d, dim), Stub_gmap::minDart(g->map(), d, dim));
            ++cells;
        }
    // Counts comparisons, four for each dart. It keeps the test from passing on a map that came
    // out nearly empty.
    EXPECT_GT(cells, 100);
    EXPECT_EQ(g->map().getNbUsedMarks(), 0);
}

TEST_F(GmapNative, FreezingAndCopies) {
    SGMapVertex* g = ml_create_gmap();
    EXPECT_TRUE(ml_is_not_frozen(g));
    ml_qmfy(g);  // an empty map: only the flag
    // The map is already frozen, yet this works: the native functions do not look at the flag.
    // Refusing edits is the job of the builtins, tested further down.
    ml_new_polygon(g, 5);
    ml_new_sphere(g, 3, 1);
    ml_qmfy(g);
    // Freezing twice in a row must do no harm and must not reserve further slots or marks, which
    // clean(g) confirms.
    ml_qmfy(g);
    EXPECT_TRUE(ml_is_frozen(g));
    SGMapVertex* c = ml_copy_gmap(g);
    EXPECT_TRUE(ml_is_not_frozen(c));
    EXPECT_EQ(counts(c), counts(g));
    EXPECT_TRUE(c->map().checkEmbeddings(GMap3d::ORBIT_VERTEX, GMap3d::ATTRIBUTE_VERTEX, true));
    EXPECT_TRUE(clean(c));
    EXPECT_TRUE(clean(g));
    // The copy's list is the reverse of the source's, link for link.
    std::vector<CDart*> src, dst;
    for (CDart* d = g->map().getFirstDart(); d; d = d->getNext()) src.push_back(d);
    // Inserting at the front turns the copy's list round, so src[k] and dst[k] are the same dart
    // of the two maps from here on.
    for (CDart* d = c->map().getFirstDart(); d; d = d->getNext()) dst.insert(dst.begin(), d);
    ASSERT_EQ(src.size(), dst.size());
    for (std::size_t k = 0; k < src.size(); ++k) {
        for (int i = 0; i < 4; ++i) {
            // Links cannot be compared by pointer across two maps, so the linked dart is turned
            // into its place in src and looked up in dst. For a free dart the place is k itself.
            const auto j = std::find(src.begin(), src.end(), src[k]->getAlpha(i)) - src.begin();
            EXPECT_EQ(dst[k]->getAlpha(i), dst[static_cast<std::size_t>(j)]);
        }
        // findVertex reaches the vertex from any dart of its orbit, so this also holds for darts
        // that do not carry the vertex themselves.
        const auto* a = g->map().findVertex(src[k]);
        const auto* b = c->map().findVertex(dst[k]);
        ASSERT_TRUE(a && b);
        // The casts choose the comparison of plain CVertex points, leaving aside the attribute
        // type built on it.
        EXPECT_TRUE(static_cast<const GMap3d::CVertex&>(*a) == static_cast<const GMap3d::CVertex&>(*b));
    }
}

TEST_F(GmapNative, CopyOfTheDartsWithoutAMark) {
    SGMapVertex* s = ml_create_gmap();
    SGMapVertex* d = ml_create_gmap();
    ml_new_polygon(s, 3);
    // A fresh mark is set on no dart, so "not marked" takes in the whole triangle and all six
    // darts are copied.
    const int m = ml_get_new_mark(s);
    // k is a direct-information slot of the source map, in which each copied dart remembers its
    // copy. It belongs to the caller, who must free it.
    const int k = ml_copy_notmarked_dart(s, d, m);
    EXPECT_EQ(counts(d).darts, 6);
    EXPECT_TRUE(d->map().checkTopology());
    const Dart copy = ml_get_directinfo(s, dart_of(s->map().getFirstDart()), k, d);
    EXPECT_TRUE(d->map().isDart(copy.p, copy.serial));
    // One vertex (0, 0, 0) per vertex orbit of the copy: the triangle's three.
    int owners = 0;
    for (CDart* x = d->map().getFirstDart(); x; x = x->getNext()) {
        // Counts the darts that carry a vertex themselves. Six darts share three vertices, so
        // three carriers are right, and a fourth would mean one orbit with two vertices.
        owners += x->getAttribute(GMap3d::ORBIT_VERTEX, GMap3d::ATTRIBUTE_VERTEX) != nullptr;
        EXPECT_EQ(d->map().findVertex(x)->getX(), 0);
    }
    EXPECT_EQ(owners, 3);
    // Both the slot and the mark go back before clean(s), which would otherwise find five slots
    // and one reserved mark.
    ml_free_directinfo(s, k);
    ml_free_mark(s, m);
    EXPECT_TRUE(clean(s));
    EXPECT_EQ(refusal([&] { ml_copy_notmarked_dart(s, s, 0); }),
              "Stub_gmap_ml: ml_copy_notmarked_dart: the two gmaps must be different");
    EXPECT_EQ(refusal([&] { ml_free_directinfo(s, s->DI_Norm[0]); }),
              "Stub_gmap_ml: ml_free_directinfo: the direct information of the normal forms stays reserved");
}

// ---- Cells and shapes --------------------------------------------------------------------

TEST_F(GmapNative, IsolatedCells) {
    // A lone dart counts as one cell of every dimension, hence the row of ones. An edge has two
    // darts, a triangle six, and a tetrahedron four triangles of six, which makes 24, with four
    // corners and six edges.
    const struct {
        int dim;
        Counts want;
    } cases[] = {
        {0, {1, 1, 1, 1, 1}},
        {1, {2, 2, 1, 1, 1}},
        {2, {6, 3, 3, 1, 1}},
        {3, {24, 4, 6, 4, 1}},
    };
    for (const auto& c : cases) {
        SGMapVertex* g = ml_create_gmap();
        const Ncell n = ml_new_ncell(g, c.dim);
        EXPECT_EQ(n.dim, c.dim);
        EXPECT_EQ(counts(g), c.want) << c.dim;
        EXPECT_TRUE(g->map().checkEmbeddings(GMap3d::ORBIT_VERTEX, GMap3d::ATTRIBUTE_VERTEX, true)) << c.dim;
        EXPECT_TRUE(clean(g));
    }
    SGMapVertex* g = ml_create_gmap();
    const Ncell e = ml_new_ncell(g, 1);
    const auto a = ml_get_coord_from_vertex(cell(g, e.dart.p, 0));
    const auto b = ml_get_coord_from_vertex(cell(g, e.dart.p->getAlpha0(), 0));
    EXPECT_EQ(a, (std::array<double, 3>{0, 0, 0}));
    // The two ends are different vertices, yet both start at the origin. Callers have to place
    // them.
    EXPECT_EQ(b, a);
    for (int dim : {-1, 4, 7}) {
        EXPECT_EQ(refusal([&] { ml_new_ncell(g, dim); }),
                  "Stub_gmap_ml: ml_new_ncell: the dimension must be 0, 1, 2 or 3");
    }
    // The two darts are those of the edge above: the refused dimensions added nothing.
    EXPECT_EQ(counts(g).darts, 2);
    // The text is in Latin-1, where the single byte E8 is the accented letter, so it must not be
    // compared as UTF-8.
    EXPECT_EQ(ml_get_surface_name(ml_new_ncell(g, 3)), "S(0,0,0): Sph\xE8re");
}

TEST_F(GmapNative, ShapesAndTheirRefusals) {
    SGMapVertex* g = ml_create_gmap();
    const Ncell square = ml_new_square(g, 2, 3, 2);
    EXPECT_EQ(square.dim, 2);
    // The last argument picks what is handed back: mesh dimension 2 gives a face, as above, and 0
    // gives a vertex.
    EXPECT_EQ(ml_new_square(g, 2, 3, 0).dim, 0);
    EXPECT_EQ(ml_get_surface_name(cell(g, square.dart.p, 3)), "S(1,0,0): Disque");
    const auto [north, south] = ml_new_sphere(g, 4, 2);
    // The poles lie half a unit above and below the origin, so the sphere has diameter 1, and the
    // north pole comes first in the pair.
    EXPECT_EQ(ml_get_coord_from_vertex(north)[2], 0.5);
    EXPECT_EQ(ml_get_coord_from_vertex(south)[2], -0.5);
    const Ncell end = ml_new_polyline(g, 3);
    EXPECT_EQ(end.dim, 0);
    EXPECT_TRUE(end.dart.p->isFree1());
    // Taken after the shapes that succeed, so it can be compared directly with the state after the
    // whole row of refusals.
    const auto before = snapshot(g);
    // The texts are matched letter for letter, including the spelling ml_new_poygon. The large
    // sizes must be caught before any arithmetic wraps: 1 << 30 sides need 2^31 darts, and a grid
    // of 100000 by 100000 has 10^10 squares, and neither number fits a signed 32-bit integer.
    const struct {
        std::function<void()> call;
        const char* text;
    } refused[] = {
        {[&] { ml_new_polygon(g, 0); }, "Stub_gmap_ml: ml_new_poygon: unable to create a polygon with 0 side"},
        {[&] { ml_new_polygon(g, 2); },
         "Stub_gmap_ml: ml_new_poygon: unable to create a polygon with fewer than 3 sides"},
        {[&] { ml_new_polygon(g, -4); },
         "Stub_gmap_ml: ml_new_poygon: unable to create a polygon with fewer than 3 sides"},
        {[&] { ml_new_polygon(g, 1 << 30); },
         "Stub_gmap_ml: ml_new_poygon: unable to create more than 16777216 darts at once"},
        {[&] { ml_new_sphere(g, 0, 3); },
         "Stub_gmap_ml: ml_new_sphere: unable to create a sphere with 0 meridian or 0 parallel"},
        {[&] { ml_new_sphere(g, 2, 3); },
         "Stub_gmap_ml: ml_new_sphere: unable to create a sphere with fewer than 3 meridians or fewer than 1 parallel"},
        {[&] { ml_new_sphere(g, 3, -1); },
         "Stub_gmap_ml: ml_new_sphere: unable to create a sphere with fewer than 3 meridians or fewer than 1 parallel"},
        {[&] { ml_new_polyline(g, 0); }, "Stub_gmap_ml: ml_new_polyline: unable to create a polyline without vertex"},
        {[&] { ml_new_polyline(g, -2); },
         "Stub_gmap_ml: ml_new_polyline: unable to create a polyline with a negative number of vertices"},
        {[&] { ml_new_square(g, 0, 1, 2); },
         "Stub_gmap_ml: ml_new_square: unable to create a square with null parameters"},
        {[&] { ml_new_square(g, 1, -1, 2); },
         "Stub_gmap_ml: ml_new_square: unable to create a square with null parameters"},
        {[&] { ml_new_square(g, 1, 1, 3); },
         "Stub_gmap_ml: ml_new_square: unable to create a square with a mesh dimension other than 0, 1 or 2"},
        {[&] { ml_new_square(g, 100000, 100000, 2); },
         "Stub_gmap_ml: ml_new_square: unable to create more than 16777216 darts at once"},
    };
    for (const auto& r : refused) EXPECT_EQ(refusal(r.call), r.text);
    EXPECT_EQ(snapshot(g), before);
    EXPECT_TRUE(clean(g));
}

TEST_F(GmapNative, Coordinates) {
    SGMapVertex* g = ml_create_gmap();
    const Ncell v = ml_new_ncell(g, 0);
    ml_set_coord_of_vertex(v, 1, 2.5, -3);
    EXPECT_EQ(ml_get_coord_from_vertex(v), (std::array<double, 3>{1, 2.5, -3}));
    // Coordinates are kept in single precision, so values beyond its range become infinities with
    // their sign kept, instead of being refused.
    ml_set_coord_of_vertex(v, 1e300, -1e300, 0.1);
    const auto c = ml_get_coord_from_vertex(v);
    EXPECT_TRUE(std::isinf(c[0]) && c[0] > 0);
    EXPECT_TRUE(std::isinf(c[1]) && c[1] < 0);
    // 0.1 does not survive the round trip as a double. The expected value goes through float in
    // the same way as the stored one.
    EXPECT_EQ(c[2], static_cast<double>(0.1f));
    const Ncell e = ml_new_ncell(g, 1);
    EXPECT_EQ(refusal([&] { ml_get_coord_from_vertex(e); }),
              "Stub_gmap_ml: ml_get_coord_from_vertex: any coordinates associated !!!");
}

// ---- Editing -----------------------------------------------------------------------------

TEST_F(GmapNative, InsertVertex) {
    SGMapVertex* g = ml_create_gmap();
    const Ncell e = ml_new_ncell(g, 1);
    // Moves one end away from the origin, so that the new vertex at the middle can be told from
    // both ends: half of (2, 4, 6) is (1, 2, 3).
    ml_set_coord_of_vertex(cell(g, e.dart.p->getAlpha0(), 0), 2, 4, 6);
    const auto r = ml_insert_vertex(e);
    EXPECT_EQ(r[0].dim, 0);
    EXPECT_EQ(ml_get_coord_from_vertex(r[0]), (std::array<double, 3>{1, 2, 3}));
    // The edge had two darts and two vertices. The new vertex brings two darts, one for each half,
    // which gives four darts, three vertices and two edges.
    EXPECT_EQ(counts(g), (Counts{4, 3, 2, 1, 1}));
    EXPECT_EQ(r[2].dim, 1);
    // On a 0-free dart: the warning, and no second edge.
    const Ncell lone = ml_new_ncell(g, 0);
    // The warning goes to stderr and not through an exception, so it has to be captured around
    // this one call.
    testing::internal::CaptureStderr();
    const auto s = ml_insert_vertex(cell(g, lone.dart.p, 1));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Stub_gmap: insertVertex: warning: e is 0-free !!! strange... but why not\n");
    // A part of the result that does not exist comes back as dimension -1 with a null dart.
    // Callers must test for it before using the third cell.
    EXPECT_EQ(s[2].dim, -1);
    EXPECT_TRUE(s[2].dart.is_null());
    EXPECT_EQ(refusal([&] { ml_insert_vertex(lone); }), "Stub_gmap_ml: ml_insert_vertex: this only works on edge !!!");
    EXPECT_TRUE(clean(g));
}

TEST_F(GmapNative, InsertEdgeAcrossASquare) {
    SGMapVertex* g = ml_create_gmap();
    const Ncell sq = ml_new_polygon(g, 4);
    CDart* a = sq.dart.p;
    CDart* c = g->map().alpha0101(a);  // the opposite corner
    const auto r = ml_insert_edge(cell(g, a, 0), cell(g, c, 0));
    EXPECT_EQ(r[0].dim, 1);
    EXPECT_EQ(r[3].dim, 2);
    // The square had eight darts and four edges. The diagonal adds one edge of four darts, two for
    // each triangle beside it, and splits the face in two.
    EXPECT_EQ(counts(g), (Counts{12, 4, 5, 2, 1}));
    // The two sides of the new edge are two triangles.
    EXPECT_EQ(ml_compare_ncells(r[3], r[4]) != 0, true);
    EXPECT_TRUE(clean(g));
    const auto before = snapshot(g);
    SGMapVertex* h = ml_create_gmap();
    const Ncell far = ml_new_ncell(h, 0);
    EXPECT_EQ(refusal([&] { ml_insert_edge(cell(g, a, 0), far); }),
              "Stub_gmap_ml: ml_insert_edge: this only works on 2 vertices of the same gmap !!!");
    // This text begins with Stub_gmap and not Stub_gmap_ml: it comes from the editing operation
    // itself, after the outer checks on dimension and map have passed.
    EXPECT_EQ(refusal([&] { ml_insert_edge(cell(g, a, 0), cell(g, a, 0)); }),
              "Stub_gmap: insertEdge: fatal error: vv1 and vv2 must be two different vertices");
    const Ncell apart = ml_new_polygon(g, 3);
    // Taken after the separate triangle is added, so the comparison below covers the refused
    // insertion alone.
    const auto with_apart = snapshot(g);
    EXPECT_EQ(refusal([&] { ml_insert_edge(cell(g, a, 0), cell(g, apart.dart.p, 0)); }),
              "Stub_gmap: insertEdge: fatal error: vv1 and vv2 must belong to the same face");
    EXPECT_EQ(snapshot(g), with_apart);
    EXPECT_TRUE(clean(g));
    (void)before;
}

TEST_F(GmapNative, InsertEdgeInAFaceBetweenTwoVolumes) {
    // Two cubes sharing a face: the edge goes across the shared face on
    // both of its sides, whichever side the vertex darts are on.
    SGMapVertex* g = ml_create_gmap();
    GMap3d::CDart* corners[2][2][2];
    GMap3d::CMesh3BasicDiver diver(2, 1, 1, GMap3d::CVertex(0, 0, 0), GMap3d::OX, GMap3d::OY, GMap3d::OZ);
    g->map().createMesh3(2, 1, 1, corners, diver);
    // The shared face is the one 3-sewn face: find one of its darts.
    CDart* shared = nullptr;
    // In two cubes side by side, the darts of the common face are the ones with a 3-link, so the
    // first dart that has one will do.
    for (CDart* d = g->map().getFirstDart(); d && !shared; d = d->getNext())
        if (!d->isFree3()) shared = d;
    ASSERT_NE(shared, nullptr);
    CDart* opposite = g->map().alpha0101(shared);
    const Counts before = counts(g);
    // The first vertex is named by a dart of one cube and the second by a dart of the other. The
    // operation has to find a common side itself before it can draw the edge.
    ml_insert_edge(cell(g, shared->getAlpha3(), 0), cell(g, opposite, 0));
    const Counts after = counts(g);
    // The edge and the two halves of the face are each shared by both cubes, so they count once:
    // one more edge and one more face, not two.
    EXPECT_EQ(after.edges, before.edges + 1);
    EXPECT_EQ(after.faces, before.faces + 1);
    EXPECT_TRUE(clean(g));
}

TEST_F(GmapNative, InsertFaceAlongTheEdgesOfAFace) {
    SGMapVertex* g = ml_create_gmap();
    CDart* cube = g->map().createMesh3(1, 1, 1);
    const Ncell vol = cell(g, cube, 3);
    std::vector<Ncell> edges;
    CDart* d = cube;
    for (int k = 0; k < 4; ++k) {
        edges.push_back(cell(g, d, 1));
        // alpha01 steps to the next edge of the same face, so four steps go round the square and
        // the list is a closed path in order.
        d = g->map().alpha01(d);
    }
    const Counts before = counts(g);
    const auto r = ml_insert_face(vol, edges, 4);
    // Stops the test before the fixed places in the result are read.
    ASSERT_EQ(r.size(), 7u);
    EXPECT_EQ(r[0].dim, 2);
    EXPECT_EQ(r[1].dim, 3);
    const Counts after = counts(g);
    // The path is the border of an existing face, so the new face lies along it and cuts the cube
    // into two volumes.
    EXPECT_EQ(after.faces, before.faces + 1);
    EXPECT_EQ(after.volumes, before.volumes + 1);
    EXPECT_TRUE(clean(g));

    const auto snap = snapshot(g);
    const struct {
        std::function<void()> call;
        const char* text;
    } refused[] = {
        {[&] { ml_insert_face(edges[0], edges, 4); },
         "Stub_gmap_ml: ml_insert_face: this function is to be applied on a volume"},
        {[&] { ml_insert_face(vol, {}, 0); }, "Stub_gmap_ml: ml_insert_face: array size must be greater than 0"},
        {[&] {
             ml_insert_face(vol, {edges[0], vol}, 2);
         },
         "Stub_gmap_ml: ml_insert_face: all ncells must be edges"},
        {[&] {
             ml_insert_face(vol, {Ncell{ml_create_gmap(), edges[0].dart, 1}, vol}, 2);
         },
         "Stub_gmap_ml: ml_insert_face: all ncells must belong to the same gmap"},
        {[&] { ml_insert_face(vol, {edges[0]}, 1); },
         "Stub_gmap: insertFace: fatal error: nb_e must be greater than 1"},
        // Three edges at one corner of a cube make no path.
        {[&] {
             // This case builds its own cube, since the first one already has its extra face. The
             // darts it adds stay in the map and are counted at the end.
             CDart* c = g->map().createMesh3(1, 1, 1);
             ml_insert_face(cell(g, c, 3), {cell(g, c, 1), cell(g, c->getAlpha1(), 1), cell(g, g->map().alpha21(c), 1)},
                            3);
         },
         "Stub_gmap: insertFace: fatal error: the edges must make one path along which a face can be inserted"},
        {[&] {
             ml_insert_face(vol, {edges[0], cell(g, ml_new_ncell(g, 1).dart.p, 1)}, 2);
         },
         "Stub_gmap: insertFace: fatal error: all vt must belong to the same volume"},
    };
    // Each call runs exactly once. Two of them build cells before they are refused, and the dart
    // count below would be wrong if a call were repeated.
    for (const auto& x : refused) EXPECT_EQ(refusal(x.call), x.text);
    // Only the cube and the edge that cases made have been added.
    EXPECT_EQ(counts(g).darts, after.darts + 48 + 2);
    EXPECT_TRUE(clean(g));
    (void)snap;
}

TEST_F(GmapNative, CreateEdgeInItsFourCases) {
    SGMapVertex* g = ml_create_gmap();
    const Ncell a = ml_new_ncell(g, 0), b = ml_new_ncell(g, 0);
    const auto r = ml_create_edge(a, b);  // two isolated darts: they become the edge
    EXPECT_EQ(r[0].dart.p, a.dart.p);
    // No dart is added: the two isolated darts are joined by a 0-link and become the two ends.
    EXPECT_EQ(counts(g).darts, 2);
    const Ncell end = ml_new_polyline(g, 2);  // a dart whose alpha0 is taken
    const Ncell c = ml_new_ncell(g, 0);
    const int before = counts(g).darts;
    const auto s = ml_create_edge(c, end);
    EXPECT_NE(s[0].dart.p, c.dart.p);
    EXPECT_NE(s[0].dart.p, end.dart.p);
    // c can serve as one end of the new edge itself, but the polyline's end already has its
    // 0-link, so that side needs one new dart.
    EXPECT_EQ(counts(g).darts, before + 1);
    EXPECT_TRUE(clean(g));
    // Neither end 0-free: two new darts.
    SGMapVertex* h = ml_create_gmap();
    const Ncell p = ml_new_polyline(h, 2), q = ml_new_polyline(h, 2);
    ml_create_edge(p, q);
    // Each polyline of two vertices is one edge of two darts. Joining them adds an edge with two
    // darts of its own and no vertex: six darts, four vertices, three edges.
    EXPECT_EQ(counts(h), (Counts{6, 4, 3, 1, 1}));
    EXPECT_TRUE(clean(h));
    const auto snap = snapshot(g);
    EXPECT_EQ(refusal([&] { ml_create_edge(s[0], c); }),
              "Stub_gmap_ml: ml_create_edge: this only works on 2 vertices of the same gmap !!!");
    EXPECT_EQ(refusal([&] { ml_create_edge(cell(g, s[0].dart.p, 0), c); }),
              "Stub_gmap: create_edge: fatal error: the both darts must be alpha 1,2 and 3 free");
    // A fresh dart is needed here so that the refusal comes from the two vertices being the same
    // and not from a dart already in use.
    const Ncell lone = ml_new_ncell(g, 0);
    const auto with_lone = snapshot(g);
    EXPECT_EQ(refusal([&] { ml_create_edge(lone, lone); }),
              "Stub_gmap: create_edge: fatal error: the two vertices must be different");
    EXPECT_EQ(snapshot(g), with_lone);
    (void)snap;
}

TEST_F(GmapNative, CreateFaceFromThreeEdges) {
    SGMapVertex* g = ml_create_gmap();
    CDart* p = ml_new_ncell(g, 1).dart.p;
    CDart* q = ml_new_ncell(g, 1).dart.p;
    CDart* r = ml_new_ncell(g, 1).dart.p;
    auto v = [&](CDart* d) { return cell(g, d, 0); };
    // Corners (end of the side arriving, start of the side leaving).
    std::vector<std::pair<Ncell, Ncell>> pairs{
        {v(r->getAlpha0()), v(p)}, {v(p->getAlpha0()), v(q)}, {v(q->getAlpha0()), v(r)}};
    const auto f = ml_create_face(pairs, 3);
    ASSERT_EQ(f.size(), 7u);
    EXPECT_EQ(f[0].dim, 2);
    // The six darts of the three edges become the darts of the face. Three pairs of loose ends
    // merge into three corners.
    EXPECT_EQ(counts(g), (Counts{6, 3, 3, 1, 1}));
    EXPECT_TRUE(g->map().checkEmbeddings(GMap3d::ORBIT_VERTEX, GMap3d::ATTRIBUTE_VERTEX, true));
    EXPECT_TRUE(clean(g));
    // A second face on the same sides runs along parallel edges sewn to them.
    const auto f2 = ml_create_face(pairs, 3);
    EXPECT_EQ(counts(g).faces, 2);
    // The faces go up but the edges do not: the parallel darts are sewn to the first ones and so
    // belong to the same three edges.
    EXPECT_EQ(counts(g).edges, 3);
    EXPECT_TRUE(clean(g));
    (void)f2;

    SGMapVertex* h = ml_create_gmap();
    CDart* a = ml_new_ncell(h, 1).dart.p;
    CDart* b = ml_new_ncell(h, 1).dart.p;
    auto w = [&](CDart* d) { return cell(h, d, 0); };
    // One snapshot serves the whole table, so a change made by any refused call would show.
    const auto snap = snapshot(h);
    const struct {
        std::vector<std::pair<Ncell, Ncell>> pairs;
        int n;
        const char* text;
    } refused[] = {
        {{}, 0, "Stub_gmap_ml: ml_create_face: array size must be greater than 0"},
        {{{w(a), w(b)}}, 1, "Stub_gmap: create_face: fatal error: v_nb must be greater than 1"},
        {{{w(a), cell(h, b, 1)}}, 1, "Stub_gmap_ml: ml_create_face: all ncells must be vertices"},
        {{{w(a), w(b)}, {w(a), v(p)}}, 2, "Stub_gmap_ml: ml_create_face: all ncells must belong to the same gmap"},
        // b and the next a are not the ends of one edge.
        {{{w(a->getAlpha0()), w(a)}, {w(b), w(b->getAlpha0())}},
         2,
         "Stub_gmap: create_face: fatal error: some edge doesn't exist"},
        // The one edge used as both sides of a 2-gon.
        {{{w(a->getAlpha0()), w(a)}, {w(a->getAlpha0()), w(a)}},
         2,
         "Stub_gmap: create_face: fatal error: an edge or a vertex is used twice"},
    };
    for (const auto& x : refused) {
        auto copy = x.pairs;
        EXPECT_EQ(refusal([&] { ml_create_face(copy, x.n); }), x.text);
    }
    EXPECT_EQ(snapshot(h), snap);
    EXPECT_TRUE(clean(h));
}

TEST_F(GmapNative, RemoveAnEdgeBetweenTwoFaces) {
    SGMapVertex* g = ml_create_gmap();
    const Ncell sq = ml_new_polygon(g, 4);
    const auto r = ml_insert_edge(cell(g, sq.dart.p, 0), cell(g, g->map().alpha0101(sq.dart.p), 0));
    const Ncell merged = ml_remove_ncell(r[0]);
    EXPECT_EQ(merged.dim, 2);
    // Exactly the counts of a square before the diagonal: the four darts of the edge are gone and
    // the two triangles are one face again.
    EXPECT_EQ(counts(g), (Counts{8, 4, 4, 1, 1}));
    // The returned cell must not name one of the removed darts, so pointer and serial are looked
    // up in the map.
    EXPECT_TRUE(g->map().isDart(merged.dart.p, merged.dart.serial));
    EXPECT_TRUE(clean(g));
    const auto snap = snapshot(g);
    // After the merge this edge lies on the border of a single face, so there are no two faces
    // left to join.
    EXPECT_EQ(refusal([&] { ml_remove_ncell(cell(g, sq.dart.p, 1)); }),
              "Stub_gmap: basic_remove: fatal error: c must exactly have two cofaces.");
    EXPECT_EQ(refusal([&] { ml_remove_ncell(cell(g, sq.dart.p, 3)); }),
              "Stub_gmap: basic_remove: fatal error: dim must be 0, 1 or 2.");
    EXPECT_EQ(snapshot(g), snap);
    // A vertex between two edges goes: the edges merge.
    SGMapVertex* h = ml_create_gmap();
    const Ncell e = ml_new_ncell(h, 1);
    const auto v = ml_insert_vertex(e);
    const Ncell joined = ml_remove_ncell(v[0]);
    EXPECT_EQ(joined.dim, 1);
    // Inserting a vertex and removing it again gives back one edge of two darts and two vertices.
    EXPECT_EQ(counts(h), (Counts{2, 2, 1, 1, 1}));
    EXPECT_TRUE(clean(h));
}

TEST_F(GmapNative, DeleteAFace) {
    // A face free on every side leaves its edges behind, detached.
    SGMapVertex* g = ml_create_gmap();
    const Ncell tri = ml_new_polygon(g, 3);
    const auto left = ml_delete_ncell(tri);
    ASSERT_EQ(left.size(), 3u);
    for (const Ncell& e : left) EXPECT_EQ(e.dim, 1);
    // The darts stay and their links at the corners are cut. Each of the three edges is then on
    // its own, counts as a face and a volume too, and has two vertices: six in all.
    EXPECT_EQ(counts(g), (Counts{6, 6, 3, 3, 3}));
    EXPECT_TRUE(clean(g));
    // A face sewn on every side hands back its neighbours and leaves nothing.
    SGMapVertex* h = ml_create_gmap();
    const Ncell tet = ml_new_ncell(h, 3);
    const auto around = ml_delete_ncell(cell(h, tet.dart.p, 2));
    ASSERT_EQ(around.size(), 3u);
    // The face takes its six darts with it, 24 - 6 = 18. Every vertex and edge survives because a
    // neighbouring face still has darts on it.
    EXPECT_EQ(counts(h), (Counts{18, 4, 6, 3, 1}));
    for (const Ncell& e : around) EXPECT_TRUE(h->map().isDart(e.dart.p, e.dart.serial));
    EXPECT_TRUE(clean(h));
    // An edge between two faces is no edge to delete.
    SGMapVertex* k = ml_create_gmap();
    const Ncell whole = ml_new_ncell(k, 3);
    const auto snap = snapshot(k);
    EXPECT_EQ(refusal([&] { ml_delete_ncell(cell(k, whole.dart.p, 0)); }),
              "Stub_gmap: basic_delete: fatal error: dim must be 1, 2 or 3.");
    EXPECT_EQ(refusal([&] { ml_delete_ncell(cell(k, whole.dart.p, 1)); }),
              "Stub_gmap: basic_delete: fatal error: c must exactly have 1 coface (closed or not !!!).");
    EXPECT_EQ(snapshot(k), snap);
}

TEST_F(GmapNative, GlueTwoFaces) {
    SGMapVertex* g = ml_create_gmap();
    CDart* a = ml_new_polygon(g, 4).dart.p;
    CDart* b = ml_new_polygon(g, 4).dart.p;
    auto v = [&](CDart* d) { return cell(g, d, 0); };
    auto f = [&](CDart* d) { return cell(g, d, 2); };
    // P and Q: the ends of a's first edge, and of b's first edge.
    const std::array<std::pair<Ncell, Ncell>, 3> glue{
        {{f(a), f(b)}, {v(a), v(b)}, {v(a->getAlpha0()), v(b->getAlpha0())}}};
    ml_glue2FacesBy4Verteces(glue);
    EXPECT_FALSE(a->isFree2());
    // Since P is matched with P and Q with Q, a must meet b itself and not the dart at b's other
    // end. Swapping the vertices in one pair would flip the faces.
    EXPECT_EQ(a->getAlpha2(), b);
    // No dart is added or lost. Two of the eight corners merge and one of the eight edges, and the
    // two squares now form one volume.
    EXPECT_EQ(counts(g), (Counts{16, 6, 7, 2, 1}));
    EXPECT_TRUE(clean(g));
    const auto snap = snapshot(g);
    EXPECT_EQ(refusal([&] { ml_glue2FacesBy4Verteces(glue); }),
              "Stub_gmap: glue2FacesBy4Verteces: fatal error: some darts are already sewn");
    CDart* c = ml_new_polygon(g, 3).dart.p;
    const auto with_c = snapshot(g);
    // c has no edge between these vertices (they are not its vertices).
    EXPECT_EQ(
        refusal([&] {
            ml_glue2FacesBy4Verteces({{{f(a), f(c)}, {v(a), v(c)}, {v(a->getAlpha0()), v(a->getAlpha0())}}});
        }),
        "Stub_gmap: glue2FacesBy4Verteces: fatal error: the faces must both have an edge between the two vertices");
    EXPECT_EQ(refusal([&] {
                  ml_glue2FacesBy4Verteces({{{v(a), f(c)}, {v(a), v(c)}, {v(a), v(c)}}});
              }),
              "Stub_gmap_ml: ml_glue2FacesBy4Verteces: unable to glue: verify dimension of ncells");
    EXPECT_EQ(snapshot(g), with_c);
    EXPECT_TRUE(clean(g));
    (void)snap;
}

TEST_F(GmapNative, VolumeCreationIsNotBuilt) {
    SGMapVertex* g = ml_create_gmap();
    const Ncell f = ml_new_polygon(g, 3);
    const Ncell v = cell(g, f.dart.p, 0);
    EXPECT_EQ(refusal([&] { ml_create_volume({f}, 1, {{v}}, {1}, 1); }),
              "Stub_gmap_ml: ml_create_volume: not yet implemented in fact  :o ");
    EXPECT_EQ(refusal([&] { ml_create_volume({f}, 1, {}, {}, 0); }),
              "Stub_gmap_ml: ml_create_volume: array size must be greater than 0 (1)");
    EXPECT_EQ(refusal([&] { ml_create_volume({v}, 1, {{v}}, {1}, 1); }),
              "Stub_gmap_ml: ml_create_volume: i'm waiting for faces (dim = 2)");
    EXPECT_EQ(refusal([&] { ml_create_volume({f}, 1, {{f}}, {1}, 1); }),
              "Stub_gmap_ml: ml_create_volume: all ncells must be vertices");
}

// ---- Moka files on disk ------------------------------------------------------------------

TEST_F(GmapNative, MokaFileBytesAndRoundTrip) {
    TempDir dir;
    SGMapVertex* g = ml_create_gmap();
    ml_set_coord_of_vertex(ml_new_ncell(g, 0), 0.1, 1234567, -2);
    ml_save_moka(g, dir.file("one.moka"));
    // A record holds four link numbers counted from 0, four mark fields, and a flag, here 1,
    // followed by the coordinates. 1234567 has seven digits, so it would come out in exponent form
    // at a stream's default precision of six.
    EXPECT_EQ(read_file(dir.file("one.moka")),
              "Moka file [ascii]\n0 0 0 0 0 0 0 0 \n0\t0\t0\t0\t0\t0\t0\t0\t1\t0.1\t1234567\t-2\n");

    SGMapVertex* m = ml_create_gmap();
    ml_new_ncell(m, 3);
    ml_new_sphere(m, 3, 2);
    ml_new_polygon(m, 4);
    ml_save_moka(m, dir.file("a.moka"));
    SGMapVertex* n = ml_create_gmap();
    const auto volumes = ml_load_moka(n, dir.file("a.moka"));
    // The tetrahedron, the sphere and the square are separate pieces, and each is reported once.
    EXPECT_EQ(volumes.size(), 3u);
    for (const Ncell& v : volumes) EXPECT_EQ(v.dim, 3);
    EXPECT_EQ(counts(n), counts(m));
    EXPECT_TRUE(clean(n));
    // From the second save on, save and load are a fixed point.
    ml_save_moka(n, dir.file("b.moka"));
    SGMapVertex* p = ml_create_gmap();
    ml_load_moka(p, dir.file("b.moka"));
    ml_save_moka(p, dir.file("c.moka"));
    // One round of loading and saving changes the bytes though the counts agree, and a second
    // round brings the first file back exactly. The two lines together pin down that the order of
    // the darts is all that moves.
    EXPECT_EQ(read_file(dir.file("c.moka")), read_file(dir.file("a.moka")));
    EXPECT_NE(read_file(dir.file("b.moka")), read_file(dir.file("a.moka")));
}

TEST_F(GmapNative, MokaLoadReportsEveryNewVolume) {
    TempDir dir;
    SGMapVertex* m = ml_create_gmap();
    // Each lone dart is a volume of its own, so 150 darts must give 150 cells.
    for (int i = 0; i < 150; ++i) ml_new_ncell(m, 0);
    ml_save_moka(m, dir.file("many.moka"));
    SGMapVertex* n = ml_create_gmap();
    ml_new_polygon(n, 3);  // old darts are no new volume
    EXPECT_EQ(ml_load_moka(n, dir.file("many.moka")).size(), 150u);
    // The file's marks are not the loader's: a file that sets mark 0 on
    // every dart still reports its volumes.
    write_file(dir.file("marked.moka"),
               "Moka file [ascii]\n0 1 0 0 0 0 0 0 \n0\t0\t0\t0\t1\t0\t0\t0\t0\n1\t1\t1\t1\t1\t0\t0\t0\t0\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ml_load_moka(n, dir.file("marked.moka")).size(), 2u);
    // The literal is cut after each hex escape because the next character, 0 or e, is itself a hex
    // digit and would be read as part of the escape. The bytes are Latin-1.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "CGMapVertex::load: Marque n\xB0"
              "0 ignor\xE9"
              "e lors du chargement.\n");
    EXPECT_TRUE(clean(n));
}

TEST_F(GmapNative, DamagedMokaFilesChangeNothing) {
    TempDir dir;
    SGMapVertex* src = ml_create_gmap();
    ml_new_polygon(src, 4);
    ml_save_moka(src, dir.file("good.moka"));
    const std::string good = read_file(dir.file("good.moka"));
    // A valid header with no marks in use, so the cases built on it fail in their records and not
    // before.
    const std::string head = "Moka file [ascii]\n0 0 0 0 0 0 0 0 \n";
    // The last field is the start of the expected text after the path. For the truncated file it
    // ends at "record ", because which record breaks depends on where the cut falls.
    const struct {
        const char* name;
        std::string text;
        std::string why;
    } cases[] = {
        {"truncated.moka", good.substr(0, good.size() / 2), " is damaged: record "},
        {"asymmetric.moka", head + "1\t0\t0\t0\t0\t0\t0\t0\t0\n2\t1\t1\t1\t0\t0\t0\t0\t0\n2\t2\t2\t2\t0\t0\t0\t0\t0\n",
         " is damaged: record 0: alpha0 names dart 1, which does not name it back"},
        {"number.moka", head + "7\t0\t0\t0\t0\t0\t0\t0\t0\n",
         " is damaged: record 0: alpha0 names dart 7, but the file has 1 darts"},
        {"header.moka", "Moka file [ascii] \n", " is not an ascii Moka file"},
        {"empty.moka", "", " is not an ascii Moka file"},
    };
    SGMapVertex* g = ml_create_gmap();
    ml_new_sphere(g, 3, 1);
    const auto before = snapshot(g);
    for (const auto& c : cases) {
        write_file(dir.file(c.name), c.text);
        const std::string text = refusal([&] { ml_load_moka(g, dir.file(c.name)); });
        const std::string want = "Stub_gmap_ml: ml_load_moka: " + dir.file(c.name) + c.why;
        EXPECT_EQ(text.substr(0, want.size()), want) << c.name;
        // Compared after every case, since a loader that added darts before finding the fault
        // would leave them behind.
        EXPECT_EQ(snapshot(g), before) << c.name;
    }
    EXPECT_EQ(
        refusal([&] { ml_load_moka(g, dir.file("missing.moka")); }),
        "Stub_gmap_ml: ml_load_moka: cannot open file " + dir.file("missing.moka") + ": No such file or directory");
    // The path is the directory itself, which can be opened but not read, so the text differs from
    // the one for a file that does not exist. The first 41 characters end just past "read failed".
    EXPECT_EQ(refusal([&] { ml_load_moka(g, dir.file("")); }).substr(0, 41),
              "Stub_gmap_ml: ml_load_moka: read failed o");
    EXPECT_EQ(snapshot(g), before);
    EXPECT_TRUE(clean(g));
}

TEST_F(GmapNative, AFailedSaveKeepsTheOldFile) {
    TempDir dir;
    SGMapVertex* g = ml_create_gmap();
    ml_new_polygon(g, 3);
    const std::string target = dir.file("kept.moka");
    write_file(target, "old contents\n");
    ::chmod(target.c_str(), 0640);
    // The directory refuses new files: the save fails and the file stays.
    ::chmod(dir.file("").c_str(), 0500);
    // The text is kept and judged later, so that the directory gets its permissions back first.
    // Otherwise a failed check could leave TempDir unable to remove it.
    const std::string text = refusal([&] { ml_save_moka(g, target); });
    ::chmod(dir.file("").c_str(), 0700);
    // Permission bits do not stop root, for whom the save succeeds, so the refusal is expected of
    // other users alone.
    if (::geteuid() != 0) {
        EXPECT_EQ(text, "Stub_gmap_ml: ml_save_moka: cannot open file " + target + ": Permission denied");
        EXPECT_EQ(read_file(target), "old contents\n");
    }
    // A save that succeeds replaces it, with its permissions, and leaves no
    // temporary file behind.
    ml_save_moka(g, target);
    EXPECT_EQ(read_file(target).substr(0, 18), "Moka file [ascii]\n");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The old file's mode was set to 0640 on purpose: a file written anew would normally get
    // another one, so this shows the mode was carried over.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::system(("test $(ls '" + dir.file("") + "' | wc -l) -eq 1").c_str()), 0);
    // Into a directory: refused.
    EXPECT_EQ(refusal([&] { ml_save_moka(g, dir.file("")); }),
              "Stub_gmap_ml: ml_save_moka: cannot open file " + dir.file("") + ": Is a directory");
    // A device is written in place.
    ml_save_moka(g, "/dev/null");
}

// ---- The builtins' frozen-map rule -------------------------------------------------------------

using ErrorTest::error_of;

TEST_F(GmapNative, FrozenMapsRefuseEditsBeforeAnyConversion) {
    const Value g = build_gmap(ml_create_gmap());
    // Points into the value g, which has to stay alive as long as gp is used.
    Payload* gp = g.as_payload();
    // The three cells are made before the freeze, because afterwards the builtins would refuse to
    // make them.
    const Value v = Qmf::addVertex_gmap(gp);
    const Value e = Qmf::addEdge_gmap(gp);
    const Value vol = Qmf::addVolume_gmap(gp);
    ml_qmfy(get_gmap(g));
    const auto before = snapshot(get_gmap(g));
    const Value junk = Seq::make({Value::of_int(1)});
    // Many of the arguments are invalid on purpose: dimension 7, zero sides, a file that does not
    // exist. Getting the frozen text and no other shows that the flag is tested before the
    // arguments are looked at.
    const struct {
        std::function<void()> call;
        const char* builtin;
    } refused[] = {
        {[&] { Qmf::addVertex_gmap(gp); }, "add_vertex"},
        {[&] { Qmf::addEdge_gmap(gp); }, "add_edge"},
        {[&] { Qmf::addFace_gmap(gp); }, "add_face"},
        {[&] { Qmf::addVolume_gmap(gp); }, "add_volume"},
        {[&] { Qmf::addNcell_gmap_int(gp, 7); }, "add_ncell"},
        {[&] { Qmf::addPolygon_gmap_int(gp, 0); }, "add_polygon"},
        {[&] { Qmf::addSquare_gmap_int_int_int(gp, 0, 0, 0); }, "add_square"},
        {[&] { Qmf::addSphere_gmap_int_int(gp, 0, 0); }, "add_sphere"},
        {[&] { Qmf::addPolyline_gmap_int(gp, 0); }, "add_polyline"},
        {[&] { Qmf::loadMoka_gmap_string(gp, "no such file"); }, "load_moka"},
        {[&] { Qmf::insertVertex_ncell(v.as_payload()); }, "insert_vertex"},
        {[&] { Qmf::insertEdge_ncell_ncell(v.as_payload(), e.as_payload()); }, "insert_edge"},
        // The sequence holds no cell: the refusal comes first all the same.
        {[&] { Qmf::insertFace_ncell_seq(vol.as_payload(), junk.as_coll()); }, "insert_face"},
        {[&] { Qmf::createEdge_ncell_ncell(v.as_payload(), v.as_payload()); }, "create_edge"},
        {[&] { Qmf::removeNcell_ncell(e.as_payload()); }, "remove_ncell"},
        {[&] { Qmf::deleteNcell_ncell(e.as_payload()); }, "delete_ncell"},
        {[&] {
             Qmf::glue2FacesBy4Verteces_ncell_ncell_ncell_ncell_ncell_ncell(
                 v.as_payload(), v.as_payload(), v.as_payload(), v.as_payload(), v.as_payload(), v.as_payload());
         },
         "glue2FacesBy4Verteces"},
    };
    for (const auto& r : refused)
        EXPECT_EQ(error_of(r.call), std::string(r.builtin) + ": operation disable on a frozen gmap");
    EXPECT_EQ(snapshot(get_gmap(g)), before);

    // create_face tests each pair in turn: the shape first, then the map of
    // its first vertex, even after pairs of an unfrozen map.
    const Value h = build_gmap(ml_create_gmap());
    const Value a = Qmf::addVertex_gmap(h.as_payload()), b = Qmf::addVertex_gmap(h.as_payload());
    const Value good = Seq::make({a, b});
    EXPECT_EQ(error_of([&] {
                  // The first vertex of the second pair is on the frozen map and its partner is no
                  // cell at all. The frozen text must win, so the partner may not be converted
                  // first.
                  Qmf::createFace_seq(Seq::make({good, Seq::make({v, Value::of_int(3)})}).as_coll());
              }),
              "create_face: operation disable on a frozen gmap");
    EXPECT_EQ(error_of([&] {
                  // Three elements are no pair, and this is reported although all three are on the
                  // frozen map: the shape is tested before the map.
                  Qmf::createFace_seq(Seq::make({good, Seq::make({v, v, v})}).as_coll());
              }),
              "Gmap: createFace: need a sequence of couple of vertices1");
    EXPECT_EQ(error_of([&] {
                  Qmf::createFace_seq(Seq::make({good, v}).as_coll());
              }),
              "Gmap: createFace: need a sequence of couple of vertices2");

    // What a frozen map still allows; its copy is not frozen.
    TempDir dir;
    Qmf::saveMoka_gmap_string(gp, dir.file("frozen.moka"));
    // Moving a vertex is allowed on a frozen map, as it changes no cell. Integers and floats may
    // be mixed, and the coordinates come back as floats.
    Qmf::setCoordOfVertex_ncell_seq(v.as_payload(),
                                    Seq::make({Value::of_int(1), Value::of_float(2), Value::of_int(3)}).as_coll());
    EXPECT_EQ(Valeur::structural_compare(Qmf::getCoordFromVertex_ncell(v.as_payload()),
                                         Seq::make({Value::of_float(1), Value::of_float(2), Value::of_float(3)})),
              0);
    EXPECT_EQ(Qmf::getSurfaceName_ncell(vol.as_payload()).as_bytes(), "S(0,0,0): Sph\xE8re");
    const Value copy = Qmf::copyGmap_gmap(gp);
    EXPECT_TRUE(ml_is_not_frozen(get_gmap(copy)));
    Qmf::addVertex_gmap(copy.as_payload());
    // The file holds the vertex, the edge and the tetrahedron made at the start as three separate
    // volumes. The vertex added to the copy just before is not reported.
    EXPECT_EQ(Seq::elements(Qmf::loadMoka_gmap_string(copy.as_payload(), dir.file("frozen.moka")).as_coll()).size(),
              3u);
}

TEST_F(GmapNative, BuiltinResults) {
    const Value g = build_gmap(ml_create_gmap());
    Payload* gp = g.as_payload();
    EXPECT_EQ(Seq::elements(Qmf::addSphere_gmap_int_int(gp, 3, 1).as_coll()).size(), 2u);
    const Value v = Qmf::addVertex_gmap(gp);
    EXPECT_EQ(Qmf::val2bool_ncell(v.as_payload()).as_bool(), false);
    // The truth value is true for the null cell and false for a live one, so it answers whether
    // the cell is null.
    EXPECT_EQ(Qmf::val2bool_ncell(build_ncell(null_cell(get_gmap(g))).as_payload()).as_bool(), true);
    EXPECT_EQ(Qmf::dim_ncell(v.as_payload()).as_int(), 0);
    EXPECT_EQ(Qmf::size_gmap(gp).as_int(), -9);
    EXPECT_EQ(Qmf::size_ncell(v.as_payload()).as_int(), -10);
    EXPECT_EQ(Qmf::norm_gmap(gp).as_bytes(), "norm gmap");
    EXPECT_EQ(Valeur::structural_compare(Qmf::getGmapFrom_ncell(v.as_payload()), g), 0);
    // A cell of the wrong dimension gives a string as the result here and no error, so callers
    // have to look at the type of what they get.
    EXPECT_EQ(Qmf::getCoordFromVertex_ncell(Qmf::addEdge_gmap(gp).as_payload()).as_bytes(),
              "arg must be a vertex (dimension0)");
    EXPECT_EQ(error_of([] { Qmf::ncell_of_vyr_value(Value::of_int(1)); }), "illegal use of ncell_of_vyr_value");
    EXPECT_EQ(error_of([] { Qmf::float_of_vyr_value(Value::string("x")); }), "illegal use of float_of_vyr_value");
    // An integer is accepted where a float is wanted, while a string is refused.
    EXPECT_EQ(Qmf::float_of_vyr_value(Value::of_int(3)), 3.0);
}

// Darts just made, sewn together at once, end as sewn one link at a time:
// the same links made and left out, the same dart holding each vertex, the
// same coordinates; and their normal forms found over them alone are those
// the whole map's walk names.  The darts copy the links of a sphere and a
// grid, in a shuffled order; a dart holding no vertex of its own among
// them, links named wrongly, and links at random (a map whose involutions
// do not commute) take the one-by-one ways.  Darts made bare are sewn as
// darts made at the origin, also on a map with embeddings of another
// orbit (one by one).
TEST_F(GmapNative, DartsMadeTogetherAreSewnAndNamedAsOneByOne) {
    SGMapVertex* model = ml_create_gmap();
    ml_new_sphere(model, 5, 3);
    ml_new_square(model, 3, 2, 2);
    std::vector<CDart*> shape;
    for (CDart* d = model->map().getFirstDart(); d != nullptr; d = d->getNext()) shape.push_back(d);
    auto position = [&](CDart* d) {
        // Turns a dart of the model into its place in the list, which is how links are written
        // down so that both maps can use them.
        return static_cast<uint32_t>(std::find(shape.begin(), shape.end(), d) - shape.begin());
    };
    uint32_t seed = 7;
    auto next = [&](uint32_t m) {
        // A fixed seed makes every run use the same shuffle. The arithmetic is unsigned, so it
        // wraps by definition, and the shift drops the low bits, which repeat quickly in such a
        // generator. m must not be 0.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % m;
    };
    // Variant 0 is the plain case, 1 adds a dart without a vertex, 2 leaves a link out when
    // naming, 3 uses random links, 4 makes the darts bare, and 5 does so with edge embeddings
    // switched on.
    for (int variant = 0; variant < 6; ++variant) {
        SGMapVertex* one = ml_create_gmap();
        SGMapVertex* all = ml_create_gmap();
        ml_new_square(one, 2, 1, 2);
        ml_new_square(all, 2, 1, 2);
        // Both maps start from the same normalised square, so the new darts join older ones whose
        // normal forms are already stored.
        ml_norm(one);
        ml_norm(all);
        const bool bare = variant >= 4;
        if (variant == 5) {
            one->map().setOrbitUsed(GMap3d::ORBIT_EDGE);
            all->map().setOrbitUsed(GMap3d::ORBIT_EDGE);
        }
        const size_t n = shape.size();
        std::vector<Dart> a, b;
        for (size_t k = 0; k < n; ++k) {
            const double x = bare ? 0.0 : static_cast<double>(k);
            a.push_back(ml_new_dart(one, x, bare ? 0 : 1, bare ? 0 : 2));
            // In the bare variants one map gets darts at the origin and the other gets bare ones,
            // and the two must still end up alike.
            b.push_back(bare ? ml_new_bare_dart(all) : ml_new_dart(all, x, 1, 2));
        }
        if (variant == 1) {
            a.push_back(dart_of(one->map().addMapDart()));
            b.push_back(dart_of(all->map().addMapDart()));
        }
        std::vector<MadeLink> links;
        if (variant == 3) {
            for (int k = 0; k < 260; ++k) {
                const uint32_t x = next(static_cast<uint32_t>(a.size())), y = next(static_cast<uint32_t>(a.size()));
                if (x != y) links.push_back({x, y, static_cast<int>(next(4))});
            }
        } else {
            // Every link is listed twice, once from each of its darts. The second listing finds
            // the darts taken and is left out, which the size check below relies on.
            for (uint32_t x = 0; x < n; ++x)
                for (int i = 0; i < 4; ++i)
                    if (!shape[x]->isFree(i)) links.push_back({x, position(shape[x]->getAlpha(i)), i});
            // Shuffles from the back: place k - 1 is swapped with one drawn from 0 to k - 1, so a
            // link may also stay where it is.
            for (size_t k = links.size(); k > 1; --k) std::swap(links[k - 1], links[next(static_cast<uint32_t>(k))]);
            if (variant == 1) links.push_back({static_cast<uint32_t>(n), 0, 0});
        }
        std::vector<MadeLink> made_one;
        for (const MadeLink& l : links) {
            // The reference rule: a link is made when both darts are free in that dimension and is
            // otherwise skipped. An earlier link can thus rule out a later one, so both maps must
            // take the list in the same order.
            if (!a[l.a].p->isFree(l.i) || !a[l.b].p->isFree(l.i)) continue;
            ml_sew_made(one, a[l.a], a[l.b], l.i);
            made_one.push_back(l);
        }
        const std::vector<MadeLink> made_all = ml_sew_all_made(all, b, links, bare);
        ASSERT_EQ(made_all.size(), made_one.size());
        // Makes sure that some links were in fact left out, so the skipping has been exercised in
        // this variant.
        ASSERT_LT(made_all.size(), links.size());
        for (size_t k = 0; k < made_all.size(); ++k)
            EXPECT_TRUE(made_all[k].a == made_one[k].a && made_all[k].b == made_one[k].b &&
                        made_all[k].i == made_one[k].i);
        // Darts of different maps have different addresses, so they are compared by their place in
        // each map's own list. A dart outside the list gives -1.
        auto index = [](const std::vector<Dart>& ds, CDart* d) {
            for (size_t k = 0; k < ds.size(); ++k)
                if (ds[k].p == d) return static_cast<long>(k);
            return -1L;
        };
        for (size_t k = 0; k < a.size(); ++k) {
            for (int i = 0; i < 4; ++i) EXPECT_EQ(index(a, a[k].p->getAlpha(i)), index(b, b[k].p->getAlpha(i)));
            // Compares which dart of each vertex carries the embedding. The coordinates alone
            // would not show a vertex held by another dart of the same orbit.
            EXPECT_EQ(a[k].p->isOrbitUsed(GMap3d::ORBIT_VERTEX), b[k].p->isOrbitUsed(GMap3d::ORBIT_VERTEX)) << k;
            // The extra dart of variant 1 sits at index n and was given no vertex, so no
            // coordinates are asked of it.
            if (k < n) {
                EXPECT_EQ(ml_get_coord_from_vertex(Ncell{one, a[k], 0}), ml_get_coord_from_vertex(Ncell{all, b[k], 0}));
            }
        }
        std::vector<MadeLink> named = made_all;
        // Drops a link that was really made, so the list no longer matches the map. The naming has
        // to notice and still give the right oldest darts.
        if (variant == 2) named.pop_back();
        ml_norm(one);
        // One map is normalised as a whole, the other over its new darts alone, and the loop below
        // asks both for every dart in all four dimensions.
        ml_norm_made(all, b, named);
        EXPECT_TRUE(all->norms_valid);
        for (size_t k = 0; k < a.size(); ++k)
            for (int dim = 0; dim < 4; ++dim)
                EXPECT_EQ(index(a, ml_normal_form(Ncell{one, a[k], dim}).dart.p),
                          index(b, ml_normal_form(Ncell{all, b[k], dim}).dart.p))
                    << variant << " " << k << " " << dim;
        EXPECT_EQ(one->map().getNbUsedMarks(), 0);
        EXPECT_EQ(all->map().getNbUsedMarks(), 0);
    }
}

// The count of relinks moves with every change that may change what a walk
// from a dart already there meets, and only with those: new darts linked
// to one another, coordinates and normal forms leave it as it was.
TEST_F(GmapNative, RelinksCountWhatAWalkFromAnOlderDartCanMeet) {
    // A change gets a fresh map and the square on it, and the last field says whether the count
    // must move.
    struct Case {
        const char* what;
        std::function<void(SGMapVertex*, const Ncell&)> change;
        bool relinks;
    };
    const Case cases[] = {
        {"a new dart", [](SGMapVertex* g, const Ncell&) { ml_new_dart(g, 1, 2, 3); }, false},
        {"a bare dart", [](SGMapVertex* g, const Ncell&) { ml_new_bare_dart(g); }, false},
        {"a copied dart", [](SGMapVertex* g, const Ncell& sq) { ml_copy_dart(g, sq.dart); }, false},
        {"new darts sewn to each other",
         [](SGMapVertex* g, const Ncell&) {
             const Dart a = ml_new_dart(g, 0, 0, 0), b = ml_new_dart(g, 1, 0, 0);
             ml_sew_made(g, a, b, 0);
             ml_sew_all_made(g, {ml_new_dart(g, 0, 0, 0), ml_new_dart(g, 0, 1, 0)}, {{0, 1, 1}});
         },
         false},
        {"new cells and shapes",
         [](SGMapVertex* g, const Ncell&) {
             for (int d = 0; d <= 3; ++d) ml_new_ncell(g, d);
             ml_new_polygon(g, 5);
             ml_new_square(g, 2, 2, 2);
             ml_new_sphere(g, 4, 3);
             ml_new_polyline(g, 3);
         },
         false},
        {"coordinates", [](SGMapVertex* g, const Ncell& sq) { ml_set_coord_of_vertex(cell(g, sq.dart.p, 0), 4, 5, 6); },
         false},
        {"normal forms",
         [](SGMapVertex* g, const Ncell& sq) {
             ml_norm(g);
             ml_normal_form(sq);
             ml_qmfy(g);
         },
         false},
        {"a sewing of an old dart",
         [](SGMapVertex* g, const Ncell& sq) { ml_sew(g, sq.dart, ml_new_dart(g, 0, 0, 0), 2); }, true},
        {"a sewing that finds the dart taken",
         [](SGMapVertex* g, const Ncell& sq) { ml_sew(g, sq.dart, ml_new_dart(g, 0, 0, 0), 0); }, false},
        {"an inserted vertex", [](SGMapVertex*, const Ncell& sq) { ml_insert_vertex(Ncell{sq.g, sq.dart, 1}); }, true},
        {"an inserted edge",
         [](SGMapVertex* g, const Ncell& sq) {
             ml_insert_edge(cell(g, sq.dart.p, 0), cell(g, g->map().alpha0101(sq.dart.p), 0));
         },
         true},
        {"an edge created between old vertices",
         [](SGMapVertex* g, const Ncell&) {
             const Ncell a = ml_new_ncell(g, 0), b = ml_new_ncell(g, 0);
             // Takes its own reading after the two vertices exist, so the difference comes from
             // joining them and not from making them.
             const std::uint64_t before = g->relinks;
             ml_create_edge(a, b);
             EXPECT_NE(g->relinks, before);
         },
         true},
        {"a deleted face", [](SGMapVertex*, const Ncell& sq) { ml_delete_ncell(sq); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SGMapVertex* g = ml_create_gmap();
        const Ncell sq = ml_new_polygon(g, 4);
        // Read after the square is built, so that what follows is measured against a dart that is
        // already there.
        const std::uint64_t relinks = g->relinks;
        c.change(g, sq);
        // Asks whether the count differs, not by how much, since one edit may relink several
        // darts.
        EXPECT_EQ(g->relinks != relinks, c.relinks);
    }
}
