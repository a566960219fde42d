/*
 * Turns collections of values into Delaunay graphs, through definitions registered by type name
 * that pair a dimension with a position function. Values are first gathered into an Elements,
 * whose coordinates lie flat, a dimension's worth per value in the same order;
 * delaunay_from_all_sommets_positions then checks the count, has Stub_del triangulate the
 * coordinates and moves the lot into a Contents. A definition must be processed before it can be
 * looked up, and an abstract chain can be joined only once its reader is set. The plane geometry
 * at the end stands apart and works on the points it is given.
 */
#include "graph/core_del.h"

#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>

#include "coll/core_bag.h"
#include "coll/core_set.h"
#include "coll/elem_array.h"
#include "core/global.h"
#include "core/printer.h"
#include "graph/core_grf.h"

namespace Core_del {

namespace {

// The definitions of the run, by type name.
std::unordered_map<std::string, Definition>& registry() {
    static std::unordered_map<std::string, Definition> r;
    return r;
}

AchainReader achain_reader = nullptr;

[[noreturn]] void dimension_error(int32_t d) {
    throw Global::Erreur("all positions have to be of same dimension (" + std::to_string(d) + ")");
}

[[noreturn]] void not_a_position(const Value& v) {
    throw Global::Erreur("value not corresponding to a position in a delaunay " + Printer::prsvalue2(v));
}

// Refuses NaN and infinities, which would break the ordering of coordinates in structural_compare;
// `whole` is the full position, kept for the error text.
double coordinate(const Value& x, const Value& whole) {
    double c = float_of_vyr_value(x);
    if (!std::isfinite(c)) not_a_position(whole);
    return c;
}

}  // namespace

// ---- definitions ----

void check_definition(const std::string& name, const Value& f) {
    if (registry().count(name)) throw Global::Erreur("a delaunay definition of that name already exists");
    if (!f.is_funct()) Valeur::error_bad_type("funct", f);
}

void process(const std::string& name, int32_t d, const Value& f, bool has_voronoi) {
    check_definition(name, f);
    // The name is checked first because emplace on a taken key would silently keep the old
    // definition.
    registry().emplace(name, Definition{d, f, has_voronoi});
}

const Definition& get_defs_from_delaunay(const std::string& name) {
    auto it = registry().find(name);
    if (it == registry().end()) throw Global::Erreur(name + " does not correspond to any delaunay definition");
    // The reference survives later registrations: an unordered_map does not move its elements when
    // it rehashes.
    return it->second;
}

// ---- contents ----

int Contents::structural_compare(const Payload& other) const {
    if (int c = Graph::structural_compare(other)) return c;
    const Contents& o = static_cast<const Contents&>(other);
    if (dim != o.dim) return dim < o.dim ? -1 : 1;
    // Indexing o.coords by this side's size relies on the earlier tests: the same nodes in the
    // same dimension give coordinate arrays of equal length.
    for (size_t k = 0; k < coords.size(); ++k)
        if (coords[k] != o.coords[k]) return coords[k] < o.coords[k] ? -1 : 1;
    return 0;
}

// Coordinates are left out: equal contents still hash alike, and graphs that differ only in their
// positions merely collide.
void Contents::structural_hash(Hash::StructuralHasher& h) const { Graph::structural_hash(h); }

Value make(Rc<Contents> c, Type::TypeDescriptor* t) {
    return Value::coll(Kind::Del, new CollRecord(Rc<Payload>(c.get()), t));
}

Value empty(Type::TypeDescriptor* t) {
    // One Contents serves every empty value, whatever its type, so it must not be changed in
    // place.
    static Rc<Contents> none(new Contents);
    return make(none, t);
}

// ---- positions ----

double float_of_vyr_value(const Value& v) {
    if (v.is_int()) return v.as_int();
    if (v.is_float()) return v.as_float();
    throw Global::Erreur("illegal use of float_of_vyr_value");
}

// Appends exactly d numbers to out, or throws, perhaps after appending some of them. With d = 2
// the sequence (3, 4.5) adds 3.0 and 4.5; a bare number is accepted only when d = 1.
void float_array_of_val_seq(int32_t d, const Value& v, std::vector<double>& out) {
    if (v.is_int() || v.is_float()) {
        if (d != 1) dimension_error(d);
        out.push_back(coordinate(v, v));
        return;
    }
    if (!Valeur::is_seq(v)) not_a_position(v);
    const ValueRun& e = Elem_array::of(v.as_coll());
    if (e.size() != static_cast<size_t>(d)) dimension_error(d);
    for (const Value& x : e) out.push_back(coordinate(x, v));
}

void append_placed(const Definition& def, std::span<const Value> values, Elements& out) {
    Funct* f = def.position.as_funct();
    for (const Value& x : values) {
        // The position function's result supplies the coordinates, but the node stored is x
        // itself. Both arrays grow in step, so the coordinates of value i start at i * dimension.
        float_array_of_val_seq(def.dimension, f->call(x), out.coords);
        out.values.push_back(x);
    }
}

void append_nodes(int32_t d, const Contents& c, Elements& out) {
    // Tested before the dimension, so that an empty graph can join one of any dimension.
    if (c.size() == 0) return;
    if (c.dim != d) dimension_error(d);
    out.values.insert(out.values.end(), c.values.begin(), c.values.end());
    out.coords.insert(out.coords.end(), c.coords.begin(), c.coords.end());
}

void set_achain_reader(AchainReader r) { achain_reader = r; }

void achain_coefficients(const Value& achain, std::vector<Value>& out) {
    if (!achain_reader)
        throw Global::Erreur(Global::internal_error("Core_del", "abstract chains are not available yet"));
    achain_reader(achain, out);
}

void array_of_vyr_value(const Definition& def, const Value& v, Elements& out) {
    std::vector<Value> elements;
    switch (v.kind()) {
        case Kind::Seq: append_placed(def, Elem_array::of(v.as_coll()), out); return;
        case Kind::Set:
            Core_set::each_up(Core_set::of(v.as_coll()), [&](const Value& x) { elements.push_back(x); });
            break;
        case Kind::Bag:
            Core_bag::iter_b([&](const Value& x) { elements.push_back(x); }, Core_bag::of(v.as_coll()));
            break;
        case Kind::Grf: elements = Core_grf::of(v.as_coll()).data; break;
        case Kind::Achain: achain_coefficients(v, elements); break;
        // A Delaunay operand brings its stored coordinates along, so the position function is not
        // called again for its nodes.
        case Kind::Del: append_nodes(def.dimension, of(v.as_coll()), out); return;
        case Kind::Int:
        case Kind::Bool:
        case Kind::Float:
        case Kind::String:
        case Kind::Posgbf:
        case Kind::Gmap:
        case Kind::Ncell:
        case Kind::Rec:
            // A lone value is read as its own position, without a call to def.position, so a
            // number passes only in dimension 1.
            float_array_of_val_seq(def.dimension, v, out.coords);
            out.values.push_back(v);
            return;
        default: throw Global::Erreur("don't know that to do with such a value in a delaunay join");
    }
    append_placed(def, elements, out);
}

void check_count(int32_t d, size_t n) {
    if (n < 3) throw Global::Erreur("a delaunay graph requires at least 3 values to be constructed");
    // Dimension 2 needs 4 values and dimension 3 needs 5; up to dimension 1 the test above already
    // decides.
    if (n < static_cast<size_t>(d) + 2)
        throw Global::Erreur("a delaunay graph of dimension " + std::to_string(d) + " requires at least " +
                             std::to_string(d + 2) + " values to be constructed");
}

Stub_del::Triangulation compute_delaunay_neighbors(int32_t d, const std::vector<double>& coords, size_t n,
                                                   bool has_voronoi) {
    return Stub_del::delaunay_neighbors(static_cast<int>(n), d, coords, opt_delaunay, has_voronoi);
}

Value delaunay_from_all_sommets_positions(int32_t d, Elements e, Type::TypeDescriptor* t, bool has_voronoi) {
    // The count is taken before e.values is moved from, and the coordinates are moved only after
    // the triangulation has read them.
    size_t n = e.values.size();
    check_count(d, n);
    Stub_del::Triangulation tr = compute_delaunay_neighbors(d, e.coords, n, has_voronoi);
    Rc<Contents> c(new Contents);
    c->values = std::move(e.values);
    c->first = std::move(tr.first);
    c->nbrs = std::move(tr.neighbours);
    c->dim = d;
    c->coords = std::move(e.coords);
    c->vertices = std::move(tr.vertices);
    c->open = std::move(tr.open);
    return make(std::move(c), t);
}

// ---- plane geometry ----

double determinant(Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Dot product of the sides from o: positive when a and b lie within a right angle of each other,
// and the squared distance from o when a equals b.
double scalaire(Point o, Point a, Point b) { return (a.x - o.x) * (b.x - o.x) + (a.y - o.y) * (b.y - o.y); }

double distance(Point p, Point q) { return std::sqrt(std::pow(q.y - p.y, 2.0) + std::pow(q.x - p.x, 2.0)); }

// Half the cross product of the two sides from o.  Heron's formula gives
// the same area in exact arithmetic, but its factor s - ab cancels on a
// needle triangle (a Voronoi cell whose site lies next to a hull side has
// vertices far away on one side), where it loses most of the area.
double surface_simple(Point o, Point a, Point b) { return std::fabs(determinant(o, a, b)) / 2.0; }

// Sums the triangles from o to each pair of successive points. The areas are unsigned, so the
// points must follow one another around o. For o = (0,0) and corners (1,1), (-1,1), (-1,-1),
// (1,-1), the loop adds three triangles of area 1 and the closing one makes 4.
double surface(Point o, const std::vector<Point>& ps) {
    if (ps.size() < 2) throw Global::Erreur("severe internal error in computing the area of a Voronoi cell");
    double a = 0.0;
    for (size_t j = 0; j + 1 < ps.size(); ++j) a += surface_simple(o, ps[j], ps[j + 1]);
    return a + surface_simple(o, ps.front(), ps.back());
}

// Whether a comes before b in a counterclockwise sweep around o that starts at the direction of r.
// Equal points give false, as a strict order for sorting requires.
bool inferieur(Point o, Point r, Point a, Point b) {
    auto D = [&](Point p, Point q) { return determinant(o, p, q); };
    auto S = [&](Point p, Point q) { return scalaire(o, p, q); };
    if (D(a, b) == 0) {
        // On the same ray the farther point comes first; on opposite rays a is first if it lies on
        // r's ray or to its left.
        if (S(a, b) > 0) return S(a, a) > S(b, b);
        return D(r, a) > 0 || (D(r, a) == 0 && S(r, a) > 0);
    }
    double ra = D(r, a), rb = D(r, b);
    bool res = false;
    // On the same side of r the turn from a to b decides; on different sides the left one is
    // first. With o = (0,0), r = (1,0), a = (0,1), b = (1,-1), D(a, b) is -1, yet ra = 1 and rb =
    // -1 put a first.
    if ((ra > 0 && rb > 0) || (ra < 0 && rb < 0)) res = D(a, b) > 0;
    if (ra > 0 && rb < 0) res = true;
    if (ra < 0 && rb > 0) res = false;
    // A point on r's line is either at the very start of the sweep or halfway round, after the
    // left side and before the right.
    if (ra == 0 && S(r, a) > 0) res = true;
    if (ra == 0 && S(r, a) < 0) res = rb < 0;
    if (rb == 0 && S(r, b) > 0) res = false;
    if (rb == 0 && S(r, b) < 0) res = ra > 0;
    return res;
}

}  // namespace Core_del
