// Quasi-manifolds (module Core_qmf): the values that a collection of kind
// qmf attaches to the cells of a generalised map, and the incidence
// queries over the cells of a map.
//
// A quasi-manifold is the record (map, tables, dim): table k maps the cells
// of dimension k, keyed by their normal form (the cell's lowest dart, read
// in constant time once the map's normal forms are computed), to values;
// the tables 0 to dim are its contents.  The record never changes, but its
// tables change in place and are shared: extends_to_dim hands its argument's
// tables to the extended record, so a cell stored through either is seen by
// both (add_ncell relies on it).  copy and map make new tables.  Creating a
// quasi-manifold on a map freezes the map (the G-map editing builtins refuse
// it from then on) and recomputes its normal forms, which keeps the keys
// valid.
//
// Visiting order, the order of every traversal: the tables of dimensions 0
// up to dim, each in its own iteration order (bucket by bucket: the hash of
// the keys, stable within a run).
//
// Dimensions.  A stored cell has dimension 0 to 3; a cell of another
// dimension is never found (find raises Global::NotFound, mem answers
// false) and cannot be stored (the normal form refuses it, Global::Erreur).
// The incidence queries take cells of dimension 0 to 3 and an incidence
// dimension of 0 to 4 (4 is the connected component); anything else, and
// the common queries on cells of two maps, raise Global::Erreur.
//
// Incidence queries.  The bare queries walk the cell's orbit and record
// visited cells with marks of the map: no table is built, and each query
// frees every mark it reserved, cleared, on every path out.  They answer the
// cells in the reverse of the order in which the walk met them, each named
// by the dart through which it was met (not in normal form).  The _qmf
// variants require the given cells to be held by the quasi-manifold (else
// "Error: Core_qmf.NAME: ncell not in qmf", written on standard error and
// raised) and answer (normal form, value) pairs of the cells it holds,
// leaving out the others: faces, transitive faces and their common forms in
// the order of the bare query, the six others in its reverse.
//
// Errors raised here are Global::Erreur with the texts of the design,
// written nowhere unless said; absent cells are Global::NotFound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/hash.h"
#include "core/type.h"
#include "core/valeur.h"
#include "gmap/native/stub_gmap_ml.h"

