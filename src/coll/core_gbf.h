// Finitely presented abelian groups, their position vectors, and the table
// behind group-based fields.
//
// A presentation is computed once from a number of generators and a list
// of linear relations (one coefficient per generator): the Smith normal
// form D = P A Q of the relation matrix A (one row per generator, one
// column per relation, exact arithmetic) says, diagonal entry by diagonal
// entry, whether a new coordinate y = P x is killed (|d| = 1), free (d = 0)
// or cyclic of order |d|.  Positions are stored in the new basis without
// the killed coordinates, so that equal group elements have equal vectors
// once normalised.  Coordinates, the order of the directions and every
// printed position follow from the exact P that Linear::Rational::smith
// returns; a row of it too large for an int is taken modulo the torsion
// its coordinate is read under (a group is refused only when what it
// keeps cannot fit: a torsion, its order, or a row read without modulus).
//
// A position vector has `rank` slots: the torsion coordinates (slot i is
// normal when 0 <= v[i] < torsions[i]), the free coordinates (never
// reduced) and a last weight slot, 0 for a vector (a displacement) and 1
// for a normalised point.  The free slots and the weight follow the
// language's int (31 bits, wrapping); a torsion slot is the exact result
// reduced modulo its torsion (the *_normalized operations), so that equal
// elements of a group of large order have equal vectors.
//
// Presentations are immutable and permanent (the GBF type tables hold them
// until the program ends): positions and fields point at them.  The vectors
// that generator() and origin() hand out are the presentation's own and
// must never be modified; every in-place operation (imp_*, normalize,
// to_point) is applied to fresh vectors only.
//
// Callers check that the positions they combine share their presentation's
// uid, so lengths always match; a violation is an internal failure.
//
// Failures: Global::Erreur for a relation of the wrong length and for
// numbers too large for the int kind, Global::Failure for a broken
// precondition.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "coll/node_pool.h"
#include "core/hash.h"
#include "core/linear.h"
#include "core/valeur.h"

namespace Core_gbf {

// A position vector: a few ints (rank 3 for the square grids), held inline
// up to kInline slots so that positions and the keys of fields need no
// allocation of their own.
class Vec {
public:
    using value_type = int32_t;
    using iterator = int32_t*;
    using const_iterator = const int32_t*;
    static constexpr size_t kInline = 6;

