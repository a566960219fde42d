// The positions of a topology grouped by the value they hold (module
// Value_index), so that a rule whose head is a constant finds the starts
// that can match without trying every position.
//
// The index keeps, for the values of the scalar kinds whose equality it
// decides exactly (int, bool, float, string, symbol), the positions
// holding them in increasing order, bucketed by a hash of the value: a
// bucket may hold values that only share the hash, which the caller's
// comparison tells apart.  A float's key is that of every float equal to it
// (0.0 and -0.0 are one key, and so are all NaNs, which the value order
// makes equal).  No value of another kind equals a scalar, except a bint,
// which equals the int of its value: while any bint is indexed over, an int
// is not looked up.  Nor is a value of another kind.
//
// Positions whose value can no longer start a match may be dropped from
// their bucket (prune), so that a value consumed by one rule is not passed
// over by every later one.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/valeur.h"

namespace Value_index {

using Pos = int32_t;

class Index {
public:
    // The positions 0 .. n - 1, at(p) their values.
    template <class At>
    void build(Pos n, const At& at);
    // Whether lookups of v are exact: v is of an indexed kind, and no bint
    // stands among the values when v is an int.
    bool decides(const Value& v) const;
    // The bucket of v, its positions ascending, v decided; the positions
    // holding v are among them.
    std::span<const Pos> bucket(const Value& v) const;
    // Drops from the bucket of v the positions that gone(p) names.
    template <class Gone>
    void prune(const Value& v, const Gone& gone);
    // Whether build has been called.
    bool built() const { return !starts_.empty(); }

private:
    // The key of a value of an indexed kind; false for any other kind.
    static bool key(const Value& v, uint64_t& out);
    size_t bucket_of(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_); }

    // Bucket b holds positions_[starts_[b] .. ends_[b]).
    std::vector<uint32_t> starts_;
    std::vector<uint32_t> ends_;
    std::vector<Pos> positions_;
    int shift_ = 63;
    bool bints_ = false;
};

template <class At>
void Index::build(Pos n, const At& at) {
    size_t buckets = 2;
    shift_ = 63;
    while (buckets < static_cast<size_t>(n)) {
        buckets <<= 1;
        --shift_;
    }
    bints_ = false;
    std::vector<uint32_t> of(static_cast<size_t>(n), UINT32_MAX);
    starts_.assign(buckets + 1, 0);
    for (Pos p = 0; p < n; ++p) {
        const Value& v = at(p);
        uint64_t k;
        if (!key(v, k)) {
            if (v.is(Kind::Bint)) bints_ = true;
            continue;
        }
        uint32_t b = static_cast<uint32_t>(bucket_of(k));
        of[static_cast<size_t>(p)] = b;
        ++starts_[b + 1];
    }
    for (size_t b = 0; b < buckets; ++b) starts_[b + 1] += starts_[b];
    positions_.resize(starts_[buckets]);
    ends_.assign(starts_.begin(), starts_.end() - 1);
    for (Pos p = 0; p < n; ++p)
        if (uint32_t b = of[static_cast<size_t>(p)]; b != UINT32_MAX) positions_[ends_[b]++] = p;
}

template <class Gone>
void Index::prune(const Value& v, const Gone& gone) {
    uint64_t k;
    if (!key(v, k)) return;
    size_t b = bucket_of(k);
    uint32_t w = starts_[b];
    for (uint32_t r = starts_[b]; r < ends_[b]; ++r)
        if (!gone(positions_[r])) positions_[w++] = positions_[r];
    ends_[b] = w;
}

}  // namespace Value_index
