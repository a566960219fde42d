// Geometric proximity collections (kind geoprox): values placed at points
// of a space of fixed dimension, two of them neighbours when the distance
// between their points, under the norm of their type, is below the type's
// radius.  A dimension is open or periodic (a ring of a whole number of
// cells of side the radius).  The neighbourhood is kept up to date element
// by element: a grid of cells of side the radius limits the candidates of
// a new element to the 3^d cells around its own.
//
// A collection's contents is its element array (an element's position is
// its index) and its grid (cell -> the indices of its elements, newest
// first).  Every element is listed once under its cell; neighbour lists
// are symmetric, never list their own element and never repeat an index.
// Contents are values: every operation answers new contents.
//
// The element creator of a type (Spec) fixes the dimension, the extents of
// the dimensions, the norm, the radius and the coordinate function.
// Failures of the coordinate function and of the user's functions pass
// through unchanged; nothing has been built by then.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/type.h"
#include "core/valeur.h"

namespace Core_geoprox {

// ---- norms ----

enum class NormKind : uint8_t { One, Two, WholePower, RealPower, Inf };

struct Norm {
    NormKind kind = NormKind::Two;
    int32_t whole = 2;  // WholePower
    double real = 2.0;  // RealPower
};

// acc * x^n by repeated squaring (n >= 0).
double pow(double acc, double x, int32_t n);
// The threshold of the norm for radius r: r, r * r, or r to the power p.
double threshold(const Norm& norm, double r);

// ---- the element creator ----

struct Element {
    std::vector<double> coords;  // normalised
    std::vector<int32_t> cell;
    std::vector<int32_t> nbrs;  // in list order
    Value value;
};

struct Cell_hash {
    size_t operator()(const std::vector<int32_t>& c) const noexcept;
};
using Grid = std::unordered_map<std::vector<int32_t>, std::vector<int32_t>, Cell_hash>;

struct Contents final : Payload {
    std::vector<Element> elts;
    Grid grid;

    Contents() = default;
    // A copy to change before it is shared.
    Contents(const std::vector<Element>& e, const Grid& g) : elts(e), grid(g) {}

    int32_t size() const { return static_cast<int32_t>(elts.size()); }
    bool has(int64_t i) const { return i >= 0 && i < static_cast<int64_t>(elts.size()); }
    // The grid's list for the cell, empty when it has none.
    std::span<const int32_t> get_elt_in_grid(const std::vector<int32_t>& cell) const;

    // Size, then the values in index order.
    int structural_compare(const Payload& other) const override;
    void structural_hash(Hash::StructuralHasher& h) const override;
};

inline const Contents& of(const CollRecord* r) { return static_cast<const Contents&>(*r->contents); }

// The coordinates of an element value (d of them).
using Coordinates = std::function<void(const Value& v, std::vector<double>& out)>;

struct Spec {
    int32_t dim = 0;
    std::vector<int32_t> extents;  // per dimension: 0 open, n >= 1 a ring of n cells
    Norm norm;
    double radius = 1.0, inv_radius = 1.0, thr = 1.0;
    Coordinates coordinates;

    // The new element of v against the contents: its normalised point, its
    // cell ("a geoprox position needs finite coordinates within the grid's
    // range" unless the point is finite and its cell a machine integer,
    // "all positions have to be of same dimension (%d)" for another count
    // of coordinates), and the indices of the contents' elements within the radius,
    // in the order of the cell walk (dimension 0 slowest; in each the
    // cells before, at and after, distinct ring cells once).
    Element make(const Contents& c, const Value& v) const;
};

// The creator of a dimension specification: a count d (every dimension
// open) or the extents, one per dimension.  Preconditions: radius > 0, the
// dimension at least 1.
Spec make_creator(const std::vector<int32_t>& dims, bool listed, const Norm& norm, double radius, Coordinates coord);

// ---- operations ----

const Rc<Contents>& empty_contents();
// The values added in order, as successive adds would.
Rc<Contents> nadd(const Spec& s, const std::vector<Value>& values);
// The contents with v appended as element size().
Rc<Contents> add(const Spec& s, const Contents& c, const Value& v);
// Several values appended in order.
Rc<Contents> add_all(const Spec& s, const Contents& c, const ValueRun& values);
// Element k removed, the last element moved into its index.  Precondition:
// c.has(k).
Rc<Contents> remove(const Contents& c, int32_t k);
// Element k replaced by a new element for v.  Precondition: c.has(k).
Rc<Contents> replace(const Spec& s, const Contents& c, int32_t k, const Value& v);
// The contents of the images, in index order, of every element for which
// f answers a value (an empty answer drops the element).
Rc<Contents> map(const Spec& s, const std::function<std::optional<Value>(int32_t, const Value&)>& f,
                 const Contents& c);

std::vector<Value> elements(const Contents& c);

// ---- values ----

Value make(Rc<Contents> c, Type::TypeDescriptor* t);

}  // namespace Core_geoprox
