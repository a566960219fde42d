// Maps and sets keyed by cell uid for the walks over a cell complex.  The
// flag construction records a few entries for every incidence of the
// complex, hundreds of thousands for a modest grid: one array probed in
// place costs a fraction of a node per key.  Nothing iterates them, so
// their order is never seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Core_achain {

template <class V>
class UidMap {
public:
    // Room for about `expected` keys before the first growth.
    explicit UidMap(std::size_t expected = 0) { rehash(bits_for(expected)); }

    // The value of uid, value-initialised when absent.
    V& operator[](int32_t uid) {
        std::size_t i = probe(uid);
        if (!slots_[i].used) {
            if (2 * (size_ + 1) > slots_.size()) {
                rehash(bits_ + 1);
                i = probe(uid);
            }
            slots_[i].used = true;
            slots_[i].uid = uid;
            ++size_;
        }
        return slots_[i].value;
    }

    const V* find(int32_t uid) const {
        const Slot& s = slots_[probe(uid)];
        return s.used ? &s.value : nullptr;
    }

    std::size_t size() const { return size_; }

private:
    struct Slot {
        int32_t uid = 0;
        bool used = false;
        V value{};
    };

    static unsigned bits_for(std::size_t expected) {
        unsigned b = 4;
        while ((std::size_t{1} << b) < 2 * expected) ++b;
        return b;
    }

    // The slot of uid, or the free one where it would go.
    std::size_t probe(int32_t uid) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = (static_cast<uint32_t>(uid) * 2654435769u) >> (32 - bits_);
        while (slots_[i].used && slots_[i].uid != uid) i = (i + 1) & mask;
        return i;
    }

    void rehash(unsigned bits) {
        std::vector<Slot> old = std::move(slots_);
        bits_ = bits;
        slots_.assign(std::size_t{1} << bits, Slot{});
        for (Slot& s : old)
            if (s.used) slots_[probe(s.uid)] = std::move(s);
    }

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
    unsigned bits_ = 0;
};

class UidSet {
public:
    explicit UidSet(std::size_t expected = 0) : map_(expected) {}
    // Whether uid is new; it is recorded.
    bool insert(int32_t uid) {
        std::size_t before = map_.size();
        map_[uid];
        return map_.size() != before;
    }
    bool contains(int32_t uid) const { return map_.find(uid) != nullptr; }

private:
    UidMap<char> map_;
};

}  // namespace Core_achain
