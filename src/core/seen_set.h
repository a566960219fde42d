// The keys that one walk has met.  Most walks meet a handful of cells (the
// faces of a square), which a scan of a few inline slots finds faster than
// any hash; a walk that meets many (the faces of a large volume) moves them
// into a hash set at the first key that does not fit.
#pragma once

#include <array>
#include <cstddef>
#include <unordered_set>

namespace Seen_set {

template <class K, std::size_t N>
class SeenSet {
public:
    // Whether k is new; it is recorded.  Inlined: the walks ask it for
    // every dart they meet.
    [[gnu::always_inline]] bool insert(K k) {
        if (set_.empty()) {
            for (std::size_t i = 0; i < n_; ++i)
                if (few_[i] == k) return false;
            if (n_ < N) {
                few_[n_++] = k;
                return true;
            }
            return spill(k);
        }
        return set_.insert(k).second;
    }

    bool contains(K k) const {
        if (!set_.empty()) return set_.count(k) != 0;
        for (std::size_t i = 0; i < n_; ++i)
            if (few_[i] == k) return true;
        return false;
    }

private:
    [[gnu::noinline]] bool spill(K k) {
        set_.insert(few_.begin(), few_.end());
        return set_.insert(k).second;
    }
    std::array<K, N> few_{};
    std::size_t n_ = 0;
    std::unordered_set<K> set_;
};

}  // namespace Seen_set
