// The project's sorts over language values (module Sort): an in-place heap
// sort, and a stable merge sort for the orders that must keep ties as they
// came, the hash table's order among them.
//
// The comparisons are the user's (a function value) or the value order,
// neither of which is a strict weak ordering, so the standard sorts are out
// of the question: given an inconsistent comparison they may read outside
// the range or never end.  This heap sort only ever looks at indices it has
// computed from the length, so whatever the comparison answers, and in
// whatever order it answers it, the sort ends after O(n log n) comparisons
// with a permutation of its input.
//
// It is the bottom-up variant: sifting down follows the greater child to a
// leaf with one comparison per level, then climbs back to the place of the
// element being sifted, which costs about n log n comparisons in all instead
// of the 2 n log n of the textbook sift.  The order of equal elements is not
// kept (the sort is not stable).
//
// cmp(a, b) is negative when a goes before b, positive when after, zero when
// either may come first; it may throw, which leaves the range permuted.
// heap_sort calls between() before each sift, about 2n times in all, where
// a caller may poll for an interrupt; it may throw as cmp may.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace Sort {

struct Nothing {
    void operator()() const {}
};

template <class T, class Cmp, class Between = Nothing>
void heap_sort(T* a, size_t n, Cmp&& cmp, Between&& between = {}) {
    if (n < 2) return;
    // Sifts the element at i down the max-heap a[0 .. end).
    auto sift = [&](size_t i, size_t end) {
        // The path of greater children, down to a leaf.
        size_t j = i;
        while (2 * j + 2 < end) {
            size_t l = 2 * j + 1, r = l + 1;
            j = cmp(a[l], a[r]) >= 0 ? l : r;
        }
        if (2 * j + 1 < end) j = 2 * j + 1;
        // Back up to the first place that is not smaller than the sifted element.
        while (j > i && cmp(a[i], a[j]) > 0) j = (j - 1) / 2;
        if (j == i) return;
        // Rotate the path i .. j one step up, the sifted element landing at j.
        T x = std::move(a[j]);
        a[j] = std::move(a[i]);
        while (j > i) {
            j = (j - 1) / 2;
            std::swap(x, a[j]);
        }
    };
    for (size_t i = n / 2; i-- > 0;) {
        between();
        sift(i, n);
    }
    for (size_t end = n - 1; end > 0; --end) {
        between();
        std::swap(a[0], a[end]);
        sift(0, end);
    }
}

// The stable sort: bottom-up merges of runs, each taking from the left run
// unless the right one's element comes strictly before.  The same
// guarantees as heap_sort (any answers of cmp end in a permutation after
// O(n log n) comparisons), and elements that cmp finds equal keep their
// order.  Uses a buffer as long as the input.
template <class T, class Cmp>
void merge_sort(std::vector<T>& v, Cmp&& cmp) {
    if (v.size() < 2) return;
    std::vector<T> tmp(v.size());
    for (size_t w = 1; w < v.size(); w *= 2) {
        for (size_t lo = 0; lo < v.size(); lo += 2 * w) {
            size_t mid = std::min(lo + w, v.size()), hi = std::min(lo + 2 * w, v.size());
            size_t i = lo, j = mid, k = lo;
            // Copies, not moves: a comparison that throws leaves v as the
            // previous pass left it.
            while (i < mid && j < hi) tmp[k++] = cmp(v[j], v[i]) < 0 ? v[j++] : v[i++];
            while (i < mid) tmp[k++] = v[i++];
            while (j < hi) tmp[k++] = v[j++];
        }
        v.swap(tmp);
    }
}

}  // namespace Sort
