// The index of the values of a topology's positions: which lookups it
// decides, the positions each bucket gives, and the buckets pruned.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "coll/value_order.h"
#include "topo/value_index.h"

namespace {

using Value_index::Index;
using Value_index::Pos;

// Each test fills a vector of values and indexes it by position through an accessor. A bucket may
// also list positions of other values, so lookups are narrowed with the order's own equality
// before they are judged. The expected answer comes from a linear scan of the same vector, so a
// position the index loses shows up as a difference between the two lists.
Index built(const std::vector<Value>& vs) {
    Index ix;
    ix.build(static_cast<Pos>(vs.size()), [&](Pos p) -> const Value& { return vs[static_cast<size_t>(p)]; });
    return ix;
}

// The positions of the bucket that hold a value equal to v, as the
// constant's comparison finds them.
std::vector<Pos> holding(const Index& ix, const std::vector<Value>& vs, const Value& v) {
    std::vector<Pos> out;
    for (Pos p : ix.bucket(v))
        if (Value_order::equal(v, vs[static_cast<size_t>(p)])) out.push_back(p);
    return out;
}

// Every position holding v, by a scan.
std::vector<Pos> scanned(const std::vector<Value>& vs, const Value& v) {
    std::vector<Pos> out;
    // The kind is tested first, so positions whose value is outside the total kinds are left out
    // of the expected list.
    for (size_t p = 0; p < vs.size(); ++p)
        if (Value_order::total_kind(vs[p]) && Value_order::equal(v, vs[p])) out.push_back(static_cast<Pos>(p));
    return out;
}

TEST(ValueIndex, BucketsHoldEveryPositionOfTheirValueAscending) {
    const double nan = std::nan("");
    std::vector<Value> vs;
    for (int i = 0; i < 300; ++i) {
        // The inner moduli vary the values within a case: i = 1 gives 0.0 and i = 10 gives -0.0,
        // while cases 3 and 4 put the same texts in as strings and as symbols.
        switch (i % 9) {
            case 0: vs.push_back(Value::of_int(i % 17)); break;
            case 1: vs.push_back(Value::of_float(i % 2 ? 0.0 : -0.0)); break;
            case 2: vs.push_back(Value::of_float(i % 4 == 2 ? nan : -nan)); break;
            case 3: vs.push_back(Value::string("s" + std::to_string(i % 5))); break;
            case 4: vs.push_back(Value::symbol("s" + std::to_string(i % 5))); break;
            case 5: vs.push_back(Value::of_bool(i % 2 == 0)); break;
            case 6: vs.push_back(Value::of_float(i % 3)); break;
            case 7: vs.push_back(Value()); break;
            default: vs.push_back(Value::of_int(-(i % 4))); break;
        }
    }
    Index ix = built(vs);
    const std::vector<Value> probes = {Value::of_int(3), Value::of_int(0), Value::of_int(-2), Value::of_int(99),
                                       Value::of_float(0.0), Value::of_float(-0.0), Value::of_float(nan),
                                       Value::of_float(2.0), Value::string("s1"), Value::symbol("s1"),
                                       Value::string(""), Value::of_bool(true), Value::of_bool(false)};
    for (const Value& v : probes) {
        ASSERT_TRUE(ix.decides(v));
        std::span<const Pos> b = ix.bucket(v);
        // The whole bucket must ascend, including positions that belong to other values.
        EXPECT_TRUE(std::is_sorted(b.begin(), b.end()));
        // Vector equality also compares order. The int 3 is at position 54, among others, while 99
        // is nowhere, so both lists are empty.
        EXPECT_EQ(holding(ix, vs, v), scanned(vs, v));
    }
}

TEST(ValueIndex, DecidesNeitherOtherKindsNorIntsBesideBints) {
    std::vector<Value> plain = {Value::of_int(1), Value::string("a"), Value()};
    Index ix = built(plain);
    EXPECT_TRUE(ix.decides(Value::of_int(1)));
    // An empty value is refused although position 2 holds one, and a bint although it equals the
    // int at position 0.
    EXPECT_FALSE(ix.decides(Value()));
    EXPECT_FALSE(ix.decides(Value::bint(mpz_class(1))));

    std::vector<Value> bints = {Value::of_int(1), Value::bint(mpz_class(5)), Value::of_float(5.0), Value::string("a")};
    Index with = built(bints);
    // An int can equal a bint, here the 5 at position 1, so ints are no longer decided; floats and
    // strings still are.
    EXPECT_FALSE(with.decides(Value::of_int(5)));
    EXPECT_TRUE(with.decides(Value::of_float(5.0)));
    EXPECT_TRUE(with.decides(Value::string("a")));
    EXPECT_EQ(holding(with, bints, Value::of_float(5.0)), std::vector<Pos>{2});
}

TEST(ValueIndex, PruneDropsTheNamedPositionsOfOneBucket) {
    std::vector<Value> vs;
    for (int i = 0; i < 100; ++i) vs.push_back(Value::of_int(i % 3));
    Index ix = built(vs);
    ix.prune(Value::of_int(1), [](Pos p) { return p < 50; });
    std::vector<Pos> ones = holding(ix, vs, Value::of_int(1));
    ASSERT_FALSE(ones.empty());
    // Ones sit at 1, 4, ..., 97, which is 33 positions. The predicate drops the 17 from 1 to 49,
    // leaving 16 that start at 52.
    EXPECT_EQ(ones.front(), 52);
    EXPECT_EQ(ones.size(), 16u);
    EXPECT_EQ(holding(ix, vs, Value::of_int(2)), scanned(vs, Value::of_int(2)));
}

TEST(ValueIndex, EmptyAndSingleLines) {
    Index none = built({});
    EXPECT_TRUE(none.bucket(Value::of_int(0)).empty());
    std::vector<Value> one = {Value::string("x")};
    Index ix = built(one);
    EXPECT_EQ(holding(ix, one, Value::string("x")), std::vector<Pos>{0});
    // The bucket for an absent value need not be empty, so the check goes through the equality
    // filter.
    EXPECT_TRUE(holding(ix, one, Value::string("y")).empty());
}

}  // namespace
