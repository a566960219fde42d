// Directed cells and complexes: creation, union and difference, order, text.
#include "cells/core_dchain.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <limits>

#include "core/failure.h"
#include "core/global.h"
#include "core/global_aux.h"

namespace Core_dchain {

namespace {

Uid uid_counter = 0;

enum Rel : unsigned { Faces = 1, RFaces = 2, Cofaces = 4, RCofaces = 8 };

// The record with u added to the relations of the mask rels.
Spec with(const DcellSpec& s, unsigned rels, Uid u) {
    auto* n = new DcellSpec(s.uid, s.dim, s.faces, s.rfaces, s.cofaces, s.rcofaces);
    if (rels & Faces) n->faces = n->faces.add(u);
    if (rels & RFaces) n->rfaces = n->rfaces.add(u);
    if (rels & Cofaces) n->cofaces = n->cofaces.add(u);
    if (rels & RCofaces) n->rcofaces = n->rcofaces.add(u);
    return Spec(n);
}

SId with_all(const SId& s, const Uids& l) {
    SId r = s;
    for (Uid u : l) r = r.add(u);
    return r;
}

void store(Dcomplex& k, Spec s) {
    k.cells = k.cells.add(s->uid, std::move(s));
    k.index.reset();
}

// The records u's lists change: each listed cell gets u in the opposite
// relation, one mask of relations per cell, in increasing uid order.  The
// cells must all be in k.
std::vector<std::pair<Uid, Spec>> mirrored(const Dcomplex& k, Uid u, const Uids& faces, const Uids& rfaces,
                                           const Uids& cofaces, const Uids& rcofaces) {
    std::vector<std::pair<Uid, unsigned>> marks;
    marks.reserve(faces.size() + rfaces.size() + cofaces.size() + rcofaces.size());
    for (Uid x : faces) marks.emplace_back(x, RCofaces);
    for (Uid x : rfaces) marks.emplace_back(x, Cofaces);
    for (Uid x : cofaces) marks.emplace_back(x, RFaces);
    for (Uid x : rcofaces) marks.emplace_back(x, Faces);
    std::sort(marks.begin(), marks.end());
    std::vector<std::pair<Uid, Spec>> out;
    for (size_t i = 0; i < marks.size();) {
        const Uid x = marks[i].first;
        unsigned rels = 0;
        for (; i < marks.size() && marks[i].first == x; ++i) rels |= marks[i].second;
        out.emplace_back(x, with(spec(k, x), rels, u));
    }
    return out;
}

bool all_in(const Dcomplex& k, std::initializer_list<const Uids*> lists) {
    for (const Uids* l : lists)
        for (Uid x : *l)
            if (!k.cells.mem(x)) return false;
    return true;
}

// u among the opposite relation of every cell of its lists, each mirror
// reading the record as the ones before it left it (a cell among its own
// incidences gets both sides).  When every listed cell is there, the
// records are made first and stored in one descent, together with u's own
// record when it is given; otherwise one at a time, up to the absent cell,
// which is NotFound with the stores before it staying.
void mirror_incidences(Dcomplex& k, Uid u, Spec own, const Uids& faces, const Uids& rfaces, const Uids& cofaces,
                       const Uids& rcofaces) {
    if (!all_in(k, {&faces, &rfaces, &cofaces, &rcofaces})) {
        if (own) store(k, std::move(own));
        auto mirror = [&](const Uids& l, unsigned rel) {
            for (Uid x : l) store(k, with(spec(k, x), rel, u));
        };
        mirror(faces, RCofaces);
        mirror(rfaces, Cofaces);
        mirror(cofaces, RFaces);
        mirror(rcofaces, Faces);
        return;
    }
    std::vector<std::pair<Uid, Spec>> recs = mirrored(k, u, faces, rfaces, cofaces, rcofaces);
    if (own) {
        // A fresh uid, above every listed one.
        recs.emplace_back(u, std::move(own));
    }
    k.cells = k.cells.add_all(recs);
    k.index.reset();
}

// The uids of a list of dcells, in list order.
Uids uids_of(const std::vector<const Dcell*>& l) {
    Uids r;
    r.reserve(l.size());
    for (const Dcell* c : l) r.push_back(c->uid);
    return r;
}

// One list of check_dcell_spec: each uid present, of the expected dimension.
void check_list(const Dcomplex& k, const Uids& l, int32_t expected, const char* one, const char* many) {
    for (Uid u : l) {
        const Spec* s = k.cells.find_opt(u);
        if (!s)
            throw Global::Erreur(std::string("Core_dchain: check_dcell_spec: no ") + one + " " + std::to_string(u) +
                                 " in complex");
        if ((*s)->dim != expected)
            throw Global::Erreur("Core_dchain: check_dcell_spec: dimension mismatch: wait for " +
                                 std::to_string(expected) + "-dcell as " + many + " and get cell " +
                                 string_of_dcell(k, u));
    }
}

// Whether every relation of b is in a's.
bool holds(const DcellSpec& a, const DcellSpec& b) {
    return b.faces.subset(a.faces) && b.rfaces.subset(a.rfaces) && b.cofaces.subset(a.cofaces) &&
           b.rcofaces.subset(a.rcofaces);
}

// The record of a cell held by two complexes: one and the same stored record
// stays as it is, two versions unite their relations.  A version that holds
// the other's relations is that union already and is kept: a complex united
// again and again with its own later versions then keeps its records, and
// the union of the maps can take the subtrees they share whole.
std::optional<Spec> unite(Uid, const Spec& a, const Spec& b) {
    if (a.get() == b.get()) return a;
    if (a->dim != b->dim)
        throw Global::Failure(
            Global::internal_error("Core_dchain.union_dcomplex",
                                   "two versions of cell " + std::to_string(a->uid) + " with different dimensions"));
    if (holds(*b, *a)) return b;
    if (holds(*a, *b)) return a;
    return Spec(new DcellSpec(a->uid, a->dim, a->faces.union_(b->faces), a->rfaces.union_(b->rfaces),
                              a->cofaces.union_(b->cofaces), a->rcofaces.union_(b->rcofaces)));
}

int sign(int c) { return (c > 0) - (c < 0); }

}  // namespace

// ---- cells and complexes as values ----

int Dcell::structural_compare(const Payload& other) const {
    return compare_dcell(*this, static_cast<const Dcell&>(other));
}

void Dcell::structural_hash(Hash::StructuralHasher& h) const { h.int_leaf(uid); }

int DchainContents::structural_compare(const Payload& other) const {
    return compare([](const Value& a, const Value& b) { return Valeur::structural_compare(a, b); }, ch,
                   static_cast<const DchainContents&>(other).ch);
}

void DchainContents::structural_hash(Hash::StructuralHasher& h) const {
    if (!h.block(0)) return;
    // The bindings, last to first, as far as the hash's budget goes.
    std::vector<std::pair<Uid, Value>> b = ch.coefs.bindings();
    for (size_t i = b.size(); i-- > 0 && !h.exhausted();) {
        h.int_leaf(b[i].first);
        Valeur::structural_hash(b[i].second, h);
    }
}

Value dcell_value(Uid u, const Complex& k) { return Value::payload(Kind::Dcell, new Dcell(u, k)); }

// ---- creating cells ----

Uid fresh_dcell() {
    if (uid_counter == std::numeric_limits<Uid>::max())
        throw Global::Erreur("Core_dchain: fresh_dcell: too many created cells");
    return ++uid_counter;
}

Uid created_dcells() { return uid_counter; }

DcellP new_vertex() {
    Complex k = empty_dcomplex();
    Uid u = fresh_dcell();
    store(*k, Spec(new DcellSpec(u, 0)));
    return DcellP(new Dcell(u, std::move(k)));
}

DcellP new_dcell(int32_t dim, const std::vector<const Dcell*>& faces, const std::vector<const Dcell*>& rfaces,
                 const std::vector<const Dcell*>& cofaces, const std::vector<const Dcell*>& rcofaces) {
    std::vector<Complex> ks;
    for (const auto* l : {&faces, &rfaces, &cofaces, &rcofaces})
        for (const Dcell* c : *l) ks.push_back(c->cpx);
    // The working complex is always a new handle, even when the union is
    // one of the arguments' own.
    Complex k = ks.empty() ? empty_dcomplex() : copy_dcomplex(union_dcomplex(ks));
    Uids f = uids_of(faces), rf = uids_of(rfaces), cf = uids_of(cofaces), rcf = uids_of(rcofaces);
    Uid u = add_dcell(*k, dim, f, rf, cf, rcf);
    return DcellP(new Dcell(u, std::move(k)));
}

void check_dcell_spec(const Dcomplex& k, int32_t dim, const Uids& faces, const Uids& rfaces, const Uids& cofaces,
                      const Uids& rcofaces) {
    int32_t below = static_cast<int32_t>(int64_t{dim} - 1);
    int32_t above = static_cast<int32_t>(int64_t{dim} + 1);
    check_list(k, faces, below, "face", "faces");
    check_list(k, rfaces, below, "rface", "rfaces");
    check_list(k, cofaces, above, "coface", "cofaces");
    check_list(k, rcofaces, above, "rcoface", "rcofaces");
}

Uid unsafe_add_dcell(Dcomplex& k, int32_t dim, const Uids& faces, const Uids& rfaces, const Uids& cofaces,
                     const Uids& rcofaces) {
    Uid u = fresh_dcell();
    // A fresh uid is in none of the lists: its record is made with all its
    // incidences at once.
    Spec own(new DcellSpec(u, dim, with_all(SId(), faces), with_all(SId(), rfaces), with_all(SId(), cofaces),
                           with_all(SId(), rcofaces)));
    mirror_incidences(k, u, std::move(own), faces, rfaces, cofaces, rcofaces);
    return u;
}

Uid add_dcell(Dcomplex& k, int32_t dim, const Uids& faces, const Uids& rfaces, const Uids& cofaces,
              const Uids& rcofaces) {
    check_dcell_spec(k, dim, faces, rfaces, cofaces, rcofaces);
    return unsafe_add_dcell(k, dim, faces, rfaces, cofaces, rcofaces);
}

void unsafe_update_dcell(Dcomplex& k, Uid u, const Uids& faces, const Uids& rfaces, const Uids& cofaces,
                         const Uids& rcofaces) {
    const DcellSpec& s = spec(k, u);
    store(k, Spec(new DcellSpec(u, s.dim, with_all(s.faces, faces), with_all(s.rfaces, rfaces),
                                with_all(s.cofaces, cofaces), with_all(s.rcofaces, rcofaces))));
    mirror_incidences(k, u, Spec(), faces, rfaces, cofaces, rcofaces);
}

void update_dcell(Dcomplex& k, Uid u, const Uids& faces, const Uids& rfaces, const Uids& cofaces,
                  const Uids& rcofaces) {
    const Spec* s = k.cells.find_opt(u);
    if (!s) throw Global::Erreur("Core_dchain: update_dcell: no cell " + std::to_string(u) + " in complex");
    check_dcell_spec(k, (*s)->dim, faces, rfaces, cofaces, rcofaces);
    unsafe_update_dcell(k, u, faces, rfaces, cofaces, rcofaces);
}

// ---- complexes ----

Complex empty_dcomplex() { return Complex(new Dcomplex()); }

Complex copy_dcomplex(const Complex& k) {
    Complex c(new Dcomplex(k->cells));
    c->index = k->index;
    return c;
}

// ---- the index of a map ----

size_t DimIndex::rank(Uid u) const {
    if (!rank_by_offset.empty()) {
        if (u < first || u - first >= static_cast<Uid>(rank_by_offset.size())) return npos;
        int32_t r = rank_by_offset[static_cast<size_t>(u - first)];
        return r < 0 ? npos : static_cast<size_t>(r);
    }
    auto it = std::lower_bound(uids.begin(), uids.end(), u);
    return it == uids.end() || *it != u ? npos : static_cast<size_t>(it - uids.begin());
}

// Galloping from `from`: a walk over a chain of the whole complex steps one
// cell at a time, a walk over a few cells jumps.
size_t DimIndex::rank_from(size_t from, Uid u) const {
    if (!rank_by_offset.empty()) return rank(u);
    const size_t n = uids.size();
    if (from >= n) from = 0;
    if (uids[from] > u) return rank(u);
    size_t lo = from, step = 1;
    while (lo + step < n && uids[lo + step] < u) {
        lo += step;
        step *= 2;
    }
    auto end = uids.begin() + static_cast<std::ptrdiff_t>(std::min(n, lo + step + 1));
    auto it = std::lower_bound(uids.begin() + static_cast<std::ptrdiff_t>(lo), end, u);
    return it == end || *it != u ? npos : static_cast<size_t>(it - uids.begin());
}

const DimIndex& dim_index(const Dcomplex& k) {
    if (const DimIndex* kept = kept_index(k)) return *kept;
    auto ix = std::make_shared<DimIndex>();
    ix->of = k.cells;
    k.cells.iter([&](Uid u, const Spec& c) {
        ix->uids.push_back(u);
        ix->dims.push_back(c->dim);
        ix->specs.push_back(c.get());
        if (c->dim >= 0) {
            if (ix->cells_of_dim.size() <= static_cast<size_t>(c->dim)) ix->cells_of_dim.resize(static_cast<size_t>(c->dim) + 1);
            ++ix->cells_of_dim[static_cast<size_t>(c->dim)];
        }
    });
    const size_t n = ix->uids.size();
    if (n > 0) {
        const Uid range = ix->uids.back() - ix->uids.front() + 1;
        if (range <= 2 * static_cast<Uid>(n)) {
            ix->first = ix->uids.front();
            ix->rank_by_offset.assign(static_cast<size_t>(range), -1);
            for (size_t i = 0; i < n; ++i)
                ix->rank_by_offset[static_cast<size_t>(ix->uids[i] - ix->first)] = static_cast<int32_t>(i);
        }
    }
    k.index = std::move(ix);
    return *k.index;
}

// A tree of height h holds fewer than 2^h cells and, balanced as these
// are, more than 2^(h/2): a walk over a map at most three levels lower
// than the complex visits a share of it worth the index.
const DimIndex* index_for_walk(const Dcomplex& k, int h) {
    if (const DimIndex* kept = kept_index(k)) return kept;
    if (h + 3 < k.cells.height() || k.cells.is_empty()) return nullptr;
    return &dim_index(k);
}

Complex union_dcomplex(const std::vector<Complex>& ks) {
    if (ks.empty()) throw Global::Erreur("Core_dchain: union_dcomplex: union of an empty list of dcomplexes");
    // Pairs of one handle give it back; any other pair merges both maps into
    // the union's own result handle, made at the first such pair, so the
    // result does not depend on the order or the grouping of the list.
    Complex result;
    auto combine = [&result](Complex a, Complex b) -> Complex {
        if (a == b) return a;
        if (!result) result = empty_dcomplex();
        for (const Complex& x : {a, b})
            if (x != result) {
                result->cells = result->cells.union_shared(unite, x->cells);
                result->index.reset();
            }
        return result;
    };
    return Global::log_reduce(
        combine, [] { return Complex(); }, ks);
}

Complex diff_dcomplex(const Complex& k, const SId& s) {
    if (s.is_empty()) return k;
    std::vector<std::pair<Uid, Spec>> out;
    k->cells.iter([&](Uid u, const Spec& c) {
        if (s.mem(u)) return;
        out.emplace_back(u, Spec(new DcellSpec(u, c->dim, c->faces.diff(s), c->rfaces.diff(s), c->cofaces.diff(s),
                                               c->rcofaces.diff(s))));
    });
    return Complex(new Dcomplex(Cells::of_ascending_adds(std::move(out))));
}

// ---- order ----

int compare_dcell_spec(const DcellSpec& a, const DcellSpec& b) {
    if (&a == &b) return 0;
    if (a.uid != b.uid) return a.uid < b.uid ? -1 : 1;
    if (int c = a.faces.compare(b.faces)) return sign(c);
    if (int c = a.rfaces.compare(b.rfaces)) return sign(c);
    if (int c = a.cofaces.compare(b.cofaces)) return sign(c);
    return sign(a.rcofaces.compare(b.rcofaces));
}

int compare_dcomplex(const Complex& a, const Complex& b) {
    if (a == b || a->cells.same_tree(b->cells)) return 0;
    return sign(a->cells.compare([](const Spec& x, const Spec& y) { return compare_dcell_spec(*x, *y); }, b->cells));
}

int compare_dcell(const Dcell& a, const Dcell& b) {
    if (int c = compare_dcomplex(a.cpx, b.cpx)) return c;
    return compare_dcell_spec(spec(*a.cpx, a.uid), spec(*b.cpx, b.uid));
}

// ---- text ----

namespace {

// The decimal text of n, as std::to_string writes it, put at the end of t.
void append_number(std::string& t, int64_t n) {
    char digits[24];
    auto r = std::to_chars(digits, digits + sizeof digits, n);
    t.append(digits, r.ptr);
}

void append_intlist(std::string& t, const SId& s) {
    if (s.is_empty()) return;
    t += '/';
    s.iter([&](Uid u) {
        append_number(t, u);
        t += '/';
    });
}

}  // namespace

std::string string_of_intlist(const SId& s) {
    std::string t;
    append_intlist(t, s);
    return t;
}

std::string string_of_intlist(const Uids& l) {
    std::string t;
    if (l.empty()) return t;
    t += '/';
    for (Uid u : l) {
        append_number(t, u);
        t += '/';
    }
    return t;
}

std::string string_of_dcell(const Dcomplex& k, Uid u) { return string_of_dcell_sep(k, u, "; "); }

// One text grown in place: a printed chain writes two of them per cell.
std::string string_of_dcell_sep(const Dcomplex& k, Uid u, const char* cosep) {
    const DcellSpec& s = spec(k, u);
    std::string t;
    t.reserve(64);
    t += '/';
    append_number(t, u);
    t += "/:[dim=";
    append_number(t, s.dim);
    t += "; face=";
    append_intlist(t, s.faces);
    t += "; rface=";
    append_intlist(t, s.rfaces);
    t += cosep;
    t += "coface=";
    append_intlist(t, s.cofaces);
    t += cosep;
    t += "rcoface=";
    append_intlist(t, s.rcofaces);
    t += ']';
    return t;
}

void print_dcomplex(const Dcomplex& k) {
    auto list = [](const SId& s) { s.iter([](Uid u) { std::printf("%" PRId64 " ", u); }); };
    k.cells.iter([&](Uid u, const Spec& c) {
        std::printf("%" PRId64 "^%d : ", u, c->dim);
        list(c->faces);
        std::printf("/ ");
        list(c->rfaces);
        std::printf("/ ");
        list(c->cofaces);
        std::printf("/ ");
        list(c->rcofaces);
        std::printf("\n");
    });
    std::printf("\n");
}

void init() {
    Global::register_version("$RCSfile: core_dchain.cpp,v $", "$Revision: 1.4 $", "$Date: 2013-11-25 00:59:30 $");
}

}  // namespace Core_dchain
