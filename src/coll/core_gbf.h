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

#include "core/hash.h"
#include "core/linear.h"
#include "core/node_pool.h"
#include "core/scalar.h"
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
        if (this == &o) return *this;
        if (!heap_ && !o.heap_) {
            n_ = o.n_;
            std::memcpy(inline_, o.inline_, sizeof inline_);
            return *this;
        }
        Vec t(o);
        *this = std::move(t);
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
    std::vector<int32_t> direction_torsion_slots;  // the torsion slots of each direction, in a row
    // The hash of every point of weight 1 by number, made the first time a
    // field of the group takes the dense form (Cells).
    mutable std::vector<uint32_t> point_hashes;
    int degree = 0;
    std::vector<int32_t> orders;       // per generator, 0 = infinite
    Linear::Int::matrix to_graph;      // (degree + 1) x rank: a vector back to coefficients and weight
    // The position of each generator, made the first time it is named, and
    // the multiples of each asked for so far (mul_position).
    mutable std::vector<Value> generator_positions;
    mutable std::vector<std::vector<Value>> multiples;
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
    // The hasher's walk written out: a block of tag 0 leaves the hash at 0,
    // and its budget lets the last ten slots count.
    static uint32_t hash(const Vec& v) {
        const int32_t* s = v.data();
        const size_t n = v.size(), stop = n > kHashedSlots ? n - kHashedSlots : 0;
        uint32_t h = 0;
        for (size_t i = n; i-- > stop;) h = h * 65599u + static_cast<uint32_t>(s[i]);
        return h & 0x3FFFFFFFu;
    }
    // The hash of v with its weight slot 1 (v not empty).
    static uint32_t hash_as_point(const Vec& v) {
        const int32_t* s = v.data();
        const size_t n = v.size(), stop = n > kHashedSlots ? n - kHashedSlots : 0;
        uint32_t h = 1;
        for (size_t i = n - 1; i-- > stop;) h = h * 65599u + static_cast<uint32_t>(s[i]);
        return h & 0x3FFFFFFFu;
    }
    static constexpr size_t kHashedSlots = 10;
    static bool equal(const Vec& a, const Vec& b) { return a == b; }
    static int compare(const Vec& a, const Vec& b) { return compare_vec(a, b); }
};

using Table = Hash::Table<Vec, Value, VecTraits>;

// ---- the table of a field -------------------------------------------------
//
// A field's bindings live in the hash table above or, for a field of a
// finite group that holds a good share of the group's points, in a dense
// form: one value slot for each point of the group, numbered by its slots
// with the first the least significant, and the hash table's bucket chains
// kept as links between the numbers.  The hash of a point moves by one
// with its first slot, so the buckets that an iteration or a scan visits
// in turn hold neighbouring numbers: it reads the values as a few streams
// rather than all over the board.  Both forms follow the one rule of buckets, resizes and chains
// that Hash::Table follows, so that iteration order, printing, comparison
// and every answer are the same whichever form a field is in; the form
// follows the fill and changes unseen.  Only the points of weight 1 in
// normal form have a number: a key outside them, or a second binding of
// one key, sends the field back to the hash table.
//
// Copies share the dense form until one of them changes, as they share the
// hash table's chains.

// Whether the group's points can be numbered densely.
bool dense_group(const Presentation& p);
// The number of a point of weight 1 in normal form, -1 for any other key.
int dense_number(const Presentation& p, const Vec& v);
// The point of number n, into v (which gets the group's rank).
void dense_point(const Presentation& p, int n, Vec& v);
// The numbers of the neighbours of the point of number n (n plus each
// direction, in directions order), into out (degree entries).
void dense_neighbours(const Presentation& p, int n, int32_t* out);

// The numbers of a dense group in the order of their points (the order of
// vectors: the first slot the most significant).
class DenseKeyOrder {
public:
    explicit DenseKeyOrder(const Presentation& p);
    int32_t number() const { return n_; }
    void advance();

private:
    std::vector<int32_t> t_, slots_, strides_;
    int32_t n_ = 0;
};

// The iteration order of a field's table by rank: the number of each rank
// (dense form only), the bucket of each rank, and the first rank of each
// bucket (an empty bucket has the next one's, the last entry is the size).
struct TableRanks {
    std::vector<int32_t> order, bucket, bucket_first;
    // bucket_first from bucket, for a table of nb buckets.
    void find_bucket_firsts(size_t nb);
};

