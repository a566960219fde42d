// Delaunay graphs (kind del): collections whose elements stand at positions
// computed from their values by the function of their type, two elements
// being neighbours when their positions are joined by an edge of the
// Delaunay triangulation of all positions.  Planar types may also carry
// the Voronoi diagram of the positions.
//
// The module keeps the registry of Delaunay definitions (one per user
// type, never replaced nor removed), turns values into positions, builds
// graph values through the native call (graph/stub_del.h), and gives the
// plane geometry of the Voronoi cell areas.
//
// The contents of a del value (read by the abstract chains built from a
// Delaunay graph, and by the proximity graphs' joins):
//   - node i: values[i] (Core_graph_generique::Graph::deco), its position
//     pos(i) (dim coordinates), its neighbours vois(i), most recently found
//     first;
//   - with Voronoi data (planar types that ask for it): vertices, one per
//     lower Delaunay facet (centre x, y and the facet's node indices), and
//     one open flag per node, true for a node whose Voronoi cell is
//     unbounded; both empty otherwise.
// Graph values are immutable: every change builds a new graph and
// triangulates again.  Only the empty graph has fewer than three nodes.
//
// Failures are Global::Erreur with the texts below; the native call's
// rejections are its own (graph/stub_del.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/type.h"
#include "core/valeur.h"
#include "graph/core_graph_generique.h"
#include "graph/stub_del.h"

namespace Core_del {

// The parameter opt_delaunay (shown as delaunay_opt): the options of every
// triangulation after "qhull d".
inline std::string opt_delaunay;

// ---- definitions ----

struct Definition {
    int32_t dimension = 0;
    Value position;  // the position function, a funct
    bool has_voronoi = false;
};

// Registers the definition of type name: "a delaunay definition of that
// name already exists" for a name registered, the type error "funct" for
// an f that is not a function.
void process(const std::string& name, int32_t d, const Value& f, bool has_voronoi);
// The checks of process alone, made before a declaration registers
// anything.
void check_definition(const std::string& name, const Value& f);
// name + " does not correspond to any delaunay definition" when missing.
const Definition& get_defs_from_delaunay(const std::string& name);

// ---- contents ----

struct Contents final : Core_graph_generique::Graph {
    int32_t dim = 0;
    std::vector<double> coords;  // node i at coords[i * dim .. i * dim + dim)
    std::vector<Stub_del::VoronoiVertex> vertices;
    std::vector<uint8_t> open;

    std::span<const double> pos(int32_t i) const {
        return {coords.data() + static_cast<size_t>(i) * static_cast<size_t>(dim), static_cast<size_t>(dim)};
    }
    int structural_compare(const Payload& other) const override;
    void structural_hash(Hash::StructuralHasher& h) const override;
};

inline const Contents& of(const CollRecord* r) { return static_cast<const Contents&>(*r->contents); }
// The del value of the contents, typed t.
Value make(Rc<Contents> c, Type::TypeDescriptor* t);
// The empty Delaunay graph, typed t.
Value empty(Type::TypeDescriptor* t);

// ---- positions ----

// An int converted, a float as is; "illegal use of float_of_vyr_value"
// otherwise.
double float_of_vyr_value(const Value& v);
// Appends the d coordinates of the position value v: a number for d = 1,
// else a sequence of d numbers.  "all positions have to be of same
// dimension (%d)" for another count; "value not corresponding to a
// position in a delaunay " + v's rendering for another kind or for a
// coordinate that is not finite.
void float_array_of_val_seq(int32_t d, const Value& v, std::vector<double>& out);

// Elements and their positions, in parallel.
struct Elements {
    std::vector<Value> values;
    std::vector<double> coords;
};
// Appends the elements of v with their positions, by v's kind: a seq in
// order, a set in increasing order, a bag each occurrence, a grf its node
// data, an achain its coefficients (the reverse of its table's fold), each
// placed by f; a del its nodes at their stored positions; a scalar, a
// position, a map, an n-cell or a record is its own only element, read as
// its own position.  Any other kind: "don't know that to do with such a
// value in a delaunay join".
void array_of_vyr_value(const Definition& def, const Value& v, Elements& out);
// Appends every node of a del with its stored position (the dimension
// error when the graph's positions have another dimension than d).
void append_nodes(int32_t d, const Contents& c, Elements& out);
// Appends the values, each placed by f.
void append_placed(const Definition& def, std::span<const Value> values, Elements& out);

// The element count a triangulation in dimension d needs: "a delaunay
// graph requires at least 3 values to be constructed" below 3, "a delaunay
// graph of dimension %d requires at least %d values to be constructed"
// below d + 2.
void check_count(int32_t d, size_t n);

// The triangulation of the positions (the parameter opt_delaunay's options).
Stub_del::Triangulation compute_delaunay_neighbors(int32_t d, const std::vector<double>& coords, size_t n,
                                                   bool has_voronoi);
// A new graph of type t over the elements (check_count first).
Value delaunay_from_all_sommets_positions(int32_t d, Elements e, Type::TypeDescriptor* t, bool has_voronoi);

// The reader of an abstract chain's coefficients, installed by the layer
// of cells (which sits above this one): appends the coefficient of each
// cell, in the reverse of the chain table's fold order.  Until it is
// installed an achain is refused with an internal error.
using AchainReader = void (*)(const Value& achain, std::vector<Value>& out);
void set_achain_reader(AchainReader r);
// The coefficients of an achain through the reader.
void achain_coefficients(const Value& achain, std::vector<Value>& out);

// ---- plane geometry (x = coordinate 0, y = coordinate 1) ----

struct Point {
    double x, y;
};
inline Point point_of(std::span<const double> p) { return {p[0], p[1]}; }

// (a - o) x (b - o): positive when b is counter-clockwise from a, seen
// from o.
double determinant(Point o, Point a, Point b);
double scalaire(Point o, Point a, Point b);
double distance(Point p, Point q);
// The area of the triangle o a b.
double surface_simple(Point o, Point a, Point b);
// The area of the fan o p1 .. pk (k >= 2; "severe internal error in
// computing the area of a Voronoi cell" otherwise).
double surface(Point o, const std::vector<Point>& ps);
// Whether a comes strictly before b counter-clockwise around o, from the
// ray o -> r (angle 0 included); of two points in one direction the
// farther first.
bool inferieur(Point o, Point r, Point a, Point b);

}  // namespace Core_del
