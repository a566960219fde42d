/*
 * Checks the arithmetic of Number against exact expected values, for machine integers, for
 * rationals and for conversions between numbers, text and doubles. Many tests walk a table of rows
 * and print the operands when a row fails. Rational operands are written as text and go through q,
 * so a fault in num_of_string can show up as failures in unrelated tests. The test at the edges of
 * the machine word has no table of answers: it computes them with GMP for each pair of operands.
 * Errors are part of the contract too: a zero divisor raises DivisionByZero, while malformed,
 * empty or unrepresentable input raises Failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/number.h"

namespace {

using Number::num;

// Throws on malformed text or a zero denominator, so a mistyped literal ends the test with an
// exception rather than giving a wrong number.
num q(const char* text) { return Number::num_of_string(text); }

// Quotient and remainder do not recombine when the dividend is negative and the division inexact:
// for -7 and 2 they are -3 and 1, and -3 * 2 + 1 is -5.
TEST(Number, IntegerQuotientAndRemainder) {
    struct Case {
        int64_t a, b, quo, mod;
    };
    // quo_int truncates, mod_int is in [0, |b|): not a Euclidean pair.
    std::vector<Case> cases = {
        {7, 2, 3, 1},   {-7, 2, -3, 1}, {7, -2, -3, 1}, {-7, -2, 3, 1}, {5, -3, -1, 2},
        {6, 3, 2, 0},   {-6, 3, -2, 0}, {0, 5, 0, 0},   {3, 7, 0, 3},   {-3, 7, 0, 4},
        {INT64_MIN, -1, INT64_MIN, 0},  {INT64_MIN, INT64_MIN, 1, 0},   {-1, INT64_MIN, 0, INT64_MAX},
    };
    // In the last rows, INT64_MIN / -1 would be 2^63, which does not fit, and the native division
    // is undefined in C++; the expected quotient wraps to INT64_MIN. For -1 modulo INT64_MIN,
    // adding |b| = 2^63 gives INT64_MAX.
    for (const auto& c : cases) {
        EXPECT_EQ(Number::quo_int(c.a, c.b), c.quo) << c.a << " " << c.b;
        EXPECT_EQ(Number::mod_int(c.a, c.b), c.mod) << c.a << " " << c.b;
    }
    EXPECT_THROW(Number::quo_int(3, 0), Global::DivisionByZero);
    EXPECT_THROW(Number::mod_int(3, 0), Global::DivisionByZero);
}

// Here quotient and remainder do recombine to a. For integers the remainder is non-negative
// whatever the signs: 7 by -2 gives -3 and 1. With a fraction the floor decides, so 1/2 by -1
// gives -1 and a negative remainder, -1/2.
TEST(Number, EuclideanDivisionOfRationals) {
    struct Case {
        const char *a, *b, *quo, *mod;
    };
    std::vector<Case> cases = {
        {"-7", "2", "-4", "1"},
        {"7", "-2", "-3", "1"},
        {"-7", "-2", "4", "1"},
        {"7", "2", "3", "1"},
        {"-6", "3", "-2", "0"},
        // Integers beyond 64 bits divide the same way.
        {"-100000000000000000000001", "10", "-10000000000000000000001", "9"},
        // Fractions: q = floor(a / b), r = a - q b.
        {"7/2", "1", "3", "1/2"},
        {"-7/2", "1", "-4", "1/2"},
        {"1/2", "-1", "-1", "-1/2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Number::quo_num(q(c.a), q(c.b)), q(c.quo)) << c.a << " " << c.b;
        EXPECT_EQ(Number::mod_num(q(c.a), q(c.b)), q(c.mod)) << c.a << " " << c.b;
    }
    EXPECT_THROW(Number::quo_num(q("1"), q("0")), Global::DivisionByZero);
    EXPECT_THROW(Number::mod_num(q("1/2"), q("0")), Global::DivisionByZero);
    EXPECT_THROW(Number::div_num(q("1"), q("0")), Global::DivisionByZero);
}

// Integers of a machine word divide without big integers; the words at
// the edges, and the integers just past them, must give the Euclidean
// division of the big integers all the same.
TEST(Number, EuclideanDivisionAtTheEdgesOfTheWord) {
    // The values lie on both sides of -2^63 and 2^63, so the pairs mix operands that fit a word
    // with operands that do not, in either position.
    const std::vector<std::string> values = {
        "-18446744073709551616", "-9223372036854775809", "-9223372036854775808", "-9223372036854775807", "-7", "-3", "-2", "-1", "0", "1",
        "2", "3", "7", "9223372036854775806", "9223372036854775807", "9223372036854775808",
        "18446744073709551617",
    };
    for (const std::string& x : values)
        for (const std::string& y : values) {
            // GMP treats division by zero as a fatal error, so this pair must not reach mpz_mod.
            if (y == "0") continue;
            mpz_class a(x), b(y), r, quo;
            // mpz_mod gives a remainder in [0, |b|) whatever the sign of b. Then a - r is a
            // multiple of b, which mpz_divexact requires: its result is meaningless for an inexact
            // division.
            mpz_mod(r.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
            mpz_class diff = a - r;
            mpz_divexact(quo.get_mpz_t(), diff.get_mpz_t(), b.get_mpz_t());
            EXPECT_EQ(Number::mod_num(num(a), num(b)), num(r)) << x << " " << y;
            EXPECT_EQ(Number::quo_num(num(a), num(b)), num(quo)) << x << " " << y;
        }
    // A machine integer beside a fraction is no machine pair.
    EXPECT_EQ(Number::quo_num(q("7"), q("3/2")), q("4"));
    // 7 / (-3/2) is -14/3, whose floor is -5, and 7 - 7.5 leaves -1/2.
    EXPECT_EQ(Number::mod_num(q("7"), q("-3/2")), q("-1/2"));
    EXPECT_THROW(Number::quo_num(q("-9223372036854775808"), q("0")), Global::DivisionByZero);
    EXPECT_THROW(Number::mod_num(q("5"), q("0")), Global::DivisionByZero);
}

TEST(Number, BezoutGcdLcm) {
    Number::Bezout b = Number::bezout_num(q("240"), q("46"));
    EXPECT_EQ(b.g, q("2"));
    // -9 * 240 + 47 * 46 = -2160 + 2162 = 2. Other pairs satisfy the identity too, such as 14 and
    // -73, so the next checks fix which one is returned.
    EXPECT_EQ(q("240") * b.s + q("46") * b.t, b.g);
    EXPECT_EQ(b.s, q("-9"));
    EXPECT_EQ(b.t, q("47"));

    struct Case {
        int64_t a, b, gcd, lcm;
    };
    // No sign is normalised: the gcd is the last non-zero remainder.
    std::vector<Case> cases = {
        {4, -2, -2, 4}, {0, 5, 5, 0}, {4, 0, 4, 0}, {-4, 0, -4, 0}, {0, 0, 0, 0},
        {-2, 3, 1, -6}, {12, 18, 6, 36}, {-6, 0, -6, 0},
    };
    // The sign of the gcd carries into the lcm, a * b / gcd: for 4 and -2 it is -8 / -2 = 4, for
    // -2 and 3 it is -6 / 1 = -6. A zero operand gives lcm 0, even for the pair of zeros.
    for (const auto& c : cases) {
        EXPECT_EQ(Number::gcd_int(c.a, c.b), c.gcd) << c.a << " " << c.b;
        EXPECT_EQ(Number::lcm_int(c.a, c.b), c.lcm) << c.a << " " << c.b;
        EXPECT_EQ(Number::gcd_num(Number::num_of_int(c.a), Number::num_of_int(c.b)), Number::num_of_int(c.gcd));
    }
    // One element is its own gcd; an empty array has no answer and throws.
    EXPECT_EQ(Number::gcd_int_array({6}), 6);
    EXPECT_EQ(Number::gcd_int_array({12, 18, -8}), 2);
    EXPECT_EQ(Number::lcm_int_array({2, 3, 4}), 12);
    EXPECT_EQ(Number::lcm_int_array({2, 0, 4}), 0);
    EXPECT_EQ(Number::lcm_num_array({q("4"), q("6")}), q("12"));
    EXPECT_THROW(Number::gcd_int_array({}), Global::Failure);
    EXPECT_THROW(Number::lcm_int_array({}), Global::Failure);
    EXPECT_THROW(Number::gcd_num_array({}), Global::Failure);
    EXPECT_THROW(Number::lcm_num_array({}), Global::Failure);
    // A result beyond 64 bits cannot come back as a machine integer.
    EXPECT_THROW(Number::lcm_int(INT64_MAX, INT64_MAX - 1), Global::Failure);
}

TEST(Number, Conversions) {
    EXPECT_EQ(Number::string_of_num(q("6/8")), "3/4");
    EXPECT_EQ(Number::string_of_num(q("-6/3")), "-2");
    EXPECT_EQ(Number::string_of_num(Number::num_of_int(INT64_MIN)), "-9223372036854775808");
    EXPECT_EQ(Number::int_of_num(q("-42")), -42);
    EXPECT_EQ(Number::int_of_num(Number::num_of_int(INT64_MIN)), INT64_MIN);
    EXPECT_THROW(Number::int_of_num(q("1/2")), Global::Failure);
    // 2^63 is one more than INT64_MAX, the first positive integer that must be refused.
    EXPECT_THROW(Number::int_of_num(q("9223372036854775808")), Global::Failure);
    EXPECT_EQ(Number::big_int_of_num(q("-123456789012345678901234567890")),
              Number::big_int("-123456789012345678901234567890"));
    EXPECT_THROW(Number::big_int_of_num(q("3/2")), Global::Failure);
    // The accepted grammar is narrow: an optional minus, decimal digits and at most one slash with
    // digits on both sides. A zero denominator is well formed, hence the different exception
    // below.
    for (const char* bad : {"", "-", "1/", "/2", "1 2", " 1", "1/2/3", "+1", "0x10", "1.5"})
        EXPECT_THROW(Number::num_of_string(bad), Global::Failure) << bad;
    EXPECT_THROW(Number::num_of_string("1/0"), Global::DivisionByZero);
    EXPECT_TRUE(Number::is_integer_num(q("4/2")));
    EXPECT_FALSE(Number::is_integer_num(q("1/3")));
    // The three roundings part on negative fractions: for -3.5, floor goes down to -4, while
    // ceiling and integer_num, which drops the fraction, give -3.
    EXPECT_EQ(Number::floor_num(q("-7/2")), q("-4"));
    EXPECT_EQ(Number::ceiling_num(q("-7/2")), q("-3"));
    EXPECT_EQ(Number::integer_num(q("-7/2")), q("-3"));
    EXPECT_EQ(Number::power_num(q("2/3"), 3), q("8/27"));
    // A negative exponent inverts the base, (-3/2)^3 = -27/8, which is why a zero base throws.
    EXPECT_EQ(Number::power_num(q("-2/3"), -3), q("-27/8"));
    EXPECT_EQ(Number::power_num(q("5"), 0), q("1"));
    EXPECT_THROW(Number::power_num(q("0"), -1), Global::DivisionByZero);
}

TEST(Number, FloatOfNumRoundsToNearest) {
    struct Case {
        const char* a;
        double d;
    };
    std::vector<Case> cases = {
        {"0", 0.0},
        {"1/3", 1.0 / 3.0},
        {"-2/3", -2.0 / 3.0},
        {"1/10", 0.1},
        {"9007199254740993", 9007199254740992.0},    // 2^53 + 1: tie, to even
        {"9007199254740995", 9007199254740996.0},    // 2^53 + 3: tie, to even
        {"18014398509481987", 18014398509481988.0},  // 2^54 + 3: above the tie
        {"12345678901234567890123", 12345678901234567890123.0},
    };
    // Exact comparison is intended: rounding to nearest has a single right answer, and one unit in
    // the last place off is a failure.
    for (const auto& c : cases) EXPECT_EQ(Number::float_of_num(q(c.a)), c.d) << c.a;
    // 10^400 is beyond the largest double, about 1.8e308, and its inverse is below half the
    // smallest subnormal.
    std::string huge = "1" + std::string(400, '0');
    EXPECT_EQ(Number::float_of_num(q(huge.c_str())), std::numeric_limits<double>::infinity());
    EXPECT_EQ(Number::float_of_num(q(("-" + huge).c_str())), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(Number::float_of_num(q(("1/" + huge).c_str())), 0.0);
    // The smallest subnormal, and a value just above half of it.
    num tiny = Number::power_num(q("2"), -1074);
    EXPECT_EQ(Number::float_of_num(tiny), std::numeric_limits<double>::denorm_min());
    // Half of the smallest subnormal alone is a tie that rounds to even, to 0. The 2^-1200 added
    // puts the value above the tie, so a conversion that dropped these low bits would give 0.
    EXPECT_EQ(Number::float_of_num(tiny / 2 + Number::power_num(q("2"), -1200)),
              std::numeric_limits<double>::denorm_min());
}

TEST(Number, SelfTestIsSilent) {
    testing::internal::CaptureStdout();
    // Capture has to start before init, or anything it printed would be missed.
    Number::init();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
