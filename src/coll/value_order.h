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

#include "core/dispatch_sig.h"
#include "core/valeur.h"

namespace Value_order {

namespace detail {
// Every pair but two ints.
int compare_other(const Value& a, const Value& b);
}  // namespace detail

// Two ints, the commonest keys by far, are compared inline; the other
// cases out of line.
inline int compare(const Value& a, const Value& b) {
    if (a.is_int() && b.is_int()) [[likely]]
        return (a.as_int() > b.as_int()) - (a.as_int() < b.as_int());
    return detail::compare_other(a, b);
}

inline bool equal(const Value& a, const Value& b) { return compare(a, b) == 0; }

}  // namespace Value_order