    Vec() = default;
    explicit Vec(size_t n, int32_t x = 0) { resize_fill(n, x); }
    Vec(std::initializer_list<int32_t> l) {
        resize_fill(l.size(), 0);
        copy_ints(l.begin(), l.size(), data());
    }
    Vec(const Vec& o) : n_(o.n_) {
        if (o.heap_) {
            heap_ = new int32_t[n_];
            copy_ints(o.heap_, n_, heap_);
        } else {
            std::memcpy(inline_, o.inline_, sizeof inline_);
        }
    }
    Vec(Vec&& o) noexcept { take(std::move(o)); }
    Vec& operator=(const Vec& o) {
        if (this != &o) {
            Vec t(o);
            *this = std::move(t);
        }
        return *this;
    }
    Vec& operator=(Vec&& o) noexcept {
        if (this != &o) {
            release();
            take(std::move(o));
        }
        return *this;
    }
    ~Vec() { release(); }

    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    int32_t* data() { return heap_ ? heap_ : inline_; }
    const int32_t* data() const { return heap_ ? heap_ : inline_; }
    int32_t& operator[](size_t i) { return data()[i]; }
    const int32_t& operator[](size_t i) const { return data()[i]; }
    int32_t& back() { return data()[n_ - 1]; }
    const int32_t& back() const { return data()[n_ - 1]; }
    int32_t* begin() { return data(); }
    int32_t* end() { return data() + n_; }
    const int32_t* begin() const { return data(); }
    const int32_t* end() const { return data() + n_; }
    // Slot by slot: vectors are short, a library call would cost more.
    bool operator==(const Vec& o) const {
        if (n_ != o.n_) return false;
        const int32_t *a = data(), *b = o.data();
        for (size_t i = 0; i < n_; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    bool operator!=(const Vec& o) const { return !(*this == o); }
    std::vector<int32_t> to_vector() const { return {begin(), end()}; }

private:
    // Fixed-size copies of the inline slots compile to a few moves; a loop
    // over n would become a call to the library's memmove.
    static void copy_ints(const int32_t* from, size_t n, int32_t* to) {
        for (size_t i = 0; i < n; ++i) to[i] = from[i];
    }
    void resize_fill(size_t n, int32_t x) {
        n_ = n;
        if (n > kInline) {
            heap_ = new int32_t[n];
            for (size_t i = 0; i < n; ++i) heap_[i] = x;
        } else {
            for (size_t i = 0; i < kInline; ++i) inline_[i] = x;
        }
    }
    void take(Vec&& o) {
        n_ = o.n_;
        if (o.heap_) {
            heap_ = o.heap_;
            o.heap_ = nullptr;
        } else {
            std::memcpy(inline_, o.inline_, sizeof inline_);
        }
        o.n_ = 0;
    }
    void release() {
        delete[] heap_;
        heap_ = nullptr;
    }
    size_t n_ = 0;
    int32_t* heap_ = nullptr;
    int32_t inline_[kInline] = {};
};

struct Presentation {
    // The relation matrix and the Smith data, as Linear::Rational::smith
    // gives them: A, D, P, Q^-1, P^-1, Q with P A Q = D.  Only A is read
    // (by the listing).
    struct Relators {
        Linear::Rational::matrix a, d, p, qinv, pinv, q;
    };

    int uid = 0;
    Relators relators;
    int rank = 0;
    // The diagonal entries of D that are neither 0 nor a unit, in diagonal
    // order, as absolute values (the diagonal may hold -12 for 3a = 0,
    // 4b = 0: the group is the same).
    std::vector<int32_t> torsions;
    int order = 0;                     // 0 when infinite, else the product of the torsions
    Linear::Int::matrix of_graph;      // rank x (degree + 1): coefficients and weight to a vector
    std::vector<Vec> images;           // degree + 1: the generators' vectors, then the origin
    std::vector<Vec> directions;       // distinct images and their negations, ascending
    int degree = 0;
    std::vector<int32_t> orders;       // per generator, 0 = infinite
    Linear::Int::matrix to_graph;      // (degree + 1) x rank: a vector back to coefficients and weight
};

// The ascending lexicographic order of vectors (lengths first, then slot by
// slot as signed integers).
int compare_vec(const Vec& a, const Vec& b);

// Creates a presentation of n generators; relation j holds the coefficient
// of each generator.  The uid counter moves only when creation succeeds.
const Presentation* create_presentation(int n, const std::vector<std::vector<int32_t>>& relations);
// The listing of a presentation (a diagnostic with no caller in the
// language).
void info_presentation(FILE* out, const Presentation& p);

inline bool vector(const Vec& v) { return v.back() == 0; }
inline bool point(const Vec& v) { return v.back() != 0; }

int order(const Presentation& p, const Vec& v);
int internal_order(const std::vector<int32_t>& torsions, const Vec& v);
Vec& normalize(const Presentation& p, Vec& v);
Vec& internal_normalize(const std::vector<int32_t>& torsions, Vec& v);

const Vec& generator(const Presentation& p, int i);
Vec imp_generator(const Presentation& p, int i);
const Vec& origin(const Presentation& p);
Vec imp_origin(const Presentation& p);
Vec zero(const Presentation& p);

Vec add(const Vec& a, const Vec& b);
Vec sub(const Vec& a, const Vec& b);
Vec mul(int32_t n, const Vec& v);
Vec neg(const Vec& v);
Vec& imp_add(Vec& a, const Vec& b);
Vec& imp_sub(Vec& a, const Vec& b);
Vec& imp_addn(Vec& a, int32_t n, const Vec& b);
Vec& imp_mul(int32_t n, Vec& v);
Vec& imp_neg(Vec& v);
// Makes v a point in place: a vector becomes the point it reaches from the
// origin; a point of another weight is reduced by the gcd of its slots.
Vec& to_point(const Presentation& p, Vec& v);

// The group's own sums: normalize(a + b), normalize(a - b), normalize(n v)
// and, in place, a := normalize(a + n b), where each torsion slot is
// computed exactly before its reduction.  The unnormalised forms above
// wrap at the int width first, which for a torsion that does not divide
// 2^31 changes the element once a sum leaves that width; here only the
// free slots and the weight wrap, as the int kind does.
Vec add_normalized(const Presentation& p, const Vec& a, const Vec& b);
Vec sub_normalized(const Presentation& p, const Vec& a, const Vec& b);
Vec mul_normalized(const Presentation& p, int32_t n, const Vec& v);
Vec& imp_addn_normalized(const Presentation& p, Vec& a, int32_t n, const Vec& b);

// normalize(v + d) for each direction d, in directions order.
std::vector<Vec> neighbors(const Presentation& p, const Vec& v);
int compare_graph(const Presentation& a, const Presentation& b);

// ---- positions and fields -------------------------------------------------

// Position vectors as hash keys: the generic structural hash of an integer
// array (a block, then its slots from the last to the first), so that the
// iteration order of a field is the one the design describes.
struct VecTraits {
    static uint32_t hash(const Vec& v) {
        Hash::StructuralHasher h;
        if (h.block(0))
            for (size_t i = v.size(); i-- > 0 && !h.exhausted();) h.int_leaf(v[i]);
        return h.result();
    }
    static bool equal(const Vec& a, const Vec& b) { return a == b; }
    static int compare(const Vec& a, const Vec& b) { return compare_vec(a, b); }
};

using Table = Hash::Table<Vec, Value, VecTraits>;

// The payload of a posgbf value: a vector and its group.  Never modified.
// Position arithmetic makes one per operation: they come from a pool.
struct Position final : Payload {
    Vec v;
    const Presentation* p;
    Position(Vec w, const Presentation* q) : v(std::move(w)), p(q) {}
    int structural_compare(const Payload& other) const override;
    void structural_hash(Hash::StructuralHasher& h) const override;
    static void* operator new(size_t) { return Node_pool::Pool<sizeof(Position), alignof(Position)>::alloc(); }
    static void operator delete(void* q) noexcept {
        Node_pool::Pool<sizeof(Position), alignof(Position)>::release(q);
    }
};

// The contents of a gbf value: the table and the group.  set and remove
// change the table in place, so every value sharing the field sees it.
struct Field final : Payload {
    Table table;
    const Presentation* p;
    Field(Table t, const Presentation* q) : table(std::move(t)), p(q) {}
    int structural_compare(const Payload& other) const override;
    void structural_hash(Hash::StructuralHasher& h) const override;
};

Value position_value(Vec v, const Presentation* p);
inline const Position& position_of(const Value& v) { return *static_cast<const Position*>(v.as_payload()); }
inline Field& field_of(const CollRecord* c) { return *static_cast<Field*>(c->contents.get()); }

// The 17-bucket table of a new field.
Table empty_field();
Rc<Field> empty(const Presentation* p);

// The key under which a position is stored: the point itself, or the point
// a vector reaches from the origin.  Returns a pointer into pos or into
// scratch.
const Vec& key_of(const Position& pos, Vec& scratch);

// Binds the key of pos in place; "Core_gbf: setpos: incompatible Cayley
// graphs types" when the groups differ.
void set(Field& g, const Position& pos, Value v);
// The value at the key of pos, or null when the groups differ or the key
// is unbound.
const Value* get(const Field& g, const Position& pos);
// Removes (resp. tests) the binding of the vector of pos itself, without
// turning a vector into its point; nothing (false) for another group.
void remove(Field& g, const Position& pos);
bool mem(const Field& g, const Position& pos);
int size(const Field& g);

// Raised by a mapping function to leave the binding out.
struct MapNext {
    const char* describe() const { return "Core_gbf.MapNext"; }
};

// dst[k] := f(dst[k], v) where dst has k, else v, for every binding of src.
template <class F>
Table& merge_fields_in_place(F&& f, Table& dst, const Table& src) {
    src.iter([&](const Vec& k, const Value& v) {
        if (const Value* old = dst.find_opt(k)) {
            Value merged = f(*old, v);
            dst.replace(k, std::move(merged));
        } else {
            dst.replace(k, v);
        }
    });
    return dst;
}

// A new field of a's group: a copy of a with b merged in; "Core_gbf: merge:
// incompatible gbf" when the groups differ.
template <class F>
Rc<Field> merge(F&& f, const Field& a, const Field& b) {
    if (a.p->uid != b.p->uid) throw Global::Erreur("Core_gbf: merge: incompatible gbf");
    Table t = a.table.copy();
    merge_fields_in_place(f, t, b.table);
    return Rc<Field>(new Field(std::move(t), a.p));
}

// Presentation uids, then the table order with cmp on values.
template <class Cmp>
int compare(Cmp&& cmp, const Field& a, const Field& b) {
    if (int c = compare_graph(*a.p, *b.p)) return c;
    return Table::compare(cmp, a.table, b.table);
}

// Lays the nested sequence x out along the directions (the first direction
// is the outermost): see the 'following builtin.  extract turns an element
// into its sub-elements, skip tells the elements that leave their place
// empty.
template <class Extract, class Skip>
Table following(const Presentation& p, Extract&& extract, Skip&& skip, const Value& x, const std::vector<Vec>& dirs);

// The parser's relation lists of patterns have no group positions yet.
[[noreturn]] void gbf_pos_from_gbf_expr();

// ---- implementation of following ----

namespace detail {
template <class Extract, class Skip>
void walk(Table& t, const Presentation& p, Extract& extract, Skip& skip, const std::vector<Value>& elements,
          const Vec& start, const std::vector<Vec>& dirs, size_t level) {
    Vec r = start;
    const Vec& d = dirs[level];
    for (const Value& e : elements) {
        if (level + 1 == dirs.size()) {
            if (!skip(e)) t.replace(r, e);
        } else {
            walk(t, p, extract, skip, extract(e), r, dirs, level + 1);
        }
        r = add_normalized(p, r, d);
    }
}
}  // namespace detail

template <class Extract, class Skip>
Table following(const Presentation& p, Extract&& extract, Skip&& skip, const Value& x, const std::vector<Vec>& dirs) {
    if (dirs.empty()) throw Global::Erreur("Core_gbf: following: at least one direction is required");
    Table t = empty_field();
    detail::walk(t, p, extract, skip, extract(x), origin(p), dirs, 0);
    return t;
}

}  // namespace Core_gbf
