/*
 * Serves the builtins on Delaunay graphs from the node array held by the collection record.
 * Queries and traversals hand that array to the generic graph code, while constructors gather
 * elements and triangulate from scratch through rebuild. The Voronoi builtins turn the vertex list
 * into one cell per node, sort each cell around its node, then emit indices or areas. init enters
 * the functions in the dispatch tables, which is how the builtins reach them.
 */
#include "graph/del.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "builtins/dispatch.h"
#include "coll/core_rec.h"
#include "coll/rec.h"
#include "coll/seq.h"
#include "core/global.h"
#include "graph/core_del.h"
#include "graph/core_graph_generique.h"

#define VYR_MODULE "Del"

namespace Del {

using Core_del::Contents;
using Core_del::Definition;
using Core_del::Elements;
using Core_del::Point;
namespace G = Core_graph_generique;

namespace {

const Contents& graph(const CollRecord* r) { return Core_del::of(r); }
// The lookup goes by the name of the type, so graphs of one type share one definition.
const Definition& definition(const CollRecord* r) { return Core_del::get_defs_from_delaunay(r->coll_type->name); }

// A new graph of g's type over the elements.
Value rebuild(const CollRecord* g, const Definition& def, Elements e) {
    // The dimension and the Voronoi flag come from the definition, the type from g. The elements
    // are moved, so e is spent afterwards.
    return Core_del::delaunay_from_all_sommets_positions(def.dimension, std::move(e), g->coll_type, def.has_voronoi);
}

// A new graph of g's type over the values, each placed by the type's
// function.
Value rebuild_placed(const CollRecord* g, const Definition& def, const std::vector<Value>& values) {
    // Only values come in here, so positions already stored in g play no part: a value taken from
    // g is placed again like a new one.
    Elements e;
    Core_del::append_placed(def, values, e);
    return rebuild(g, def, std::move(e));
}

// ---- Voronoi ----

// The graph of a type with Voronoi data.
const Contents& voronoi_graph(const CollRecord* g, const char* missing) {
    // missing is the start of the message, completed by the type's name; each caller has its own
    // wording.
    if (!definition(g).has_voronoi) throw Global::Erreur(std::string(missing) + g->coll_type->name);
    const Contents& c = graph(g);
    // open holds one flag per node, so its size tells whether the Voronoi data goes with these
    // nodes; an empty graph passes with 0 == 0. The callers index open by node and rely on this
    // check.
    if (c.open.size() != static_cast<size_t>(c.size()))
        throw Global::Erreur(Global::internal_error("Del", "a graph of a Voronoi type without its Voronoi data"));
    return c;
}

// A Voronoi vertex as seen from a cell: index is its rank in the graph's vertices and is what the
// user gets, at is its place, needed for sorting and for areas. Keeping them together lets a
// sorted cell still name its vertices.
struct CellVertex {
    int32_t index;
    Point at;
};
using Cell = std::vector<CellVertex>;

// Node p's cell: the vertices whose facet holds p, the highest index first.
std::vector<Cell> cells_of(const Contents& c) {
    // Inverts the lists of nodes kept by the vertices. With vertex 0 on nodes {0, 1, 2} and vertex
    // 1 on {1, 2, 3}, node 1 collects [0, 1], which the reversal below turns into [1, 0].
    std::vector<Cell> cells(static_cast<size_t>(c.size()));
    for (size_t k = 0; k < c.vertices.size(); ++k) {
        const Stub_del::VoronoiVertex& v = c.vertices[k];
        for (int32_t p : v.ids) cells[static_cast<size_t>(p)].push_back({static_cast<int32_t>(k), {v.x, v.y}});
    }
    // The scan filled each cell in increasing vertex index. sort_cell takes its reference from the
    // front of the cell, so without this reversal the order would start from another vertex.
    for (Cell& cell : cells) std::reverse(cell.begin(), cell.end());
    return cells;
}

// This does not stop the operation: after it voronoi gives the node an empty facet, and the area
// builtin leaves the largest float.
void no_vertices_warning(Point c) {
    Global::flush_all();
    std::fprintf(stderr, "***Warning : delaunay vertex (%f, %f) with no Voronoi vertices... ***\n", c.x, c.y);
    std::fflush(stderr);
}

// The cell in clockwise order around its centre, from the vertex
// counter-clockwise-farthest from its highest vertex r down to r itself:
// a merge sort by "w comes strictly before u counter-clockwise from r".
// Its runs of two are ordered first, then merged two by two from the left;
// a pair that the predicate does not order is swapped, so the sort is not
// stable, and the predicate is not a strict weak order on duplicate
// vertices: a library sort could not be given it.
void sort_cell(Point centre, Cell& cell) {
    // Fewer than two vertices are already in order, and an empty cell has no front to read below.
    if (cell.size() < 2) return;
    // r is a copy, taken before any reordering, and stays the reference for the whole sort.
    Point r = cell.front().at;
    // u goes first when w comes strictly before u counter-clockwise.
    auto first = [&](const CellVertex& u, const CellVertex& w) { return Core_del::inferieur(centre, r, w.at, u.at); };
    std::vector<Cell> runs;
    // Five vertices give runs of 2, 2 and 1; the passes below make them 4 and 1, then 5.
    for (size_t i = 0; i < cell.size(); i += 2) {
        if (i + 1 == cell.size()) runs.push_back({cell[i]});
        else if (first(cell[i], cell[i + 1])) runs.push_back({cell[i], cell[i + 1]});
        else runs.push_back({cell[i + 1], cell[i]});
    }
    while (runs.size() > 1) {
        std::vector<Cell> merged;
        for (size_t i = 0; i + 1 < runs.size(); i += 2) {
            // a and b refer into runs, which therefore stays untouched until the pass is over and
            // merged replaces it.
            const Cell &a = runs[i], &b = runs[i + 1];
            Cell m;
            m.reserve(a.size() + b.size());
            // x and y are the next unread places of a and b. When the predicate does not put a[x]
            // first, b[y] is taken, the same choice as the swap made for pairs. Once one run is
            // used up, the rest of the other follows unchanged.
            size_t x = 0, y = 0;
            while (x < a.size() && y < b.size()) m.push_back(first(a[x], b[y]) ? a[x++] : b[y++]);
            m.insert(m.end(), a.begin() + static_cast<std::ptrdiff_t>(x), a.end());
            m.insert(m.end(), b.begin() + static_cast<std::ptrdiff_t>(y), b.end());
            merged.push_back(std::move(m));
        }
        // With an odd number of runs the last has no partner; it goes to the next pass as it is,
        // still at the right end.
        if (runs.size() % 2) merged.push_back(std::move(runs.back()));
        runs = std::move(merged);
    }
    // At least two vertices came in, so exactly one run is left here.
    cell = std::move(runs.front());
}

// The order and the area of a cell are computed in the plane only. The check is made per node, so
// an empty graph never reaches it.
Point centre_of(const Contents& c, int32_t i) {
    if (c.dim != 2) throw Global::Erreur(Global::internal_error("Del.voronoiarea", "a Voronoi site out of the plane"));
    return Core_del::point_of(c.pos(i));
}

Value key(const char* k) { return Value::symbol(k); }

// add returns the extended table, so each step must start from the result of the one before.
Value point_record(const Stub_del::VoronoiVertex& v) {
    Core_rec::T t = Core_rec::add(key("x"), Value::of_float(v.x), Core_rec::T());
    return Rec::make(Core_rec::add(key("y"), Value::of_float(v.y), t));
}

// l lists node numbers in the order the vertex stores them, as integers and not as the nodes'
// values.
Value vertex_record(const Stub_del::VoronoiVertex& v) {
    std::vector<Value> l;
    for (int32_t p : v.ids) l.push_back(Value::of_int(p));
    Core_rec::T t = Core_rec::add(key("x"), Value::of_float(v.x), Core_rec::T());
    t = Core_rec::add(key("y"), Value::of_float(v.y), t);
    return Rec::make(Core_rec::add(key("l"), Seq::make(std::move(l)), t));
}

}  // namespace

// ---- building ----

Value join_del_del(CollRecord* a, CollRecord* b) {
    const Definition& da = definition(a);
    const Definition& db = definition(b);
    // The two types may differ in name: only the dimension and the Voronoi flag have to agree, and
    // the result takes a's type.
    if (da.dimension != db.dimension || da.has_voronoi != db.has_voronoi)
        throw Global::Erreur("cannot join two delaunay graphs of different dimensions or without same Voronoi status");
    Elements e;
    // The nodes of a are appended before those of b, so swapping the arguments changes the order
    // in which the elements are supplied.
    Core_del::append_nodes(da.dimension, graph(a), e);
    Core_del::append_nodes(da.dimension, graph(b), e);
    return rebuild(a, da, std::move(e));
}

// What x brings is appended first, ahead of the nodes of g, so new elements are supplied at the
// front.
Value join_any_del(const Value& x, CollRecord* g) {
    const Definition& def = definition(g);
    Elements e;
    Core_del::array_of_vyr_value(def, x, e);
    Core_del::append_nodes(def.dimension, graph(g), e);
    return rebuild(g, def, std::move(e));
}

// Takes the same path as join, so what is added is whatever array_of_vyr_value makes of x, not
// necessarily x as one node.
Value cons_any_del(const Value& x, CollRecord* g) { return join_any_del(x, g); }

// The arguments come the other way round, yet the elements of x still go before the nodes of g.
Value delaunayfy_del_any(CollRecord* g, const Value& x) { return join_any_del(x, g); }

Value tl_del(CollRecord* g) {
    // Drops node 0, the counterpart of hd. The remaining values go through the type's function
    // again, so unlike hd this needs the definition.
    std::vector<Value> rest = G::remove_one_from_array(0, graph(g));
    return rebuild_placed(g, definition(g), rest);
}

Value map_funct_del(Funct* f, CollRecord* g) {
    // Looked up before the loop, so a type without a definition is refused before f has run at
    // all.
    const Definition& def = definition(g);
    std::vector<Value> images;
    images.reserve(graph(g).values.size());
    // f is called once per node in index order, and all images exist before the first one is
    // placed.
    for (const Value& v : graph(g).values) images.push_back(f->call(v));
    return rebuild_placed(g, def, images);
}

Value mapindexed_funct_del(Funct* f, CollRecord* g) {
    const Definition& def = definition(g);
    const Contents& c = graph(g);
    std::vector<Value> images;
    images.reserve(c.values.size());
    // f receives the index in g first, then the value.
    for (int32_t i = 0; i < c.size(); ++i) images.push_back(Valeur::app_2(f, Value::of_int(i), c.deco(i)));
    return rebuild_placed(g, def, images);
}

// ---- queries and traversals ----

Value hd_del(CollRecord* g) { return G::hd(graph(g)); }
// These short queries read the node array alone and never look up the definition, so a type
// without one can still use them.
Value last_del(CollRecord* g) { return G::last(graph(g)); }
Value take_del_int(CollRecord* g, int32_t i) { return G::take(graph(g), i); }
Value size_del(CollRecord* g) { return Value::of_int(graph(g).size()); }
Value empty_del(CollRecord* g) { return Valeur::of_bool(graph(g).size() == 0); }
Value count_any_del(const Value& x, CollRecord* g) { return G::count(graph(g), x); }
Value member_any_del(const Value& x, CollRecord* g) { return G::member(graph(g), x); }
Value neighbors_del_int(CollRecord* g, int32_t i) { return G::neighbors(graph(g), i); }
Value neighborspos_del_int(CollRecord* g, int32_t i) { return G::neighborspos(graph(g), i); }
Value exists_funct_del(Funct* f, CollRecord* g) { return G::exists(graph(g), f); }
Value forall_funct_del(Funct* f, CollRecord* g) { return G::forall(graph(g), f); }
Value iter_funct_del(Funct* f, CollRecord* g) { return G::iter(f, graph(g)); }
Value iterindexed_funct_del(Funct* f, CollRecord* g) { return G::iterindexed(f, graph(g)); }
Value fold_funct_any_del(Funct* f, const Value& z, CollRecord* g) { return G::fold(f, graph(g), z); }

Value foldindexed_funct_any_del(Funct* f, const Value& z, CollRecord* g) {
    // Fetched once before the loop; a type without a definition therefore fails even when the
    // graph is empty.
    Funct* pos = definition(g).position.as_funct();
    const Contents& c = graph(g);
    Value acc = z;
    // The test reads i before the decrement, so three nodes are visited as 2, 1, 0. An empty graph
    // skips the body and answers z.
    for (int32_t i = c.size(); i-- > 0;) acc = Valeur::app_3(f, pos->call(c.deco(i)), c.deco(i), acc);
    return acc;
}

Value setify_del(CollRecord* g) { return G::setify(graph(g)); }
Value bagify_del(CollRecord* g) { return G::bagify(graph(g)); }
Value sequify_del(CollRecord* g) { return G::sequify(graph(g)); }

Value grfify_del(CollRecord* g) { return G::grfify(graph(g), "delNode"); }

Value compareVyrVal_del_del(CollRecord* a, CollRecord* b) {
    return Value::of_int(G::compare(graph(a), a->coll_type, graph(b), b->coll_type));
}

// compare_iso answers an ordering; only its zero counts here.
Value isomorphism_del_del(CollRecord* a, CollRecord* b) {
    return Valeur::of_bool(G::compare_iso(graph(a), a->coll_type, graph(b), b->coll_type) == 0);
}

// ---- Voronoi ----

Value voronoi_del_bool(CollRecord* g, bool vertices) {
    const Contents& c = voronoi_graph(g, "cannot get Voronoi informations from a Delaunay that does not have any : ");
    std::vector<Value> out;
    // The list of vertices needs no cells, so this branch returns before any cell is built or the
    // dimension checked.
    if (vertices) {
        for (const Stub_del::VoronoiVertex& v : c.vertices) out.push_back(vertex_record(v));
        return Seq::make(std::move(out));
    }
    // Filled in vertex order without gaps, so an index found in facets is also the place of that
    // vertex in coords.
    for (const Stub_del::VoronoiVertex& v : c.vertices) out.push_back(point_record(v));
    std::vector<Cell> cells = cells_of(c);
    std::vector<Value> facets, open;
    // facets and open each get one entry per turn, so entry p of both belongs to node p.
    for (int32_t p = 0; p < c.size(); ++p) {
        Cell& cell = cells[static_cast<size_t>(p)];
        Point centre = centre_of(c, p);
        std::vector<Value> ids;
        // An empty cell, open or not, brings the warning and leaves an empty facet, which keeps
        // the later facets aligned with their nodes.
        if (cell.empty()) no_vertices_warning(centre);
        else sort_cell(centre, cell);
        for (const CellVertex& v : cell) ids.push_back(Value::of_int(v.index));
        facets.push_back(Seq::make(std::move(ids)));
        open.push_back(Valeur::of_bool(c.open[static_cast<size_t>(p)] != 0));
    }
    Core_rec::T t = Core_rec::add(key("coords"), Seq::make(std::move(out)), Core_rec::T());
    t = Core_rec::add(key("facets"), Seq::make(std::move(facets)), t);
    return Rec::make(Core_rec::add(key("open"), Seq::make(std::move(open)), t));
}

Value voronoiarea_del(CollRecord* g) {
    const Contents& c = voronoi_graph(g, "cannot get Voronoi informations from a Delaunay that doesn't carry any : ");
    std::vector<Cell> cells = cells_of(c);
    std::vector<Value> areas;
    areas.reserve(static_cast<size_t>(c.size()));
    for (int32_t p = 0; p < c.size(); ++p) {
        Cell& cell = cells[static_cast<size_t>(p)];
        Point centre = centre_of(c, p);
        // The answer for an open or empty cell; only the last branch below replaces it.
        double area = DBL_MAX;
        // Open cells are tested first, so one without vertices brings no warning here, unlike in
        // voronoi_del_bool.
        if (c.open[static_cast<size_t>(p)]) {
        } else if (cell.empty()) {
            no_vertices_warning(centre);
        } else {
            // surface gets the corners in their order around the centre, so the sort has to come
            // before the points are copied out.
            sort_cell(centre, cell);
            std::vector<Point> ps;
            for (const CellVertex& v : cell) ps.push_back(v.at);
            area = Core_del::surface(centre, ps);
        }
        areas.push_back(Value::of_float(area));
    }
    return Seq::make(std::move(areas));
}

// ---- registration ----

namespace {

// The cases of this module's kinds in the lists of the builtins every kind
// may serve.
std::vector<Dispatch::Def> kind_cases() {
    namespace P = Dispatch::P;
    // The number is the arity and has to match the count of kinds listed in the case.
    return {
        {"compareVyrVal", 2, {VYR_MODULE_CASE(compareVyrVal_del_del, P::Del, P::Del)}},
    };
}

}  // namespace

void init() {
    Global::register_version("$RCSfile: del.cpp,v $", "$Revision: 1.1 $", "$Date: 2027-01-05 10:00:00 $");
    // The parameter row keeps the address of this string, so it is static in order to outlive
    // init.
    static const std::string no_options;
    // The row points at Core_del::opt_delaunay itself, so there is no second copy of the setting
    // to keep in step.
    Global::add_parameter(
        {"opt_delaunay",
         Global::Parameter::Cell<std::string>{&Core_del::opt_delaunay, "", &no_options, "the empty string"},
         "delaunay_opt", true});
    namespace P = Dispatch::P;
    // In each registration the kinds are listed in the order of the function's own parameters
    // after the name.
    VYR_REGISTER(join_del_del, P::Del, P::Del);
    VYR_REGISTER(join_any_del, P::Any, P::Del);
    VYR_REGISTER(cons_any_del, P::Any, P::Del);
    VYR_REGISTER(delaunayfy_del_any, P::Del, P::Any);
    VYR_REGISTER(hd_del, P::Del);
    VYR_REGISTER(tl_del, P::Del);
    VYR_REGISTER(last_del, P::Del);
    VYR_REGISTER(take_del_int, P::Del, P::Int);
    VYR_REGISTER(size_del, P::Del);
    VYR_REGISTER(empty_del, P::Del);
    VYR_REGISTER(count_any_del, P::Any, P::Del);
    VYR_REGISTER(member_any_del, P::Any, P::Del);
    VYR_REGISTER(neighbors_del_int, P::Del, P::Int);
    VYR_REGISTER(neighborspos_del_int, P::Del, P::Int);
    VYR_REGISTER(exists_funct_del, P::Funct, P::Del);
    VYR_REGISTER(forall_funct_del, P::Funct, P::Del);
    VYR_REGISTER(map_funct_del, P::Funct, P::Del);
    VYR_REGISTER(mapindexed_funct_del, P::Funct, P::Del);
    VYR_REGISTER(iter_funct_del, P::Funct, P::Del);
    VYR_REGISTER(iterindexed_funct_del, P::Funct, P::Del);
    VYR_REGISTER(fold_funct_any_del, P::Funct, P::Any, P::Del);
    VYR_REGISTER(foldindexed_funct_any_del, P::Funct, P::Any, P::Del);
    VYR_REGISTER(setify_del, P::Del);
    VYR_REGISTER(bagify_del, P::Del);
    VYR_REGISTER(sequify_del, P::Del);
    VYR_REGISTER(grfify_del, P::Del);
    VYR_REGISTER(isomorphism_del_del, P::Del, P::Del);
    VYR_REGISTER(voronoi_del_bool, P::Del, P::Bool);
    VYR_REGISTER(voronoiarea_del, P::Del);

    // The function itself is handed over, not its result.
    Dispatch::add_kind_cases(kind_cases);
}

}  // namespace Del