// The links of the dense form: the bucket chains over point numbers.  A
// result that binds the same points in the same chains as the field it
// came from shares them (Cells::relink), as every generation of a
// simulation over a full board does.
struct DenseChains {
    static constexpr int32_t kEnd = -1;
    static constexpr int32_t kAbsent = -2;
    std::vector<int32_t> next;   // the next number of the bucket's chain, kEnd, or kAbsent
    std::vector<int32_t> heads;  // the first number of each bucket, or kEnd
    int size = 0;
    // Whether linking the numbers again, the last of the iteration order
    // first, into an empty table gives these same chains: unknown (-1) until
    // a relink finds out.  Chains that are changed forget it.
    mutable int8_t relink_fixed = -1;
    // The iteration order by rank, kept for chains that results share.
    mutable std::shared_ptr<const TableRanks> ranks;
    DenseChains() = default;
    DenseChains(const DenseChains&) = delete;
    DenseChains& operator=(const DenseChains&) = delete;
    // Links that never bound a number are kept for the next table of their
    // size (empty_dense).
    ~DenseChains();
    bool same_links(const DenseChains& o) const { return size == o.size && heads == o.heads && next == o.next; }
};

// The ranks of c, kept with c when results share c.
std::shared_ptr<const TableRanks> ranks_of(const DenseChains& c);

// The dense form: values indexed by point number, and their chains.
struct DenseCells {
    static constexpr int32_t kEnd = DenseChains::kEnd;
    static constexpr int32_t kAbsent = DenseChains::kAbsent;
    std::vector<Value> values;  // undefined where nothing is bound
    std::shared_ptr<DenseChains> chains;
    DenseCells() = default;
    DenseCells(const DenseCells&) = default;
    DenseCells& operator=(const DenseCells&) = delete;
    // Large values are kept, all undefined, for the next table of their size.
    ~DenseCells();
    const std::vector<int32_t>& heads() const { return chains->heads; }
    const std::vector<int32_t>& next() const { return chains->next; }
    int size() const { return chains->size; }
    bool bound(int n) const { return chains->next[static_cast<size_t>(n)] != kAbsent; }
    // Calls f(n) for every bound number in iteration order.
    template <class F>
    void each(F&& f) const {
        const std::vector<int32_t>& next = chains->next;
        for (int32_t h : chains->heads)
            for (int32_t n = h; n != kEnd; n = next[static_cast<size_t>(n)]) f(n);
    }
};

class Cells {
public:
    static constexpr int kFirstBuckets = 17;
    explicit Cells(const Presentation* p, int nbuckets = kFirstBuckets) : p_(p), table_(nbuckets) {}
    Cells(Table t, const Presentation* p) : p_(p), table_(std::move(t)) {}
    // An empty table of 17 buckets that is to receive about n bindings:
    // dense from the start when they fill the group enough.
    static Cells expecting(const Presentation* p, int n);
    Cells(Cells&&) noexcept = default;
    Cells& operator=(Cells&&) noexcept = default;
    Cells(const Cells&) = delete;
    Cells& operator=(const Cells&) = delete;

    int nbuckets() const { return dense_ ? static_cast<int>(dense_->heads().size()) : table_.nbuckets(); }
    int stored_size() const { return dense_ ? dense_->size() : table_.stored_size(); }
    // The number of bindings, recounted in the hash form.
    int size() const { return dense_ ? dense_->size() : table_.size(); }

