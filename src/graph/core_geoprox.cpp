/*
 * Keeps, for values placed at points, the list of others nearer than the radius. Spec::make does
 * the geometry: it normalises a value's point, finds its cell and scans the cells around, without
 * changing the contents it reads. The operations then enter the result in three places that must
 * agree: the element array, the grid and the neighbour lists of the elements found. Edits work on
 * a fresh copy, so contents already shared stay as they were.
 */
#include "graph/core_geoprox.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/global.h"

namespace Core_geoprox {

namespace {

void erase_index(std::vector<int32_t>& l, int32_t i) {
    auto it = std::find(l.begin(), l.end(), i);
    if (it != l.end()) l.erase(it);
}

void push_front(std::vector<int32_t>& l, int32_t i) { l.insert(l.begin(), i); }

// A cell left without elements leaves the map, so the grid is empty exactly when the collection
// is, which Spec::make relies on.
void drop_from_cell(Grid& g, const std::vector<int32_t>& cell, int32_t i) {
    auto it = g.find(cell);
    if (it == g.end()) return;
    erase_index(it->second, i);
    if (it->second.empty()) g.erase(it);
}

// Element v placed into m as its last element: its neighbours and its cell
// list hear of it first.
void append(Contents& m, const Spec& s, const Value& v) {
    // The search runs before m changes, so e.nbrs holds earlier elements only and n is the index
    // the new one will get.
    Element e = s.make(m, v);
    int32_t n = m.size();
    for (int32_t j : e.nbrs) push_front(m.elts[static_cast<size_t>(j)].nbrs, n);
    push_front(m.grid[e.cell], n);
    m.elts.push_back(std::move(e));
}

[[noreturn]] void out_of_grid() {
    throw Global::Erreur("a geoprox position needs finite coordinates within the grid's range");
}

}  // namespace

// ---- norms ----

double pow(double acc, double x, int32_t n) {
    // acc * x^n keeps its value while n halves: (1, 3, 5) becomes (3, 9, 2), then (3, 81, 1), and
    // the answer is 243.
    for (;;) {
        if (n == 0) return acc;
        if (n == 1) return acc * x;
        if (n % 2) acc = x * acc;
        x = x * x;
        n /= 2;
    }
}

// Spec::make compares sums of powers with this value and so needs no root: under Two with radius
// 3, summed squares are held against 9.
double threshold(const Norm& norm, double r) {
    switch (norm.kind) {
        case NormKind::One:
        case NormKind::Inf: return r;
        case NormKind::Two: return r * r;
        case NormKind::WholePower: return pow(1.0, r, norm.whole);
        case NormKind::RealPower: return std::pow(r, norm.real);
    }
    return r;
}

// ---- contents ----

size_t Cell_hash::operator()(const std::vector<int32_t>& c) const noexcept {
    uint64_t h = 0x9e3779b97f4a7c15ull ^ c.size();
    for (int32_t x : c) h = (h ^ static_cast<uint32_t>(x)) * 0x100000001b3ull + (h >> 29);
    return static_cast<size_t>(h);
}

std::span<const int32_t> Contents::get_elt_in_grid(const std::vector<int32_t>& cell) const {
    auto it = grid.find(cell);
    if (it == grid.end()) return {};
    return it->second;
}

// Points, cells and neighbour lists take no part, so the same values in the same order compare
// equal even under different radii.
int Contents::structural_compare(const Payload& other) const {
    const Contents& o = static_cast<const Contents&>(other);
    if (size() != o.size()) return size() < o.size() ? -1 : 1;
    for (size_t i = 0; i < elts.size(); ++i)
        if (int c = Valeur::structural_compare(elts[i].value, o.elts[i].value)) return c;
    return 0;
}

// Feeds in only what structural_compare looks at, so equal contents hash alike.
void Contents::structural_hash(Hash::StructuralHasher& h) const {
    if (!h.block(0)) return;
    h.int_leaf(size());
    for (size_t i = elts.size(); i-- > 0 && !h.exhausted();) Valeur::structural_hash(elts[i].value, h);
}

// ---- the element creator ----

Spec make_creator(const std::vector<int32_t>& dims, bool listed, const Norm& norm, double radius, Coordinates coord) {
    Spec s;
    // Listed dims {-4, 0} give a ring of 4 cells and an open dimension; unlisted {3} gives three
    // open dimensions.
    if (listed) {
        s.dim = static_cast<int32_t>(dims.size());
        for (int32_t n : dims) s.extents.push_back(n < 0 ? -n : n);
    } else {
        s.dim = dims.empty() ? 0 : std::abs(dims.front());
        s.extents.assign(static_cast<size_t>(s.dim), 0);
    }
    s.norm = norm;
    s.radius = radius;
    s.inv_radius = 1.0 / radius;
    s.thr = threshold(norm, radius);
    s.coordinates = std::move(coord);
    return s;
}

Element Spec::make(const Contents& c, const Value& v) const {
    Element e;
    e.value = v;
    coordinates(v, e.coords);
    if (e.coords.size() != static_cast<size_t>(dim))
        throw Global::Erreur("all positions have to be of same dimension (" + std::to_string(dim) + ")");
    e.cell.resize(static_cast<size_t>(dim));
    // The range of cells whose neighbours are still machine integers.
    constexpr double kCellLimit = 2147483000.0;
    for (size_t i = 0; i < e.coords.size(); ++i) {
        double x = e.coords[i];
        int32_t n = extents[i];
        if (!std::isfinite(x)) out_of_grid();
        if (n == 1) x = std::fmod(std::fmod(x, radius) + radius, radius);
        else if (n >= 2) {
            // fmod keeps the sign of x, so the point is shifted by one turn and folded again. With
            // radius 2 and n = 3, l is 6 and x = -1 becomes 5, in cell 2.
            double l = n * radius;
            x = std::fmod(std::fmod(x, l) + l, l);
        }
        double q = std::floor(x * inv_radius);
        // Negated so that a NaN fails too; it must precede the cast, which is undefined for values
        // outside int32_t.
        if (!(q > -kCellLimit && q < kCellLimit)) out_of_grid();
        int32_t qi = static_cast<int32_t>(q);
        e.cell[i] = n == 0 ? qi : n == 1 ? 0 : ((qi % n) + n) % n;
        e.coords[i] = x;
    }
    if (c.grid.empty()) return e;

    // The cells to visit in each dimension: before, at, after, distinct.
    std::vector<std::vector<int32_t>> around(static_cast<size_t>(dim));
    for (size_t i = 0; i < around.size(); ++i) {
        int32_t g = e.cell[i], n = extents[i];
        std::vector<int32_t>& a = around[i];
        if (n == 0) a = {g - 1, g, g + 1};
        else if (n == 1) a = {0};
        else
            for (int32_t k : {g - 1, g, g + 1}) {
                // On a ring of 2 cells with g = 0, the candidates fold to 1, 0 and 1; without
                // dropping the repeat, elements of cell 1 would be found twice.
                int32_t m = ((k % n) + n) % n;
                if (std::find(a.begin(), a.end(), m) == a.end()) a.push_back(m);
            }
    }
    // On a ring the shorter way round counts: with l = 6, points 0.5 and 5.5 give 5, 11 and 1, so
    // they lie 1 apart.
    auto diff = [&](size_t i, double a, double b) {
        double d = b - a;
        int32_t n = extents[i];
        if (n == 0) return d;
        double l = n * radius;
        return std::min({std::fabs(d), std::fabs(d + l), std::fabs(d - l)});
    };
    auto close = [&](const std::vector<double>& a) {
        double acc = 0.0;
        for (size_t i = 0; i < a.size(); ++i) {
            double d = diff(i, a[i], e.coords[i]);
            switch (norm.kind) {
                case NormKind::One: acc += std::fabs(d); break;
                case NormKind::Two: acc += d * d; break;
                case NormKind::WholePower: acc += pow(1.0, std::fabs(d), norm.whole); break;
                case NormKind::RealPower: acc += std::pow(std::fabs(d), norm.real); break;
                case NormKind::Inf: acc = std::max(acc, std::fabs(d)); break;
            }
        }
        // Strict, so a point exactly one radius away is not a neighbour.
        return acc < thr;
    };
    // The odometer over the cells around, dimension 0 slowest.
    std::vector<size_t> at(static_cast<size_t>(dim), 0);
    std::vector<int32_t> cell(static_cast<size_t>(dim));
    for (;;) {
        for (size_t i = 0; i < at.size(); ++i) cell[i] = around[i][at[i]];
        for (int32_t j : c.get_elt_in_grid(cell))
            if (close(c.elts[static_cast<size_t>(j)].coords)) e.nbrs.push_back(j);
        // Steps the last index and carries leftwards when it runs out: with three cells in each of
        // two dimensions, {0, 2} becomes {1, 0}. p reaches 0 once every index has rolled over.
        size_t p = at.size();
        while (p > 0 && ++at[p - 1] == around[p - 1].size()) at[--p] = 0;
        if (p == 0) break;
    }
    return e;
}

// ---- operations ----

const Rc<Contents>& empty_contents() {
    static const Rc<Contents> none(new Contents);
    return none;
}

Rc<Contents> nadd(const Spec& s, const std::vector<Value>& values) {
    Rc<Contents> m(new Contents);
    m->elts.reserve(values.size());
    m->grid.reserve(values.size());
    for (const Value& v : values) append(*m, s, v);
    return m;
}

Rc<Contents> add(const Spec& s, const Contents& c, const Value& v) {
    // Made before the copy, so a rejected value costs no copying.
    Element e = s.make(c, v);
    Rc<Contents> m(new Contents(c.elts, c.grid));
    int32_t n = m->size();
    for (int32_t j : e.nbrs) push_front(m->elts[static_cast<size_t>(j)].nbrs, n);
    push_front(m->grid[e.cell], n);
    m->elts.push_back(std::move(e));
    return m;
}

Rc<Contents> add_all(const Spec& s, const Contents& c, const ValueRun& values) {
    Rc<Contents> m(new Contents(c.elts, c.grid));
    m->elts.reserve(c.elts.size() + values.size());
    // Searched against m, not c, so that values of one run find each other as neighbours.
    for (const Value& v : values) append(*m, s, v);
    return m;
}

// Links to k go first, so no list still holds k when the last element takes over that index.
// Removing element 1 of five then renames 4 to 1, in place, in its cell list and its neighbours'
// lists.
Rc<Contents> remove(const Contents& c, int32_t k) {
    Rc<Contents> m(new Contents(c.elts, c.grid));
    std::vector<Element>& e = m->elts;
    int32_t last = m->size() - 1;
    Element& gone = e[static_cast<size_t>(k)];
    drop_from_cell(m->grid, gone.cell, k);
    for (int32_t j : gone.nbrs) erase_index(e[static_cast<size_t>(j)].nbrs, k);
    if (k < last) {
        Element& moved = e[static_cast<size_t>(last)];
        std::vector<int32_t>& l = m->grid[moved.cell];
        std::replace(l.begin(), l.end(), last, k);
        for (int32_t j : moved.nbrs) {
            std::vector<int32_t>& n = e[static_cast<size_t>(j)].nbrs;
            std::replace(n.begin(), n.end(), last, k);
        }
        e[static_cast<size_t>(k)] = std::move(moved);
    }
    e.pop_back();
    return m;
}

Rc<Contents> replace(const Spec& s, const Contents& c, int32_t k, const Value& v) {
    Element x = s.make(c, v);
    // The search ran over c, where the old element k still stands, so the new one may have found
    // itself.
    erase_index(x.nbrs, k);
    Rc<Contents> m(new Contents(c.elts, c.grid));
    std::vector<Element>& e = m->elts;
    Element& old = e[static_cast<size_t>(k)];
    // Old links go before new ones come, so an element near both points lists k once, at the
    // front.
    for (int32_t j : old.nbrs) erase_index(e[static_cast<size_t>(j)].nbrs, k);
    for (int32_t j : x.nbrs) push_front(e[static_cast<size_t>(j)].nbrs, k);
    if (x.cell != old.cell) {
        drop_from_cell(m->grid, old.cell, k);
        push_front(m->grid[x.cell], k);
    }
    old = std::move(x);
    return m;
}

// f sees the old index, but kept images are renumbered: if the second of three is dropped, the
// third becomes element 1.
Rc<Contents> map(const Spec& s, const std::function<std::optional<Value>(int32_t, const Value&)>& f,
                 const Contents& c) {
    Rc<Contents> m(new Contents);
    for (int32_t i = 0; i < c.size(); ++i)
        if (std::optional<Value> v = f(i, c.elts[static_cast<size_t>(i)].value)) append(*m, s, *v);
    return m;
}

std::vector<Value> elements(const Contents& c) {
    std::vector<Value> out;
    out.reserve(c.elts.size());
    for (const Element& e : c.elts) out.push_back(e.value);
    return out;
}

Value make(Rc<Contents> c, Type::TypeDescriptor* t) {
    return Value::coll(Kind::Geoprox, new CollRecord(Rc<Payload>(c.get()), t));
}

}  // namespace Core_geoprox
