/*
 * Checks the scalar operations of the language, from wrapped 31-bit ints and exact big integers to
 * floats, strings, symbols and the random generators, by calling the C++ functions directly and
 * comparing results. A result is usually turned by show into a text that carries its kind, so that
 * an int 3 and a bint 3 do not pass for each other. Failures take two forms, which the cases keep
 * apart: an undef value that is returned, and a Global::Erreur that is thrown and whose message a
 * local helper hands back. The fixtures initialise the value types before the scalars and, for the
 * GSL tests, the GSL generators last.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/global.h"
#include "core/gsl_random.h"
#include "core/random.h"
#include "core/scalar.h"
#include "core/valeur.h"

namespace {

using namespace Scalar;

// A compact text of a value: kind, then payload.
std::string show(const Value& v) {
    // A kind without a case of its own shows as its bare name, without payload. Undef shows its
    // message, which lets a table expect a failure as plain text such as "undef iter".
    switch (v.kind()) {
        case Kind::Int: return "int " + std::to_string(v.as_int());
        case Kind::Bint: return "bint " + v.as_bint().get_str();
        case Kind::Float: return "float " + string_of_float(v.as_float());
        case Kind::Bool: return v.as_bool() ? "true" : "false";
        case Kind::String: return "string " + v.as_bytes();
        case Kind::Symbol: return "symbol " + v.as_bytes();
        case Kind::Undef: return "undef " + v.as_bytes();
        default: return Valeur::kind_name(v.kind());
    }
}

// Big integers are given as text so that a case can hold numbers beyond any C++ integer type, such
// as the thirty-digit ones below.
mpz_class Z(const char* s) { return mpz_class(s); }

class ScalarTest : public ::testing::Test {
protected:
    // Runs once before the tests of the suite, not before each one, so what a test changes in
    // global state stays changed for the next. The value types are initialised before the scalars.
    static void SetUpTestSuite() {
        Valeur::init();
        Scalar::init();
    }
};

TEST_F(ScalarTest, IntArithmeticWraps) {
    // Ints have 31 bits in two's complement, from -2^30 to 2^30 - 1. 2^30 is one past the top and
    // becomes the smallest int; 2^31 - 1 has its low 31 bits all set, which reads as -1; 2^32 has
    // them all clear, which gives 0.
    EXPECT_EQ(wrap31(1 << 30), kMinInt);
    EXPECT_EQ(wrap31((int64_t(1) << 31) - 1), -1);
    EXPECT_EQ(wrap31(int64_t(65536) * 65536), 0);
    struct Case {
        Value got;
        std::string want;
    };
    // Division truncates toward zero and the remainder takes the sign of the dividend: -7 = 2 * -3
    // - 1. Negating kMinInt gives 2^30, which wraps back to kMinInt. A negative exponent gives the
    // float inverse of the wrapped power: 2^(2^30) wraps to 0, hence infinity. In the last case
    // the two numbers are coprime, so their lcm is the product 2^40 - 2^20, which wraps to
    // -1048576.
    std::vector<Case> cases = {
        {add_int_int(kMaxInt, 1), "int -1073741824"},
        {sub_int_int(kMinInt, 1), "int 1073741823"},
        {mult_int_int(65536, 65536), "int 0"},
        {succ_int(kMaxInt), "int -1073741824"},
        {abs_int(kMinInt), "int -1073741824"},
        {div_int_int(7, -2), "int -3"},
        {div_int_int(-7, 2), "int -3"},
        {div_int_int(kMinInt, -1), "int -1073741824"},
        {modulo_int_int(-7, 2), "int -1"},
        {modulo_int_int(5, 0), "undef mod: div by zero"},
        {power_int_int(2, 30), "int -1073741824"},
        {power_int_int(2, 31), "int 0"},
        {power_int_int(2, -2), "float 0.25"},
        {power_int_int(-2, -1), "float -0.5"},
        // The negated smallest int is the exponent 2^30: 3^(2^30) mod 2^31 is 1.
        {power_int_int(3, kMinInt), "float 1."},
        {power_int_int(2, kMinInt), "float infinity"},
        {lcm_int_int(1 << 20, (1 << 20) - 1), "int " + std::to_string(wrap31(int64_t(1 << 20) * ((1 << 20) - 1)))},
    };
    // The results were all computed while the vector was built, so a case that throws ends the
    // test before a single comparison is made.
    for (auto& c : cases) EXPECT_EQ(show(c.got), c.want);
}

TEST_F(ScalarTest, BintArithmeticIsExactAndEuclidean) {
    struct Case {
        Value got;
        std::string want;
    };
    // Here the remainder is never negative, unlike the int case: -7 = 2 * -4 + 1 and -7 = -2 * 4 +
    // 1. The gcd keeps a sign as Euclid's steps leave it: 4 modulo -2 is 0, so -2 is the answer.
    // Bases 0 and -1 take an exponent that other bases are refused. A bint compares below the
    // float in each case here, even against an equal value, -1e300 or nan. On a tie the maximum is
    // the second argument, hence bint 3.
    std::vector<Case> cases = {
        {add_bint_int(Z("5"), -5), "bint 0"},
        {sub_bint_int(Z("3"), 2), "bint 1"},
        {div_bint_bint(Z("-7"), Z("2")), "bint -4"},
        {div_bint_bint(Z("7"), Z("-2")), "bint -3"},
        {div_bint_bint(Z("-7"), Z("-2")), "bint 4"},
        {modulo_bint_bint(Z("-7"), Z("2")), "bint 1"},
        {modulo_bint_bint(Z("-7"), Z("-2")), "bint 1"},
        {modulo_bint_int(Z("5"), 0), "undef mod: div by zero"},
        {div_int_bint(-7, Z("2")), "bint -4"},
        {pow_int_int(2, 10), "bint 1024"},
        {pow_int_int(0, 0), "bint 1"},
        {pow_int_int(2, 31), "bint 2147483648"},
        {pow_int_bint(-1, Z("100000000001")), "bint -1"},
        {pow_int_bint(0, Z("100000000001")), "bint 0"},
        {power_bint_int(Z("2"), -1), "float 0.5"},
        {gcd_int_int(4, -2), "int -2"},
        {gcd_int_int(-6, 0), "int -6"},
        {gcd_int_int(0, 0), "int 0"},
        {lcm_int_int(-2, 3), "int -6"},
        {gcd_bint_bint(Z("240"), Z("46")), "bint 2"},
        {lcm_bint_int(Z("4"), 0), "bint 0"},
        {compareVyrVal_bint_float(Z("1"), 1.0), "int -1"},
        {compareVyrVal_bint_float(Z("99999999999"), -1e300), "int -1"},
        {compareVyrVal_bint_float(Z("1"), std::nan("")), "int -1"},
        {compareVyrVal_float_bint(std::nan(""), Z("-99999999999")), "int 1"},
        {compareVyrVal_int_bint(5, Z("2")), "int 1"},
        {maximum_int_bint(Value::of_int(3), Value::bint(3)), "bint 3"},
    };
    for (auto& c : cases) EXPECT_EQ(show(c.got), c.want);
}

TEST_F(ScalarTest, DivisionByZeroAndHugePowersAreUserErrors) {
    // Gives the message of the user error, or "no error" when the call returns. An exception of
    // another type is not caught and fails the test.
    auto erreur = [](auto f) -> std::string {
        try {
            f();
        } catch (const Global::Erreur& e) {
            return e.msg;
        }
        return "no error";
    };
    EXPECT_EQ(erreur([] { div_int_int(1, 0); }), "Division_by_zero");
    EXPECT_EQ(erreur([] { div_bint_bint(Z("1"), Z("0")); }), "Division_by_zero");
    EXPECT_EQ(erreur([] { div_int_bint(1, Z("0")); }), "Division_by_zero");
    // The exact power is refused rather than computed: 3^50000000 would need about 79 million
    // bits. 2^(2^20) on the last line is still accepted; its text has over 300000 digits, so just
    // the kind is compared.
    EXPECT_EQ(erreur([] { pow_int_bint(2, Z("100000000000")); }), "pow: exact power too large");
    EXPECT_EQ(erreur([] { pow_int_int(3, 50000000); }), "pow: exact power too large");
    EXPECT_EQ(show(pow_int_int(2, 1 << 20)).substr(0, 5), "bint ");
}

TEST_F(ScalarTest, FloatsFollowIeee) {
    double nan = std::nan("");
    EXPECT_EQ(show(div_float_int(1.0, 0)), "float infinity");
    EXPECT_EQ(show(modulo_float_int(5.0, 0)), "float nan");
    // The power goes through exp(y ln x), so its special cases differ from those of std::pow.
    // ln(-2) is nan; 0 * ln 0 is 0 times minus infinity, again nan; and -1 * ln 0 is plus
    // infinity, whose exponential is infinity.
    EXPECT_EQ(show(pow_int_int(-2, -1)), "float nan");
    EXPECT_EQ(show(pow_float_float(0.0, 0.0)), "float nan");
    EXPECT_EQ(show(pow_int_int(0, -1)), "float infinity");
    EXPECT_NE(pow_float_int(2.0, 3).as_float(), 8.0 + 1.0);  // a float, by exp(3 ln 2)
    EXPECT_EQ(show(abs_float(-0.0)), "float 0.");
    EXPECT_EQ(show(leq_float_float(nan, 1.0)), "false");
    EXPECT_EQ(show(leq_float_float(1.0, nan)), "false");
    EXPECT_EQ(show(geq_float_float(nan, nan)), "false");
    // A comparison with nan is false, and the maximum then falls to the second argument. That is
    // why swapping the arguments changes the result from 1 to nan.
    EXPECT_EQ(show(maximum_float_float(Value::of_float(nan), Value::of_float(1.0))), "float 1.");
    EXPECT_EQ(show(maximum_float_float(Value::of_float(1.0), Value::of_float(nan))), "float nan");
    // The int wins but comes back as a float: the result of a mixed minimum has the float kind.
    EXPECT_EQ(show(minimum_int_float(Value::of_int(1), Value::of_float(1.5))), "float 1.");
    EXPECT_EQ(show(lt_string_string("ab", "abc")), "true");
    EXPECT_EQ(show(lt_string_string("b", "abc")), "false");
    EXPECT_EQ(show(lt_string_string("a", "\xE8")), "true");  // bytes unsigned
    EXPECT_EQ(show(leq_int_float(1, 1.0)), "true");
    EXPECT_EQ(show(lt_int_float(1, 1.0)), "false");
}

TEST_F(ScalarTest, FloatText) {
    struct Case {
        double x;
        const char* text;
    };
    // Twelve significant digits, with a point added when the text would otherwise read as an int.
    // 1e12 has thirteen digits before the point and so takes an exponent, as does 1e-5; 2^40 =
    // 1099511627776 is rounded to 1.09951162778e+12.
    std::vector<Case> cases = {
        {1.0, "1."},         {-0.0, "-0."},     {100.0, "100."},
        {2.5, "2.5"},        {0.1, "0.1"},      {1.0 / 3.0, "0.333333333333"},
        {1e12, "1e+12"},     {std::ldexp(1.0, 40), "1.09951162778e+12"},
        {1e-5, "1e-05"},     {1e300, "1e+300"}, {3.0, "3."},
        {HUGE_VAL, "infinity"}, {-HUGE_VAL, "neg_infinity"}, {std::nan(""), "nan"},
    };
    for (auto& c : cases) EXPECT_EQ(string_of_float(c.x), c.text);
}

TEST_F(ScalarTest, DoubleToIntIsGuarded) {
    struct Case {
        double x;
        int32_t want;
    };
    // The fraction is dropped toward zero, then the result wraps to 31 bits: 2^30 becomes kMinInt
    // and 2^31 - 1 becomes -1. Infinity, nan and 1e300 give 0; a plain C++ cast of a double that
    // the integer type cannot hold would be undefined.
    std::vector<Case> cases = {
        {2.9, 2},           {-2.9, -2},         {1073741824.0, kMinInt}, {2147483647.0, -1},
        {2147483648.0, 0},  {-2147483648.0, 0}, {1e300, 0},              {HUGE_VAL, 0},
        {std::nan(""), 0},  {-1073741824.5, kMinInt},
    };
    for (auto& c : cases) EXPECT_EQ(int_of_double(c.x), c.want) << c.x;
    // The ceiling of -0.5 is the float -0.0, and an int has no negative zero.
    EXPECT_EQ(show(ceil_float(-0.5)), "int 0");
    EXPECT_EQ(show(floor_float(-0.5)), "int -1");
    // 1e20 is beyond 64-bit integers and is exact as a double, so each digit of the result counts.
    // The conversion truncates toward zero, as the next line shows with -2.9.
    EXPECT_EQ(show(bintof_float(1e20)), "bint 100000000000000000000");
    EXPECT_EQ(show(bintof_float(-2.9)), "bint -2");
}

TEST_F(ScalarTest, TextReaders) {
    struct Case {
        Value got;
        std::string want;
    };
    // A decimal int must lie in the signed range, so 1073741824 is refused while its negation is
    // read. A hexadecimal one may use all 31 bits and wraps: 0x7fffffff is -1, but 0x80000000
    // needs a 32nd bit. Underscores may follow a digit, not open the number or come right after
    // 0x. The bint reader differs: it takes a plus sign, skips blanks, backslashes and newlines,
    // and quotes the input in its failure. 1e-310 is below the smallest normal double, hence
    // subnormal.
    std::vector<Case> cases = {
        {intof_string("10_00"), "int 1000"},
        {intof_string("0b101"), "int 5"},
        {intof_string("-0x10"), "int -16"},
        {intof_string("0o17"), "int 15"},
        {intof_string("+5"), "undef int_of_string failed"},
        {intof_string("_1"), "undef int_of_string failed"},
        {intof_string("0x_1"), "undef int_of_string failed"},
        {intof_string(""), "undef int_of_string failed"},
        {intof_string("0x"), "undef int_of_string failed"},
        {intof_string("12a"), "undef int_of_string failed"},
        {intof_string("1073741824"), "undef int_of_string failed"},
        {intof_string("-1073741824"), "int -1073741824"},
        {intof_string("0x7fffffff"), "int -1"},
        {intof_string("0x40000000"), "int -1073741824"},
        {intof_string("0x80000000"), "undef int_of_string failed"},
        {floatof_string("10_00.5"), "float 1000.5"},
        {floatof_string(""), "undef float_of_string failed"},
        {floatof_string("1.5x"), "undef float_of_string failed"},
        {floatof_string("0x1p4"), "float 16."},
        {floatof_string("inf"), "float infinity"},
        {bintof_string("-123456789012345678901234567890"), "bint -123456789012345678901234567890"},
        {bintof_string("+1 2\\\n3"), "bint 123"},
        {bintof_string("12a"), "undef 12a failed"},
        {bintof_string("-"), "undef - failed"},
        {bintof_string(""), "undef  failed"},
        {intof_bint(Z("1073741824")), "undef Scalar: _intof_bint: too big to be cast as an int"},
        {intof_bint(Z("-1073741824")), "int -1073741824"},
        {floatof_bint(Z("9007199254740993")), "float 9.00719925474e+15"},
        {whatfloat_float(0.0), "symbol ieee_zero"},
        {whatfloat_float(-0.0), "symbol ieee_zero"},
        {whatfloat_float(1e-310), "symbol ieee_subnormal"},
        {whatfloat_float(1.0), "symbol ieee_normal"},
        {whatfloat_float(-HUGE_VAL), "symbol ieee_infinity"},
        {whatfloat_float(std::nan("")), "symbol nan"},
    };
    for (auto& c : cases) EXPECT_EQ(show(c.got), c.want);
}

TEST_F(ScalarTest, NearestDoubleOfBigIntegers) {
    // 2^53 + 1 is a tie between 2^53 and 2^53 + 2: ties go to even.
    EXPECT_EQ(bint_to_double(Z("9007199254740993")), 9007199254740992.0);
    // 2^53 + 3 rounds up (truncation would give 2^53 + 2).
    EXPECT_EQ(bint_to_double(Z("9007199254740995")), 9007199254740996.0);
    // 2^1100 is past the largest double, which is just under 2^1024, so the conversion gives an
    // infinity of the right sign.
    mpz_class huge = mpz_class(1) << 1100;
    EXPECT_EQ(bint_to_double(huge), HUGE_VAL);
    EXPECT_EQ(bint_to_double(-huge), -HUGE_VAL);
}

TEST_F(ScalarTest, StringsAndSymbols) {
    struct Case {
        Value got;
        std::string want;
    };
    // Filling a string uses the first character of the text given. A substring of length 0 may
    // start at the very end, position 3 of "abc", while two characters from position 2 run over. A
    // backward search may start at -1 and a forward one at the length; both find nothing there.
    // The string with an embedded zero byte is built with an explicit length, since a bare literal
    // would stop at that byte. Joining two symbols puts an underscore between them; joining a
    // symbol and an int does not.
    std::vector<Case> cases = {
        {stringget_string_int("abc", 3), "undef string_get: index out of bounds"},
        {stringget_string_int("abc", 0), "string a"},
        {stringmake_int_string(3, "xy"), "string xxx"},
        {stringmake_int_string(0, "x"), "string "},
        {stringmake_int_string(2, ""), "undef string_make: index out of bounds"},
        {stringmake_int_string(-1, "x"), "undef string_make: String.create"},
        {stringsub_string_int_int("abc", 1, 2), "string bc"},
        {stringsub_string_int_int("abc", 2, 2), "undef string_sub: String.sub"},
        {stringsub_string_int_int("abc", 3, 0), "string "},
        {stringindex_string_string("abc", "z"), "undef string_index: char z does not occurs in string"},
        {stringrindex_string_string("abca", "a"), "int 3"},
        {stringrindexfrom_string_int_string("abca", -1, "a"),
         "undef string_rindex_from: char a does not occurs in string"},
        {stringindexfrom_string_int_string("abc", 3, "a"), "undef string_index_from: char a does not occurs in string"},
        {stringcontainsfrom_string_int_string("abc", 3, "a"), "false"},
        {stringrcontainsfrom_string_int_string("abc", 2, "a"), "true"},
        {stringlength_string(std::string("a\0b", 3)), "int 3"},
        {add_symbol_symbol("a", "b"), "symbol a_b"},
        {add_symbol_int("a", 7), "symbol a7"},
        {add_symbol_int("a", -3), "symbol a-3"},
        {undef2string_undef(""), "string "},
        {string2undef_string("oops"), "undef oops"},
    };
    for (auto& c : cases) EXPECT_EQ(show(c.got), c.want);

    auto erreur = [](auto f) -> std::string {
        try {
            f();
        } catch (const Global::Erreur& e) {
            return e.msg;
        }
        return "no error";
    };
    // These calls throw where the cases above return undef. For a text of length 3 a forward
    // search accepts starts up to 3 and a backward one from -1 to 2, so 4 and 3 are the first
    // refused.
    EXPECT_EQ(erreur([] { stringindex_string_string("abc", ""); }), "index out of bounds");
    EXPECT_EQ(erreur([] { stringindexfrom_string_int_string("abc", 4, "a"); }), "String.index_from");
    EXPECT_EQ(erreur([] { stringrindexfrom_string_int_string("abc", 3, "a"); }), "String.rindex_from");
    EXPECT_EQ(erreur([] { stringcontainsfrom_string_int_string("abc", -1, "a"); }), "String.contains_from");
    EXPECT_EQ(erreur([] { stringrcontainsfrom_string_int_string("abc", 3, "a"); }), "String.rcontains_from");
}

TEST_F(ScalarTest, SplitAndGensym) {
    using V = std::vector<std::string>;
    // An underscore separates, and empty pieces at the ends are dropped. Of two in a row the
    // second separates and the first stays with the piece before it: "a__b" gives "a_" and "b".
    EXPECT_EQ(split_name("a_b_c"), (V{"a", "b", "c"}));
    EXPECT_EQ(split_name("_ab"), (V{"ab"}));
    EXPECT_EQ(split_name("ab_"), (V{"ab"}));
    EXPECT_EQ(split_name("a__b"), (V{"a_", "b"}));
    EXPECT_EQ(split_name("ab__"), (V{"ab_"}));
    EXPECT_EQ(split_name("_"), (V{}));
    EXPECT_EQ(split_name(""), (V{}));
    // The names x1 and y2 expected next need a numbering that starts from the beginning. Strings
    // and symbols share one counter, so the second name gets 2 despite its other prefix.
    Scalar::init();
    EXPECT_EQ(show(gensym_string("x")), "symbol x1");
    EXPECT_EQ(show(gensym_symbol("y")), "symbol y2");
}

TEST_F(ScalarTest, SequenceResultsWithoutTheSeqTypeAreInternalErrors) {
    // Until the sequences register 'seq, split answers with a named internal
    // error that the loop reports, never with the bare not-found condition of
    // the registry.  Whatever the process has started, the registry is
    // without 'seq for the test, and as it was after.
    Valeur::TypeRegistry saved = Valeur::type_registry().copy();
    while (Valeur::type_registry().mem("'seq")) Valeur::type_registry().remove("'seq");
    // Restores the registry when the test is left, by whatever path, so that later tests find it
    // as it was. The guard refers to saved, which must therefore be declared first to be destroyed
    // last.
    struct PutBack {
        Valeur::TypeRegistry& saved;
        ~PutBack() { Valeur::type_registry() = std::move(saved); }
    } put_back{saved};
    // Both a normal return and an escaping NotFound are reported with a message of their own, so a
    // failure tells which of the two happened.
    try {
        split_symbol("a_b");
        ADD_FAILURE() << "split_symbol returned without 'seq";
    } catch (const Global::Erreur& e) {
        EXPECT_EQ(e.msg, "internal error: Scalar: the type 'seq is not registered");
    } catch (const Global::NotFound&) {
        ADD_FAILURE() << "Not_found escaped";
    }
}

TEST_F(ScalarTest, CombinatoricsConventions) {
    struct Case {
        Value got;
        std::string want;
    };
    // Outside the usual range the results are conventions, not mathematics: choosing 5 from 2
    // gives 1, not 0, and a negative count gives 0 for cnp but 1 for anp. The last case is 10^12 *
    // (10^12 - 1) / 2, which must stay exact.
    std::vector<Case> cases = {
        {cnp_int_int(5, 2), "bint 10"}, {cnp_int_int(5, 5), "bint 1"},  {cnp_int_int(2, 5), "bint 1"},
        {anp_int_int(5, 2), "bint 20"}, {anp_int_int(2, 5), "bint 1"},  {cnp_int_int(5, 0), "bint 1"},
        {cnp_int_int(5, -1), "bint 0"}, {anp_int_int(0, -1), "bint 1"},
        {cnp_bint_int(Z("1000000000000"), 2), "bint 499999999999500000000000"},
    };
    for (auto& c : cases) EXPECT_EQ(show(c.got), c.want);
}

TEST_F(ScalarTest, KindOperations) {
    EXPECT_EQ(show(val2bool_float(0.0)), "false");
    EXPECT_EQ(show(val2bool_float(-0.0)), "false");
    // nan is not equal to zero, so it counts as true. Among strings it is the empty one that is
    // false; "0" is true.
    EXPECT_EQ(show(val2bool_float(std::nan(""))), "true");
    EXPECT_EQ(show(val2bool_string("")), "false");
    EXPECT_EQ(show(val2bool_string("0")), "true");
    EXPECT_EQ(show(size_bint(0)), "int -11");
    EXPECT_EQ(show(size_symbol("a")), "int -11");
    EXPECT_EQ(show(empty_any(Value::of_int(3))), "undef empty is undefined on a scalar");

    std::vector<int> seen;
    // The folded function takes the index first and the accumulator second.
    Value adder = Valeur::fun_2([](const Value& i, const Value& acc) {
        return Value::of_int(acc.as_int() + i.as_int());
    });
    // The sum 10 shows that the bound 4 itself is visited, since stopping at 3 would give 6; it
    // cannot tell whether the walk starts at 0 or 1, as 0 adds nothing. The float bound 4.9 counts
    // as 4, and a negative bound leaves the initial value as it is.
    EXPECT_EQ(show(fold_funct_any_int(adder.as_funct(), Value::of_int(0), 4)), "int 10");
    EXPECT_EQ(show(fold_funct_any_float(adder.as_funct(), Value::of_int(0), 4.9)), "int 10");
    EXPECT_EQ(show(fold_funct_any_int(adder.as_funct(), Value::of_int(7), -3)), "int 7");
    Value rec = Valeur::fun_1([&seen](const Value& i) {
        seen.push_back(i.as_int());
        return Value();
    });
    // Unlike the fold, the iteration stops before its bound: 3 visits 0, 1 and 2. What the
    // function returns is dropped and the result is a fixed undef.
    EXPECT_EQ(show(iter_funct_int(rec.as_funct(), 3)), "undef iter");
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST_F(ScalarTest, OwnGenerator) {
    // The checks in the loop are properties of the results, not exact draws, so they do not depend
    // on this seed. A string drawn from "a" can contain nothing but that letter, whatever its
    // length.
    Random::seed(42);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(show(random_int(1)), "int 0");
        EXPECT_EQ(show(random_float(0.0)), "float 0.");
        Value s = random_string("a");
        ASSERT_TRUE(s.is_string());
        EXPECT_LE(s.as_bytes().size(), 11u);
        EXPECT_EQ(s.as_bytes().find_first_not_of('a'), std::string::npos);
        int32_t r = random_int(10).as_int();
        EXPECT_TRUE(r >= 0 && r < 10);
    }
    // The same seed must give the same first draw again.
    Random::seed(7);
    int32_t a = Random::int_(1000000);
    Random::seed(7);
    EXPECT_EQ(Random::int_(1000000), a);
    // The bound must be positive and below 2^30; both ends are refused with an error.
    EXPECT_THROW(random_int(0), Global::Erreur);
    EXPECT_THROW(random_int(1 << 30), Global::Erreur);
    // An empty string fails only when the drawn length is not 0.
    int empties = 0, failures = 0;
    // A drawn length of 0 needs no character and succeeds; a longer one has to pick from no
    // characters at all, which is the Random.int error. The draws are repeated so that both
    // outcomes turn up.
    for (int i = 0; i < 200; ++i) {
        try {
            Value s = random_string("");
            EXPECT_EQ(show(s), "string ");
            ++empties;
        } catch (const Global::Erreur& e) {
            EXPECT_EQ(e.msg, "Random.int");
            ++failures;
        }
    }
    EXPECT_GT(empties, 0);
    EXPECT_GT(failures, 0);
}

class GslTest : public ScalarTest {
protected:
    static void SetUpTestSuite() {
        // This static function hides the one of the base class, so the base setup has to be called
        // by hand, and before the GSL part.
        ScalarTest::SetUpTestSuite();
        Gsl_random::init();
    }
};

TEST_F(GslTest, ErrorsBecomeUserErrorsAndGeneratorsWork) {
    auto erreur = [](auto f) -> std::string {
        try {
            f();
        } catch (const Global::Erreur& e) {
            return e.msg;
        }
        return "no error";
    };
    // Just the prefix is compared, as the rest of the text comes from the library. The arguments
    // are outside the domains: gamma has a pole at 0, and a uniform draw needs a range of at least
    // 1.
    EXPECT_EQ(erreur([] { sfgamma_int(0); }).substr(0, 10), "GSL error ");
    EXPECT_EQ(erreur([] { sfgammainc_int_int(1, -1); }).substr(0, 10), "GSL error ");
    EXPECT_EQ(erreur([] { rnguniformint_int(0); }).substr(0, 10), "GSL error ");
    EXPECT_EQ(erreur([] { rnguniformint_int(-1); }).substr(0, 10), "GSL error ");
    // Gamma(5) is 4! = 24, and the next function gives its inverse.
    EXPECT_NEAR(sfgamma_int(5).as_float(), 24.0, 1e-9);
    EXPECT_NEAR(sfgammainv_float(5.0).as_float(), 1.0 / 24.0, 1e-12);
    // After an error the next call is clean.
    EXPECT_NEAR(sfgamma_float(0.5).as_float(), std::sqrt(M_PI), 1e-12);

    EXPECT_EQ(show(rngname_any(Value())), "string mt19937");
    EXPECT_EQ(show(rngsetseed_int(5)), "int 5");
    EXPECT_EQ(show(rngdefaultseed_any(Value())), "int 5");
    // The largest output of mt19937 is 2^32 - 1; its low 31 bits are all set, so as an int it
    // reads -1.
    EXPECT_EQ(show(rngmax_any(Value())), "int -1");
    double u = rnguniform_any(Value()).as_float();
    EXPECT_TRUE(u >= 0.0 && u < 1.0);
    int32_t k = rnguniformint_int(10).as_int();
    EXPECT_TRUE(k >= 0 && k < 10);
}

TEST_F(GslTest, QuasiRandomTable) {
    int h = Gsl_random::make("sobol", 2);
    EXPECT_EQ(Gsl_random::name(h), "sobol");
    EXPECT_EQ(Gsl_random::dimension(h), 2);
    // Two successive draws differ, and init takes the sequence back to its start, where get gives
    // the first point again.
    std::vector<double> first = Gsl_random::get(h);
    std::vector<double> second = Gsl_random::sample(h);
    EXPECT_NE(first, second);
    Gsl_random::init(h);
    EXPECT_EQ(Gsl_random::get(h), first);
    // The kind is matched without regard to case, and the name that comes back is the library's
    // own. Handles are consecutive numbers.
    int h2 = Gsl_random::make("Niederreiter2", 12);
    EXPECT_EQ(h2, h + 1);
    EXPECT_EQ(Gsl_random::name(h2), "niederreiter-base-2");
    // Each kind has its range of dimensions: 12 is accepted for this one and 13 is not, while
    // Sobol refuses 0 and 41. An unknown kind and a handle that was not given out raise the same
    // NotFound.
    EXPECT_THROW(Gsl_random::make("NIEDERREITER2", 13), Global::NotFound);
    EXPECT_THROW(Gsl_random::make("SOBOL", 0), Global::NotFound);
    EXPECT_THROW(Gsl_random::make("SOBOL", 41), Global::NotFound);
    EXPECT_THROW(Gsl_random::make("HALTON", 2), Global::NotFound);
    EXPECT_THROW(Gsl_random::get(h2 + 5), Global::NotFound);
    auto erreur = [](auto f) -> std::string {
        try {
            f();
        } catch (const Global::Erreur& e) {
            return e.msg;
        }
        return "no error";
    };
    // The flag is set around the two failing calls and then put back to what it was. At this level
    // NotFound has become a user error; an unknown kind is also reported as an illegal dimension.
    bool silent = Global::silent_error;
    Global::silent_error = true;
    EXPECT_EQ(erreur([] { qrngmake_string_int("HALTON", 2); }), "illegal dimension in qrngmake");
    EXPECT_EQ(erreur([] { qrngget_int(77); }), "wrong qrng index");
    Global::silent_error = silent;
    EXPECT_EQ(show(qrnginit_int(h)), "undef qrng_init");
}

}  // namespace