    void add(const Vec& k, Value v);
    void replace(const Vec& k, Value v);
    void remove(const Vec& k);
    const Value* find_opt(const Vec& k) const;
    // find_opt of the point the vector v (weight 0) reaches from the
    // origin, without building it.
    const Value* find_vector_point(const Vec& v) const;
    // find_opt of the point s[0..n) (n > 0), or find_vector_point of the
    // vector when its weight slot s[n-1] is 0: for a caller that has the
    // slots but no Vec.  The hash is the key's, walked as VecTraits does.
    const Value* find_slots(const int32_t* s, size_t n) const {
        if (dense_) [[unlikely]]
            return find_dense_slots(s, n);
        const int32_t w = s[n - 1] != 0 ? s[n - 1] : 1;
        const size_t stop = n > VecTraits::kHashedSlots ? n - VecTraits::kHashedSlots : 0;
        uint32_t h = static_cast<uint32_t>(w);
        for (size_t i = n - 1; i-- > stop;) h = h * 65599u + static_cast<uint32_t>(s[i]);
        return table_.find_opt_hashed(h & 0x3FFFFFFFu, [&](const Vec& k) {
            if (k.size() != n || k.back() != w) return false;
            const int32_t* a = k.data();
            for (size_t i = 0; i + 1 < n; ++i)
                if (a[i] != s[i]) return false;
            return true;
        });
    }
    bool mem(const Vec& k) const { return find_opt(k) != nullptr; }
    Cells copy() const;

    // f(key, value) in iteration order.  The callback must not change this
    // table (iterate a copy, or use iter_changing).
    template <class F>
    void iter(F&& f) const {
        if (!dense_) {
            table_.iter(f);
            return;
        }
        std::shared_ptr<const DenseCells> d = dense_;
        Vec k;
        d->each([&](int n) {
            dense_point(*p_, n, k);
            f(static_cast<const Vec&>(k), d->values[static_cast<size_t>(n)]);
        });
    }
    // The same for a callback that may change this table in place: it sees
    // the changes exactly as an iteration of the hash table does.
    template <class F>
    void iter_changing(F&& f) const {
        to_hash();
        struct Changing {
            int& n;
            explicit Changing(int& c) : n(c) { ++n; }
            ~Changing() { --n; }
        } changing(changing_);
        table_.iter(f);
    }
    template <class P>
    bool forall(P&& p) const {
        if (!dense_) return table_.forall(p);
        return !each_until([&](const Vec& k, const Value& v) { return !p(k, v); });
    }
    template <class P>
    bool exists(P&& p) const {
        if (!dense_) return table_.exists(p);
        return each_until(p);
    }
    std::vector<std::pair<Vec, Value>> bindings() const {
        std::vector<std::pair<Vec, Value>> r;
        r.reserve(static_cast<size_t>(stored_size()));
        iter([&](const Vec& k, const Value& v) { r.emplace_back(k, v); });
        return r;
    }

    // Hash::Table::compare: by size, then the bindings sorted by key and
    // value, compared in turn.
    template <class Cmp>
    static int compare(Cmp&& cmp, const Cells& a, const Cells& b);

    // ---- the dense form, for the topology of fields ----

    // The dense form, or null while the table is in the hash form.
    const DenseCells* dense() const { return dense_.get(); }
    // The dense form, held: it stays as it is when the table changes.
    std::shared_ptr<const DenseCells> share_dense() const { return dense_; }
    const Presentation* presentation() const { return p_; }
    // Binds the point of number n, absent so far.
    void add_number(int n, Value v);
    // The slot of the point of number n, absent so far, for a value that
    // link_number binds later: until then no lookup, iteration or change of
    // form sees it, and a change of form drops it.
    Value& unbound_slot(int n) { return own().values[static_cast<size_t>(n)]; }
    // add_number of the value the slot of n holds already.
    void link_number(int n);
    // link_number of every number of from's iteration order (r, its ranks),
    // the last rank first, into this table where nothing is bound yet:
    // from's chains themselves once they are known to come out of that.
    void relink(const DenseCells& from, const TableRanks& r);
    // Makes the form fit the fill: a dense table that holds few points goes
    // to the hash form, a full enough hash table to the dense form.
    void settle();

private:
    // Whether stop answered true for some binding of the dense form, in
    // iteration order, the first such ending the scan.
    template <class F>
    bool each_until(F&& stop) const {
        std::shared_ptr<const DenseCells> d = dense_;
        Vec k;
        const std::vector<int32_t>& next = d->next();
        for (int32_t h : d->heads())
            for (int32_t n = h; n != DenseCells::kEnd; n = next[static_cast<size_t>(n)]) {
                dense_point(*p_, n, k);
                if (stop(static_cast<const Vec&>(k), d->values[static_cast<size_t>(n)])) return true;
            }
        return false;
    }
    const Value* find_dense_slots(const int32_t* s, size_t n) const;
    DenseCells& own();
    // own() with chains of its own, which then forget what was known of them.
    DenseChains& own_chains();
    bool to_dense() const;
    void to_hash() const;
    void grow_dense(DenseChains& d);
    uint32_t bucket_of(int n, size_t nb) const;

