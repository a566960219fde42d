// The shuffle of the patch topologies' enumerations under match_random.
#pragma once

#include <utility>
#include <vector>

#include "core/random.h"

namespace Ptopology {

// The exchanges of a shuffle: none for n <= 1; for 2, one when a coin
// says so; above, n exchanges of two distinct entries (a draw of one entry
// twice is drawn again, uncounted).
template <class T>
void shuffle(std::vector<T>& a) {
    int n = static_cast<int>(a.size());
    if (n <= 1) return;
    if (n == 2) {
        if (Random::crandom(2) == 1) std::swap(a[0], a[1]);
        return;
    }
    for (int done = 0; done < n;) {
        int i = Random::crandom(n), j = Random::crandom(n);
        if (i == j) continue;
        std::swap(a[static_cast<size_t>(i)], a[static_cast<size_t>(j)]);
        ++done;
    }
}

}  // namespace Ptopology
