// The value order of the ordered containers, as a direct host function.
//
// Value_order::compare(a, b) answers exactly what the builtin compareVyrVal
// answers (through Dispatch_sig::compare_vyr_value), but decides the common
// cases itself instead of going through the dispatch and building an int
// value for every comparison:
//   - two values of different kinds, when neither is a bint, are ordered by
//     kind (bint is the one kind compared by value with int and float);
//   - two values of one scalar kind (undef, int, bool, float, string,
//     symbol) and two function values are compared as the builtin's cases
//     for them do.
// Everything else (bints, cells, collections) goes through the builtin.
//
// The order is not a strict weak ordering and this function does not make
// it one: two different function values compare 1 in both directions, and
// int, float and bint can form a cycle (int 5 < float 1.0 by kind, float 1.0
// < bint 3 by value, bint 3 < int 5 by value).  Only containers that act on
// nothing but the answers (the value trees, the project's sorts) may use it.
// Only the sign of a non-zero result is meaningful.
#pragma once

#include <cmath>

#include "core/dispatch_sig.h"
#include "core/valeur.h"

namespace Value_order {

namespace detail {

inline int sign(int c) { return (c > 0) - (c < 0); }

// The order of two floats: NaN equals NaN and comes before every other float.
inline int floats(double x, double y) {
    bool nx = std::isnan(x), ny = std::isnan(y);
    if (nx || ny) return nx && ny ? 0 : nx ? -1 : 1;
    return (x > y) - (x < y);
}

}  // namespace detail

inline int compare(const Value& a, const Value& b) {
    Kind ka = a.kind(), kb = b.kind();
    if (ka != kb) {
        if (ka != Kind::Bint && kb != Kind::Bint) return kind_index(ka) < kind_index(kb) ? -1 : 1;
    } else {
        switch (ka) {
            case Kind::Int: return (a.as_int() > b.as_int()) - (a.as_int() < b.as_int());
            case Kind::Undef: return 0;
            case Kind::Bool: return static_cast<int>(a.as_bool()) - static_cast<int>(b.as_bool());
            case Kind::Float: return detail::floats(a.as_float(), b.as_float());
            case Kind::String:
            case Kind::Symbol:
                if (a.identical(b)) return 0;
                return detail::sign(a.as_bytes().compare(b.as_bytes()));
            case Kind::Funct: return a.identical(b) ? 0 : 1;
            default: break;
        }
    }
    return Dispatch_sig::compare_vyr_value(a, b);
}

inline bool equal(const Value& a, const Value& b) { return compare(a, b) == 0; }

}  // namespace Value_order
