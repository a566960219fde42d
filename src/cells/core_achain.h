// Abstract cells and abstract chains (module Core_achain): the cell complex
// of the whole run and the chains defined on it.
//
// An acell is a cell of some dimension whose faces (cells of the dimension
// below) and cofaces (cells of the dimension above) are explicit lists of
// other cells.  Every cell ever created lives in one global table under a
// unique uid (1, 2, 3 ... in creation order) and is never removed from it:
// cells are permanent objects, referenced by plain pointers.  A cell is
// modifiable until it takes part in a chain; then it and its connected
// component of modifiable cells are frozen, and linking a new cell to a
// frozen one needs the force flag (the parameter modifiable_acell gives it
// to the builtins).
//
// Guarantees:
//   - incidence is symmetric: f is among the faces of g exactly when g is
//     among the cofaces of f; creation checks that every face has dimension
//     dim - 1 and every coface dim + 1, force or not;
//   - list order: the lists given at creation are kept as given (a repeated
//     cell stays repeated); a cell linked later goes to the front, and the
//     reverse link of a new cell is added only when the cell is not there
//     yet (by uid, never by structure: the cell graph is cyclic);
//   - a refused creation changes nothing and takes no uid.
//
// An achain is the program's own hash table (core/hash.h) from uid to the
// pair (cell, coefficient), its iteration order being the chain's order.
// Several bindings of one uid may coexist: the adding operations that do
// not replace stack the new one over the older, lookups see the newest,
// size and iteration see all.  A chain's table is shared by every value
// that holds it: setpos and the division of a chain change it in place.
//
// Walks over the complex (freezing, transitive queries, the flag
// construction) use explicit stacks, never C++ recursion per cell.
//
// Throws: Global::Erreur with the design's texts for refused creations and
// for the chain forms of the queries (those also write the text on
// standard error); Global::NotFound for lookups of absent cells.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cells/achain_uid_map.h"
#include "coll/core_rec.h"
#include "core/hash.h"
#include "core/valeur.h"
#include "gmap/native/stub_gmap_ml.h"

namespace Core_achain {

// The parameter modifiable_acell: the builtins' force flag (see above).
inline bool modifiable_acell = false;

struct Acell;

// A face or coface list.  A cell linked later goes to the front of the
// list, so the list is kept reversed: linking appends, and iteration runs
// from the back.
class CellList {
public:
    CellList() = default;
    // The list holding the cells in the given order.
    explicit CellList(const std::vector<Acell*>& in_order) : rev_(in_order.rbegin(), in_order.rend()) {}

    auto begin() const { return rev_.rbegin(); }
    auto end() const { return rev_.rend(); }
    size_t size() const { return rev_.size(); }
    bool empty() const { return rev_.empty(); }
    void push_front(Acell* c) { rev_.push_back(c); }
    // c in front unless it is there already, for a cell being created: it
    // can only be in the list from a repeat of the same neighbour in its own
    // creation, and then it is in front, so the search of the whole list
    // (which made a star of n edges cost n^2) is not needed.
    void push_front_new(Acell* c) {
        if (rev_.empty() || rev_.back() != c) rev_.push_back(c);
    }
    // Room for one more cell: the next push_front allocates nothing.  The
    // room doubles, so a vertex that gains its edges one by one is not
    // moved at every edge.
    void reserve_one_more() {
        if (rev_.size() == rev_.capacity()) rev_.reserve(rev_.empty() ? 2 : 2 * rev_.size());
    }
    bool contains(int32_t uid) const;
    // Removes the first cell of that uid in list order; nothing if none.
    void remove_first(int32_t uid);
    // Removes every cell of that uid (a loop edge lists its vertex twice).
    void remove_all(int32_t uid);
    void clear() { rev_.clear(); }
    std::vector<Acell*> to_vector() const { return {begin(), end()}; }

private:
    std::vector<Acell*> rev_;
};

struct Acell final : Payload {
    int32_t uid;
    int32_t dim;
    CellList faces;
    CellList cofaces;
    bool modifiable = true;

