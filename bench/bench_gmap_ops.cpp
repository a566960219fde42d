// The G-map kernel's subdivision and extrusion on large grids of squares
// (with vertices): every face of a 300 x 300 grid triangulated, and every
// face of a 200 x 200 grid extruded along a path of 10 edges, the faces
// sewn to their neighbours and layer to layer (a block of 200 x 200 x 10
// cubes). Only the operation is timed, not the building of the grid.
//
// Counters: the darts before and after, the heap bytes the operation took
// per new dart (darts, vertex embeddings, the pools' bookkeeping; malloc's
// own count), and the process's peak resident size once it is done (the
// benchmarks run in the order below, the smaller first).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <vector>

#include "gmap/kernel/gmap_vertex.h"

using GMap3d::CDart;
using GMap3d::CGMapVertex;
using GMap3d::CVertex;

namespace {

std::size_t heap_in_use() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

double peak_rss_mib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// A side x side grid of squares with a mark on every dart.
int marked_grid(CGMapVertex& map, int side) {
    map.createSquareIMeshed(side, side, 2);
    const int mark = map.getNewMark();
    for (CDart* d = map.getFirstDart(); d != nullptr; d = d->getNext()) map.setMark(d, mark);
    return mark;
}

template <class Operation>
void run(benchmark::State& state, Operation&& operation) {
    const int side = static_cast<int>(state.range(0));
    int before = 0, after = 0, cells = 0;
    double bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* map = new CGMapVertex;
        const int mark = marked_grid(*map, side);
        before = map->getNbDarts();
        const std::size_t heap = heap_in_use();
        state.ResumeTiming();
        cells = operation(*map, mark);
        state.PauseTiming();
        after = map->getNbDarts();
        bytes = static_cast<double>(heap_in_use() - heap) / (after - before);
        delete map;
        state.ResumeTiming();
    }
    state.counters["cells"] = cells;
    state.counters["darts_before"] = before;
    state.counters["darts_after"] = after;
    state.counters["heap_bytes_per_new_dart"] = bytes;
    state.counters["peak_rss_mib"] = peak_rss_mib();
}

void BM_TriangulateGridFaces(benchmark::State& state) {
    run(state, [](CGMapVertex& map, int mark) { return map.triangulateMarkedCells(mark, 2); });
}

void BM_ExtrudeGridAlongPath(benchmark::State& state) {
    run(state, [](CGMapVertex& map, int mark) {
        std::vector<CVertex> steps;
        for (int k = 0; k <= 10; ++k) steps.emplace_back(0.0f, 0.0f, static_cast<float>(k));
        CDart* path = map.createPolyline(steps);
        return map.extrudeByPathMarkedCells(mark, 2, path, true, 0, 0, false, false, nullptr);
    });
}

}  // namespace

BENCHMARK(BM_TriangulateGridFaces)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExtrudeGridAlongPath)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);