namespace Core_qmf {

using Stub_gmap_ml::Ncell;
using Stub_gmap_ml::SGMapVertex;

// Cells as keys: the generic hash of the ncell value, equality of the
// triple, the structural order of handles.
struct NcellKey {
    static uint32_t hash(const Ncell& c) { return Stub_gmap_ml::hash_ncell(c); }
    static bool equal(const Ncell& a, const Ncell& b) {
        return a.g == b.g && a.dim == b.dim && a.dart.p == b.dart.p && a.dart.serial == b.dart.serial;
    }
    static int compare(const Ncell& a, const Ncell& b) { return Stub_gmap_ml::compare_ncell_handles(a, b); }
};
using Table = Hash::Table<Ncell, Value, NcellKey>;
using TableP = std::shared_ptr<Table>;
using Tables = std::vector<TableP>;

// The initial bucket count of every table.
inline constexpr int kTableSize = 11;

struct Qmf {
    SGMapVertex* g = nullptr;
    std::shared_ptr<Tables> tables;  // at least dim + 1 entries
    int dim = -1;
};

// ---- values ----

// The contents of a qmf value.
struct Contents final : Payload {
    Qmf q;
    explicit Contents(Qmf x) : q(std::move(x)) {}
    // The map's creation order, the dimension, then the tables (structural
    // order of keys and values).
    int structural_compare(const Payload& other) const override;
    void structural_hash(Hash::StructuralHasher& h) const override;
};
Value make_value(Qmf q, Type::TypeDescriptor* t);
const Qmf& of(const CollRecord* r);
inline const Qmf& of(const Value& v) { return of(v.as_coll()); }

// ---- n-cells ----

Ncell build_ncell(SGMapVertex* g, Stub_gmap_ml::Dart d, int dim);  // its normal form
inline Ncell nf(const Ncell& c) { return Stub_gmap_ml::ml_normal_form(c); }
inline SGMapVertex* get_gmap_from_ncell(const Ncell& c) { return c.g; }
inline Stub_gmap_ml::Dart get_dart_from_ncell(const Ncell& c) { return c.dart; }
inline int get_dim_from_ncell(const Ncell& c) { return c.dim; }
Ncell new_vertex(SGMapVertex* g);
Ncell new_edge(SGMapVertex* g);
Ncell new_face(SGMapVertex* g);
Ncell new_volume(SGMapVertex* g);
// The decimal generic hash of the map handle: its creation number.
std::string string_of_gmap(SGMapVertex* g);
// "Ncell:(G,D,dim,NF=N,f=F,cof=C)": the hashes of the map, of the dart and
// of the normal-form dart, and the numbers of faces and cofaces.  A cell
// that has no normal form (the null cell) shows NF=0 and no incidences.
std::string string_of_ncell(const Ncell& c);

// ---- creation ----

// Freezes g, recomputes its normal forms; dimension 3, four empty tables.
Qmf new_qmf(SGMapVertex* g);
// The same with d + 1 tables, dimension d (-1 gives none).
Qmf create_qmf(SGMapVertex* g, int d);
// Four new empty tables on g, dimension 3, without touching the map (the
// empty value of a declared type, whose map is frozen already).
Qmf empty_on(SGMapVertex* g);
// q itself when d <= q.dim; else q's tables (the same array when it is long
// enough, else a new array of q's tables followed by new ones) with
// dimension d.
Qmf extends_to_dim(const Qmf& q, int d);

// ---- storing (in place) ----

void add(const Qmf& q, const Ncell& c, Value v);
void replace(const Qmf& q, const Ncell& c, Value v);
// Binds c itself, not its normal form.
void replace_force(const Qmf& q, const Ncell& c, Value v);
// No dimension check: the table of c's dimension must exist.
void add_one_ncell(const Qmf& q, const Ncell& c, Value v);
void add_force_one_ncell(const Qmf& q, const Ncell& c, Value v);
// c with its transitive faces (those not bound yet get the plain undefined
// value) in q extended to c's dimension; answers the extended record.
Qmf add_ncell(const Qmf& q, const Ncell& c, Value v);
// c bound to f(old, x) when q holds it, else added with x by add_ncell.
// Answers the record that holds c: q, or q extended when c's dimension is
// above q's ("Core_qmf.update_qmf: qmf and ncell are not in the same gmap"
// for a cell of another map).
Qmf update_qmf(const Qmf& q, const std::function<Value(const Value&, const Value&)>& f, const Value& x, const Ncell& c);
void remove(const Qmf& q, const Ncell& c);
void set_ncells_of_dim_in_qmf(int d, const Qmf& q, TableP t);

// ---- reading ----

// Global::NotFound when q does not hold c.
const Value& find(const Qmf& q, const Ncell& c);
inline const Value& get_value_from_ncell_in_qmf(const Qmf& q, const Ncell& c) { return find(q, c); }
// The value, or null when q does not hold c.
const Value* find_opt(const Qmf& q, const Ncell& c);
Ncell get_ncell(const Qmf& q, const Ncell& c);
bool mem(const Qmf& q, const Ncell& c);
const TableP& get_ncells_of_dim_in_qmf(int d, const Qmf& q);
inline SGMapVertex* get_gmap_from_qmf(const Qmf& q) { return q.g; }
inline int get_dim_from_qmf(const Qmf& q) { return q.dim; }
inline const Table& table(const Qmf& q, int d) { return *(*q.tables)[static_cast<size_t>(d)]; }

// ---- iteration (visiting order) ----

template <class F>
void iter(F&& f, const Qmf& q) {
    for (int d = 0; d <= q.dim; ++d) table(q, d).iter(f);
}
template <class F>
void iter_d(int d, F&& f, const Qmf& q) {
    if (d >= 0 && d <= q.dim) table(q, d).iter(f);
}
template <class A, class F>
A fold(F&& f, const Qmf& q, A a) {
    iter([&](const Ncell& c, const Value& v) { a = f(c, v, std::move(a)); }, q);
    return a;
}
template <class A, class F>
A fold_d(int d, F&& f, const Qmf& q, A a) {
    iter_d(
        d, [&](const Ncell& c, const Value& v) { a = f(c, v, std::move(a)); }, q);
    return a;
}
// Every table is tested, also after a table has failed.
template <class P>
bool forall(P&& p, const Qmf& q) {
    bool all = true;
    for (int d = 0; d <= q.dim; ++d) all = table(q, d).forall(p) && all;
    return all;
}
template <class P>
bool forall_d(int d, P&& p, const Qmf& q) {
    return d < 0 || d > q.dim || table(q, d).forall(p);
}
template <class P>
bool exists(P&& p, const Qmf& q) {
    for (int d = 0; d <= q.dim; ++d)
        if (table(q, d).exists(p)) return true;
    return false;
}
template <class P>
bool exists_d(int d, P&& p, const Qmf& q) {
    return d >= 0 && d <= q.dim && table(q, d).exists(p);
}
int size(const Qmf& q);
int size_d(int d, const Qmf& q);
// The binding of rank n in visiting order; Global::NotFound when n is
// negative or not below size(q).
std::pair<Ncell, Value> nth(int n, const Qmf& q);
// The binding of rank n of table d; "core_qmf: nth_d: dimension is too
// big..." for d above q.dim, Global::NotFound for a rank out of range.
std::pair<Ncell, Value> nth_d(int d, int n, const Qmf& q);
inline std::pair<Ncell, Value> hd(const Qmf& q) { return nth(0, q); }
inline std::pair<Ncell, Value> last(const Qmf& q) { return nth(size(q) - 1, q); }
// A copy without the first binding; Global::NotFound for an empty q.
Qmf tl(const Qmf& q);
Qmf copy(const Qmf& q);
// Every table (also beyond dim) copied with f(c, v) for each value.
Qmf map(const std::function<Value(const Ncell&, const Value&)>& f, const Qmf& q);
// The bindings in the reverse of the visiting order.
std::vector<std::pair<Ncell, Value>> to_list(const Qmf& q);
// -1, 0 or 1: the maps' creation order, the dimensions, then the tables
// 0 to q1.dim (sizes, then the bindings sorted by key and value).
int compare(const std::function<int(const Value&, const Value&)>& cmp, const Qmf& q1, const Qmf& q2);
// The bindings of each table of the array (also beyond dim).
std::vector<std::vector<std::pair<Ncell, Value>>> skelette(const Qmf& q);

// ---- incidence queries over cells (core_qmf_query.cpp) ----

using Cells = std::vector<Ncell>;

Cells icells(const Ncell& c, int d);
Cells faces(const Ncell& c);
Cells cofaces(const Ncell& c);
Cells transitive_faces(const Ncell& c);
Cells transitive_cofaces(const Ncell& c);
Cells ccells(const Ncell& c, int d);
Cells common_faces(const Ncell& c1, const Ncell& c2);
Cells common_cofaces(const Ncell& c1, const Ncell& c2);
Cells common_transitive_faces(const Ncell& c1, const Ncell& c2);
Cells common_transitive_cofaces(const Ncell& c1, const Ncell& c2);

// ---- the same relative to a quasi-manifold ----

using Held = std::vector<std::pair<Ncell, Value>>;

Held faces_qmf(const Qmf& q, const Ncell& c);
Held transitive_faces_qmf(const Qmf& q, const Ncell& c);
Held common_faces_qmf(const Qmf& q, const Ncell& c1, const Ncell& c2);
Held common_transitive_faces_qmf(const Qmf& q, const Ncell& c1, const Ncell& c2);
Held cofaces_qmf(const Qmf& q, const Ncell& c);
Held transitive_cofaces_qmf(const Qmf& q, const Ncell& c);
Held icells_qmf(const Qmf& q, const Ncell& c, int d);
Held ccells_qmf(const Qmf& q, const Ncell& c, int d);
Held common_cofaces_qmf(const Qmf& q, const Ncell& c1, const Ncell& c2);
Held common_transitive_cofaces_qmf(const Qmf& q, const Ncell& c1, const Ncell& c2);

// The same as the builtins answer them: the elements of a sequence, each
// held cell's value or the cell itself (its normal form), in the query's
// order, the cells bound to the plain undefined value left out.
enum class Give { Values, Cells };
using Given = std::vector<Value>;

Given given(const Held& h, Give g);
Given faces_qmf_given(const Qmf& q, const Ncell& c, Give g);
Given transitive_faces_qmf_given(const Qmf& q, const Ncell& c, Give g);
Given cofaces_qmf_given(const Qmf& q, const Ncell& c, Give g);
Given transitive_cofaces_qmf_given(const Qmf& q, const Ncell& c, Give g);
Given icells_qmf_given(const Qmf& q, const Ncell& c, int d, Give g);
Given ccells_qmf_given(const Qmf& q, const Ncell& c, int d, Give g);

// ---- messages ----

// Writes the line on standard error (after what is pending on the other
// channels).
void write_line(const std::string& msg);
// Writes it, then raises it as Global::Erreur.
[[noreturn]] void raise_written(const std::string& msg);

// Start-up: the module's revision.
void init();

}  // namespace Core_qmf
