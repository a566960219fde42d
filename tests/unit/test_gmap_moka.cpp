// Moka files of every map a program can build: random maps made by the
// creating, copying, sewing and editing primitives are saved and loaded
// back, and the map read is the map written (darts and sewing, vertex
// coordinates, cells, surface names); and loading from a FIFO, which
// leaves the interpreter lock to other threads while it waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/failure.h"
#include "core/gil.h"
#include "gmap/native/stub_gmap.h"
#include "gmap/native/stub_gmap_ml.h"
#include "system_test_support.h"

using namespace Stub_gmap_ml;
using GMap3d::CDart;

namespace {

class GmapMoka : public ::testing::Test {
protected:
    void SetUp() override { SystemTest::start_once(); }
};

// A fresh directory for the test's files, removed with them.
class TempDir {
public:
    TempDir() {
        char t[] = "/tmp/vyr-moka-XXXXXX";
        path_ = ::mkdtemp(t);
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<CDart*> darts(SGMapVertex* g) {
    std::vector<CDart*> r;
    for (CDart* d = g->map().getFirstDart(); d; d = d->getNext()) r.push_back(d);
    return r;
}

// The map as the file sees it: for each dart in list order, the indices of
// its four images, the coordinates of its vertex and the name of the
// surface of its component; and the numbers of cells.
struct Shape {
    std::vector<std::array<size_t, 4>> alpha;
    std::vector<std::optional<std::array<double, 3>>> coords;  // none: the orbit has no vertex
    std::vector<std::string> surfaces;
    std::array<int, 6> cells{};
    bool operator==(const Shape&) const = default;
};

Shape shape(SGMapVertex* g, bool reversed) {
    std::vector<CDart*> ds = darts(g);
    if (reversed) std::reverse(ds.begin(), ds.end());
    std::map<const CDart*, size_t> index;
    for (size_t k = 0; k < ds.size(); ++k) index[ds[k]] = k;
    Shape s;
    for (CDart* d : ds) {
        std::array<size_t, 4> a{};
        for (int i = 0; i < 4; ++i) a[static_cast<size_t>(i)] = index.at(d->getAlpha(i));
        s.alpha.push_back(a);
        const auto* v = g->map().findVertex(d);
        if (v) s.coords.push_back(std::array<double, 3>{v->getX(), v->getY(), v->getZ()});
        else s.coords.emplace_back();
        s.surfaces.push_back(ml_get_surface_name(Ncell{g, dart_of(d), 3}));
    }
    g->map().countCells(0, &s.cells[0], &s.cells[1], &s.cells[2], &s.cells[3], &s.cells[4], &s.cells[5]);
    return s;
}

// How many darts hold a vertex in each vertex orbit, at most: the loader
// accepts one.
int owners_per_vertex(SGMapVertex* g) {
    int most = 0;
    for (CDart* d : darts(g)) {
        int n = 0;
        for (CDart* x : darts(g))
            if (x->getAttribute(GMap3d::ORBIT_VERTEX, GMap3d::ATTRIBUTE_VERTEX) &&
                g->map().isSameOrbit(d, x, GMap3d::ORBIT_VERTEX))
                ++n;
        most = std::max(most, n);
    }
    return most;
}

// Random maps: each step calls one primitive on random cells of the map;
// refusals (cells of the wrong kind, already sewn darts) are part of the
// game and change nothing.
class Builder {
public:
    Builder(unsigned seed, const TempDir& dir) : gen_(seed), dir_(dir), g_(ml_create_gmap()) {}
    SGMapVertex* map() const { return g_; }

    void step() {
        const int what = pick(17);
        try {
            run(what);
            if (!broken_ && !g_->map().checkTopology()) {
                broken_ = true;
                ADD_FAILURE() << "step " << what << " broke the map";
            }
        } catch (const Stub_gmap::LayerError&) {
        } catch (const Global::Erreur& e) {
            ADD_FAILURE() << "step " << what << ": " << e.msg;
        } catch (const Global::Failure& e) {
            ADD_FAILURE() << "step " << what << ": " << e.text;
        }
    }

private:
    int pick(int n) { return static_cast<int>(gen_() % static_cast<unsigned>(n)); }

    // A random cell of dimension dim, or none in an empty map.
    bool some(int dim, Ncell& c) {
        std::vector<CDart*> ds = darts(g_);
        if (ds.empty()) return false;
        c = Ncell{g_, dart_of(ds[static_cast<size_t>(pick(static_cast<int>(ds.size())))]), dim};
        return true;
    }

    void run(int what) {
        Ncell a, b, c, d;
        switch (what) {
            case 0: ml_new_ncell(g_, pick(4)); break;
            case 1: ml_new_polygon(g_, 3 + pick(4)); break;
            case 2: ml_new_polyline(g_, 1 + pick(4)); break;
            case 3: ml_new_square(g_, 1 + pick(3), 1 + pick(3), pick(3)); break;
            case 4: ml_new_sphere(g_, 3 + pick(3), 1 + pick(2)); break;
            case 5:
                if (some(0, a)) ml_set_coord_of_vertex(a, pick(9), pick(9) - 4, 0.5 * pick(5));
                break;
            case 6:
                if (some(1, a)) ml_insert_vertex(a);
                break;
            case 7:
                if (some(0, a) && some(0, b)) ml_insert_edge(a, b);
                break;
            case 8:
                if (some(0, a) && some(0, b)) ml_create_edge(a, b);
                break;
            case 9:
                if (some(0, a) && some(0, b) && some(0, c) && some(0, d)) ml_create_face({{a, b}, {c, d}}, 2);
                break;
            case 10:
                if (some(pick(3), a)) ml_remove_ncell(a);
                break;
            case 11:
                if (some(1 + pick(2), a)) ml_delete_ncell(a);
                break;
            case 12: {
                Ncell f1 = ml_new_polygon(g_, 4), f2 = ml_new_polygon(g_, 4);
                CDart* x = f1.dart.p;
                CDart* y = f2.dart.p;
                ml_glue2FacesBy4Verteces({{{f1, f2},
                                           {Ncell{g_, dart_of(x), 0}, Ncell{g_, dart_of(y), 0}},
                                           {Ncell{g_, dart_of(x->getAlpha0()), 0}, Ncell{g_, dart_of(y->getAlpha0()), 0}}}});
                break;
            }
            case 13: {
                SGMapVertex* copy = ml_copy_gmap(g_);
                g_ = copy;
                break;
            }
            case 14: {
                const std::string f = dir_.file("step.moka");
                ml_save_moka(g_, f);
                ml_load_moka(g_, f);
                break;
            }
            case 15: {
                // The darts of one random cell left out, the others copied
                // into a new map, as patches do.
                SGMapVertex* to = ml_create_gmap();
                const int m = ml_get_new_mark(g_);
                if (some(pick(4), a)) ml_mark_ncell(a, m);
                const int k = ml_copy_notmarked_dart(g_, to, m);
                ml_free_directinfo(g_, k);
                if (some(pick(4), a)) ml_unmark_ncell(Ncell{g_, a.dart, 3}, m);
                for (CDart* x : darts(g_)) g_->map().unsetMark(x, m);
                ml_free_mark(g_, m);
                g_ = to;
                break;
            }
            case 16: {
                // Two new darts sewn, their vertices merged when they meet.
                Dart x = ml_new_dart(g_, pick(5), pick(5), 0);
                Dart y = ml_new_dart(g_, pick(5), pick(5), 1);
                ml_sew(g_, x, y, pick(4));
                break;
            }
        }
    }

    std::mt19937 gen_;
    const TempDir& dir_;
    SGMapVertex* g_;
    bool broken_ = false;
};

TEST_F(GmapMoka, EveryBuiltMapIsLoadedBackAsItWasSaved) {
    TempDir dir;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        Builder b(seed, dir);
        for (int i = 0; i < 12; ++i) b.step();
        SGMapVertex* g = b.map();
        EXPECT_LE(owners_per_vertex(g), 1);
        const std::string f = dir.file("map.moka");
        ml_save_moka(g, f);
        SGMapVertex* back = ml_create_gmap();
        try {
            ml_load_moka(back, f);
        } catch (const Stub_gmap::LayerError& e) {
            ADD_FAILURE() << e.msg;
            continue;
        }
        const Shape written = shape(g, false), read = shape(back, true);
        EXPECT_EQ(read.alpha, written.alpha);
        EXPECT_EQ(read.coords, written.coords);
        EXPECT_EQ(read.surfaces, written.surfaces);
        EXPECT_EQ(read.cells, written.cells);
    }
}

// Loading from a FIFO waits for the writer without the interpreter lock: a
// playing stream (here another thread taking the lock) goes on meanwhile.
TEST_F(GmapMoka, LoadingFromAFifoLetsStreamsRun) {
    TempDir dir;
    SGMapVertex* src = ml_create_gmap();
    ml_new_polygon(src, 3);
    ml_save_moka(src, dir.file("tri.moka"));
    std::string text;
    {
        std::FILE* f = std::fopen(dir.file("tri.moka").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
        std::fclose(f);
    }
    const std::string fifo = dir.file("map.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    std::atomic<bool> opened{false}, ran{false};
    bool ran_before_data = false;
    std::thread stream([&] {
        while (!opened.load()) std::this_thread::yield();
        Gil::acquire();
        ran = true;
        Gil::release();
    });
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);  // meets the load's open
        opened = true;
        // The data comes once the other thread has had the lock; a load that
        // kept it would wait here, so the wait is bounded.
        for (int i = 0; i < 20000 && !ran.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ran_before_data = ran.load();
        EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
    });
    SGMapVertex* g = ml_create_gmap();
    Gil::acquire();
    const std::vector<Ncell> volumes = ml_load_moka(g, fifo);
    Gil::release();
    writer.join();
    stream.join();
    EXPECT_TRUE(ran_before_data);
    EXPECT_EQ(volumes.size(), 1u);
    EXPECT_EQ(shape(g, true), shape(src, false));
}

}  // namespace
