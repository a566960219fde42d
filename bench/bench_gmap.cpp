// The G-map layer on a 200 x 200 grid of squares (320 000 darts): building
// it square by square and sewing the squares together, building it as one
// meshed square, and the Moka round trip (save, load into an empty map).
//
// Counters: darts, the heap bytes the map holds per dart (darts, vertex
// embeddings and the pool's bookkeeping, from malloc's own count), the Moka
// file's bytes per dart, and the process's peak resident size.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gmap/native/stub_gmap_ml.h"

using namespace Stub_gmap_ml;
using GMap3d::CDart;
using GMap3d::CVertex;

namespace {

constexpr int kSide = 200;

std::size_t heap_in_use() { return mallinfo2().uordblks; }

double peak_rss_mib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// kSide x kSide squares with a vertex at each corner, each 2-sewn (with its
// embeddings grouped) to its left and lower neighbours.
SGMapVertex* sewn_grid() {
    SGMapVertex* g = ml_create_gmap();
    GMap3d::CGMapVertex& m = g->map();
    std::vector<CDart*> s(static_cast<std::size_t>(kSide) * kSide * 8);
    auto sq = [&](int i, int j) { return &s[(static_cast<std::size_t>(i) * kSide + j) * 8]; };
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j) {
            CDart* d = m.createTopoSquare();
            CDart** q = sq(i, j);
            for (int k = 0; k < 8; ++k) {
                q[k] = d;
                d = k % 2 == 0 ? d->getAlpha0() : d->getAlpha1();
            }
            const float x = static_cast<float>(i), y = static_cast<float>(j);
            m.setVertex(q[0], CVertex(x, y, 0));
            m.setVertex(q[1], CVertex(x + 1, y, 0));
            m.setVertex(q[3], CVertex(x + 1, y + 1, 0));
            m.setVertex(q[5], CVertex(x, y + 1, 0));
        }
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j) {
            if (i > 0) m.sew2(sq(i, j)[7], sq(i - 1, j)[2]);
            if (j > 0) m.sew2(sq(i, j)[0], sq(i, j - 1)[5]);
        }
    g->changed();
    return g;
}

std::string temp_file() { return "/tmp/vyr-bench-gmap-" + std::to_string(::getpid()) + ".moka"; }

void BM_GridSquareBySquare(benchmark::State& state) {
    std::size_t bytes = 0;
    int darts = 0;
    for (auto _ : state) {
        const std::size_t before = heap_in_use();
        SGMapVertex* g = sewn_grid();
        bytes = heap_in_use() - before;
        darts = g->map().getNbDarts();
        state.PauseTiming();
        ml_delete_gmap(g);
        state.ResumeTiming();
    }
    state.counters["darts"] = darts;
    state.counters["heap_bytes_per_dart"] = static_cast<double>(bytes) / darts;
    state.counters["peak_rss_MiB"] = peak_rss_mib();
}
BENCHMARK(BM_GridSquareBySquare)->Unit(benchmark::kMillisecond);

void BM_GridMeshedSquare(benchmark::State& state) {
    int darts = 0;
    for (auto _ : state) {
        SGMapVertex* g = ml_create_gmap();
        ml_new_square(g, kSide, kSide, 2);
        darts = g->map().getNbDarts();
        state.PauseTiming();
        ml_delete_gmap(g);
        state.ResumeTiming();
    }
    state.counters["darts"] = darts;
    state.counters["peak_rss_MiB"] = peak_rss_mib();
}
BENCHMARK(BM_GridMeshedSquare)->Unit(benchmark::kMillisecond);

void BM_MokaSave(benchmark::State& state) {
    SGMapVertex* g = sewn_grid();
    const std::string file = temp_file();
    long size = 0;
    for (auto _ : state) ml_save_moka(g, file);
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        size = std::ftell(f);
        std::fclose(f);
    }
    std::remove(file.c_str());
    state.counters["file_bytes_per_dart"] = static_cast<double>(size) / g->map().getNbDarts();
    ml_delete_gmap(g);
}
BENCHMARK(BM_MokaSave)->Unit(benchmark::kMillisecond);

void BM_MokaLoad(benchmark::State& state) {
    SGMapVertex* g = sewn_grid();
    const std::string file = temp_file();
    ml_save_moka(g, file);
    ml_delete_gmap(g);
    std::size_t volumes = 0;
    for (auto _ : state) {
        SGMapVertex* h = ml_create_gmap();
        volumes = ml_load_moka(h, file).size();
        state.PauseTiming();
        ml_delete_gmap(h);
        state.ResumeTiming();
    }
    std::remove(file.c_str());
    state.counters["volumes"] = static_cast<double>(volumes);
    state.counters["peak_rss_MiB"] = peak_rss_mib();
}
BENCHMARK(BM_MokaLoad)->Unit(benchmark::kMillisecond);

// Save then load into an empty map, as a program does to copy a map
// through a file.
void BM_MokaRoundTrip(benchmark::State& state) {
    SGMapVertex* g = sewn_grid();
    const std::string file = temp_file();
    for (auto _ : state) {
        ml_save_moka(g, file);
        SGMapVertex* h = ml_create_gmap();
        benchmark::DoNotOptimize(ml_load_moka(h, file));
        state.PauseTiming();
        ml_delete_gmap(h);
        state.ResumeTiming();
    }
    std::remove(file.c_str());
    ml_delete_gmap(g);
    state.counters["peak_rss_MiB"] = peak_rss_mib();
}
BENCHMARK(BM_MokaRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace
