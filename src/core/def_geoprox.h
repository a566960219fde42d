// The order of the coordinate vectors of the geometric proximity
// collections' cells.
//
// Coordinates are ordered by length first (the shorter vector first), then
// coordinate by coordinate from index 0, the first difference deciding;
// equal vectors compare equal.
#pragma once

#include <cmath>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace Def_geoprox {

// The order of one coordinate: numeric, with nan equal to itself and below
// every number, so that float coordinates are totally ordered too.
template <class N>
int compare_number(const N& a, const N& b) {
    if (a < b) return -1;
    if (b < a) return 1;
    if constexpr (std::is_floating_point_v<N>) {
        bool na = std::isnan(a), nb = std::isnan(b);
        if (na != nb) return na ? -1 : 1;
    }
    return 0;
}

template <class N>
int compare_coord(const std::vector<N>& a, const std::vector<N>& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int c = compare_number(a[i], b[i]);
        if (c != 0) return c;
    }
    return 0;
}

// Records the module in the version registry.
void init();

}  // namespace Def_geoprox
