/*
 * Checks the Auxfct helpers against fixed answers: truth tests, loops and assertions on
 * interpreter values, grouping into equivalence classes, big-integer factorials and binomials, and
 * small loop and print helpers. Control tests go through a truth test installed in the dispatch
 * cells, so a test decides what counts as true and how a failed truth test is answered. Those
 * cells, the error flags and the current error handler are global, so the control fixture sets
 * them up before each test and puts them back after it. The number tests need only Auxfct::init,
 * and the last few tests use no fixture at all. Expected values are written out by hand, taken
 * from GMP's own factorial, or obtained from a slower path that must agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/auxfct.h"
#include "core/dispatch_sig.h"
#include "core/environnement.h"
#include "core/global.h"
#include "core/printer.h"
#include "core/scalar.h"
#include "core/valeur.h"
#include "error_test_support.h"

namespace {

// Takes decimal text because many of the arguments and results below do not fit a built-in
// integer. GMP throws std::invalid_argument when the text is not a number.
mpz_class z(const char* s) { return mpz_class(s); }

using ErrorTest::error_of;

// A truth test for the tests: the scalar answers, and a dispatch failure
// (through the error path) for symbols.
Value test_val2bool(const Value& v) {
    // Only the length of a string counts, so "0" would be true. Kinds not named here, such as
    // undef and float, are false rather than errors; a symbol alone leads to the error path.
    switch (v.kind()) {
        case Kind::Bool: return v;
        case Kind::Int: return Valeur::of_bool(v.as_int() != 0);
        case Kind::String: return Valeur::of_bool(!v.as_bytes().empty());
        case Kind::Symbol: return Valeur::raise_error("dispatch function val2bool failed");
        default: return Valeur::vfalse;
    }
}

// Each control test starts with errors raised as C++ exceptions, not passed to a handler or ending
// the process. A test that wants the other behaviour switches to it in its own body.
class AuxfctControl : public ::testing::Test {
protected:
    void SetUp() override {
        Global::abort_on_error = true;
        Global::silent_error = false;
        Global::exit_on_error = false;
        Environnement::init();
        Dispatch_sig::init();
        Printer::init();
        Auxfct::init();
        // Assigned after Dispatch_sig::init so that the initialisation cannot overwrite it. From
        // here on, truth tests made through this cell reach test_val2bool.
        Dispatch_sig::cells.val2bool = test_val2bool;
    }
    // Undoes what answer_errors_with_zero may have changed. SetUp sets the flags again but assigns
    // no handler itself, so a handler left in place could answer the errors of a later test.
    void TearDown() override {
        Global::abort_on_error = true;
        Global::silent_error = false;
        Dispatch_sig::init();
        Printer::install_scalar_printers();
        Valeur::current_error_handler = Environnement::default_error_handler_value();
    }
    // Failed truth tests answered by a handler that returns 0.
    static void answer_errors_with_zero() {
        Global::abort_on_error = false;
        Global::silent_error = true;
        // The answer is an int and not a bool, which is the point: it lets a caller receive
        // something from the truth test that is neither true nor false.
        Valeur::current_error_handler = Valeur::fun_1([](const Value&) { return Valeur::vzero; });
    }
};

class AuxfctNumbers : public ::testing::Test {
protected:
    void SetUp() override { Auxfct::init(); }
};

}  // namespace

TEST_F(AuxfctControl, TruthAndNegation) {
    struct Case {
        Value v;
        bool truth;
    } cases[] = {
        {Valeur::vtrue, true}, {Valeur::vfalse, false}, {Value::of_int(0), false},
        {Value::of_int(-1), true}, {Value::string(""), false}, {Value(), false},
    };
    // The undef case ends in the default branch of test_val2bool. The negation is compared with
    // identical, so not_val has to give the very boolean that of_bool gives, not merely something
    // false or true.
    for (const auto& c : cases) {
        EXPECT_EQ(Auxfct::bool_from_val(c.v), c.truth);
        Value n = Auxfct::not_val(c.v);
        EXPECT_TRUE(n.identical(Valeur::of_bool(!c.truth)));
    }
    // The result is the negation of the first argument whatever the second one is, hence all four
    // pairs.
    for (bool a : {false, true})
        for (bool b : {false, true}) EXPECT_EQ(Auxfct::test_bool_bool(a, b).as_bool(), !a);
}

TEST_F(AuxfctControl, ATruthTestAnsweredByAHandler) {
    answer_errors_with_zero();
    // 'not takes any answer that is not true for false.
    EXPECT_TRUE(Auxfct::not_val(Value::symbol("s")).as_bool());
    // The full report goes to stderr, while the exception carries only its first line. The report
    // shows the tested value, `s, and then the 0 that the handler gave in place of a boolean.
    testing::internal::CaptureStderr();
    std::string msg = error_of([] { Auxfct::bool_from_val(Value::symbol("s")); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: internal: bool_from_val: got a non boolean value !!!\ngot:\t`s\n\tcompute:\t0\n");
    EXPECT_EQ(msg, "Error: internal: bool_from_val: got a non boolean value !!!");
}

TEST_F(AuxfctControl, WhileLoop) {
    std::vector<std::string> args;
    int count = 0;
    // The condition is asked with count at 0, 1, 2 and 3 and is false at the last, so it runs four
    // times for three runs of the body. It records its argument to show which dummy value the loop
    // passes.
    Value cond = Valeur::fun_1([&](const Value& u) {
        args.push_back(Printer::plain_text(u));
        return Valeur::of_bool(count < 3);
    });
    // Returns 10, 20 and 30 in turn, so the final result tells which run it came from.
    Value body = Valeur::fun_1([&](const Value&) { return Value::of_int(++count * 10); });
    Value r = Auxfct::whilevyr_funct_funct(cond.as_funct(), body.as_funct());
    EXPECT_EQ(r.as_int(), 30);  // the body's value at its third run
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[0], "<undef: dummy arg for frozen expression in while>");

    Value never = Valeur::fun_1([](const Value&) { return Valeur::vfalse; });
    // The body never runs, so there is no last value to return: the result is an undef that
    // carries a text, and count keeps the 3 of the first loop.
    r = Auxfct::whilevyr_funct_funct(never.as_funct(), body.as_funct());
    EXPECT_TRUE(r.is_undef());
    EXPECT_EQ(r.as_bytes(), "empty while");
    EXPECT_EQ(count, 3);
}

TEST_F(AuxfctControl, Assertion) {
    Value label = Value::string("x > 0");
    Value ok = Value::of_int(4);
    // On success the checked value comes back unchanged, so an assertion can stand inside a larger
    // expression.
    EXPECT_TRUE(Auxfct::assertion(label, ok).identical(ok));

    // A truth test that fails is that error, not an assertion failure.
    testing::internal::CaptureStderr();
    EXPECT_EQ(error_of([&] { Auxfct::assertion(label, Value::symbol("no")); }), "dispatch function val2bool failed");
    testing::internal::GetCapturedStderr();

    // The flag tells a throw from a normal return. An exception of another type is not caught here
    // and fails the test by escaping.
    bool raised = false;
    testing::internal::CaptureStdout();
    try {
        Auxfct::assertion(label, Value::of_int(0));
    } catch (const Global::VyrAssertionFailed&) {
        raised = true;
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(raised);
    // The report is on stdout, unlike the error messages, and shows the label without quotes,
    // followed by the value that was not true.
    EXPECT_EQ(out, "\n\n" + std::string(60, '#') + "\nAssertion failed:\n\tx > 0\n\t= 0\n\n");
}

TEST_F(AuxfctControl, EquivalenceClasses) {
    // Given a representative, makes the predicate that decides whether another value belongs to
    // its class. update_equivalence asks these predicates and opens a new class when none accepts.
    auto eq = [](const Value& r) {
        return Valeur::fun_1([r](const Value& x) { return Valeur::pequal(r, x); });
    };
    Auxfct::EquivClasses classes;
    for (int x : {1, 2, 1}) Auxfct::update_equivalence(eq, Value::of_int(x), classes);
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes[0].repr.as_int(), 1);
    EXPECT_EQ(classes[0].members.size(), 2u);
    EXPECT_EQ(classes[1].repr.as_int(), 2);
    ASSERT_EQ(classes[1].members.size(), 1u);

    // New members go in front.
    auto parity = [](const Value& r) {
        return Valeur::fun_1([r](const Value& x) { return Valeur::of_bool(r.as_int() % 2 == x.as_int() % 2); });
    };
    Auxfct::EquivClasses byparity;
    // 1 opens the odd class, 3 joins it, 2 opens the even class and 5 joins the odd one, which
    // leaves 5, 3, 1 in the first class.
    for (int x : {1, 3, 2, 5}) Auxfct::update_equivalence(parity, Value::of_int(x), byparity);
    ASSERT_EQ(byparity.size(), 2u);
    std::vector<int> odd;
    for (const Value& m : byparity[0].members) odd.push_back(m.as_int());
    EXPECT_EQ(odd, (std::vector<int>{5, 3, 1}));

    testing::internal::CaptureStderr();
    std::string msg = error_of([&] {
        // Here the maker returns the int 7 where a function is due. classes still holds entries
        // from above, so there is a representative to call the maker on and the error is reached.
        Auxfct::update_equivalence([](const Value&) { return Value::of_int(7); }, Value::of_int(1), classes);
    });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(msg, "Error: expect a funct and got :\n\t7\n");
}

// The classes of ints under the ints' own equality, found by value, against
// the classes that asking every class in turn makes; and the cases that must
// ask: a value that is no int, an equality of other results on ints.
TEST_F(AuxfctControl, EquivalenceClassesOfInts) {
    int asked = 0;
    // Counts its calls, which shows whether the classes were found by calling the equality or
    // without it.
    auto same = [&asked](const Value& a, const Value& b) {
        ++asked;
        return Valeur::of_bool(Valeur::pequal(a, b).as_bool());
    };
    // The second argument supplies the comparison for two ints. It is what is_int_equality
    // recognises: slow has the same closure without it, and a function carrying neq_int_int is
    // refused.
    Value fast = Valeur::fun_2(same, &Scalar::eq_int_int);
    Value slow = Valeur::fun_2(same);
    ASSERT_TRUE(Auxfct::is_int_equality(fast.as_funct()));
    ASSERT_FALSE(Auxfct::is_int_equality(slow.as_funct()));
    ASSERT_FALSE(Auxfct::is_int_equality(Valeur::fun_2(same, &Scalar::neq_int_int).as_funct()));
    auto members = [](const Auxfct::EquivClasses& cs) {
        std::vector<std::vector<Value>> r;
        for (const Auxfct::EquivClass& c : cs) r.emplace_back(c.members.begin(), c.members.end());
        return r;
    };
    // Covers no input, one value, interleaved and adjacent repeats, large values of both signs,
    // and all distinct values in falling order.
    const std::vector<std::vector<int>> inputs = {
        {}, {7}, {3, 1, 3, 2, 1, 3}, {5, 5, 5}, {1073741823, -1073741824, -1, 1073741823, 0, -1}, {4, 3, 2, 1, 0},
    };
    for (const std::vector<int>& in : inputs) {
        std::vector<Value> xs;
        for (int x : in) xs.push_back(Value::of_int(x));
        // The slow path below also counts, so the counter starts afresh for each input.
        asked = 0;
        Auxfct::EquivClasses by_value = Auxfct::equivalence_classes(fast.as_funct(), xs);
        EXPECT_EQ(asked, 0);
        Auxfct::EquivClasses by_asking = Auxfct::equivalence_classes(slow.as_funct(), xs);
        ASSERT_EQ(by_value.size(), by_asking.size());
        for (size_t i = 0; i < by_value.size(); ++i) EXPECT_TRUE(by_value[i].repr.identical(by_asking[i].repr));
        // Order matters as well as content: classes must come in the same sequence and members in
        // the same order within each class.
        auto a = members(by_value), b = members(by_asking);
        for (size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i].size(), b[i].size());
            for (size_t j = 0; j < a[i].size(); ++j) EXPECT_TRUE(a[i][j].identical(b[i][j]));
        }
    }
    // One value of another kind: every class is asked.
    std::vector<Value> mixed = {Value::of_int(1), Value::of_float(1.0), Value::of_int(1)};
    asked = 0;
    EXPECT_EQ(Auxfct::equivalence_classes(fast.as_funct(), mixed).size(), 2u);
    // The first 1 has no class to ask. 1.0 asks the class of 1, is refused and opens a second one;
    // the last 1 asks the first class and is accepted, which makes two questions.
    EXPECT_EQ(asked, 2);
}

TEST_F(AuxfctNumbers, Factorials) {
    struct Case {
        const char* n;
        const char* expected;
    } cases[] = {
        {"-5", "1"}, {"0", "1"}, {"1", "1"}, {"2", "2"}, {"5", "120"}, {"20", "2432902008176640000"},
        {"25", "15511210043330985984000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(Auxfct::fact_big_int(z(c.n)), z(c.expected)) << c.n;
    // Smaller after larger (taken from the table), then larger again (up
    // from the largest kept), then beyond the kept range.
    mpz_class f30 = Auxfct::fact_big_int(30);
    // 10! after 30! must not be disturbed by the larger result, and 31! is checked as 30! times
    // 31.
    EXPECT_EQ(Auxfct::fact_big_int(10), 3628800);
    EXPECT_EQ(Auxfct::fact_big_int(31), f30 * 31);
    mpz_class big;
    mpz_fac_ui(big.get_mpz_t(), 12345);
    EXPECT_EQ(Auxfct::fact_big_int(12345), big);
    mpz_fac_ui(big.get_mpz_t(), 9999);
    EXPECT_EQ(Auxfct::fact_big_int(9999), big);
}

TEST_F(AuxfctNumbers, DeepFactorialNeedsNoDeepRecursion) {
    // Computed on the test runner's ordinary stack.
    mpz_class f;
    mpz_fac_ui(f.get_mpz_t(), 10000);
    EXPECT_EQ(Auxfct::fact_big_int(10000), f);
    mpz_fac_ui(f.get_mpz_t(), 200000);
    EXPECT_EQ(Auxfct::fact_big_int(200000), f);
}

TEST_F(AuxfctNumbers, HugeArgumentsAreErrorsNotCrashes) {
    // 10^20 does not even fit a 64-bit integer, while 10^12 does but has a factorial far too large
    // to compute. In the binomial both p and n - p are huge, so neither side offers a short
    // product.
    EXPECT_THROW(Auxfct::fact_big_int(z("100000000000000000000")), Global::Erreur);
    EXPECT_THROW(Auxfct::fact_big_int(z("1000000000000")), Global::Erreur);
    EXPECT_THROW(Auxfct::good_cnp_big_int(z("1000000000000000000000"), z("100000000000000000000")),
                 Global::Erreur);
    EXPECT_EQ(Auxfct::fact_big_int(z("-100000000000000000000")), 1);
}

TEST_F(AuxfctNumbers, BinomialCoefficients) {
    struct Case {
        const char* n;
        const char* p;
        const char* cnp;       // good_cnp_big_int
        const char* anp;       // good_anp_big_int
        const char* choices;   // cnp_big_int
    } cases[] = {
        {"5", "2", "10", "20", "10"},
        {"5", "5", "1", "120", "1"},
        {"2", "5", "1", "1", "0"},
        {"5", "0", "1", "1", "1"},
        {"0", "0", "1", "1", "1"},
        {"10", "3", "120", "720", "120"},
        {"52", "5", "2598960", "311875200", "2598960"},
        // A negative p: truncating division, never a garbage quotient.
        {"3", "-1", "0", "0", "1"},
        {"1", "-1", "0", "0", "1"},
        {"0", "-1", "1", "1", "1"},
        {"-1", "-2", "1", "1", "1"},
        {"-1", "-3", "0", "0", "1"},
        // A negative n: a product of negative factors.
        {"-3", "2", "1", "1", "6"},
        {"-3", "3", "1", "1", "-10"},
    };
    // The first two results are 1 whenever p exceeds n. The third is n(n-1)... over p factors,
    // divided by p!: for 2 and 5 a factor is zero, for -3 and 3 it is -60 / 6 = -10, and for p of
    // zero or less it is 1.
    for (const auto& c : cases) {
        EXPECT_EQ(Auxfct::good_cnp_big_int(z(c.n), z(c.p)), z(c.cnp)) << "cnp " << c.n << " " << c.p;
        EXPECT_EQ(Auxfct::good_anp_big_int(z(c.n), z(c.p)), z(c.anp)) << "anp " << c.n << " " << c.p;
        EXPECT_EQ(Auxfct::cnp_big_int(z(c.n), z(c.p)), z(c.choices)) << "cnp_big_int " << c.n << " " << c.p;
    }
    // Large n with small p needs no factorial of n.
    EXPECT_EQ(Auxfct::good_cnp_big_int(z("100000000000000000000"), 2), z("4999999999999999999950000000000000000000"));
    // Here p is large but n - p is 2, so the answer is 1000000 * 999999 / 2.
    EXPECT_EQ(Auxfct::good_cnp_big_int(1000000, 999998), 499999500000);
}

TEST_F(AuxfctNumbers, ChoicesOfAnUnrepresentableCount) {
    // Caught by hand because the text of the error is checked too, not only its type.
    try {
        Auxfct::cnp_big_int(10, z("100000000000000000000000"));
        FAIL() << "expected an error";
    } catch (const Global::Erreur& e) {
        EXPECT_EQ(e.msg, "AUXFCT: could not convert 100000000000000000000000 to int");
    }
}

TEST(Auxfct, Puissance) {
    EXPECT_DOUBLE_EQ(Auxfct::puissance(2.0, 10.0), 1024.0);
    EXPECT_DOUBLE_EQ(Auxfct::puissance(9.0, 0.5), 3.0);
    EXPECT_TRUE(std::isnan(Auxfct::puissance(-8.0, 1.0 / 3.0)));
    // Differs from std::pow, which gives 1 for zero to the power zero. The cube root of -8 above
    // is NaN because 1.0 / 3.0 is not an integer exponent.
    EXPECT_TRUE(std::isnan(Auxfct::puissance(0.0, 0.0)));
    EXPECT_EQ(Auxfct::puissance(0.0, 2.0), 0.0);
}

TEST(Auxfct, IntegerLoops) {
    std::vector<long> calls;
    long sum = Auxfct::int_fold(
        [&](long i, long acc) {
            // Packs both arguments into one number: 303 is i = 3 with 1 + 2 = 3 accumulated so
            // far.
            calls.push_back(i * 100 + acc);
            return acc + i;
        },
        0L, 4);
    EXPECT_EQ(sum, 10);
    EXPECT_EQ(calls, (std::vector<long>{100, 201, 303, 406}));  // the first call is f 1 0
    EXPECT_EQ(Auxfct::int_fold([](long i, long acc) { return acc + i; }, 7L, 0), 7);

    std::vector<long> seen;
    // Counts from 0 to n - 1, whereas int_fold counts from 1 to n. With a count of 0 neither calls
    // its function.
    Auxfct::int_iter([&](long i) { seen.push_back(i); }, 3);
    EXPECT_EQ(seen, (std::vector<long>{0, 1, 2}));
    Auxfct::int_iter([&](long i) { seen.push_back(i); }, 0);
    EXPECT_EQ(seen.size(), 3u);
}

TEST(Auxfct, DelimitedPrinting) {
    std::string out;
    auto text = [&](std::string_view s) { out.append(s); };
    auto num = [&](int x) { out += std::to_string(x); };
    Auxfct::parray(text, num, "[", ", ", "]", std::vector<int>{1, 2, 3});
    EXPECT_EQ(out, "[1, 2, 3]");
    out.clear();
    Auxfct::plist(text, num, "(", ";", ")", std::vector<int>{});
    EXPECT_EQ(out, "()");
    out.clear();
    // Writes no opening or closing text, and passes each element through the last argument before
    // printing it, so 1 appears as 10.
    Auxfct::plist_aux2(text, num, " ", std::vector<int>{1, 2}, [](int x) { return 10 * x; });
    EXPECT_EQ(out, "10 20");
}
