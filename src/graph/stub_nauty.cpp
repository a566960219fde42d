#include "graph/stub_nauty.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "core/failure.h"
#include "core/interrupt.h"

// The library's headers define macros (TRUE, FALSE, MIN, MAX, SETWD ...):
// they stay in this file.
#include <nausparse.h>
#include <nautinv.h>
#include <nauty.h>

namespace Stub_nauty {

namespace {

// The callers guarantee the shape; a broken one is a fault of theirs, found
// here before the library could read out of bounds.
void check_shape(int n, const Rows& g) {
    if (n < 0 || g.size() != static_cast<size_t>(n))
        throw Global::Failure(Global::internal_error("Stub_nauty.nauty_compare", "rows and size disagree"));
    for (const auto& row : g)
        for (int32_t w : row)
            if (w < 0 || w >= n)
                throw Global::Failure(Global::internal_error("Stub_nauty.nauty_compare", "a vertex out of range"));
}

// The working storage of one comparison in the given form, in bytes: what
// this module allocates and a generous allowance for the library's own
// scratch arrays (a few dozen ints per vertex and a few sets of m words).
size_t estimate(bool dense, int n, size_t arcs) {
    size_t un = static_cast<size_t>(n);
    size_t m = static_cast<size_t>(SETWORDSNEEDED(n));
    size_t scratch = 64 * un * sizeof(int) + 200 * m * sizeof(setword) + 2 * arcs * sizeof(int);
    if (dense) return 3 * un * m * sizeof(setword) + scratch;
    // Two canonical graphs and one input graph, each with its offsets,
    // degrees and lists.
    return 3 * (un * (sizeof(size_t) + sizeof(int)) + arcs * sizeof(int)) + scratch;
}

}  // namespace

bool within_limit(bool dense, int n, size_t arcs) { return estimate(dense, n, arcs) <= kMaxWorkingBytes; }

namespace {

void check_size(bool dense, int n, size_t arcs) {
    if (!within_limit(dense, n, arcs))
        throw Global::Erreur("isomorphism: the graphs are too large for the canonical labelling (" + std::to_string(n) +
                             " vertices, " + std::to_string(arcs) + " arcs)");
}

[[noreturn]] void out_of_memory() {
    throw Global::Erreur("isomorphism: not enough memory for the canonical labelling");
}

// Called by the library at every node of its search tree: Ctrl-C asks it
// to stop, and once it has returned the interrupt is raised as everywhere.
void watch_interrupt(graph*, int*, int*, int, int, int, int, int, int) {
    if (Gil::on_loop_thread() && Global::interrupt_requested) nauty_kill_request = 1;
}

void check_status(const statsblk& stats) {
    if (stats.errstatus == NAUKILLED) {
        nauty_kill_request = 0;
        Global::poll_interrupt();
    }
    if (stats.errstatus != 0)
        throw Global::Erreur("isomorphism: the canonical labelling failed (nauty status " +
                             std::to_string(stats.errstatus) + ")");
}

int sign_of_words(const std::vector<setword>& a, const std::vector<setword>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
    return 0;
}

// ---- the dense form ----

struct DenseWork {
    int n, m;
    std::vector<setword> g, canon1, canon2, ws;
    std::vector<int> lab, ptn, orbits;
    DenseWork(int n_, int m_)
        : n(n_),
          m(m_),
          g(static_cast<size_t>(m_) * n_),
          canon1(g.size()),
          canon2(g.size()),
          ws(75 * static_cast<size_t>(m_)),
          lab(n_),
          ptn(n_),
          orbits(n_) {}

    // Row v holds the bit of every entry of row v.
    void fill(const std::vector<std::vector<int>>& rows) {
        std::fill(g.begin(), g.end(), setword(0));
        for (int v = 0; v < n; ++v) {
            set* row = GRAPHROW(g.data(), v, m);
            for (int32_t w : rows[static_cast<size_t>(v)]) ADDELEMENT(row, w);
        }
    }

    void canonical(std::vector<setword>& out) {
        DEFAULTOPTIONS_DIGRAPH(opt);
        opt.getcanon = TRUE;
        opt.writeautoms = FALSE;
        opt.writemarkers = FALSE;
        opt.defaultptn = TRUE;
        opt.usernodeproc = watch_interrupt;
        statsblk stats;
        std::fill(ws.begin(), ws.end(), setword(0));
        nauty(g.data(), lab.data(), ptn.data(), nullptr, orbits.data(), &opt, &stats, ws.data(),
              static_cast<int>(ws.size()), m, n, out.data());
        check_status(stats);
    }
};

// ---- the sparse form ----

// A sparse graph whose arrays are vectors of this module.
struct Sparse {
    std::vector<size_t> v;
    std::vector<int> d, e;
    sparsegraph sg;

    Sparse(int n, size_t arcs) : v(static_cast<size_t>(n)), d(static_cast<size_t>(n)), e(arcs) {
        SG_INIT(sg);
        sg.nv = n;
        sg.nde = arcs;
        sg.v = v.data();
        sg.vlen = v.size();
        sg.d = d.data();
        sg.dlen = d.size();
        sg.e = e.data();
        sg.elen = e.size();
    }
    Sparse(const Sparse&) = delete;

