/*
 * Computes in abelian groups given by generators and relations, and keeps fields of values indexed
 * by a group's points. create_presentation diagonalises the relations and derives the tables that
 * the rest reads: torsions, generator images, directions, orders and the two transforms. An
 * element is a vector of torsion slots, then free slots, then a weight; add, sub, mul and neg only
 * wrap the slots, while their normalized forms also reduce the torsion slots. Positions pair such
 * a vector with its presentation, and fields use positions as keys. A presentation also holds
 * generator positions and multiples, filled on demand and shared by later calls.
 */
#include "coll/core_gbf.h"

#include <gmpxx.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/scalar.h"

namespace Core_gbf {

namespace {

int uid_counter = 0;

const char* const kTooLarge =
    "Core_gbf: create_presentation: too large intergers are involved in the presentation (32 bits integers are "
    "used instead of numbers with arbitrary precision for efficiency)";

// For breaches of the module's own preconditions, as Global::Failure; input that is refused raises
// Global::Erreur instead.
[[noreturn]] void broken(const char* what) {
    throw Global::Failure(Global::internal_error(std::string("Core_gbf.") + what));
}

inline int32_t w31(int64_t x) { return Scalar::wrap31(x); }

// An exact integer of the Smith data.
const mpz_class& integer(const mpq_class& q) {
    if (q.get_den() != 1) broken("create_presentation: a fraction in the Smith data");
    return q.get_num();
}

bool fits(const mpz_class& z) { return z >= -(mpz_class(1) << 30) && z < (mpz_class(1) << 30); }

// An exact integer of the Smith data as an int, or the "too large" error.
int32_t to_int_exact(const mpq_class& q) {
    const mpz_class& z = integer(q);
    if (!fits(z)) throw Global::Erreur(kTooLarge);
    return static_cast<int32_t>(z.get_si());
}

// The entries of one row of a transform, as ints.  The reduction can leave
// large numbers in rows whose coordinate is only read modulo some m (a
// torsion, or a generator's order); such a row is kept as it is when it
// fits, and reduced modulo m (when m is not 0) when it does not.
std::vector<int32_t> row_of_ints(const std::vector<mpz_class>& row, int32_t m) {
    // The choice is made for the whole row: one large entry has all of them reduced. With m = 6,
    // the row (-1, 2147483648) becomes (5, 2), as mpz_fdiv_r leaves remainders from 0 to m - 1.
    bool all_fit = std::all_of(row.begin(), row.end(), [](const mpz_class& z) { return fits(z); });
    std::vector<int32_t> r;
    r.reserve(row.size());
    for (const mpz_class& z : row) {
        if (all_fit) {
            r.push_back(static_cast<int32_t>(z.get_si()));
            continue;
        }
        if (m == 0) throw Global::Erreur(kTooLarge);
        mpz_class x;
        mpz_fdiv_r(x.get_mpz_t(), z.get_mpz_t(), mpz_class(m).get_mpz_t());
        r.push_back(static_cast<int32_t>(x.get_si()));
    }
    return r;
}

int32_t at(const Linear::Int::matrix& m, int i, int j) { return Array2D::get(m, i, j); }

// |t / gcd(x, t)| for x non-zero, t non-zero.
mpz_class cyclic_order(int32_t x, int32_t t) {
    mpz_class g;
    mpz_class zx = x, zt = t;
    mpz_gcd(g.get_mpz_t(), zx.get_mpz_t(), zt.get_mpz_t());
    return abs(zt / g);
}

// The order of v as a big number: the lcm of the slots' orders, 0 when one
// of them is infinite.
mpz_class big_order(const std::vector<int32_t>& torsions, const Vec& v) {
    // Torsions (4, 6) and v = (2, 3, 0) give 4/2 = 2 and 6/3 = 2, so the lcm is 2.
    mpz_class acc = 1;
    const size_t k = torsions.size();
    for (size_t i = 0; i < v.size(); ++i) {
        // Zero slots are skipped before the test on i, since past the torsions only a non-zero
        // slot makes the order infinite.
        if (v[i] == 0) continue;
        if (i >= k) return 0;
        mpz_class e = cyclic_order(v[i], torsions[i]);
        mpz_lcm(acc.get_mpz_t(), acc.get_mpz_t(), e.get_mpz_t());
    }
    return acc;
}

int32_t fit(const mpz_class& z) {
    if (z >= (mpz_class(1) << 30)) throw Global::Erreur(kTooLarge);
    return static_cast<int32_t>(z.get_si());
}

void same_length(const Vec& a, const Vec& b) {
    if (a.size() != b.size()) broken("vectors of different lengths");
}

}  // namespace

int compare_vec(const Vec& a, const Vec& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

const Presentation* create_presentation(int n, const std::vector<std::vector<int32_t>>& relations) {
    // The matrix below reads relations[j][i] for each i below n, so the lengths are checked first.
    for (const auto& r : relations)
        if (static_cast<int>(r.size()) != n) throw Global::Erreur("Core_gbf: create_presentation: unable");
    const int m = static_cast<int>(relations.size());
    auto* p = new Presentation;
    // Errors can be raised at many of the steps below. Drop holds p by reference, so it frees the
    // unfinished presentation then, and does nothing once p is set to null at the end.
    struct Drop {
        Presentation*& p;
        ~Drop() { delete p; }
    } drop{p};

    // Each relation becomes a column, so the rows stand for generators.
    Linear::Rational::matrix a = Array2D::init<mpq_class>(n, m, [&](int i, int j) { return mpq_class(relations[j][i]); });
    Linear::Rational::Smith s = Linear::Rational::smith(a);
    p->relators = {a, s.d, s.l, s.rinv, s.linv, s.r};

    // The diagonal lists the units first, then the torsions, then the zeros:
    // the rows of P from the first non-unit on are the coordinates kept.
    // Only what the group keeps must fit an int: the torsions, those rows
    // of P and the matching columns of P^-1.
    int units = 0, free_rank = 0;
    for (int i = 0; i < n; ++i) {
        // Past the m relations there is no diagonal entry, and such a coordinate is free. With n =
        // 2 and the one relation (2, 0), the diagonal gives torsion 2 and then a free coordinate,
        // so rank is 1 + 1 + 1 = 3 with the weight.
        int32_t di = i < m ? to_int_exact(Array2D::get(s.d, i, i)) : 0;
        if (di == 1 || di == -1) ++units;
        else if (di == 0) ++free_rank;
        else p->torsions.push_back(di < 0 ? -di : di);
    }
    const int k = static_cast<int>(p->torsions.size());
    p->rank = k + free_rank + 1;
    p->degree = n;
    // 0 stands for an infinite group. With torsions only, the order is their product, 2 and 6
    // giving 12, and it is 1 when there are none.
    if (free_rank > 0) {
        p->order = 0;
    } else {
        mpz_class prod = 1;
        for (int32_t t : p->torsions) prod *= t;
        p->order = fit(prod);
    }

    const int rk = p->rank;
    // Row i of of_graph is coordinate i, read modulo its torsion.
    std::vector<std::vector<int32_t>> coordinates;
    for (int i = 0; i + 1 < rk; ++i) {
        std::vector<mpz_class> row;
        for (int j = 0; j < n; ++j) row.push_back(integer(Array2D::get(s.l, units + i, j)));
        coordinates.push_back(row_of_ints(row, i < k ? p->torsions[static_cast<size_t>(i)] : 0));
    }
    p->of_graph = Array2D::init<int32_t>(rk, n + 1, [&](int i, int j) -> int32_t {
        // The weight row is 1 in column n only, so generators are vectors of weight 0 and the
        // origin is a point of weight 1.
        if (i == rk - 1) return j == n ? 1 : 0;
        return j == n ? 0 : coordinates[static_cast<size_t>(i)][static_cast<size_t>(j)];
    });

    // Column j is the image of generator j, and the extra column n that of the origin.
    for (int j = 0; j <= n; ++j) {
        Vec v(static_cast<size_t>(rk));
        for (int i = 0; i < rk; ++i) v[static_cast<size_t>(i)] = at(p->of_graph, i, j);
        p->images.push_back(std::move(internal_normalize(p->torsions, v)));
    }

    // The directions: a sorted set of the images and their negations.
    auto insert = [&](Vec v) {
        auto& ds = p->directions;
        size_t lo = 0, hi = ds.size();
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            int c = compare_vec(ds[mid], v);
            // A generator of order 2 equals its own negation: with torsion 2, slot 1 negates to -1
            // and normalises to 1, so one direction is kept.
            if (c == 0) return;
            if (c < 0) lo = mid + 1;
            else hi = mid;
        }
        ds.insert(ds.begin() + static_cast<std::ptrdiff_t>(lo), std::move(v));
    };
    for (int i = 0; i < n; ++i) {
        Vec minus = neg(p->images[static_cast<size_t>(i)]);
        // neg leaves negative torsion slots, which must be reduced before the comparison can
        // recognise an equal direction.
        insert(std::move(internal_normalize(p->torsions, minus)));
        insert(p->images[static_cast<size_t>(i)]);
    }

    // Flattened, k numbers per direction: slot i of direction d is at d * k + i.
    for (const Vec& d : p->directions)
        for (int i = 0; i < k; ++i) p->direction_torsion_slots.push_back(d[static_cast<size_t>(i)]);

    // The orders must be known before to_graph is built, since its rows are reduced by them; 0
    // marks an infinite order and allows no reduction.
    for (int i = 0; i < n; ++i) p->orders.push_back(fit(big_order(p->torsions, p->images[static_cast<size_t>(i)])));

    // Row i of to_graph is the coefficient of generator i, read modulo the
    // generator's order.
    std::vector<std::vector<int32_t>> coefficients;
    for (int i = 0; i < n; ++i) {
        std::vector<mpz_class> row;
        for (int j = 0; j + 1 < rk; ++j) row.push_back(integer(Array2D::get(s.linv, i, units + j)));
        coefficients.push_back(row_of_ints(row, p->orders[static_cast<size_t>(i)]));
    }
    p->to_graph = Array2D::init<int32_t>(n + 1, rk, [&](int i, int j) -> int32_t {
        if (i == n) return j == rk - 1 ? 1 : 0;
        return j == rk - 1 ? 0 : coefficients[static_cast<size_t>(i)][static_cast<size_t>(j)];
    });

    // Taken last, so a presentation that failed uses no uid; groups made later compare greater.
    p->uid = ++uid_counter;
    Presentation* done = p;
    // Disarms Drop, which would otherwise delete the presentation being returned.
    p = nullptr;
    return done;
}

void info_presentation(FILE* out, const Presentation& p) {
    auto column = [](const std::vector<int32_t>& xs) {
        return Linear::Int::to_string(
            Array2D::init<int32_t>(static_cast<int>(xs.size()), 1, [&](int i, int) { return xs[static_cast<size_t>(i)]; }));
    };
    std::fprintf(out, "relators:\n%s\n", Linear::Rational::to_string(p.relators.a).c_str());
    std::fprintf(out, "rank: %d\n", p.rank);
    std::fprintf(out, "order: %d\n", p.order);
    std::fprintf(out, "torsions:\n%s\n", column(p.torsions).c_str());
    std::fprintf(out, "of_graph:\n%s\n", Linear::Int::to_string(p.of_graph).c_str());
    std::fprintf(out, "to_graph:\n%s\n", Linear::Int::to_string(p.to_graph).c_str());
    std::fprintf(out, "degree: %d\n", p.degree);
    std::fprintf(out, "orders:\n%s\n", column(p.orders).c_str());
}

// 0 means infinite. A slot need not be reduced: 6 under torsion 6 has gcd 6 and order 1, like 0.
int internal_order(const std::vector<int32_t>& torsions, const Vec& v) { return fit(big_order(torsions, v)); }

int order(const Presentation& p, const Vec& v) {
    if (static_cast<int>(v.size()) != p.rank) broken("order: a vector of another rank");
    return internal_order(p.torsions, v);
}

// Changes only the torsion slots, in place, and returns v itself; v must be at least as long as
// torsions.
Vec& internal_normalize(const std::vector<int32_t>& torsions, Vec& v) {
    for (size_t i = 0; i < torsions.size(); ++i) {
        int32_t t = torsions[i];
        // The remainder takes the sign of the dividend: -7 % 5 is -2, and adding 5 gives 3.
        int32_t r = v[i] % t;
        v[i] = r < 0 ? r + t : r;
    }
    return v;
}

Vec& normalize(const Presentation& p, Vec& v) {
    if (static_cast<int>(v.size()) != p.rank) broken("normalize: a vector of another rank");
    return internal_normalize(p.torsions, v);
}

const Vec& generator(const Presentation& p, int i) {
    // images has one entry more than degree, the origin, so i == degree would index it; the test
    // refuses it as a generator.
    if (i < 0 || i >= p.degree) broken("generator: no such generator");
    return p.images[static_cast<size_t>(i)];
}
// Returns a copy, which the caller can change in place without touching the presentation.
Vec imp_generator(const Presentation& p, int i) { return generator(p, i); }
const Vec& origin(const Presentation& p) { return p.images[static_cast<size_t>(p.degree)]; }
Vec imp_origin(const Presentation& p) { return origin(p); }
Vec zero(const Presentation& p) { return Vec(static_cast<size_t>(p.rank), 0); }

Vec add(const Vec& a, const Vec& b) {
    Vec r = a;
    // imp_add returns a reference to r; without the move the result would be copied once more.
    return std::move(imp_add(r, b));
}
Vec sub(const Vec& a, const Vec& b) {
    Vec r = a;
    return std::move(imp_sub(r, b));
}
Vec mul(int32_t n, const Vec& v) {
    Vec r = v;
    return std::move(imp_mul(n, r));
}
Vec neg(const Vec& v) {
    Vec r = v;
    return std::move(imp_neg(r));
}

// Torsion slots are not reduced here: with torsion 5, 3 + 4 stays 7 until a normalising call.
Vec& imp_add(Vec& a, const Vec& b) {
    same_length(a, b);
    for (size_t i = 0; i < a.size(); ++i) a[i] = w31(int64_t(a[i]) + b[i]);
    return a;
}
Vec& imp_sub(Vec& a, const Vec& b) {
    same_length(a, b);
    for (size_t i = 0; i < a.size(); ++i) a[i] = w31(int64_t(a[i]) - b[i]);
    return a;
}
Vec& imp_addn(Vec& a, int32_t n, const Vec& b) {
    same_length(a, b);
    for (size_t i = 0; i < a.size(); ++i) a[i] = w31(int64_t(a[i]) + int64_t(n) * b[i]);
    return a;
}
Vec& imp_mul(int32_t n, Vec& v) {
    for (int32_t& x : v) x = w31(int64_t(n) * x);
    return v;
}
Vec& imp_neg(Vec& v) {
    for (int32_t& x : v) x = w31(-int64_t(x));
    return v;
}

Vec& to_point(const Presentation& p, Vec& v) {
    if (static_cast<int>(v.size()) != p.rank) broken("to_point: a vector of another rank");
    int32_t& w = v.back();
    // Adding the origin, whose only non-zero slot is the weight, amounts to setting the weight to
    // 1.
    if (w == 0) {
        w = 1;
        return v;
    }
    if (w == 1) return v;
    if (w < 0) imp_neg(v);
    // Euclid's gcd over every slot, weight included. (4, -2) is first negated to (-4, 2), the gcd
    // is 2 and the result is (-2, 1). The weight is not 0 here, so g ends up at least 1.
    int64_t g = 0;
    for (int32_t x : v) {
        int64_t a = x < 0 ? -int64_t(x) : x;
        while (a) {
            int64_t t = g % a;
            g = a;
            a = t;
        }
    }
    if (g > 1)
        for (int32_t& x : v) x = static_cast<int32_t>(x / g);
    return v;
}

namespace detail {
// The qualified name reaches the function of the unnamed namespace; broken alone would call this
// one again.
void broken(const char* what) { Core_gbf::broken(what); }
}  // namespace detail

namespace {
using detail::reduced;

// As unsigned, a negative x becomes larger than any torsion, so one comparison tests 0 <= x < t.
inline bool normal_slot(int32_t x, int32_t t) { return static_cast<uint32_t>(x) < static_cast<uint32_t>(t); }

// The slots of a + b, a - b and n a into out (n slots, the rank of p):
// torsion slots exact then reduced, the free slots and the weight wrapped
// like ints.  Torsions are below 2^30, so two normal slots add without
// overflow and their sum needs one subtraction, not a division.
[[gnu::always_inline]] inline void add_slots(const Presentation& p, const int32_t* a, const int32_t* b, int32_t* out, size_t n) {
    const size_t k = p.torsions.size();
    const int32_t* t = p.torsions.data();
    for (size_t i = 0; i < k; ++i) {
        // With t = 5, 3 + 4 = 7 gives 2 by one subtraction; a slot outside 0 to t - 1 takes the
        // general path.
        if (normal_slot(a[i], t[i]) && normal_slot(b[i], t[i])) {
            const int32_t x = a[i] + b[i];
            out[i] = x >= t[i] ? x - t[i] : x;
        } else {
            out[i] = reduced(int64_t(a[i]) + b[i], t[i]);
        }
    }
    for (size_t i = k; i < n; ++i) out[i] = w31(int64_t(a[i]) + b[i]);
}

[[gnu::always_inline]] inline void sub_slots(const Presentation& p, const int32_t* a, const int32_t* b, int32_t* out, size_t n) {
    const size_t k = p.torsions.size();
    const int32_t* t = p.torsions.data();
    for (size_t i = 0; i < k; ++i) {
        if (normal_slot(a[i], t[i]) && normal_slot(b[i], t[i])) {
            // The difference of two normal slots lies between -t + 1 and t - 1, so one addition is
            // enough: 1 - 3 = -2 gives 3 under torsion 5.
            const int32_t x = a[i] - b[i];
            out[i] = x < 0 ? x + t[i] : x;
        } else {
            out[i] = reduced(int64_t(a[i]) - b[i], t[i]);
        }
    }
    for (size_t i = k; i < n; ++i) out[i] = w31(int64_t(a[i]) - b[i]);
}

[[gnu::always_inline]] inline void mul_slots(const Presentation& p, int32_t m, const int32_t* a, int32_t* out, size_t n) {
    const size_t k = p.torsions.size();
    const int32_t* t = p.torsions.data();
    for (size_t i = 0; i < k; ++i) out[i] = a[i] == 0 ? 0 : reduced(int64_t(m) * a[i], t[i]);
    for (size_t i = k; i < n; ++i) out[i] = w31(int64_t(m) * a[i]);
}

// The slot loops take the number of torsions from the presentation, so a shorter vector could be
// read past its end.
void check_rank(const Presentation& p, size_t n) {
    if (static_cast<int>(n) != p.rank) broken("a vector of another rank");
}
}  // namespace

Vec add_normalized(const Presentation& p, const Vec& a, const Vec& b) {
    same_length(a, b);
    check_rank(p, a.size());
    Vec r(a.size());
    add_slots(p, a.data(), b.data(), r.data(), a.size());
    return r;
}
Vec sub_normalized(const Presentation& p, const Vec& a, const Vec& b) {
    same_length(a, b);
    check_rank(p, a.size());
    Vec r(a.size());
    sub_slots(p, a.data(), b.data(), r.data(), a.size());
    return r;
}
Vec mul_normalized(const Presentation& p, int32_t n, const Vec& v) {
    check_rank(p, v.size());
    Vec r(v.size());
    mul_slots(p, n, v.data(), r.data(), v.size());
    return r;
}
// b may be a itself, because each slot is read before it is written.
Vec& imp_addn_normalized(const Presentation& p, Vec& a, int32_t n, const Vec& b) {
    same_length(a, b);
    check_rank(p, a.size());
    const size_t k = p.torsions.size();
    for (size_t i = 0; i < a.size(); ++i) {
        const int64_t x = int64_t(a[i]) + int64_t(n) * b[i];
        a[i] = i < k ? reduced(x, p.torsions[i]) : w31(x);
    }
    return a;
}

// The torsions and the result's presentation come from a, so b must belong to the same group. The
// checks come before new, so a failed one leaves no position behind.
Value add_positions(const Position& a, const Position& b) {
    same_length(a.v, b.v);
    check_rank(*a.p, a.v.size());
    auto* r = new Position(a.v.size(), a.p);
    add_slots(*a.p, a.v.data(), b.v.data(), r->v.data(), a.v.size());
    return Value::payload(Kind::Posgbf, r);
}
Value sub_positions(const Position& a, const Position& b) {
    same_length(a.v, b.v);
    check_rank(*a.p, a.v.size());
    auto* r = new Position(a.v.size(), a.p);
    sub_slots(*a.p, a.v.data(), b.v.data(), r->v.data(), a.v.size());
    return Value::payload(Kind::Posgbf, r);
}
namespace {
Value fresh_multiple(int32_t n, const Position& a) {
    check_rank(*a.p, a.v.size());
    auto* r = new Position(a.v.size(), a.p);
    mul_slots(*a.p, n, a.v.data(), r->v.data(), a.v.size());
    return Value::payload(Kind::Posgbf, r);
}

// Loops over a field by coordinates multiply the generators by the same
// few ints again and again: such multiples are kept, at most this many on
// each side of 0 for each generator, in the order 0, -1, 1, -2, 2, ...
constexpr uint32_t kKeptMultiples = 1024;
inline uint32_t kept_index(int32_t n) { return (static_cast<uint32_t>(n) << 1) ^ static_cast<uint32_t>(n >> 31); }

[[gnu::noinline]] Value keep_multiple(int32_t n, const Position& a) {
    const uint32_t i = kept_index(n);
    // Index 2048 is the first one refused: 1023 has index 2046 and -1024 has 2047, so the
    // multiples kept are those from -1024 to 1023.
    if (i >= 2 * kKeptMultiples) return fresh_multiple(n, a);
    std::vector<Value>& kept = a.p->multiples[static_cast<size_t>(a.generator)];
    // Grows only as far as needed: if the multiple by 3 is the first one kept, seven entries are
    // made and six stay undefined until asked for.
    if (i >= kept.size()) kept.resize(i + 1);
    kept[i] = fresh_multiple(n, a);
    return kept[i];
}
}  // namespace

Value mul_position(int32_t n, const Position& a) {
    // A negative index marks a position without kept multiples. generator_position sizes multiples
    // before it sets an index, so the lookup below has its entry.
    if (a.generator < 0) return fresh_multiple(n, a);
    const std::vector<Value>& kept = a.p->multiples[static_cast<size_t>(a.generator)];
    const uint32_t i = kept_index(n);
    if (i < kept.size() && !kept[i].is_undef()) return kept[i];
    return keep_multiple(n, a);
}

Value sum_of_multiples(int32_t m, const Position& a, int32_t k, const Position& b) {
    auto* r = new Position(a.v.size(), a.p);
    detail::multiples_slots(m, a, k, b, r->v.data());
    return Value::payload(Kind::Posgbf, r);
}

std::vector<Vec> neighbors(const Presentation& p, const Vec& v) {
    std::vector<Vec> r;
    r.reserve(p.directions.size());
    // Directions have weight 0, so the neighbours keep the weight of v; they come in the sorted
    // order of directions.
    for (const Vec& d : p.directions) r.push_back(add_normalized(p, v, d));
    return r;
}

int compare_graph(const Presentation& a, const Presentation& b) { return a.uid < b.uid ? -1 : a.uid > b.uid ? 1 : 0; }

// ---- positions and fields -------------------------------------------------

// A position is the pair (vector, presentation): the vector decides, then
// the group (by uid, the presentation's first field).
int Position::structural_compare(const Payload& other) const {
    const auto& o = static_cast<const Position&>(other);
    if (int c = compare_vec(v, o.v)) return c;
    return compare_graph(*p, *o.p);
}

// The pair's fields last to first: the group (its uid stands for it), then
// the vector.
void Position::structural_hash(Hash::StructuralHasher& h) const {
    if (!h.block(0)) return;
    h.int_leaf(p->uid);
    if (!h.block(0)) return;
    // Stops as soon as the hasher is exhausted, so a long vector costs no more than the hasher's
    // limit.
    for (size_t i = v.size(); i-- > 0 && !h.exhausted();) h.int_leaf(v[i]);
}

int Field::structural_compare(const Payload& other) const {
    const auto& o = static_cast<const Field&>(other);
    return compare([](const Value& x, const Value& y) { return Valeur::structural_compare(x, y); }, *this, o);
}

void Field::structural_hash(Hash::StructuralHasher& h) const {
    if (!h.block(0)) return;
    h.int_leaf(p->uid);
    h.opaque();  // the table's buckets
}

Value position_value(Vec v, const Presentation* p) { return Value::payload(Kind::Posgbf, new Position(std::move(v), p)); }

Value generator_position(const Presentation& p, int i) {
    // generator raises for an index out of range before any list is sized or indexed.
    const Vec& v = generator(p, i);
    if (p.generator_positions.empty()) {
        p.generator_positions.resize(static_cast<size_t>(p.degree));
        p.multiples.resize(static_cast<size_t>(p.degree));
    }
    Value& kept = p.generator_positions[static_cast<size_t>(i)];
    if (kept.is_undef()) {
        auto* g = new Position(v, &p);
        g->generator = i;
        kept = Value::payload(Kind::Posgbf, g);
    }
    return kept;
}

Table empty_field() { return Table(17); }

Rc<Field> empty(const Presentation* p) { return Rc<Field>(new Field(empty_field(), p)); }

// A vector's point from the origin is the vector of weight 1 (to_point).
const Vec& key_of(const Position& pos, Vec& scratch) {
    // The result refers to pos.v or to scratch, so both must outlive its use.
    if (point(pos.v)) return pos.v;
    if (static_cast<int>(pos.v.size()) != pos.p->rank) broken("to_point: a vector of another rank");
    scratch = pos.v;
    scratch.back() = 1;
    return scratch;
}

void set(Field& g, const Position& pos, Value v) {
    // Groups are matched by uid: the same relations presented twice make two groups that do not
    // mix.
    if (g.p->uid != pos.p->uid) throw Global::Erreur("Core_gbf: setpos: incompatible Cayley graphs types");
    Vec scratch;
    g.table.replace(key_of(pos, scratch), std::move(v));
}

const Value* get(const Field& g, const Position& pos) {
    // Where set raises for a position of another group, reading finds nothing.
    if (g.p->uid != pos.p->uid) return nullptr;
    if (point(pos.v)) return g.table.find_opt(pos.v);
    if (static_cast<int>(pos.v.size()) != pos.p->rank) broken("to_point: a vector of another rank");
    return g.table.find_vector_point(pos.v);
}

void remove(Field& g, const Position& pos) {
    if (g.p->uid == pos.p->uid) g.table.remove(pos.v);
}

bool mem(const Field& g, const Position& pos) { return g.p->uid == pos.p->uid && g.table.mem(pos.v); }

int size(const Field& g) { return g.table.size(); }

void gbf_pos_from_gbf_expr() { throw Global::Failure("Core_gbf: gbf_pos_from_gbf_expr: Nyi"); }

}  // namespace Core_gbf
