// The membership index of sets of ints against a plain ordered set, over
// streams of ints that keep it a bitmap, keep it a table, or move it from
// one form to the other and back; the order in which the bitmap offers its
// ints, and the ints it finds by rank.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "coll/core_set_index.h"
#include "core/scalar.h"

namespace {

using Core_set::IntIndex;

constexpr int32_t kLo = Scalar::kMinInt;
constexpr int32_t kHi = Scalar::kMaxInt;

std::vector<int32_t> run(int32_t from, int32_t to) {
    std::vector<int32_t> v;
    for (int64_t x = from; x <= to; ++x) v.push_back(static_cast<int32_t>(x));
    return v;
}
std::vector<int32_t> shuffled(std::vector<int32_t> v, unsigned seed) {
    std::mt19937 g(seed);
    std::shuffle(v.begin(), v.end(), g);
    return v;
}
std::vector<int32_t> uniform(size_t n, int32_t lo, int32_t hi, unsigned seed) {
    std::mt19937 g(seed);
    std::uniform_int_distribution<int32_t> d(lo, hi);
    std::vector<int32_t> v;
    for (size_t i = 0; i < n; ++i) v.push_back(d(g));
    return v;
}
std::vector<int32_t> operator+(std::vector<int32_t> a, const std::vector<int32_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The ints an index may be asked about after x went in: x's neighbours and
// the neighbours of the ends of the bitmap's words, of the ints held and of
// the range of ints.
std::vector<int32_t> probes_near(int32_t x) {
    std::vector<int32_t> p;
    for (int64_t d : {-65, -64, -63, -1, 0, 1, 63, 64, 65, 4096}) {
        int64_t y = int64_t{x} + d;
        if (y >= kLo && y <= kHi) p.push_back(static_cast<int32_t>(y));
    }
    return p;
}

// The ints of the bitmap, offered up and down, are those of ref in order,
// and so are the ints of each rank.
void expect_in_order(const IntIndex& index, const std::set<int32_t>& ref) {
    std::vector<int32_t> up, down, ranked;
    index.ascending([&](int32_t x) { up.push_back(x); });
    index.descending([&](int32_t x) { down.push_back(x); });
    for (size_t k = 0; k < index.size(); ++k) ranked.push_back(index.nth(k));
    EXPECT_EQ(up, std::vector<int32_t>(ref.begin(), ref.end()));
    EXPECT_EQ(down, std::vector<int32_t>(ref.rbegin(), ref.rend()));
    EXPECT_EQ(ranked, up);
}

struct Stream {
    const char* name;
    // The index's hint, as build_index gives it.
    size_t n;
    int32_t lo, hi;
    std::vector<int32_t> keys;
    // The form expected at the end, and whether the stream passes through
    // the other one on the way.
    bool ends_bitmap;
    bool passes_other;
};

TEST(IntIndexTest, AnswersAsAnOrderedSetInBothFormsAndAcrossThem) {
    auto dense = shuffled(run(0, 99999), 1);
    auto scrambled = [] {
        std::vector<int32_t> v;
        for (int64_t x = 0; x < 100000; ++x) v.push_back(static_cast<int32_t>(x * 997 % 100003));
        return v;
    }();
    auto descending = run(-30000, 30000);
    std::reverse(descending.begin(), descending.end());
    Stream streams[] = {
        {"dense, scrambled", 271, 0, 99700, scrambled, true, true},
        {"dense, shuffled, hint of the whole range", 100000, 0, 99999, dense, true, false},
        {"dense, descending through zero", 256, 29744, 30000, descending, true, false},
        {"negative", 256, -200000, -199744, shuffled(run(-200000, -170001), 2), true, false},
        {"sparse", 256, 0, 0, uniform(60000, kLo, kHi, 3), false, true},
        {"the ends of the range", 256, kHi - 300, kHi,
         shuffled(run(kHi - 20000, kHi), 4) + shuffled(run(kLo, kLo + 20000), 5), false, true},
        {"the low end, dense", 256, kLo, kLo + 255, shuffled(run(kLo, kLo + 30000), 6), true, false},
        {"a far int, then dense again", 256, 0, 1000,
         shuffled(run(0, 999), 7) + std::vector<int32_t>{5000000} + shuffled(run(1000, 199999), 8),
         true, true},
        {"a far int below", 300, 5000, 5299,
         shuffled(run(5000, 5299), 10) + std::vector<int32_t>{kLo} + uniform(3000, 0, 20000, 11), false, true},
        {"clusters, mixed", 256, 0, 0,
         shuffled(run(0, 5000) + run(1 << 20, (1 << 20) + 5000) + uniform(2000, kLo, kHi, 12) + run(-9000, -1), 13),
         false, true},
        {"repeats", 256, 10, 20, uniform(50000, -3000, 3000, 14), true, false},
    };
    for (const Stream& s : streams) {
        SCOPED_TRACE(s.name);
        IntIndex index(s.n, s.lo, s.hi);
        bool start = index.is_bitmap(), passed = false;
        std::set<int32_t> ref;
        std::mt19937 g(99);
        std::uniform_int_distribution<int32_t> any(kLo, kHi);
        size_t step = 0;
        for (int32_t x : s.keys) {
            // As the set does: asked first, added when absent.
            ASSERT_EQ(index.contains(x), ref.count(x) != 0) << x;
            if (!ref.count(x)) {
                index.add(x);
                ref.insert(x);
            }
            passed |= index.is_bitmap() != start;
            ASSERT_EQ(index.size(), ref.size());
            if (++step % 97 == 0) {
                std::vector<int32_t> probes = probes_near(x) + probes_near(*ref.begin()) +
                                              probes_near(*ref.rbegin()) +
                                              std::vector<int32_t>{kLo, kHi, 0, any(g), any(g)};
                for (int32_t y : probes) ASSERT_EQ(index.contains(y), ref.count(y) != 0) << y << " after " << x;
            }
        }
        for (int32_t x : ref) ASSERT_TRUE(index.contains(x)) << x;
        size_t k = 0;
        for (int32_t x : ref)
            if (k++ % 5 == 0) {
                for (int32_t y : probes_near(x)) ASSERT_EQ(index.contains(y), ref.count(y) != 0) << y;
            }
        EXPECT_EQ(index.is_bitmap(), s.ends_bitmap);
        EXPECT_EQ(passed, s.passes_other);
        if (index.is_bitmap()) expect_in_order(index, ref);
    }
}

// Ints into an index made with the hint n, lo, hi, as build_index gives it.
struct Case {
    const char* name;
    size_t n;
    int32_t lo, hi;
    std::vector<int32_t> keys;
};

TEST(IntIndexTest, OffersTheIntsOfItsBitmapInOrder) {
    Case cases[] = {
        {"the ends of words", 256, 0, 191, {127, 0, 64, 191, 63, 128, 1, 62, 65, 126, 129, 190}},
        {"negative ints through zero", 256, -129, 64, {-1, 64, -129, 0, -64, 63, -65, 1, -128, -63}},
        {"one word full, its neighbours empty", 256, -128, 127, run(-64, -1)},
        {"the low end of the range", 256, kLo, kLo + 255, {kLo + 64, kLo, kLo + 200, kLo + 63, kLo + 1}},
        {"the high end of the range", 256, kHi - 255, kHi, {kHi - 64, kHi, kHi - 200, kHi - 63, kHi - 1}},
        {"grown below and above", 256, 1000, 1255,
         shuffled(run(1000, 1255), 21) + std::vector<int32_t>{999, 1256, 500, 2000, -3000, 9000}},
        {"a single int", 256, -7, -7, {-7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntIndex index(c.n, c.lo, c.hi);
        for (int32_t x : c.keys) index.add(x);
        ASSERT_TRUE(index.is_bitmap());
        expect_in_order(index, std::set<int32_t>(c.keys.begin(), c.keys.end()));
    }
}

// Ranks asked between insertions: each insertion may change the count of
// the ints before the later blocks of words, and the bitmap may be rebuilt
// under them (grown, or come from a table).
TEST(IntIndexTest, FindsTheIntOfEachRankBetweenInsertions) {
    auto ascending = run(0, 5000);
    auto descending = run(-5000, 0);
    std::reverse(descending.begin(), descending.end());
    Case cases[] = {
        {"ascending: each int after the counted blocks", 256, 0, 5000, ascending},
        {"descending: each int before them", 256, -5000, 0, descending},
        {"shuffled", 256, 0, 9999, shuffled(run(0, 9999), 31)},
        {"the ends of blocks of words", 256, 0, 4095,
         {511, 512, 0, 4095, 1023, 1024, 3583, 3584, 1, 4094, 2047, 2048}},
        {"grown below and above", 256, 1000, 1255,
         shuffled(run(1000, 1255), 32) + std::vector<int32_t>{999, 1256, 500, 2000, -3000, 9000}},
        {"from a table to a bitmap", 256, 0, 100000, shuffled(run(0, 6000), 33)},
        {"near the low end of the range", 256, kLo, kLo + 255, shuffled(run(kLo, kLo + 3000), 34)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntIndex index(c.n, c.lo, c.hi);
        std::set<int32_t> ref;
        std::mt19937 g(35);
        size_t step = 0;
        for (int32_t x : c.keys) {
            index.add(x);
            ref.insert(x);
            if (!index.is_bitmap()) continue;
            // The least, the greatest and a rank drawn at random, after every
            // insertion; every rank now and then.
            std::uniform_int_distribution<size_t> rank(0, ref.size() - 1);
            size_t k = rank(g);
            ASSERT_EQ(index.nth(0), *ref.begin()) << "after " << x;
            ASSERT_EQ(index.nth(ref.size() - 1), *ref.rbegin()) << "after " << x;
            ASSERT_EQ(index.nth(k), *std::next(ref.begin(), static_cast<std::ptrdiff_t>(k))) << k << " after " << x;
            if (++step % 512 == 0) expect_in_order(index, ref);
        }
        ASSERT_TRUE(index.is_bitmap());
        expect_in_order(index, ref);
    }
}

}  // namespace