    Acell(int32_t u, int32_t d) : uid(u), dim(d) {}
    // Cells are told apart by uid only, and hash as their uid (a structural
    // walk would not end on the cyclic cell graph).
    int structural_compare(const Payload& other) const override;
    void structural_hash(Hash::StructuralHasher& h) const override;
};

using Cells = std::vector<Acell*>;

// The cell of an acell value (unchecked), and the value of a cell.
inline Acell* of(const Value& v) { return static_cast<Acell*>(v.as_payload()); }
inline Acell* of(Payload* p) { return static_cast<Acell*>(p); }
Value value_of(Acell* c);

// The placeholder {uid 0, dim -1, no faces, no cofaces, modifiable}: in no
// table, used to fill arrays and references of cells.
Acell* dummy_acell();

// ---- cells ----

// The next uid; "Error: internal error: too much acells !!!" when the
// counter would leave the range of the language's integers.
int32_t new_uid();

// Creation, checked face by face then coface by coface before anything
// changes (see the header comment).  A frozen neighbour is refused unless
// force; accepted under force, it freezes the new cell and its component.
Acell* internal_new_acell(bool force, int32_t dim, const Cells& faces, const Cells& cofaces);
Acell* new_acell_force(int32_t dim, const Cells& faces, const Cells& cofaces);
// The same with force = the parameter modifiable_acell.
Acell* new_acell(int32_t dim, const Cells& faces, const Cells& cofaces);
Acell* new_vertex();
Acell* new_edge(Acell* a, Acell* b);
Acell* new_face(Acell* a, Acell* b, Acell* c);

// The cell of that uid; Global::NotFound when there is none.
Acell* get_acell_from_uid(int32_t uid);
// The same, or null.
Acell* find_acell(int32_t uid);
// The number of cells created so far.
int32_t created_cells();

inline int32_t get_uid_from_acell(const Acell* c) { return c->uid; }
inline int32_t get_dim_from_acell(const Acell* c) { return c->dim; }
inline bool get_modifiable_from_acell(const Acell* c) { return c->modifiable; }
// Freezes this one cell, without propagation.
inline void set_modifiable_of_acell(Acell* c) { c->modifiable = false; }
// Freezes c and every modifiable cell reachable from it through modifiable
// cells: depth first, faces then cofaces; a frozen cell stops the walk.
void freeze_acell(Acell* c);
inline int compare_acell(const Acell* a, const Acell* b) { return a->uid < b->uid ? -1 : a->uid > b->uid ? 1 : 0; }

// "/uid/:[dim=d; face=L; coface=L]" with L the uid lists.
// The printed text of a cell, built without allocating for a cell of few
// incidences; the view lasts as long as the object.
class AcellText {
public:
    explicit AcellText(const Acell* c);
    AcellText(const AcellText&) = delete;
    AcellText& operator=(const AcellText&) = delete;
    std::string_view view() const { return text_; }

private:
    char local_[256];
    std::string heap_;
    std::string_view text_;
};
std::string string_of_acell(const Acell* c);
// "" for the empty list, else "/" and each uid followed by "/": /3/2/.
std::string string_of_intlist(const CellList& l);

// Incidence editing: no check of dimension or flag.
void internal_add_face(Acell* a, Acell* c);       // a in front of c's faces, unless there
void internal_add_coface(Acell* a, Acell* c);     // a in front of c's cofaces, unless there
void internal_remove_face(Acell* a, Acell* c);    // the first face of a's uid out of c's faces
void internal_remove_coface(Acell* a, Acell* c);  // the same on the cofaces
// Unlinks c from its cofaces and faces, every entry of c out of their
// lists, and empties its own lists; c keeps its uid, dimension and flag and
// stays in the table and in its chains.
void internal_delete_incidence_acell(Acell* c);
// The same, first warning on standard output when c is frozen.
void delete_incidence_acell(Acell* c);

// ---- chains ----

struct Binding {
    Acell* cell;
    Value coef;
};
using Table = Hash::Table<int32_t, Binding>;

// The contents of an achain value.
struct Chain final : Payload {
    Table t;
    explicit Chain(int n) : t(n) {}
    explicit Chain(Table tab) : t(std::move(tab)) {}
    int structural_compare(const Payload& other) const override;
    void structural_hash(Hash::StructuralHasher& h) const override;
};

inline Table& table(const CollRecord* r) { return static_cast<Chain&>(*r->contents).t; }
// A new empty chain table: 11 buckets, or the size given.
Rc<Chain> new_achain();
Rc<Chain> create_achain(int n);
Rc<Chain> chain_of(Table t);

// The uid's binding over any older one, freezing the cell first (add) or
// not (add_no_freeze).
void add(Table& t, Acell* c, Value v);
void add_no_freeze(Table& t, Acell* c, Value v);
// The cell's newest binding replaced, or one added; no freezing.
void replace(Table& t, Acell* c, Value v);
// Freezes the cell, then replaces.
void add_force_one_acell(Table& t, Acell* c, Value v);
inline void add_acell(Table& t, Acell* c, Value v) { add_force_one_acell(t, c, std::move(v)); }
// add_acell when the cell is not bound; nothing otherwise.
void add_one_acell(Table& t, Acell* c, Value v);
// When c is bound to w: w replaced by f(w, y), no freezing; otherwise
// add_acell of y.
void update_achain(Table& t, const std::function<Value(const Value&, const Value&)>& f, const Value& y, Acell* c);
inline void remove(Table& t, const Acell* c) { t.remove(c->uid); }
inline Table copy(const Table& t) { return t.copy(); }
inline bool mem(const Table& t, const Acell* c) { return t.mem(c->uid); }
// The coefficient of the newest binding; Global::NotFound when unbound.
const Value& find(const Table& t, const Acell* c);
const Value* find_opt(const Table& t, const Acell* c);
Acell* get_acell_from_uid_in_achain(const Table& t, int32_t uid);
const Value& get_value_from_uid_in_achain(const Table& t, int32_t uid);
// The uids (cells) whose coefficient equals v under the structural
// equality, the last found first.
std::vector<int32_t> get_uid_from_val_in_achain(const Table& t, const Value& v);
Cells get_acell_from_val_in_achain(const Table& t, const Value& v);

inline int size(const Table& t) { return t.stored_size(); }
int size_d(int32_t d, const Table& t);
// The binding number n (from 0) in iteration order; Global::NotFound when
// there are not that many.
Binding nth(int n, const Table& t);
Binding nth_d(int32_t d, int n, const Table& t);
// Bindings 0 and size - 1; Global::NotFound on an empty chain.
Binding hd(const Table& t);
Binding last(const Table& t);
// A copy without binding 0; Global::NotFound on an empty chain.
Table tl(const Table& t);
// The bindings, the reverse of the iteration order.
std::vector<Binding> to_list(const Table& t);
// The highest dimension of the bound cells, -1 for an empty chain.
int32_t get_dim_from_achain(const Table& t);
// A new chain (11 buckets) of the bindings of dimension d, in order.
Table get_acells_of_dim_in_achain(int32_t d, const Table& t);
// get_dim_from_achain + 1 lists; list i holds the bindings of dimension i
// in the reverse of the iteration order.
std::vector<std::vector<Binding>> skelette(const Table& t);
// Fewer bindings first; then the bindings sorted by uid (ties by f on the
// coefficients), position by position.
int compare(const std::function<int(const Value&, const Value&)>& f, const Table& a, const Table& b);

// ---- the iteration family ----
//
// Every member visits the bindings in iteration order and hands f the cell
// and the coefficient; the _d members look only at cells of dimension d.

template <class F>
void iter(F&& f, const Table& t) {
    t.iter([&](int32_t, const Binding& b) { f(b.cell, b.coef); });
}
template <class F>
void iter_d(int32_t d, F&& f, const Table& t) {
    t.iter([&](int32_t, const Binding& b) {
        if (b.cell->dim == d) f(b.cell, b.coef);
    });
}
// From a binding drawn by Global::crandom, wrapping around.
template <class F>
void iter_random(F&& f, const Table& t) {
    t.iter_from_random_key([&](int32_t, const Binding& b) { f(b.cell, b.coef); });
}
template <class F>
Value fold(F&& f, const Table& t, Value acc) {
    t.iter([&](int32_t, const Binding& b) { acc = f(b.cell, b.coef, std::move(acc)); });
    return acc;
}
template <class F>
Value fold_d(int32_t d, F&& f, const Table& t, Value acc) {
    t.iter([&](int32_t, const Binding& b) {
        if (b.cell->dim == d) acc = f(b.cell, b.coef, std::move(acc));
    });
    return acc;
}
template <class P>
bool forall(P&& p, const Table& t) {
    return t.forall([&](int32_t, const Binding& b) { return p(b.cell, b.coef); });
}
template <class P>
bool forall_d(int32_t d, P&& p, const Table& t) {
    return t.forall([&](int32_t, const Binding& b) { return b.cell->dim != d || p(b.cell, b.coef); });
}
template <class P>
bool exists(P&& p, const Table& t) {
    return t.exists([&](int32_t, const Binding& b) { return p(b.cell, b.coef); });
}
template <class P>
bool exists_d(int32_t d, P&& p, const Table& t) {
    return t.exists([&](int32_t, const Binding& b) { return b.cell->dim == d && p(b.cell, b.coef); });
}
// A new chain (11 buckets) of (c, f(c, v)) added in order; a binding for
// which f answers nothing is left out.
template <class F>
Table map(F&& f, const Table& t) {
    Table r(11);
    t.iter([&](int32_t, const Binding& b) {
        if (std::optional<Value> y = f(b.cell, b.coef)) r.add(b.cell->uid, Binding{b.cell, std::move(*y)});
    });
    return r;
}
// The same over the cells of dimension d only; the others are not copied.
template <class F>
Table map_d(int32_t d, F&& f, const Table& t) {
    Table r(11);
    t.iter([&](int32_t, const Binding& b) {
        if (b.cell->dim != d) return;
        if (std::optional<Value> y = f(b.cell, b.coef)) r.add(b.cell->uid, Binding{b.cell, std::move(*y)});
    });
    return r;
}
// A new chain (11 buckets) of the bindings for which p holds, in order.
template <class P>
Table filter(P&& p, const Table& t) {
    Table r(11);
    t.iter([&](int32_t, const Binding& b) {
        if (p(b.cell, b.coef)) r.add(b.cell->uid, b);
    });
    return r;
}

// ---- incidence queries ----
//
// Each query comes as a set (ascending uid, no repetition), as a list (the
// set's members in ascending order, except faces and cofaces, which are
// the stored lists), and on a chain (the list's cells that the chain holds,
// with their newest coefficients, in the list's order).

// A set of cells, sorted by uid without repetition.
using Sacell = std::vector<Acell*>;
Sacell sacell_union(const Sacell& a, const Sacell& b);
Sacell sacell_inter(const Sacell& a, const Sacell& b);
// The set of the cells of any list.
Sacell sacell_of(Cells cells);

Sacell faces_sacell(const Acell* c);
Sacell cofaces_sacell(const Acell* c);
// Every cell reached by one or more face (coface) steps; c is not in it.
Sacell transitive_faces_sacell(const Acell* c);
Sacell transitive_cofaces_sacell(const Acell* c);
// The cells of dimension d reached from {c} by |d - dim c| steps through
// faces (d below) or cofaces (d above).
Sacell icells_sacell(Acell* c, int32_t d);
// The cells of c's dimension, but c, that share an incident d-cell with c.
Sacell ccells_sacell(Acell* c, int32_t d);
Sacell common_faces_sacell(const Acell* a, const Acell* b);
Sacell common_cofaces_sacell(const Acell* a, const Acell* b);
Sacell common_icells_sacell(Acell* a, Acell* b, int32_t d);
Sacell common_ccells_sacell(Acell* a, Acell* b, int32_t d);
Sacell common_transitive_faces_sacell(const Acell* a, const Acell* b);
Sacell common_transitive_cofaces_sacell(const Acell* a, const Acell* b);

inline Cells faces(const Acell* c) { return c->faces.to_vector(); }
inline Cells cofaces(const Acell* c) { return c->cofaces.to_vector(); }

// The chain forms: the first required cell that ac does not hold writes
// "Error: Core_achain.NAME: acell not in achain" and a newline on standard
// error and raises it.
std::vector<Binding> faces_achain(const Table& ac, Acell* c);
std::vector<Binding> cofaces_achain(const Table& ac, Acell* c);
std::vector<Binding> transitive_faces_achain(const Table& ac, Acell* c);
std::vector<Binding> transitive_cofaces_achain(const Table& ac, Acell* c);
std::vector<Binding> icells_achain(const Table& ac, Acell* c, int32_t d);
std::vector<Binding> ccells_achain(const Table& ac, Acell* c, int32_t d);
std::vector<Binding> common_faces_achain(const Table& ac, Acell* a, Acell* b);
std::vector<Binding> common_cofaces_achain(const Table& ac, Acell* a, Acell* b);
std::vector<Binding> common_transitive_faces_achain(const Table& ac, Acell* a, Acell* b);
std::vector<Binding> common_transitive_cofaces_achain(const Table& ac, Acell* a, Acell* b);

// ---- filtration ----

// The cells of ac that have a defined coefficient, each after its faces;
// within a dimension in the stable order of cmp(d, x, y) on the
// coefficients, between dimensions the highest ready one first.  A face
// listed twice counts once.  The chain must hold, with a defined
// coefficient, every coface of a cell it places: this is checked before
// anything is frozen (Global::Erreur otherwise).  Freezes the cells that
// take part.
Cells filtration(const Table& ac, const std::function<int(int32_t, const Value&, const Value&)>& cmp);

// ---- products ----

// The product complex: a new modifiable cell p x q of dimension dim p +
// dim q for every pair, whose faces are f x q for the faces f of p and
// p x h for the faces h of q; its coefficient is f(coefficient of p,
// coefficient of q).  Every face of a cell of either chain must be in that
// chain: checked before any cell is made ("Error in chain
// cartesian-product\n", Global::Erreur).
Table cartesian_prod(const std::function<Value(const Value&, const Value&)>& f, const Table& a, const Table& b);

// ---- chains from other collections ----
//
// Every cell is created with the force flag, and every cell bound in a
// result is frozen (the results are filled with add_acell or add).

// The path of a sequence: a vertex per element (its coefficient), an edge
// [vertex i; vertex i - 1] after vertex i, whose coefficient is edge of
// the record contents {vi = vertex i - 1, vj = vertex i}.
Table from_seq(const Value& x, const std::function<Value(const Core_rec::T&)>& edge, const ValueRun& elems);

// The Delaunay contents as the conversions read them.
struct DelPoint {
    Value value;
    std::vector<double> pos;  // at least two coordinates
    std::vector<int> neighbours;
};
struct VoronoiVertex {
    double x, y;
    std::vector<int> triangle;  // the indices of the points of its triangle
};
// A vertex per point and an edge [vertex i; vertex j] per neighbour j < i,
// coefficient the undefined value "Achainify from delaunay dummy value".
Table from_delaunay_gen(const Value& x, const std::vector<DelPoint>& points);
// The Voronoi diagram as a 2-complex, with its vertex positions and its
// centres mapped by f (cell, (x, y)) into coefficients.
struct VoronoiChains {
    Table voronoi, positions, centres;
};
VoronoiChains from_delaunay_dim2true(const Value& x, const std::function<Value(Acell*, double, double)>& f,
                                     const std::vector<DelPoint>& points, const std::vector<VoronoiVertex>& voronoi);

// A quasi-manifold as from_qmf reads it (the quasi-manifold module hands
// its own operations): its dimension, its stored cells of one dimension
// with their values in its own order, and the faces of a cell.
struct QmfView {
    int dim;
    std::function<void(int d, const std::function<void(const Stub_gmap_ml::Ncell&, const Value&)>& f)> iter_d;
    std::function<std::vector<Stub_gmap_ml::Ncell>(const Stub_gmap_ml::Ncell&)> faces;
};
// One new cell per stored n-cell, dimension by dimension upwards, whose
// faces are the cells made for the normal forms of its faces; a face not
// stored is the error "gloups ".
Table from_qmf(const Value& x, const QmfView& q);

// ---- the flag construction (towards a quasi-manifold) ----

// The darts of the flag construction of the complex around ac, made in g:
// a dart per maximal increasing list of incident cells (vertex, edge,
// face, volume) reached from the chain's vertices through the whole
// complex, placed at position(coefficient of its vertex), or at the origin
// when the vertex is not bound; alpha i links the two darts whose lists
// differ only in their i-cell.  Answers the dimension D of the complex and,
// for the uid of every cell of some list, the dart of the last list built
// through it.  Fails with the design's texts when D is above 3 or when
// three lists share all cells but one; also when the lists differ in
// length (the complex is not pure), when there is none (no vertex), and,
// before any dart is made, when a cell of the complex read lists a face or
// a coface that does not list it back.  An empty position function puts
// every vertex at the origin.
struct FlagDarts {
    int dim = -1;
    UidMap<Stub_gmap_ml::Dart> dart_of_uid;
    // The darts made, in order, and the links made between them; `alone`
    // when the map's normal forms were valid before and nothing but the
    // construction changed it (its position function did not).
    std::vector<Stub_gmap_ml::Dart> made;
    std::vector<Stub_gmap_ml::MadeLink> links;
    bool alone = false;
};
FlagDarts flag_darts(const std::function<std::array<double, 3>(const Value&)>& position, const Table& ac,
                     Stub_gmap_ml::SGMapVertex* g);

// The name of the closed surface bounding the volume c (dimension 3): the
// flag construction of c alone in a new frozen map, read at a dart of c's
// own volume.  Global::Erreur for a cell of another dimension.
std::string get_surface_name(Acell* c);

// Start-up: the cell table (1223 buckets), the uid counter, the placeholder,
// and the row of modifiable_acell in the parameter table.
void init();

}  // namespace Core_achain