    const Presentation* p_;
    // The form is no part of the value: const operations may change it.
    mutable Table table_;
    mutable std::shared_ptr<DenseCells> dense_;
    // The size below which a hash table is not tried in the dense form again.
    mutable int dense_retry_ = 0;
    // Iterations under way that see the changes: the form stays as it is.
    mutable int changing_ = 0;
};

// The payload of a posgbf value: a vector and its group.  Never modified.
// Position arithmetic makes one per operation: they come from a pool.
struct Position final : Payload {
    // The generator this is the position of (generator_position), else -1.
    int32_t generator = -1;
    Vec v;
    const Presentation* p;
    Position(Vec w, const Presentation* q) : v(std::move(w)), p(q) {}
    // A vector of n zero slots, to be written before the position is shared.
    Position(size_t n, const Presentation* q) : v(n), p(q) {}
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
    Cells table;
    const Presentation* p;
    Field(Cells t, const Presentation* q) : table(std::move(t)), p(q) {}
    Field(Table t, const Presentation* q) : table(std::move(t), q), p(q) {}
    int structural_compare(const Payload& other) const override;
    void structural_hash(Hash::StructuralHasher& h) const override;
};

Value position_value(Vec v, const Presentation* p);
// The position of generator i of p: one value for every use, whose
// multiples by ints of moderate size are made once and kept.
Value generator_position(const Presentation& p, int i);
// add_normalized, sub_normalized and mul_normalized of positions, written
// straight into the new position's payload (a multiple of a generator
// position may be one made before).  The caller checks that the groups
// agree.
Value add_positions(const Position& a, const Position& b);
Value sub_positions(const Position& a, const Position& b);
Value mul_position(int32_t n, const Position& a);
// add_positions(mul_position(m, a), mul_position(k, b)) built straight
// into one new position, without the two products.
Value sum_of_multiples(int32_t m, const Position& a, int32_t k, const Position& b);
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

namespace detail {
[[noreturn]] void broken(const char* what);
// x modulo the torsion t (t > 0), in [0, t).
inline int32_t reduced(int64_t x, int32_t t) {
    const int64_t r = x % t;
    return static_cast<int32_t>(r < 0 ? r + t : r);
}
// mul_slots of each then add_slots, in one pass: the products of the
// torsion slots are normal, so their sum needs one subtraction.
[[gnu::always_inline]] inline void multiples_slots(int32_t m, const Position& a, int32_t k, const Position& b,
                                                   int32_t* out) {
    if (a.v.size() != b.v.size()) broken("vectors of different lengths");
    if (static_cast<int>(a.v.size()) != a.p->rank) broken("a vector of another rank");
    const size_t n = a.v.size(), nt = a.p->torsions.size();
    const int32_t *x = a.v.data(), *y = b.v.data(), *t = a.p->torsions.data();
    for (size_t i = 0; i < nt; ++i) {
        const int32_t u = x[i] == 0 ? 0 : reduced(int64_t(m) * x[i], t[i]);
        const int32_t w = y[i] == 0 ? 0 : reduced(int64_t(k) * y[i], t[i]);
        out[i] = u + w >= t[i] ? u + w - t[i] : u + w;
    }
    for (size_t i = nt; i < n; ++i)
        out[i] = Scalar::wrap31(int64_t(Scalar::wrap31(int64_t(m) * x[i])) + Scalar::wrap31(int64_t(k) * y[i]));
}
}  // namespace detail

// get(g, pos) for pos = sum_of_multiples(m, a, k, b), a and b of one
// group, without making the position.
[[gnu::always_inline]] inline const Value* get_sum_of_multiples(const Field& g, int32_t m, const Position& a, int32_t k,
                                                                const Position& b) {
    if (g.p->uid != a.p->uid) return nullptr;
    const size_t n = a.v.size();
    if (n <= Vec::kInline) [[likely]] {
        int32_t s[Vec::kInline];
        detail::multiples_slots(m, a, k, b, s);
        return g.table.find_slots(s, n);
    }
    Vec v(n);
    detail::multiples_slots(m, a, k, b, v.data());
    return g.table.find_slots(v.data(), n);
}