    // The arrays must still be ours: a library that had to grow them would
    // have freed them.
    void check_kept() const {
        if (sg.v != v.data() || sg.d != d.data() || sg.e != e.data())
            throw Global::Failure(
                Global::internal_error("Stub_nauty.sparse_compare", "the library replaced the arrays"));
    }
};

// The rows without their repeats, each in increasing order: the sparse
// form takes no multiple arcs, and the number of distinct arcs decides
// before either form runs.
using Simple = std::vector<std::vector<int>>;
Simple simple_rows(const Rows& rows, size_t& arcs) {
    Simple out(rows.size());
    arcs = 0;
    for (size_t v = 0; v < rows.size(); ++v) {
        std::vector<int>& r = out[v];
        r.assign(rows[v].begin(), rows[v].end());
        std::sort(r.begin(), r.end());
        r.erase(std::unique(r.begin(), r.end()), r.end());
        arcs += r.size();
    }
    return out;
}

void fill(Sparse& s, const std::vector<std::vector<int>>& rows) {
    size_t at = 0;
    for (size_t v = 0; v < rows.size(); ++v) {
        s.v[v] = at;
        s.d[v] = static_cast<int>(rows[v].size());
        std::copy(rows[v].begin(), rows[v].end(), s.e.begin() + static_cast<std::ptrdiff_t>(at));
        at += rows[v].size();
    }
}

void canonical(Sparse& in, Sparse& out, std::vector<int>& lab, std::vector<int>& ptn, std::vector<int>& orbits) {
    DEFAULTOPTIONS_SPARSEDIGRAPH(opt);
    opt.getcanon = TRUE;
    opt.defaultptn = TRUE;
    opt.usernodeproc = watch_interrupt;
    statsblk stats;
    sparsenauty(&in.sg, lab.data(), ptn.data(), orbits.data(), &opt, &stats, &out.sg);
    out.check_kept();
    check_status(stats);
    sortlists_sg(&out.sg);
}

// Row by row: the out-degree, then the sorted list.
int compare_sparse(int n, const Sparse& a, const Sparse& b) {
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        if (a.d[i] != b.d[i]) return a.d[i] < b.d[i] ? -1 : 1;
        const int* x = a.e.data() + a.v[i];
        const int* y = b.e.data() + b.v[i];
        for (int k = 0; k < a.d[i]; ++k)
            if (x[k] != y[k]) return x[k] < y[k] ? -1 : 1;
    }
    return 0;
}

// The two forms over simple rows of the same number of arcs.

int dense(int n, const Simple& r1, const Simple& r2) {
    int m = SETWORDSNEEDED(n);
    nauty_check(WORDSIZE, m, n, NAUTYVERSIONID);
    DenseWork w(n, m);
    w.fill(r1);
    w.canonical(w.canon1);
    w.fill(r2);
    w.canonical(w.canon2);
    return sign_of_words(w.canon1, w.canon2);
}

int sparse(int n, size_t arcs, const Simple& r1, const Simple& r2) {
    int m = SETWORDSNEEDED(n);
    nausparse_check(WORDSIZE, m, n, NAUTYVERSIONID);
    std::vector<int> lab(static_cast<size_t>(n)), ptn(lab.size()), orbits(lab.size());
    Sparse in(n, arcs), c1(n, arcs), c2(n, arcs);
    fill(in, r1);
    canonical(in, c1, lab, ptn, orbits);
    fill(in, r2);
    canonical(in, c2, lab, ptn, orbits);
    return compare_sparse(n, c1, c2);
}

enum class Form { Chosen, Dense, Sparse };

int compare(Form form, int n, const Rows& g1, const Rows& g2) {
    check_shape(n, g1);
    check_shape(n, g2);
    if (n == 0) return 0;
    try {
        size_t arcs1 = 0, arcs2 = 0;
        Simple r1 = simple_rows(g1, arcs1);
        Simple r2 = simple_rows(g2, arcs2);
        if (arcs1 != arcs2) return arcs1 < arcs2 ? -1 : 1;
        bool d = form == Form::Chosen ? dense_form(n, arcs1) : form == Form::Dense;
        check_size(d, n, arcs1);
        return d ? dense(n, r1, r2) : sparse(n, arcs1, r1, r2);
    } catch (const std::bad_alloc&) {
        out_of_memory();
    }
}

}  // namespace

bool dense_form(int n, size_t arcs) {
    return n <= kDenseMaxVertices &&
           arcs >= static_cast<size_t>(n) * static_cast<size_t>(std::max(kDenseMinDegree, n / 100));
}

int dense_compare(int n, const Rows& g1, const Rows& g2) { return compare(Form::Dense, n, g1, g2); }
int sparse_compare(int n, const Rows& g1, const Rows& g2) { return compare(Form::Sparse, n, g1, g2); }
int nauty_compare(int n, const Rows& g1, const Rows& g2) { return compare(Form::Chosen, n, g1, g2); }

void nauty_stub_usage() {
    std::fputs("(* canonical labelling of graphs: nauty functions registered *)\n", stderr);
    std::fflush(stderr);
}

}  // namespace Stub_nauty
