// The membership index of a set of ints (Core_set::mem).
//
// Two forms answer the same questions.  While the ints are dense (their
// range, against their number, within a few dozen bits each) the index is a
// bitmap over that range: a set of 10^6 neighbouring ints takes 125 KB,
// which stays in cache where a hash table of them would not.  A sparse set
// (or one that a far int makes sparse) is a hash table instead: open
// addressing over a power-of-two table, Fibonacci hashing.  Each form passes
// to the other only when it is rebuilt anyway (the bitmap outgrowing its
// range, the table its slots), so an insertion costs O(1) amortized either
// way.  The index holds ints only: the ints of the language are 31-bit, so
// the table's empty slot is INT32_MIN and the bitmap's offsets fit 64 bits.
//
// The bitmap also offers its ints in order, a scan of its words, for walks
// over a set that the index holds whole (Core_set::each_up), and the int of
// a given rank, for draws from such a set (Core_set::nth).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Core_set {

class IntIndex {
public:
    // An empty index for about n ints, all of them within [lo, hi] as far
    // as the caller knows (a hint for the form to start in).
    IntIndex(size_t n, int32_t lo, int32_t hi);
    // Whether n ints within [lo, hi] start in the bitmap form.
    static bool dense(size_t n, int32_t lo, int32_t hi);
    // x, not already there.
    void add(int32_t x);
    bool contains(int32_t x) const {
        if (bitmap_) {
            uint64_t d = static_cast<uint64_t>(static_cast<int64_t>(x) - base_);
            return d < nbits_ && ((words_[d >> 6] >> (d & 63)) & 1);
        }
        for (size_t i = slot(x);; i = (i + 1) & mask_) {
            if (slots_[i] == x) return true;
            if (slots_[i] == kEmpty) return false;
        }
    }
    size_t size() const { return size_; }
    // Whether the index is in its bitmap form.
    bool is_bitmap() const { return bitmap_; }
    // f(x) for every int held, in increasing or decreasing order: the
    // bitmap form only.
    template <class F>
    void ascending(F&& f) const {
        for (size_t w = 0; w < words_.size(); ++w)
            for (uint64_t bits = words_[w]; bits; bits &= bits - 1) f(at(w, std::countr_zero(bits)));
    }
    template <class F>
    void descending(F&& f) const {
        for (size_t w = words_.size(); w-- > 0;)
            for (uint64_t bits = words_[w]; bits;) {
                int b = 63 - std::countl_zero(bits);
                bits ^= uint64_t{1} << b;
                f(at(w, b));
            }
    }
    // The int of rank k (k < size(), the least being of rank 0): the bitmap
    // form only.  The number of ints before each block of words is counted
    // once and kept while no int goes into the block or before it, so that
    // draws from a set that does not change find their block by a binary
    // search.
    int32_t nth(size_t k) const;

private:
    static constexpr int32_t kEmpty = INT32_MIN;
    size_t slot(int32_t x) const {
        return static_cast<size_t>((static_cast<uint64_t>(static_cast<uint32_t>(x)) * 0x9E3779B97F4A7C15ull) >>
                                   shift_);
    }
    // The int of bit b of word w.
    int32_t at(size_t w, int b) const { return static_cast<int32_t>(base_ + static_cast<int64_t>(64 * w) + b); }
    void to_bitmap(int64_t base, uint64_t nbits);
    void to_table(size_t n);
    void grow_bitmap(int32_t x);
    void place(int32_t x);
    template <class F>
    void each(F&& f) const;

    bool bitmap_ = false;
    // The bitmap: bit d of the words is the int base_ + d, for d < nbits_;
    // base_ and nbits_ are multiples of 64.
    std::vector<uint64_t> words_;
    int64_t base_ = 0;
    uint64_t nbits_ = 0;
    // ranks_[b] is the number of ints in the words before block b (of
    // kRankWords words), up to the end of the bitmap, for the b below
    // ranked_; the others are counted again when a rank is asked.
    static constexpr size_t kRankWords = 8;
    mutable std::vector<uint32_t> ranks_;
    mutable size_t ranked_ = 0;
    // The table.
    std::vector<int32_t> slots_;
    size_t mask_ = 0;
    int shift_ = 64;
    size_t size_ = 0;
    // The least and greatest ints held (meaningless while size_ is 0).
    int32_t lo_ = 0, hi_ = 0;
};

}  // namespace Core_set
