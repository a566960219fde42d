// Directed cells, their complexes and the chains over them (module
// Core_dchain).
//
// A directed cell has four incidence relations: its faces and rfaces (cells
// of one dimension less) and its cofaces and rcofaces (one more).  They give
// every incidence an orientation: the edge made from a vertex a to a vertex
// b has faces {b} and rfaces {a}, so the plain relations lead forward and
// the r-relations backward.  They are kept pairwise inverse (symmetry): x is
// a face of c exactly when c is an rcoface of x, and x is an rface of c
// exactly when c is a coface of x.
//
// A complex (Dcomplex) is a shared, mutable handle on a persistent map from
// uid to the cell's record (DcellSpec).  Records and maps are never changed
// in place: a change stores a new map, sharing structure with the old, in
// the handle, so copying a handle is constant time and a map read earlier
// keeps its own state.  Every dcell and dchain built on a complex holds the
// same handle.  A vertex lives in a complex of its own; a cell made from
// incident cells lives in a new complex, the union of theirs plus itself,
// and the complexes of those cells do not change: the old dcells still see
// their old incidences.
//
// Uids come from one counter of the run, shared by every complex, so a uid
// names one cell everywhere (different complexes may hold different
// versions of its record).  They are 64-bit and start at 1.
//
// A chain (Dchain) is a persistent map from uid to coefficient, with the
// complex of its cells.  No chain operation changes its argument; each
// result keeps the argument's complex handle, except new_dchain (a new
// complex) and add (the union of two complexes).
//
// Guarantees:
//   - the checked operations (new_dcell, add_dcell, update_dcell) keep the
//     symmetry, the dimension rule (faces and rfaces one below, cofaces and
//     rcofaces one above) and closure (every uid of a relation is a key of
//     the same complex); a refused check changes nothing and takes no uid;
//   - traversals go in increasing uid order, except for_all and exists
//     (pre-order of the tree), which stop at the first deciding answer;
//   - closure and star keep a visited set, so they end on any complex, even
//     one that the unchecked operations made cyclic.
//
// Throws: Global::Erreur with the design's texts ("Core_dchain: ...") for
// refused checks and for the chain forms of the queries; Global::NotFound
// where a uid is looked up without a check (a cell absent from its
// complex); Global::Failure for a broken invariant (two versions of one
// cell with different dimensions).
//
// "union" is a C++ keyword: the operation is spelt union_; the design's
// misspelt `singelton` keeps its name.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/def_dchain.h"
#include "core/rc.h"
#include "core/valeur.h"

namespace Core_dchain {

using Def_dchain::SId;
using Def_dchain::Uid;
template <class V>
using MId = Def_dchain::MId<V>;

// ---- records and complexes ----

// The record of one cell inside a complex; immutable once stored.  The
// dimension comes first, in the padding after the count of RcObj.
struct DcellSpec final : RcObj {
    int32_t dim;
    Uid uid;
    SId faces;     // dim - 1: the cells the cell leads to
    SId rfaces;    // dim - 1: the cells the cell comes from
    SId cofaces;   // dim + 1: the cells that have this one among their rfaces
    SId rcofaces;  // dim + 1: the cells that have this one among their faces
    DcellSpec(Uid u, int32_t d, SId f = {}, SId rf = {}, SId cf = {}, SId rcf = {})
        : dim(d),
          uid(u),
          faces(std::move(f)),
          rfaces(std::move(rf)),
          cofaces(std::move(cf)),
          rcofaces(std::move(rcf)) {}
};
using Spec = Rc<const DcellSpec>;
using Cells = MId<Spec>;

// The cells of one map of a complex in increasing uid order, with their
// dimensions and records: what a walk over many cells reads instead of
// looking each one up in the tree.  It holds the map it was made from, so
// that it answers for that map only and its records stay alive.
struct DimIndex {
    Cells of;
    std::vector<Uid> uids;
    std::vector<int32_t> dims;
    std::vector<const DcellSpec*> specs;
    std::vector<size_t> cells_of_dim;  // the number of cells of each dimension from 0
    // rank_by_offset[u - first] is the rank of u, or -1, when the uids are
    // dense enough for a table; empty otherwise.
    Uid first = 0;
    std::vector<int32_t> rank_by_offset;

