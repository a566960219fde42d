// The ordered uid set and uid map of the directed chains.
//
// A directed chain maps cell uids to coefficients and a complex maps uids to
// cell specifications; both are MId maps, and the face and coface relations
// of a cell are SId sets.  Uids are positive 64-bit integers in numeric
// order: one counter serves the whole run and never wraps.  Beside
// the ordinary operations of KeyOrder's trees this module adds the image of
// a set, the wrap-around walk that the chain topology resumes its searches
// with, and the union of maps that must not overlap.
//
// "union" is a C++ keyword: the operation is spelt union_.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/failure.h"
#include "core/keyorder.h"

namespace Def_dchain {

using Uid = int64_t;
using SId = KeyOrder::Set<Uid>;
template <class V>
using MId = KeyOrder::Map<Uid, V>;

// Records the module in the version registry.
void init();

// The set of the images f(x), added to an empty set in increasing order of x;
// images that coincide appear once.
template <class F>
SId map(F&& f, const SId& s) {
    return s.fold([&](Uid x, SId acc) { return acc.add(f(x)); }, SId());
}

// f(k', v) for the binding of k when there is one, then for the bindings of
// greater keys in increasing order, then for those of smaller keys in
// increasing order.
template <class V, class F>
void iter_from(Uid k, F&& f, const MId<V>& m) {
    auto s = m.split(k);
    if (s.present) f(k, *s.present);
    s.above.iter(f);
    s.below.iter(f);
}

// The bindings of both maps; a key bound in both is an invalid argument.
template <class V>
MId<V> union_(const MId<V>& m1, const MId<V>& m2) {
    return m1.union_(
        [](Uid, const V&, const V&) -> std::optional<V> { throw Global::InvalidArgument("Def_dchain: MId: union"); },
        m2);
}

}  // namespace Def_dchain
