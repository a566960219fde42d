#include "graph/stub_del.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/global.h"

// The library's headers come last: they define macros (True, False, qh_...)
// that nothing above should see.
#include <libqhull_r/qhull_ra.h>

namespace Stub_del {

namespace {

[[noreturn]] void fail(const std::string& point, const std::string& diagnosis = {}) {
    std::string msg = "Unexpected error in module stub_del at point " + point;
    if (!diagnosis.empty()) msg += "\n" + diagnosis;
    throw Global::Erreur(msg);
}

// ---- the library call, in C style ----
//
// Everything from here to the end of run_qhull is plain C: the library's
// error exit longjmps into run_qhull's frame, so no object with a
// destructor may live there, and everything the walk gathers goes to
// malloc'd blocks that the C++ side takes over afterwards.

enum Status {
    kOk = 0,
    kNewQhull,      // qh_new_qhull refused the input or the options
    kLibrary,       // a later library call failed (its error exit was taken)
    kFree,          // freeing the hull failed; its memory is left
    kNoMemory,      // a block of the walk could not be allocated
    kBadId,         // a lower facet named a point outside the input
    kBadDimension,  // the hull of a planar triangulation was not 3-dimensional
    kNoCentre,      // a lower facet without its Voronoi centre
};

// A growable block of int32_t or double, C style.
struct Block {
    void* data;
    size_t size, cap;
};

int block_push(Block* b, const void* x, size_t width) {
    if (b->size == b->cap) {
        size_t cap = b->cap ? 2 * b->cap : 1024;
        void* p = realloc(b->data, cap * width);
        if (!p) return 0;
        b->data = p;
        b->cap = cap;
    }
    memcpy(static_cast<char*>(b->data) + b->size * width, x, width);
    ++b->size;
    return 1;
}

struct Raw {
    int status;
    Block facet_first;    // uint32_t: the start of each lower facet in ids
    Block ids;            // int32_t: the facets' vertices, in vertex-set order
    Block centres;        // double: x, y of each lower facet (Voronoi only)
    unsigned char* open;  // n flags (Voronoi only)
    long leaked_bytes, leaked_pieces;
};

// Walks the facets of a built hull: lower facets give their vertices (and
// centres), upper ones, with Voronoi data, the open flags.
void walk_facets(qhT* qh, Raw* r, int n, int voronoi) {
    facetT* facet;
    vertexT *vertex, **vertexp;
    FORALLfacets {
        if (!facet->upperdelaunay) {
            uint32_t start = static_cast<uint32_t>(r->ids.size);
            if (!block_push(&r->facet_first, &start, sizeof start)) {
                r->status = kNoMemory;
                return;
            }
            FOREACHvertex_(facet->vertices) {
                int32_t id = qh_pointid(qh, vertex->point);
                // The point at infinity that option Qz adds is no point
                // of the input: joggled (QJ), it can reach a lower facet.
                if (qh->ATinfinity && id == qh->num_points - 1) continue;
                if (id < 0 || id >= n) {
                    r->status = kBadId;
                    return;
                }
                if (!block_push(&r->ids, &id, sizeof id)) {
                    r->status = kNoMemory;
                    return;
                }
            }
            if (voronoi) {
                if (!facet->center) {
                    r->status = kNoCentre;
                    return;
                }
                if (!block_push(&r->centres, &facet->center[0], sizeof(double)) ||
                    !block_push(&r->centres, &facet->center[1], sizeof(double))) {
                    r->status = kNoMemory;
                    return;
                }
            }
        } else if (voronoi) {
            // The point at infinity of option Qz is not a point of the input.
            FOREACHvertex_(facet->vertices) {
                int id = qh_pointid(qh, vertex->point);
                if (id >= 0 && id < n) r->open[id] = 1;
            }
        }
    }
}

// One run of the library over the n points of dimension d; the hull is
// freed before returning.  coords stays the caller's and must outlive the
// call; cmd is the mutable command text.
void run_qhull(Raw* r, int n, int d, double* coords, char* cmd, int voronoi, FILE* errfile) {
    qhT qh_qh;
    qhT* qh = &qh_qh;
    qh_zero(qh, errfile);
    // qh_new_qhull traps its own errors.
    if (qh_new_qhull(qh, d, n, coords, False, cmd, nullptr, errfile) != 0) {
        r->status = kNewQhull;
    } else {
        qh->NOerrexit = False;
        if (setjmp(qh->errexit) == 0) {
            if (voronoi && qh->hull_dim != 3) r->status = kBadDimension;
            else {
                if (voronoi) qh_setvoronoi_all(qh);
                walk_facets(qh, r, n, voronoi);
            }
        } else {
            r->status = kLibrary;
        }
        qh->NOerrexit = True;
    }
    qh->NOerrexit = False;
    if (setjmp(qh->errexit) == 0) {
        int curlong = 0, totlong = 0;
        qh_freeqhull(qh, !qh_ALL);
        qh_memfreeshort(qh, &curlong, &totlong);
        r->leaked_bytes = totlong;
        r->leaked_pieces = curlong;
    } else if (r->status == kOk) {
        r->status = kFree;
    }
    qh->NOerrexit = True;
}

// ---- back in C++ ----

// The library's diagnosis, captured from its error file.
class ErrorFile {
public:
    ErrorFile() : f_(open_memstream(&buf_, &len_)) {}
    ~ErrorFile() {
        if (f_) std::fclose(f_);
        std::free(buf_);
    }
    ErrorFile(const ErrorFile&) = delete;
    ErrorFile& operator=(const ErrorFile&) = delete;
    // The file to give the library (standard error when no memory stream
    // could be opened).
    FILE* file() { return f_ ? f_ : stderr; }
    std::string text() {
        if (!f_) return {};
        std::fflush(f_);
        return std::string(buf_, len_);
    }

private:
    char* buf_ = nullptr;
    size_t len_ = 0;
    FILE* f_;
};

std::string first_line(const std::string& s) {
    size_t b = s.find_first_not_of("\n");
    if (b == std::string::npos) return {};
    size_t e = s.find('\n', b);
    return s.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

// Owns the blocks of a Raw.
struct RawOwner {
    Raw r{};
    ~RawOwner() {
        std::free(r.facet_first.data);
        std::free(r.ids.data);
        std::free(r.centres.data);
        std::free(r.open);
    }
};

template <class T>
const T* as(const Block& b) {
    return static_cast<const T*>(b.data);
}

// Every vertex of a facet a neighbour of every other: node s receives the
// vertices t != s of each of its facets in order, facets in list order, and
// keeps the first occurrence of each; its list is that order reversed (the
// most recently found first).  A stamp per node keeps the test linear in
// the number of candidates, even for a facet of k merged vertices, which
// gives each of them k - 1.
void build_neighbours(int n, const Raw& r, Triangulation& out) {
    const uint32_t* ff = as<uint32_t>(r.facet_first);
    const int32_t* ids = as<int32_t>(r.ids);
    size_t nf = r.facet_first.size, total = r.ids.size;
    auto facet_end = [&](size_t f) { return f + 1 < nf ? ff[f + 1] : static_cast<uint32_t>(total); };

    std::vector<uint32_t> count(static_cast<size_t>(n) + 1, 0);
    for (size_t f = 0; f < nf; ++f) {
        uint32_t k = facet_end(f) - ff[f];
        for (uint32_t s = ff[f]; s < facet_end(f); ++s) count[static_cast<size_t>(ids[s])] += k - 1;
    }
    std::vector<uint32_t> at(static_cast<size_t>(n) + 1, 0);
    for (int i = 0; i < n; ++i)
        at[static_cast<size_t>(i) + 1] = at[static_cast<size_t>(i)] + count[static_cast<size_t>(i)];
    std::vector<int32_t> cand(at[static_cast<size_t>(n)]);
    std::vector<uint32_t> fill(at.begin(), at.end() - 1);
    for (size_t f = 0; f < nf; ++f)
        for (uint32_t s = ff[f]; s < facet_end(f); ++s)
            for (uint32_t t = ff[f]; t < facet_end(f); ++t)
                if (t != s) cand[fill[static_cast<size_t>(ids[s])]++] = ids[t];

    std::vector<int32_t> stamp(static_cast<size_t>(n), -1);
    out.first.assign(static_cast<size_t>(n) + 1, 0);
    out.neighbours.clear();
    out.neighbours.reserve(cand.size() / 2 + 1);
    for (int i = 0; i < n; ++i) {
        size_t begin = out.neighbours.size();
        for (uint32_t c = at[static_cast<size_t>(i)]; c < at[static_cast<size_t>(i) + 1]; ++c) {
            int32_t t = cand[c];
            if (stamp[static_cast<size_t>(t)] == i) continue;
            stamp[static_cast<size_t>(t)] = i;
            out.neighbours.push_back(t);
        }
        std::reverse(out.neighbours.begin() + static_cast<std::ptrdiff_t>(begin), out.neighbours.end());
        out.first[static_cast<size_t>(i) + 1] = static_cast<uint32_t>(out.neighbours.size());
    }
}

void build_voronoi(int n, const Raw& r, Triangulation& out) {
    const uint32_t* ff = as<uint32_t>(r.facet_first);
    const int32_t* ids = as<int32_t>(r.ids);
    const double* c = as<double>(r.centres);
    size_t nf = r.facet_first.size;
    out.vertices.resize(nf);
    for (size_t f = 0; f < nf; ++f) {
        uint32_t end = f + 1 < nf ? ff[f + 1] : static_cast<uint32_t>(r.ids.size);
        VoronoiVertex& v = out.vertices[f];
        v.x = c[2 * f];
        v.y = c[2 * f + 1];
        v.ids.assign(ids + ff[f], ids + end);
        std::reverse(v.ids.begin(), v.ids.end());
    }
    out.open.assign(r.open, r.open + n);
}

}  // namespace

void check_options(const std::string& options) {
    if (options.size() > kMaxOptions) fail("Optional Delaunay argument too long...");
    size_t i = 0;
    while (i < options.size()) {
        char c = options[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < options.size() && options[j] != ' ' && options[j] != '\t') ++j;
        std::string word = options.substr(i, j - i);
        bool printable = true;
        for (char x : word) printable = printable && x > ' ' && x < 127;
        if (!printable || std::strchr("QCAR", word[0]) == nullptr)
            fail("Delaunay option " + word + " refused (only the Q, C, A and R options are allowed)");
        i = j;
    }
}

Triangulation delaunay_neighbors(int n, int d, std::span<const double> coords, const std::string& options,
                                 bool with_voronoi) {
    check_options(options);
    if (with_voronoi && d != 2) fail("You cannot ask for Voronoi informations in dimension <> 2.");
    if (n < 0 || d < 1 || coords.size() != static_cast<size_t>(n) * static_cast<size_t>(d))
        throw Global::Erreur(Global::internal_error("Stub_del.delaunay_neighbors", "bad point block"));
    for (double x : coords)
        if (!std::isfinite(x)) fail("a coordinate that is not finite");

    // The library reads the block in place and never writes it.  An empty
    // input still gets a block: the library takes a null one for "no input
    // yet" and answers success without a hull.
    std::vector<double> block(coords.begin(), coords.end());
    if (block.empty()) block.push_back(0.0);
    std::string cmd = "qhull d " + options;
    std::vector<char> cmdbuf(cmd.begin(), cmd.end());
    cmdbuf.push_back('\0');

    ErrorFile err;
    RawOwner raw;
    if (with_voronoi) {
        raw.r.open = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(n) + 1, 1));
        if (!raw.r.open) throw Global::Erreur("Stub_del: out of memory");
    }
    run_qhull(&raw.r, n, d, block.data(), cmdbuf.data(), with_voronoi ? 1 : 0, err.file());

