// The value order over the scalar kinds, as a property of random mixed
// values: ints, bints (small, equal to ints, beyond the int range), floats
// (nan, signed zeros, infinities) and bools.  The order must be a total
// preorder (antisymmetric, transitive), the fast order must answer as the
// builtin, and the sets and bags built under it must find everything they
// hold, whatever the order of insertion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "coll/bag.h"
#include "coll/mset.h"
#include "coll/seq.h"
#include "coll/value_order.h"
#include "core/dispatch_sig.h"
#include "core/printer.h"
#include "core/valeur.h"

#include "coll_tree_test_support.h"

namespace {

using ValueOrderTest = Coll_tree_test::Test;
using Coll_tree_test::plain;

int sign(int c) { return (c > 0) - (c < 0); }

Value random_scalar(std::mt19937& g) {
    auto pick = [&g](int n) { return static_cast<int>(g() % static_cast<unsigned>(n)); };
    static const double floats[] = {std::nan(""), -0.0, 0.0, 1.5, -2.5, 7.0, 1e6, 1e300, -1e300,
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(), 1073741824.0};
    static const char* bigs[] = {"1073741824", "-1073741825", "99999999999999999999", "-99999999999999999999",
                                 "9007199254740993", "9007199254740992"};
    switch (pick(6)) {
        case 0: return Value::of_int(pick(21) - 10);
        case 1: return Value::of_int(pick(2) ? 1073741823 : -1073741824);
        case 2: return Value::bint(mpz_class(pick(21) - 10));
        case 3: return Value::bint(mpz_class(bigs[pick(6)]));
        case 4: return Value::of_float(floats[pick(12)]);
        default: return pick(2) ? Valeur::vtrue : Valeur::vfalse;
    }
}

std::vector<Value> random_scalars(std::mt19937& g, int n) {
    std::vector<Value> v;
    for (int k = 0; k < n; ++k) v.push_back(random_scalar(g));
    return v;
}

int cmp(const Value& a, const Value& b) { return sign(Dispatch_sig::compare_vyr_value(a, b)); }

std::string both(const Value& a, const Value& b) { return plain(a) + " (" + Valeur::constructor_string(a) + ") vs " +
                                                          plain(b) + " (" + Valeur::constructor_string(b) + ")"; }

TEST_F(ValueOrderTest, MixedNumbersFormATotalPreorder) {
    std::mt19937 g(20260101);
    std::vector<Value> v = random_scalars(g, 60);
    for (const Value& a : v)
        for (const Value& b : v) {
            ASSERT_EQ(cmp(a, b), -cmp(b, a)) << both(a, b);
            ASSERT_EQ(sign(Value_order::compare(a, b)), cmp(a, b)) << both(a, b);
            for (const Value& c : v) {
                if (cmp(a, b) <= 0 && cmp(b, c) <= 0) {
                    ASSERT_LE(cmp(a, c), 0) << both(a, b) << " vs " << plain(c);
                    if (cmp(a, b) == 0 && cmp(b, c) == 0) {
                        ASSERT_EQ(cmp(a, c), 0) << both(a, b) << " vs " << plain(c);
                    }
                }
            }
        }
}

// The comparisons that were consistent already stay as they were: ints and
// bints by value, every other pair of kinds by kind, floats with nan first.
TEST_F(ValueOrderTest, TheOrderAcrossTheNumberKinds) {
    const double nan = std::nan("");
    struct Case {
        Value a, b;
        int want;
    } cases[] = {
        {Value::bint(7), Value::of_int(1000000), -1},
        {Value::bint(mpz_class("99999999999")), Value::of_int(5), 1},
        {Value::bint(7), Value::of_int(7), 0},
        {Value::of_int(1000000), Value::of_float(1.5), -1},
        {Value::bint(7), Value::of_float(1.5), -1},
        {Value::bint(1), Value::of_float(1.0), -1},
        {Value::bint(mpz_class("-99999999999")), Value::of_float(nan), -1},
        {Value::bint(mpz_class("99999999999")), Valeur::vfalse, -1},
        {Value::of_int(5), Valeur::vtrue, -1},
        {Valeur::vtrue, Value::of_float(nan), -1},
        {Value::of_float(nan), Value::of_float(-1e300), -1},
        {Value::of_float(-0.0), Value::of_float(0.0), 0},
        {Value(), Value::bint(mpz_class("-99999999999")), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cmp(c.a, c.b), c.want) << both(c.a, c.b);
        EXPECT_EQ(cmp(c.b, c.a), -c.want) << both(c.b, c.a);
    }
}

// Strings and symbols in the byte order of std::string::compare: bytes as
// unsigned chars (Latin-1 after ASCII), a proper prefix first, texts short
// and long (past the length where the comparison hands over to memcmp),
// with a zero byte inside.
TEST_F(ValueOrderTest, TextsInTheOrderOfTheirBytes) {
    const std::string texts[] = {"", "a", "b", "ab", "abc", "ba", "s1", "s10", "s2", "\xE8", "a\xE8", "aZ",
                                 std::string("a\0b", 3), std::string("a\0", 2), "0123456789abcdef",
                                 "0123456789abcdeg", "0123456789abcdef0", "0123456789abcdef\xE8",
                                 "0123456789abcdefgh", "0123456789abcdefgi", "0123456789abcdef0123456789"};
    for (const std::string& x : texts)
        for (const std::string& y : texts) {
            int want = sign(x.compare(y));
            EXPECT_EQ(sign(Value_order::compare(Value::string(x), Value::string(y))), want) << x << " vs " << y;
            EXPECT_EQ(sign(Value_order::compare(Value::symbol(x), Value::symbol(y))), want) << x << " vs " << y;
            EXPECT_EQ(cmp(Value::string(x), Value::string(y)), want) << x << " vs " << y;
        }
}

// A probe (one value against the keys of a descent) answers what compare
// answers: texts of its kind by their bytes, the same object at once, texts
// of the other kind and every other kind by the kinds' order, and a probe
// that is no text as compare itself.
TEST_F(ValueOrderTest, AProbeAnswersAsCompare) {
    std::mt19937 g(11);
    std::vector<Value> keys = random_scalars(g, 12);
    for (const char* t : {"", "s1", "s10", "s2", "\xE8", "0123456789abcdef0", "0123456789abcdef\xE8"}) {
        keys.push_back(Value::string(t));
        keys.push_back(Value::symbol(t));
    }
    keys.push_back(Value());
    keys.push_back(Valeur::fun_1([](const Value& v) { return v; }));
    for (const Value& x : keys)
        for (const Value& k : keys)
            EXPECT_EQ(sign(Value_order::Probe(x)(k)), sign(Value_order::compare(x, k))) << both(x, k);
    Value s = Value::symbol("s1");
    EXPECT_EQ(Value_order::Probe(s)(s), 0);
}

TEST_F(ValueOrderTest, SetsAndBagsFindEveryElementTheyHold) {
    std::mt19937 g(7);
    for (int round = 0; round < 40; ++round) {
        std::vector<Value> v = random_scalars(g, 25);
        Value s = Mset::setify_seq(Seq::make(v).as_coll());
        Value b = Bag::bagify_seq(Seq::make(v).as_coll());
        std::vector<Value> shuffled = v;
        std::shuffle(shuffled.begin(), shuffled.end(), g);
        Value s2 = Mset::setify_seq(Seq::make(shuffled).as_coll());
        Value b2 = Bag::bagify_seq(Seq::make(shuffled).as_coll());
        int classes = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            bool first = true;
            int times = 0;
            for (size_t j = 0; j < v.size(); ++j) {
                if (cmp(v[i], v[j]) != 0) continue;
                ++times;
                if (j < i) first = false;
            }
            classes += first;
            EXPECT_TRUE(Mset::member_any_set(v[i], s.as_coll()).as_bool()) << plain(v[i]) << " in " << plain(s);
            EXPECT_TRUE(Mset::member_any_set(v[i], s2.as_coll()).as_bool()) << plain(v[i]) << " in " << plain(s2);
            EXPECT_EQ(Bag::count_any_bag(v[i], b.as_coll()).as_int(), times) << plain(v[i]) << " in " << plain(b);
            EXPECT_EQ(Bag::count_any_bag(v[i], b2.as_coll()).as_int(), times) << plain(v[i]) << " in " << plain(b2);
        }
        EXPECT_EQ(Mset::size_set(s.as_coll()).as_int(), classes) << plain(s);
        EXPECT_EQ(cmp(s, s2), 0) << both(s, s2);
        EXPECT_EQ(cmp(b, b2), 0) << both(b, b2);
        // The elements come out in ascending order.
        std::vector<Value> out = Valeur::to_seqarr(Mset::sequify_set(s.as_coll())).to_vector();
        for (size_t k = 1; k < out.size(); ++k) EXPECT_LT(cmp(out[k - 1], out[k]), 0) << plain(s);
    }
}

}  // namespace