    static constexpr size_t npos = static_cast<size_t>(-1);
    // The rank of u, or npos when the map has no cell u.
    size_t rank(Uid u) const;
    // The same, for a u not below the cell of rank from (a walk in
    // increasing uid order).
    size_t rank_from(size_t from, Uid u) const;
};

// The shared handle: the one mutable thing of the model.  A handle keeps
// the index of its map once a walk has asked for it, until the map changes;
// copies of the handle share it.
struct Dcomplex final : RcObj {
    Cells cells;
    mutable std::shared_ptr<const DimIndex> index;
    Dcomplex() = default;
    explicit Dcomplex(Cells c) : cells(std::move(c)) {}
};
using Complex = Rc<Dcomplex>;

// The index of k's map, made when k has none for it.
const DimIndex& dim_index(const Dcomplex& k);
// The index k keeps for its map, or null.
inline const DimIndex* kept_index(const Dcomplex& k) {
    return k.index && k.index->of.same_tree(k.cells) ? k.index.get() : nullptr;
}
// The index for a walk over the cells of a map m of height h: the kept
// one, or a new one when the walk visits a good share of the complex
// (making one costs a walk over the whole complex).
const DimIndex* index_for_walk(const Dcomplex& k, int h);

// The payload of a dcell value: a uid and the complex that holds its record.
struct Dcell final : Payload {
    Uid uid;
    Complex cpx;
    Dcell(Uid u, Complex c) : uid(u), cpx(std::move(c)) {}
    // compare_dcell; the hash is the uid's (equal cells have equal uids).
    int structural_compare(const Payload& other) const override;
    void structural_hash(Hash::StructuralHasher& h) const override;
};
using DcellP = Rc<Dcell>;

// ---- chains ----

using Coefs = MId<Value>;

struct Dchain {
    Coefs coefs;
    Complex cpx;
};

// The contents of a dchain value.
struct DchainContents final : Payload {
    Dchain ch;
    explicit DchainContents(Dchain c) : ch(std::move(c)) {}
    // compare with the structural order of the coefficients; the hash reads
    // the bindings only (equal chains have equal maps).
    int structural_compare(const Payload& other) const override;
    void structural_hash(Hash::StructuralHasher& h) const override;
};

// ---- creating cells ----

// The next uid; "Core_dchain: fresh_dcell: too many created cells" if the
// counter would leave the 64-bit range.
Uid fresh_dcell();
// The uids given so far (the counter's value).
Uid created_dcells();

// A new vertex alone in a new complex.
DcellP new_vertex();
// A new cell of dimension dim in a new complex: the union of the complexes
// of every listed cell plus the new cell, whose incidences are the listed
// cells (of any complexes); the arguments' complexes do not change.  A
// failed check leaves no trace.
DcellP new_dcell(int32_t dim, const std::vector<const Dcell*>& faces, const std::vector<const Dcell*>& rfaces,
                 const std::vector<const Dcell*>& cofaces, const std::vector<const Dcell*>& rcofaces);

using Uids = std::vector<Uid>;

// Nothing when a cell of dimension dim with these incidences may be added
// to the complex; else Global::Erreur naming the first absent or misfitting
// uid, in the order faces, rfaces, cofaces, rcofaces.  Changes nothing.
void check_dcell_spec(const Dcomplex& k, int32_t dim, const Uids& faces, const Uids& rfaces, const Uids& cofaces,
                      const Uids& rcofaces);
// A fresh uid, its record (no incidences) stored, then the incidences added
// by unsafe_update_dcell; no check.
Uid unsafe_add_dcell(Dcomplex& k, int32_t dim, const Uids& faces, const Uids& rfaces, const Uids& cofaces,
                     const Uids& rcofaces);
// The same after check_dcell_spec.
Uid add_dcell(Dcomplex& k, int32_t dim, const Uids& faces, const Uids& rfaces, const Uids& cofaces,
              const Uids& rcofaces);
// Adds incidences to the cell u, keeping those it has, and mirrors each one
// in the other cell's record, one store at a time (u may be in its own
// lists); no check.  An absent uid is NotFound, the stores made before it
// staying.
void unsafe_update_dcell(Dcomplex& k, Uid u, const Uids& faces, const Uids& rfaces, const Uids& cofaces,
                         const Uids& rcofaces);
// "Core_dchain: update_dcell: no cell %i in complex" for an absent cell;
// else check_dcell_spec with the cell's own dimension, then the update.
void update_dcell(Dcomplex& k, Uid u, const Uids& faces, const Uids& rfaces, const Uids& cofaces, const Uids& rcofaces);

// ---- complexes ----

Complex empty_dcomplex();
// A new handle on the complex's current map: constant time, and later
// changes of either are not seen by the other.
Complex copy_dcomplex(const Complex& k);
inline const Cells& dcells(const Dcomplex& k) { return k.cells; }
inline bool dcell_mem(const Dcomplex& k, Uid u) { return k.cells.mem(u); }
// The record of u; NotFound when absent.
inline const DcellSpec& spec(const Dcomplex& k, Uid u) { return *k.cells.find(u); }
inline int32_t dcell_dim(const Dcomplex& k, Uid u) { return spec(k, u).dim; }

// The union of a non-empty list: the very handle when the list names one
// handle only, otherwise one new handle holding every cell of the list's
// complexes, a cell held by several getting the unions of the relations of
// its versions.  "Core_dchain: union_dcomplex: union of an empty list of
// dcomplexes" for the empty list.
Complex union_dcomplex(const std::vector<Complex>& ks);
// The complex without the cells of s, whose uids leave every relation; the
// same handle when s is empty.
Complex diff_dcomplex(const Complex& k, const SId& s);

// ---- order ----

// By uid, then faces, rfaces, cofaces and rcofaces as ascending sequences;
// the dimension is not compared.
int compare_dcell_spec(const DcellSpec& a, const DcellSpec& b);
// 0 for one handle; otherwise the maps as ascending sequences of bindings.
int compare_dcomplex(const Complex& a, const Complex& b);
// The complexes first, then the two records, each read in its own complex.
int compare_dcell(const Dcell& a, const Dcell& b);
// The complexes first, then the coefficient maps, the values by vcmp.
template <class VCmp>
int compare(VCmp&& vcmp, const Dchain& a, const Dchain& b) {
    if (int c = compare_dcomplex(a.cpx, b.cpx)) return c;
    return a.coefs.compare(vcmp, b.coefs);
}

// ---- text ----

// "" for no uid, else "/" and each uid followed by "/": /1/2/3/.
std::string string_of_intlist(const SId& s);
std::string string_of_intlist(const Uids& l);
// "/u/:[dim=d; face=F; rface=R; coface=C; rcoface=RC]"; NotFound when absent.
std::string string_of_dcell(const Dcomplex& k, Uid u);
// The same text with `cosep` before "coface=" and "rcoface=" (the dcell
// printer writes ", " there).
std::string string_of_dcell_sep(const Dcomplex& k, Uid u, const char* cosep);
// A debugging dump of the complex on standard output.
void print_dcomplex(const Dcomplex& k);

// ---- incidence queries ----
//
// The plain queries answer uid sets and look uids up without a check
// (NotFound).  With r false the derived queries follow faces (downward) and
// cofaces (upward), with r true rfaces and rcofaces.

const SId& dcell_faces(const Dcomplex& k, Uid u);
const SId& dcell_rfaces(const Dcomplex& k, Uid u);
const SId& dcell_cofaces(const Dcomplex& k, Uid u);
const SId& dcell_rcofaces(const Dcomplex& k, Uid u);
// The cells of dimension d reached from u by |d - dim u| steps along one
// relation, downward or upward; {u} when d is u's dimension.
SId dcell_icells(bool r, const Dcomplex& k, Uid u, int32_t d);
// The other cells of u's dimension that share with u a cell of dimension d.
SId dcell_pneighbors(bool r, const Dcomplex& k, Uid u, int32_t d);
// u and every cell reached from it through faces (closure) or cofaces
// (star).
SId dcell_closure(bool r, const Dcomplex& k, Uid u);
SId dcell_star(bool r, const Dcomplex& k, Uid u);

// The intersections of the query for u2 and for u1.
SId common_faces(const Dcomplex& k, Uid u1, Uid u2);
SId common_rfaces(const Dcomplex& k, Uid u1, Uid u2);
SId common_cofaces(const Dcomplex& k, Uid u1, Uid u2);
SId common_rcofaces(const Dcomplex& k, Uid u1, Uid u2);
SId common_icells(bool r, const Dcomplex& k, Uid u1, Uid u2, int32_t d);
SId common_pneighbors(bool r, const Dcomplex& k, Uid u1, Uid u2, int32_t d);
SId common_closure(bool r, const Dcomplex& k, Uid u1, Uid u2);
SId common_star(bool r, const Dcomplex& k, Uid u1, Uid u2);

// The chain forms: the plain query in the chain's complex, then the chain's
// bindings whose uid is in the result, on the same complex.  A uid the
// complex lacks is Global::Erreur "Core_dchain: faces_dchain: dcell not in
// dchain" and its siblings (the r forms report under the plain name, but
// rfaces and rcofaces have their own).
Dchain faces_dchain(const Dchain& c, Uid u);
Dchain rfaces_dchain(const Dchain& c, Uid u);
Dchain cofaces_dchain(const Dchain& c, Uid u);
Dchain rcofaces_dchain(const Dchain& c, Uid u);
Dchain icells_dchain(bool r, const Dchain& c, Uid u, int32_t d);
Dchain pneighbors_dchain(bool r, const Dchain& c, Uid u, int32_t d);
Dchain closure_dchain(bool r, const Dchain& c, Uid u);
Dchain star_dchain(bool r, const Dchain& c, Uid u);
Dchain common_faces_dchain(const Dchain& c, Uid u1, Uid u2);
Dchain common_rfaces_dchain(const Dchain& c, Uid u1, Uid u2);
Dchain common_cofaces_dchain(const Dchain& c, Uid u1, Uid u2);
Dchain common_rcofaces_dchain(const Dchain& c, Uid u1, Uid u2);
Dchain common_icells_dchain(bool r, const Dchain& c, Uid u1, Uid u2, int32_t d);
Dchain common_pneighbors_dchain(bool r, const Dchain& c, Uid u1, Uid u2, int32_t d);
Dchain common_closure_dchain(bool r, const Dchain& c, Uid u1, Uid u2);
Dchain common_star_dchain(bool r, const Dchain& c, Uid u1, Uid u2);

// The chain's bindings whose uid is in s, on the chain's complex.
Dchain restrict(const Dchain& c, const SId& s);

// ---- chain operations ----
//
// The callbacks are host functions of the uid and the coefficient (and the
// accumulator for fold).  A callback of map answers the new coefficient, or
// nothing to drop the cell (the design's MapNext).  Exceptions of the
// callbacks pass through and abandon the operation.

Dchain new_dchain();
inline Dchain create_dchain(const Complex& k) { return Dchain{Coefs(), k}; }
// The uid bound to v, on that complex; the uid is not looked up.
inline Dchain singelton(const Complex& k, Uid u, const Value& v) { return Dchain{Coefs::singleton(u, v), k}; }
inline const Complex& dchain_dcomplex(const Dchain& c) { return c.cpx; }
inline int size(const Dchain& c) { return c.coefs.cardinal(); }
inline bool mem(const Dchain& c, Uid u) { return c.coefs.mem(u); }
// NotFound when unbound.
inline const Value& find(const Dchain& c, Uid u) { return c.coefs.find(u); }
// The bindings of the smallest and the largest uid, and the chain without
// the first; NotFound on the empty chain.
inline std::pair<Uid, Value> hd(const Dchain& c) { return c.coefs.min_binding(); }
inline std::pair<Uid, Value> last(const Dchain& c) { return c.coefs.max_binding(); }
Dchain tl(const Dchain& c);
inline std::vector<std::pair<Uid, Value>> to_list(const Dchain& c) { return c.coefs.bindings(); }
// The largest dimension of a bound cell; -1 for the empty chain.
int32_t dimension_dchain(const Dchain& c);
// dimension_dchain + 1 lists; entry k the bindings of the cells of
// dimension k, in descending uid order.
std::vector<std::vector<std::pair<Uid, Value>>> skeletons(const Dchain& c);

// The uid at position n (from 0) in ascending order, of every cell or of
// the cells of dimension d; NotFound when there is none.
Uid nth(int n, const Dchain& c);
Uid nth_d(int32_t d, int n, const Dchain& c);
int size_d(int32_t d, const Dchain& c);

// The traversals that make a chain add its bindings to an empty map in
// increasing uid order; the map those adds make is built once they are all
// known.
using Bindings = std::vector<std::pair<Uid, Value>>;

template <class F>
Dchain map(F&& f, const Dchain& c) {
    Bindings out;
    c.coefs.iter([&](Uid u, const Value& v) {
        std::optional<Value> w = f(u, v);
        if (w) out.emplace_back(u, std::move(*w));
    });
    return Dchain{Coefs::of_ascending_adds(std::move(out)), c.cpx};
}

// map over the cells of dimension d; the other cells keep their values.
template <class F>
Dchain map_d(int32_t d, F&& f, const Dchain& c) {
    Bindings out;
    c.coefs.iter([&](Uid u, const Value& v) {
        if (dcell_dim(*c.cpx, u) != d) {
            out.emplace_back(u, v);
            return;
        }
        std::optional<Value> w = f(u, v);
        if (w) out.emplace_back(u, std::move(*w));
    });
    return Dchain{Coefs::of_ascending_adds(std::move(out)), c.cpx};
}

template <class F>
Dchain filter(F&& p, const Dchain& c) {
    Bindings out;
    c.coefs.iter([&](Uid u, const Value& v) {
        if (p(u, v)) out.emplace_back(u, v);
    });
    return Dchain{Coefs::of_ascending_adds(std::move(out)), c.cpx};
}

template <class F>
void iter(F&& f, const Dchain& c) {
    c.coefs.iter(f);
}

// The dimensions come from the complex's index while its map stays the
// one the walk began with (f may change the complex); a uid the complex
// lacks is NotFound either way.
template <class F>
void iter_d(int32_t d, F&& f, const Dchain& c) {
    const DimIndex* ix = index_for_walk(*c.cpx, c.coefs.height());
    size_t at = 0;
    c.coefs.iter([&](Uid u, const Value& v) {
        if (ix && ix->of.same_tree(c.cpx->cells)) {
            at = ix->rank_from(at, u);
            if (at == DimIndex::npos) throw Global::NotFound{};
            if (ix->dims[at] == d) f(u, v);
            return;
        }
        if (dcell_dim(*c.cpx, u) == d) f(u, v);
    });
}

template <class A, class F>
A fold(F&& f, const Dchain& c, A acc) {
    c.coefs.iter([&](Uid u, const Value& v) { acc = f(u, v, std::move(acc)); });
    return acc;
}

template <class A, class F>
A fold_d(int32_t d, F&& f, const Dchain& c, A acc) {
    iter_d(
        d, [&](Uid u, const Value& v) { acc = f(u, v, std::move(acc)); }, c);
    return acc;
}

template <class F>
bool forall(F&& p, const Dchain& c) {
    return c.coefs.for_all(p);
}

// The cells of other dimensions count as true.
template <class F>
bool forall_d(int32_t d, F&& p, const Dchain& c) {
    return c.coefs.for_all([&](Uid u, const Value& v) { return dcell_dim(*c.cpx, u) != d || p(u, v); });
}

template <class F>
bool exists(F&& p, const Dchain& c) {
    return c.coefs.exists(p);
}

// The cells of other dimensions count as false.
template <class F>
bool exists_d(int32_t d, F&& p, const Dchain& c) {
    return c.coefs.exists([&](Uid u, const Value& v) { return dcell_dim(*c.cpx, u) == d && p(u, v); });
}

// The sum: on the union of the two complexes (in the order a, b), every uid
// bound in one chain only with its value, and a uid bound in both with
// f(u, value in a, value in b), left out when f gives nothing.
template <class F>
Dchain add(F&& f, const Dchain& a, const Dchain& b) {
    Complex k = union_dcomplex({a.cpx, b.cpx});
    return Dchain{a.coefs.union_(f, b.coefs), std::move(k)};
}

// ---- values ----

// A dcell value, and the payload of one (unchecked).
Value dcell_value(Uid u, const Complex& k);
inline const Dcell& of_dcell(const Value& v) { return static_cast<const Dcell&>(*v.as_payload()); }
inline const Dcell& of_dcell(const Payload* p) { return static_cast<const Dcell&>(*p); }
// The chain of a dchain value's record.
inline const Dchain& of_chain(const CollRecord* r) { return static_cast<const DchainContents&>(*r->contents).ch; }

// Start-up: the version record.
void init();

}  // namespace Core_dchain
