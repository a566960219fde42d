// The value order of the ordered containers, as a direct host function.
//
// Value_order::compare(a, b) answers exactly what the builtin compareVyrVal
// answers (through Dispatch_sig::compare_vyr_value), but decides the common
// cases itself instead of going through the dispatch and building an int
// value for every comparison:
//   - two values of different kinds, unless they are an int and a bint, are
//     ordered by kind;
//   - two values of one scalar kind (undef, int, bool, float, string,
//     symbol) and two function values are compared as the builtin's cases
//     for them do.
// Everything else (bints, cells, collections, streams) goes through the
// builtin.
//
// Over the scalars the order is total and transitive.  The kinds come in
// their fixed order, except that int and bint make one class, the integers,
// ordered by value (an int and a bint of one value are equal); the class
// sits where the two kinds sit, after undef and before bool, so every other
// kind meets an integer of either kind on the same side.  In particular a
// bint comes before every float, as an int does: a bint compared by value
// with floats would sit inside the float range while ints sit below it, and
// close cycles (1.5 < bint 7 < 1000000 < 1.5), which a value tree cannot
// live with.  Within floats NaN equals NaN and comes first.
//
// The order is still not a strict weak ordering over every value: two
// different function values compare 1 in both directions.  Only containers
// that act on nothing but the answers (the value trees, the project's
// sorts) may use it.  Only the sign of a non-zero result is meaningful.
#pragma once

#include <cstring>
#include <string>

#include "core/dispatch_sig.h"
#include "core/valeur.h"

namespace Value_order {

namespace detail {
// Every pair but two ints.
int compare_other(const Value& a, const Value& b);

// The order of std::string::compare (bytes as unsigned chars, then the
// length) without a call to memcmp for the short texts most keys are.
inline int bytes(const char* xp, size_t xn, const std::string& y) {
    size_t n = xn < y.size() ? xn : y.size();
    const auto* p = reinterpret_cast<const unsigned char*>(xp);
    const auto* q = reinterpret_cast<const unsigned char*>(y.data());
    if (n > 16) {
        if (int c = std::memcmp(p, q, n)) return (c > 0) - (c < 0);
    } else {
        for (size_t i = 0; i < n; ++i)
            if (p[i] != q[i]) return p[i] < q[i] ? -1 : 1;
    }
    return (xn > y.size()) - (xn < y.size());
}
}  // namespace detail

// Whether x is of one of the scalar kinds (int, bool, float, string,
// symbol), over which the order is total and transitive and decided
// without the builtin, so that comparing them can neither fail nor run
// anything.
inline bool total_kind(const Value& x) {
    switch (x.kind()) {
        case Kind::Int:
        case Kind::Bool:
        case Kind::Float:
        case Kind::String:
        case Kind::Symbol: return true;
        default: return false;
    }
}

// Two ints, the commonest keys by far, are compared inline; the other
// cases out of line.
inline int compare(const Value& a, const Value& b) {
    if (a.is_int() && b.is_int()) [[likely]]
        return (a.as_int() > b.as_int()) - (a.as_int() < b.as_int());
    return detail::compare_other(a, b);
}

// compare(x, k) for one x against the many keys of a descent: a string or
// symbol x has its bytes looked up once, and meets keys of its own kind
// without a call.
class Probe {
public:
    explicit Probe(const Value& x) : x_(x) {
        if (x.is(Kind::String) || x.is(Kind::Symbol)) {
            const std::string& s = x.as_bytes();
            text_ = s.data();
            size_ = s.size();
        }
    }
    int operator()(const Value& k) const {
        if (text_ && k.kind() == x_.kind()) {
            if (k.identical(x_)) return 0;
            return detail::bytes(text_, size_, k.as_bytes());
        }
        return compare(x_, k);
    }

private:
    const Value& x_;
    const char* text_ = nullptr;
    size_t size_ = 0;
};

inline bool equal(const Value& a, const Value& b) { return compare(a, b) == 0; }

}  // namespace Value_order