    std::string diagnosis = err.text();
    switch (raw.r.status) {
        case kOk: break;
        case kNewQhull: fail("call to qh_new_qhull of the qhull library", first_line(diagnosis));
        case kLibrary: fail("a call into the qhull library", first_line(diagnosis));
        case kFree: fail("the release of the qhull library's memory", first_line(diagnosis));
        case kNoMemory: throw Global::Erreur("Unexpected error in module stub_del at point out of memory");
        case kBadId:
            throw Global::Erreur(
                Global::internal_error("Stub_del", "a Delaunay facet names a point outside the input"));
        case kBadDimension:
            throw Global::Erreur(Global::internal_error("Stub_del", "the hull of planar points is not 3-dimensional"));
        case kNoCentre:
            throw Global::Erreur(Global::internal_error("Stub_del", "a Delaunay facet without its Voronoi centre"));
    }
    // The library's warnings on accepted input still reach the user.
    if (!diagnosis.empty()) {
        Global::flush_all();
        std::fputs(diagnosis.c_str(), stderr);
        std::fflush(stderr);
    }
    if (raw.r.leaked_bytes || raw.r.leaked_pieces)
        std::fprintf(stderr, "qhull internal warning (main): did not free %ld bytes of long memory (%ld pieces)\n",
                     raw.r.leaked_bytes, raw.r.leaked_pieces);

    Triangulation out;
    build_neighbours(n, raw.r, out);
    if (with_voronoi) build_voronoi(n, raw.r, out);
    return out;
}

}  // namespace Stub_del