// Removes (resp. tests) the binding of the vector of pos itself, without
// turning a vector into its point; nothing (false) for another group.
void remove(Field& g, const Position& pos);
bool mem(const Field& g, const Position& pos);
int size(const Field& g);

// Raised by a mapping function to leave the binding out.
struct MapNext {
    const char* describe() const { return "Core_gbf.MapNext"; }
};

// dst[k] := f(dst[k], v) where dst has k, else v, for every binding of src
// (f may change src in place).
template <class F>
Cells& merge_fields_in_place(F&& f, Cells& dst, const Cells& src) {
    src.iter_changing([&](const Vec& k, const Value& v) {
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
    Cells t = a.table.copy();
    merge_fields_in_place(f, t, b.table);
    return Rc<Field>(new Field(std::move(t), a.p));
}

// Presentation uids, then the table order with cmp on values.
template <class Cmp>
int compare(Cmp&& cmp, const Field& a, const Field& b) {
    if (int c = compare_graph(*a.p, *b.p)) return c;
    return Cells::compare(cmp, a.table, b.table);
}

// Lays the nested sequence x out along the directions (the first direction
// is the outermost): see the 'following builtin.  extract turns an element
// into its sub-elements, skip tells the elements that leave their place
// empty.  expected: about how many values x lays out (a table that is to
// hold enough of the group is dense from the start).
template <class Extract, class Skip>
Cells following(const Presentation& p, Extract&& extract, Skip&& skip, const Value& x, const std::vector<Vec>& dirs,
                int expected);

// The parser's relation lists of patterns have no group positions yet.
[[noreturn]] void gbf_pos_from_gbf_expr();

// ---- implementation of following ----

namespace detail {
template <class Extract, class Skip>
void walk(Cells& t, const Presentation& p, Extract& extract, Skip& skip, const std::vector<Value>& elements,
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
Cells following(const Presentation& p, Extract&& extract, Skip&& skip, const Value& x, const std::vector<Vec>& dirs,
                int expected) {
    if (dirs.empty()) throw Global::Erreur("Core_gbf: following: at least one direction is required");
    Cells t = Cells::expecting(&p, expected);
    detail::walk(t, p, extract, skip, extract(x), origin(p), dirs, 0);
    return t;
}

// ---- implementation of Cells::compare ----

template <class Cmp>
int Cells::compare(Cmp&& cmp, const Cells& a, const Cells& b) {
    if (!a.dense_ && !b.dense_) return Table::compare(cmp, a.table_, b.table_);
    const int na = a.stored_size(), nb = b.stored_size();
    if (na != nb) return na < nb ? -1 : 1;
    if (na == 0) return 0;
    if (a.dense_ && b.dense_ && a.p_ == b.p_) {
        // A key is bound once: the sorted bindings are the bound numbers
        // taken in the order of their points.
        const DenseCells &x = *a.dense_, &y = *b.dense_;
        DenseKeyOrder i(*a.p_), j(*a.p_);
        int ri = 0, rj = 0;
        for (int k = 0; k < na; ++k, ++ri, ++rj, i.advance(), j.advance()) {
            for (; !x.bound(i.number()); ++ri) i.advance();
            for (; !y.bound(j.number()); ++rj) j.advance();
            if (ri != rj) return ri < rj ? -1 : 1;
            if (int c = cmp(x.values[static_cast<size_t>(i.number())], y.values[static_cast<size_t>(j.number())]))
                return c;
        }
        return 0;
    }
    auto pair_cmp = [&](const std::pair<Vec, Value>& u, const std::pair<Vec, Value>& v) {
        int c = VecTraits::compare(u.first, v.first);
        return c != 0 ? c : cmp(u.second, v.second);
    };
    std::vector<std::pair<Vec, Value>> xa = a.bindings(), xb = b.bindings();
    Sort::merge_sort(xa, pair_cmp);
    Sort::merge_sort(xb, pair_cmp);
    for (size_t i = 0; i < xa.size() && i < xb.size(); ++i)
        if (int c = pair_cmp(xa[i], xb[i])) return c;
    return 0;
}

}  // namespace Core_gbf
