// The Delaunay triangulation of a point set, through the reentrant qhull
// library (libqhull_r), run in process as "qhull d" followed by the text of
// the parameter opt_delaunay.
//
// For n points of dimension d the answer gives every point's Delaunay
// neighbours and, for planar sets when Voronoi data is asked, the Voronoi
// vertices (one per lower Delaunay facet, in the library's facet order) and
// the points whose Voronoi cell is unbounded.  All vertices of one facet
// are neighbours of one another, so a facet the library merged (cocircular
// points) makes all of its vertices mutual neighbours.
//
// Orders the interpreter shows to users, fixed by the library for a given
// version, option text and input:
//   - node i's neighbours, most recently found first: facets in list order,
//     each facet's vertices in the order of its vertex set;
//   - a Voronoi vertex's ids, the reverse of its facet's vertex set.
//
// Every rejection is Global::Erreur "Unexpected error in module stub_del
// at point WHAT", followed on a second line by the first line of the
// library's own diagnosis when there is one; the library's state is freed
// first and the interpreter goes on.  The library is never left to exit
// the process: its error exit is trapped around every call into it, in a
// translation unit of its own written so that the jump crosses no C++
// frame.  Refused before the library is called: more than 179 characters
// of options, an option outside the Q, C, A and R families (outputs, traces
// and files are not the interpreter's to ask for), Voronoi data outside
// the plane, and a coordinate that is not finite (the library would crash
// on it).  Too few points, or points in one hyperplane, are the library's
// to refuse.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Stub_del {

// The longest option text.
inline constexpr size_t kMaxOptions = 179;

struct VoronoiVertex {
    double x = 0, y = 0;
    std::vector<int32_t> ids;  // the facet's vertices, reversed
};

struct Triangulation {
    // Point i's neighbours are neighbours[first[i] .. first[i + 1]).
    std::vector<uint32_t> first;
    std::vector<int32_t> neighbours;
    // With Voronoi data only (else both empty).
    std::vector<VoronoiVertex> vertices;
    std::vector<uint8_t> open;  // one flag per point
};

// The triangulation of the n points whose coordinates are
// coords[i * d .. i * d + d).  Preconditions: coords holds n * d values.
Triangulation delaunay_neighbors(int n, int d, std::span<const double> coords, const std::string& options,
                                 bool with_voronoi);

// The option check alone: Global::Erreur as above for a text refused.
void check_options(const std::string& options);

}  // namespace Stub_del
