// The isomorphism test of unlabelled directed graphs: the canonical form of
// each graph computed by the nauty library, and the two forms compared.
//
// A graph of n vertices numbered 0 .. n-1 is given by its rows: row v lists
// the out-neighbours of v, in any order; a repeated entry means no more
// than a single one, and a vertex listing itself has a loop.  Two graphs
// are isomorphic exactly when their canonical forms under the same options
// are equal.  For two graphs that are not, the sign is a fixed order of
// the pair (of their canonical forms; in the sparse form, first of their
// numbers of distinct arcs): the same for the same pair in every run, and
// flipped when the arguments are swapped.
//
// Two graphs with different numbers of distinct arcs are not isomorphic,
// and answer by those numbers without the library.  Otherwise the library
// is called in one of its two forms, chosen by n and the number of arcs
// alone, so that the sign stays a function of the pair: the dense form (bit
// matrices of n rows of m = ceil(n / 64) words), whose refinement costs n²
// bits a step, for graphs of at least max(kDenseMinDegree, n / 100) arcs
// per vertex and at most kDenseMaxVertices vertices; the sparse form
// (neighbour lists), whose cost grows with the arcs, for the others.  On
// random digraphs each form is up to ten times the faster one on its side
// of that line.  Both run with the library's options for digraphs, the
// default partition and the adjacency invariant: without an invariant, the
// refinement of a digraph sees out-neighbours only, and a graph of 31
// vertices with a few arcs and many vertices without out-neighbours (which
// the refinement cannot tell from one another whatever their in-arcs)
// takes the search minutes.  Ctrl-C stops a long search.
//
// Every piece of working storage is this module's own (std::vector), so
// that a refused allocation becomes Global::Erreur instead of the library's
// exit; what the library allocates for itself is bounded by the size check
// below, made before anything is allocated.  No C++ exception ever crosses
// the library's frames: the library is called only once every check has
// passed.  The library keeps its scratch storage in thread-local variables
// and is only called with the interpreter lock held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Stub_nauty {

using Rows = std::vector<std::span<const int32_t>>;

// The bounds of the dense form.
inline constexpr int kDenseMaxVertices = 16384;
inline constexpr int kDenseMinDegree = 10;
// The working storage that a comparison may need, estimated from n and the
// number of arcs before anything is allocated; beyond it the comparison is
// refused with Global::Erreur.
inline constexpr size_t kMaxWorkingBytes = size_t(1) << 31;

// 0 when the two graphs of n vertices are isomorphic, else -1 or 1.
// Preconditions: both have n rows, and every entry lies in [0, n) (a broken
// one is Global::Failure).  Fails with Global::Erreur when the storage the
// comparison needs exceeds kMaxWorkingBytes or cannot be allocated.
int nauty_compare(int n, const Rows& g1, const Rows& g2);

// Whether the storage of a comparison in that form fits kMaxWorkingBytes.
bool within_limit(bool dense, int n, size_t arcs);
// Whether graphs of n vertices and that many distinct arcs take the dense
// form.
bool dense_form(int n, size_t arcs);
// The two forms, for the tests that check that they agree.
int dense_compare(int n, const Rows& g1, const Rows& g2);
int sparse_compare(int n, const Rows& g1, const Rows& g2);

// Writes one line on standard error announcing the canonical-labelling
// functions; nothing calls it at start-up.
void nauty_stub_usage();

}  // namespace Stub_nauty
