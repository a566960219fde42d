// The Delaunay call into qhull: the worked example, the refusals (which must
// leave the process running), and the neighbour lists, Voronoi vertices and
// open flags checked against the library's own command-line tools, which
// link the same library: `qhull d Fv` lists the lower facets' vertices in
// facet order, `qhull v o` the Voronoi vertices and regions, `qhull d Fx`
// the points of the hull.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/failure.h"
#include "graph/stub_del.h"
#include "error_test_support.h"

namespace {

using Stub_del::Triangulation;
using Ints = std::vector<int32_t>;

Ints nb(const Triangulation& t, int i) {
    return Ints(t.neighbours.begin() + t.first[static_cast<size_t>(i)],
                t.neighbours.begin() + t.first[static_cast<size_t>(i) + 1]);
}

using ErrorTest::error_of;

Triangulation run(int d, const std::vector<double>& c, const std::string& opts = "", bool voronoi = false) {
    return Stub_del::delaunay_neighbors(static_cast<int>(c.size()) / d, d, c, opts, voronoi);
}

const std::string kPoint = "Unexpected error in module stub_del at point ";

TEST(StubDel, CornersAndInnerPoint) {
    // Corners (0, 0), (4, 0), (0, 4) and the inner point (1, 1).
    Triangulation t = run(2, {0, 0, 4, 0, 0, 4, 1, 1}, "", true);
    for (int corner = 0; corner < 3; ++corner) {
        Ints l = nb(t, corner);
        std::sort(l.begin(), l.end());
        Ints want;
        for (int j = 0; j < 4; ++j)
            if (j != corner) want.push_back(j);
        EXPECT_EQ(l, want) << "corner " << corner;
    }
    Ints inner = nb(t, 3);
    std::sort(inner.begin(), inner.end());
    EXPECT_EQ(inner, (Ints{0, 1, 2}));
    ASSERT_EQ(t.vertices.size(), 3u);
    for (const auto& v : t.vertices) {
        ASSERT_EQ(v.ids.size(), 3u);
        EXPECT_EQ(std::count(v.ids.begin(), v.ids.end(), 3), 1);
    }
    EXPECT_EQ(t.open, (std::vector<uint8_t>{1, 1, 1, 0}));
}

TEST(StubDel, WithoutVoronoiTheDiagramIsEmpty) {
    Triangulation t = run(2, {0, 0, 4, 0, 0, 4, 1, 1});
    EXPECT_TRUE(t.vertices.empty());
    EXPECT_TRUE(t.open.empty());
    EXPECT_EQ(t.first.size(), 5u);
}

TEST(StubDel, Refusals) {
    const std::vector<double> four = {0, 0, 4, 0, 0, 4, 1, 1};
    EXPECT_EQ(run(2, four, std::string(179, ' ')).first.size(), 5u);
    EXPECT_EQ(error_of([&] { run(2, four, std::string(180, ' ')); }),
              kPoint + "Optional Delaunay argument too long...");
    std::string qs = "Qbb";
    while (qs.size() + 4 <= 179) qs += " Qbb";
    EXPECT_EQ(run(2, four, qs).first.size(), 5u);
    // Traces, outputs and files are refused before the library runs.
    for (const char* o : {"TO /tmp/x", "T4", "Fv", "Qt s", "d", "v", "Pd0"})
        EXPECT_NE(error_of([&] { run(2, four, o); }).find(kPoint + "Delaunay option "), std::string::npos) << o;
    EXPECT_EQ(error_of([&] {
                  run(3, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1}, "", true);
              }),
              kPoint + "You cannot ask for Voronoi informations in dimension <> 2.");
    EXPECT_EQ(error_of([&] { run(2, {0, 0, 4, 0, 0, NAN, 1, 1}); }), kPoint + "a coordinate that is not finite");
    EXPECT_EQ(error_of([&] { run(2, {0, 0, 4, 0, 0, INFINITY, 1, 1}); }), kPoint + "a coordinate that is not finite");
    // The library's own rejections: collinear, too few, cocircular points,
    // a mistyped option.
    std::string lib = kPoint + "call to qh_new_qhull of the qhull library\nQH";
    for (auto [d, pts, opts] : std::vector<std::tuple<int, std::vector<double>, std::string>>{
             {2, {0, 0, 1, 1, 2, 2, 3, 3}, ""},
             {2, {0, 0, 1, 0, 0, 1}, ""},
             {2, {0, 0, 1, 0, 0, 1, 1, 1}, ""},
             {2, four, "Qxyzzy"},
             {2, {}, ""},
             {1, {0, 1}, ""},
         }) {
        std::string e = error_of([&] { run(d, pts, opts); });
        EXPECT_EQ(e.substr(0, lib.size()), lib) << e;
    }
    // The point at infinity of Qz names a vertex outside the input: it is
    // not a point of the graph.
    Triangulation z = run(2, {0, 0, 1, 0, 0, 1, 1, 1, 0.5, 0.5}, "Qz", true);
    EXPECT_EQ(z.open.size(), 5u);
    for (int32_t j : z.neighbours) EXPECT_TRUE(j >= 0 && j < 5);
}

TEST(StubDel, DimensionOneNeighboursAreTheAdjacentPoints) {
    std::vector<double> xs = {5, -2, 9, 0.5, 3, 12, -7};
    Triangulation t = run(1, xs);
    std::vector<int> order(xs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return xs[static_cast<size_t>(a)] < xs[static_cast<size_t>(b)]; });
    for (size_t r = 0; r < order.size(); ++r) {
        std::set<int32_t> want;
        if (r > 0) want.insert(order[r - 1]);
        if (r + 1 < order.size()) want.insert(order[r + 1]);
        Ints got = nb(t, order[r]);
        EXPECT_EQ(std::set<int32_t>(got.begin(), got.end()), want);
        EXPECT_EQ(got.size(), want.size());
    }
}

// ---- the oracle ----

class TempFile {
public:
    TempFile() {
        char name[] = "/tmp/vyr_qhull_XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) {
            close(fd);
            path_ = name;
        }
    }
    ~TempFile() {
        if (!path_.empty()) std::remove(path_.c_str());
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

bool have_qhull() { return std::system("command -v qhull >/dev/null 2>&1") == 0; }

// The tool's output on the points (every coordinate written so that it
// reads back exactly), options fixed by the tests.
std::string tool(const std::string& what, int d, const std::vector<double>& c) {
    TempFile in;
    FILE* f = std::fopen(in.path().c_str(), "w");
    size_t n = c.size() / static_cast<size_t>(d);
    std::fprintf(f, "%d\n%zu\n", d, n);
    for (size_t i = 0; i < n; ++i) {
        for (int k = 0; k < d; ++k) std::fprintf(f, "%.17g ", c[i * static_cast<size_t>(d) + static_cast<size_t>(k)]);
        std::fprintf(f, "\n");
    }
    std::fclose(f);
    std::string cmd = "qhull " + what + " < " + in.path() + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t k;
    while ((k = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, k);
    pclose(p);
    return out;
}

std::vector<Ints> read_lines(std::istringstream& in, size_t count) {
    std::vector<Ints> lines;
    for (size_t i = 0; i < count; ++i) {
        int k;
        in >> k;
        Ints l(static_cast<size_t>(k));
        for (auto& x : l) in >> x;
        lines.push_back(l);
    }
    return lines;
}

// The neighbour lists of the facets of `qhull d OPTS Fv`: each facet, each
// vertex s, each other vertex t prepended to s's list unless already there.
std::vector<Ints> expected_neighbours(size_t n, const std::vector<Ints>& facets) {
    std::vector<Ints> l(n);
    for (const Ints& f : facets)
        for (size_t s = 0; s < f.size(); ++s)
            for (size_t t = 0; t < f.size(); ++t) {
                if (s == t) continue;
                Ints& ls = l[static_cast<size_t>(f[s])];
                if (std::find(ls.begin(), ls.end(), f[t]) == ls.end()) ls.insert(ls.begin(), f[t]);
            }
    return l;
}

void check_against_tool(int d, const std::vector<double>& c, const std::string& opts, bool voronoi) {
    size_t n = c.size() / static_cast<size_t>(d);
    Triangulation t = run(d, c, opts, voronoi);
    std::istringstream fv(tool("d " + opts + " Fv", d, c));
    size_t nf = 0;
    fv >> nf;
    std::vector<Ints> facets = read_lines(fv, nf);
    ASSERT_GT(nf, 0u);
    std::vector<Ints> want = expected_neighbours(n, facets);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(nb(t, static_cast<int>(i)), want[i]) << "point " << i << " " << opts;
    if (!voronoi) return;

    ASSERT_EQ(t.vertices.size(), nf);
    for (size_t k = 0; k < nf; ++k) {
        Ints rev(facets[k].rbegin(), facets[k].rend());
        EXPECT_EQ(t.vertices[k].ids, rev);
    }
    std::istringstream vo(tool("v " + opts + " o", d, c));
    size_t dim, nv, np, one;
    vo >> dim >> nv >> np >> one;
    ASSERT_EQ(nv, nf + 1);
    double ix, iy;
    vo >> ix >> iy;  // the vertex at infinity
    for (size_t k = 0; k < nf; ++k) {
        double x, y;
        vo >> x >> y;
        EXPECT_NEAR(t.vertices[k].x, x, 1e-9 * (1 + std::fabs(x)));
        EXPECT_NEAR(t.vertices[k].y, y, 1e-9 * (1 + std::fabs(y)));
    }
    std::vector<Ints> regions = read_lines(vo, np);
    for (size_t i = 0; i < n; ++i) {
        bool unbounded = std::count(regions[i].begin(), regions[i].end(), 0) > 0;
        EXPECT_EQ(t.open[i] != 0, unbounded) << "point " << i;
    }
    std::istringstream fx(tool("d " + opts + " Fx", d, c));
    size_t nx;
    fx >> nx;
    std::set<int32_t> hull;
    for (size_t i = 0; i < nx; ++i) {
        int32_t x;
        fx >> x;
        hull.insert(x);
    }
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(t.open[i] != 0, hull.count(static_cast<int32_t>(i)) > 0) << i;
}

TEST(StubDel, AgreesWithTheLibrarysTools) {
    if (!have_qhull()) GTEST_SKIP() << "qhull (package qhull-bin) is not installed";
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-10, 10);
    auto random_points = [&](int d, size_t n) {
        std::vector<double> c(n * static_cast<size_t>(d));
        for (double& x : c) x = u(gen);
        return c;
    };
    for (int round = 0; round < 6; ++round) {
        check_against_tool(2, random_points(2, 40 + 30 * static_cast<size_t>(round)), "", true);
        check_against_tool(2, random_points(2, 60), round % 2 ? "Qt" : "Qbb", true);
        check_against_tool(3, random_points(3, 50), "", false);
        check_against_tool(4, random_points(4, 40), "", false);
    }
    // Integer grids: cocircular points that the library merges into facets
    // of four vertices (without Qt), and duplicate points.
    std::vector<double> grid;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 7; ++j) grid.insert(grid.end(), {double(i), double(j)});
    check_against_tool(2, grid, "", true);
    check_against_tool(2, grid, "Qt", true);
    std::vector<double> dup = grid;
    dup.insert(dup.end(), {3, 3, 5, 2});
    check_against_tool(2, dup, "", true);
    check_against_tool(2, random_points(2, 50), "QJ", true);
}

TEST(StubDel, MergedFacetsStayLinear) {
    // A regular polygon of k cocircular points bounding an empty circle is
    // one facet of k vertices: every vertex is a neighbour of all the
    // others, found without a quadratic scan per candidate.
    const int k = 3000;
    std::vector<double> c;
    for (int i = 0; i < k; ++i) {
        double a = 2 * M_PI * i / k;
        c.insert(c.end(), {std::cos(a), std::sin(a)});
    }
    c.insert(c.end(), {3, 3, -3, 3, 0, -4});
    Triangulation t = run(2, c);
    size_t most = 0;
    for (int i = 0; i < k; ++i) most = std::max(most, nb(t, i).size());
    EXPECT_GE(most, static_cast<size_t>(k / 2));
}

}  // namespace
