/*
 * Exercises the core value layer: comparison, curried functions, lookups of types, the error path
 * and very deep structures, then the start-up of the global parameters and the version registry.
 * Most tests build small values under two hand-made descriptors and check the result, the
 * exception message and the text on stderr together. What an error does depends on process-wide
 * flags and on the current handler, so the fixture sets the flags before each test and restores
 * flags and handler afterwards. The last two tests run without the fixture and call Global::init
 * themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/global.h"
#include "core/type.h"
#include "core/valeur.h"

namespace {

// These descriptors have static storage because the values built on them point to them. Their
// numbers and names both place seq_type before set_type, in line with the last case of
// StructuralOrder.
Type::TypeDescriptor seq_type{15, "'seq", {}, {}, {}, true, true, {}, {}, {}, {}};
Type::TypeDescriptor set_type{18, "'set", {}, {}, {}, true, true, {}, {}, {}, {}};

int scmp(const Value& a, const Value& b) { return Valeur::structural_compare(a, b); }

Value seq(std::vector<Value> e) { return Valeur::make_seqarr(Kind::Seq, std::move(e), &seq_type); }

// A payload kind that refuses to be compared unless it is the same object.
struct Opaque : Payload {};

class ValeurTest : public ::testing::Test {
protected:
    void SetUp() override {
        Valeur::forward_prsvalue = [](const Value& v) -> std::string {
            return v.is_int() ? std::to_string(v.as_int()) : std::string(Valeur::constructor_string(v));
        };
        Global::abort_on_error = true;
        Global::silent_error = false;
    }
    // The handler is dropped as well as the flags, since a function installed by one test would
    // otherwise answer the errors of the next.
    void TearDown() override {
        Global::abort_on_error = true;
        Global::silent_error = false;
        Valeur::current_error_handler = Value();
    }
};

}  // namespace

TEST_F(ValeurTest, KindNamesInKindOrder) {
    // The names stand in the order of the Kind enumeration. A new kind needs its name at the same
    // place here, because the loop runs to kKindCount and would read past a shorter array.
    const char* names[] = {"undef", "int",  "bint",  "bool",   "float", "string", "symbol", "posgbf",
                           "acell", "dcell", "gmap", "ncell",  "funct", "stream", "rec",    "seq",
                           "array", "ring", "set",   "bag",    "gab",   "gbf",    "grf",    "del",
                           "prox",  "geoprox", "achain", "dchain", "qmf"};
    for (int k = 0; k < kKindCount; ++k) EXPECT_STREQ(Valeur::kind_name(static_cast<Kind>(k)), names[k]);
    EXPECT_STREQ(Valeur::constructor_string(Value::of_float(1.5)), "float");
    EXPECT_TRUE(Valeur::true_coll(seq({})));
}

TEST_F(ValeurTest, StructuralOrder) {
    double nan = std::numeric_limits<double>::quiet_NaN();
    // Kind and length outrank the contents: the int 1 sorts before the float 0.5, and a seq
    // holding 9 before one holding 1, 1. NaN equals itself and lies below -1e300, so floats have a
    // total order. The byte E9 is 233 and beats z at 122; read as a signed char it would be
    // negative and lose.
    struct Case {
        Value a, b;
        int expected;
    } cases[] = {
        {Value::of_int(1), Value::of_float(0.5), -1},  // kinds first
        {Value::of_int(-3), Value::of_int(2), -1},
        {Value::of_bool(false), Value::of_bool(true), -1},
        {Value::of_float(-0.0), Value::of_float(0.0), 0},
        {Value::of_float(nan), Value::of_float(nan), 0},
        {Value::of_float(nan), Value::of_float(-1e300), -1},
        {Value::string("ab"), Value::string("abc"), -1},
        {Value::string("\xE9"), Value::string("z"), 1},  // unsigned bytes
        {Value::undef("a"), Value::undef("b"), -1},
        {Value::bint(mpz_class(-5)), Value::bint(mpz_class(3)), -1},
        {Value::bint(mpz_class("100000000000000000000")), Value::bint(mpz_class("100000000000000000001")), -1},
        {Value::bint(mpz_class("100000000000000000000")), Value::bint(mpz_class("100000000000000000000")), 0},
        {seq({Value::of_int(9)}), seq({Value::of_int(1), Value::of_int(1)}), -1},  // length first
        {seq({Value::of_int(1), Value::of_int(2)}), seq({Value::of_int(1), Value::of_int(3)}), -1},
        {Valeur::make_seqarr(Kind::Seq, {}, &seq_type), Valeur::make_seqarr(Kind::Seq, {}, &set_type), -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scmp(c.a, c.b), c.expected) << Valeur::constructor_string(c.a);
        EXPECT_EQ(scmp(c.b, c.a), -c.expected) << Valeur::constructor_string(c.a);
    }
}

TEST_F(ValeurTest, FunctionsCompareOnlyByIdentity) {
    // f and g do the same thing but are two objects, and nothing short of identity counts as
    // equality for functions.
    Value f = Valeur::fun_1([](const Value& x) { return x; });
    Value g = Valeur::fun_1([](const Value& x) { return x; });
    EXPECT_TRUE(Valeur::pequal(f, f).as_bool());
    Value r = Valeur::pequal(f, g);
    ASSERT_TRUE(r.is_undef());
    EXPECT_EQ(r.as_bytes(), "funct comparaison 'equal: functional value'");
    EXPECT_TRUE(Valeur::pnotequal(seq({f}), seq({g})).is_undef());
    EXPECT_TRUE(Valeur::pequal(seq({f}), seq({f})).as_bool());  // same element object
    // The answer is 1 in both directions, so it says that the functions differ and gives no order
    // to sort by.
    EXPECT_EQ(Valeur::_compareVyrVal_funct_funct(f.as_funct(), g.as_funct()).as_int(), 1);
    EXPECT_EQ(Valeur::_compareVyrVal_funct_funct(g.as_funct(), f.as_funct()).as_int(), 1);
    EXPECT_EQ(Valeur::_compareVyrVal_funct_funct(f.as_funct(), f.as_funct()).as_int(), 0);
    EXPECT_THROW(Valeur::_compareVyrVal_any_any(f, g), Valeur::CompareFailure);

    Value p = Value::payload(Kind::Gmap, new Opaque), q = Value::payload(Kind::Gmap, new Opaque);
    EXPECT_EQ(Valeur::pequal(p, q).as_bytes(), "funct comparaison 'equal: abstract value'");
    EXPECT_TRUE(Valeur::pequal(p, p).as_bool());
}

TEST_F(ValeurTest, UndefinedValuesDifferStructurallyButNotInTheValueOrder) {
    Value a = Value::undef("a"), b = Value::undef("b");
    EXPECT_FALSE(Valeur::pequal(a, b).as_bool());
    // The structural order compares the texts, whereas this comparison treats the two undefined
    // values as equal.
    EXPECT_EQ(Valeur::_compareVyrVal_undef_undef(a, b).as_int(), 0);
    EXPECT_TRUE(Value::undef("").is_undef());
    EXPECT_EQ(Value::undef("").as_bytes(), "");
}

TEST_F(ValeurTest, CurriedFunctionsRunOnlyOnTheLastArgument) {
    int calls = 0;
    // The result spells the arguments as digits, so 1, 2, 3 gives 123 and a swapped pair would
    // show. calls is captured by reference and counts the runs of the body, which stay at zero
    // while arguments are still missing.
    Value add = Valeur::fun_3([&](const Value& a, const Value& b, const Value& c) {
        ++calls;
        return Value::of_int(a.as_int() * 100 + b.as_int() * 10 + c.as_int());
    });
    Value p1 = add.as_funct()->call(Value::of_int(1));
    ASSERT_TRUE(p1.is_funct());
    Value p2 = p1.as_funct()->call(Value::of_int(2));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(p1.identical(add));
    EXPECT_EQ(p2.as_funct()->call(Value::of_int(3)).as_int(), 123);
    EXPECT_EQ(p2.as_funct()->call(Value::of_int(4)).as_int(), 124);  // partials are reusable
    EXPECT_EQ(p1.as_funct()->call(Value::of_int(5)).as_funct()->call(Value::of_int(6)).as_int(), 156);
    // The three runs so far are those that gave 123, 124 and 156; the partial applications in
    // between added none.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(Valeur::app_3(add.as_funct(), Value::of_int(7), Value::of_int(8), Value::of_int(9)).as_int(), 789);
    EXPECT_EQ(Valeur::app_2(p1.as_funct(), Value::of_int(0), Value::of_int(1)).as_int(), 101);
    EXPECT_EQ(add.as_funct()->arity(), 3);
    EXPECT_EQ(p2.as_funct()->arity(), 1);

    int zero_calls = 0;
    Value k = Valeur::fun_0([&] { ++zero_calls; return Valeur::vone; });
    EXPECT_EQ(k.as_funct()->call(Value::string("ignored")).as_int(), 1);
    EXPECT_EQ(zero_calls, 1);
}

TEST_F(ValeurTest, ApplicationToTooManyArguments) {
    // This function is used up by its first argument and answers zero. The second argument then
    // has no function to go to, which is the error expected here.
    Value one = Valeur::fun_1([](const Value&) { return Valeur::vzero; });
    try {
        Valeur::app_2(one.as_funct(), Valeur::vzero, Valeur::vzero);
        FAIL();
    } catch (const Global::Erreur& e) {
        EXPECT_EQ(e.msg, "function of two arguments is required");
    }
    Value two = Valeur::fun_2([](const Value&, const Value&) { return Valeur::vzero; });
    try {
        Valeur::app_3(two.as_funct(), Valeur::vzero, Valeur::vzero, Valeur::vzero);
        FAIL();
    } catch (const Global::Erreur& e) {
        EXPECT_EQ(e.msg, "function of three arguments is required");
    }
}

TEST_F(ValeurTest, TypeErrorsIgnoreTheErrorParameters) {
    Global::abort_on_error = false;
    Global::silent_error = true;
    testing::internal::CaptureStderr();
    try {
        // The collection is not undefined, so the condition is false and to_seqarr gets the
        // integer 4. With these flags raise_error would stay silent and ask the handler, yet the
        // type error is both printed and thrown.
        Valeur::to_seqarr(Valeur::make_seqarr(Kind::Seq, {}, &set_type).is_undef() ? Value() : Value::of_int(4));
        FAIL();
    } catch (const Global::Erreur& e) {
        EXPECT_EQ(e.msg, "Error: expect a seq/array and got :\n\t4\n");
    }
    std::fflush(stderr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: expect a seq/array and got :\n\t4\n");
}

TEST_F(ValeurTest, CollectionTypeAndChangeType) {
    Value s = seq({Value::of_int(1)});
    EXPECT_EQ(Valeur::collection_type(s), &seq_type);
    // The result keeps the kind and shares the contents object; nothing but the attached type
    // changes. Kind and type may thus disagree, here Kind::Seq under 'set.
    Value t = Valeur::change_type(&set_type, s);
    EXPECT_EQ(t.kind(), Kind::Seq);
    EXPECT_EQ(Valeur::collection_type(t), &set_type);
    EXPECT_EQ(t.as_coll()->contents.get(), s.as_coll()->contents.get());

    testing::internal::CaptureStderr();
    try {
        Valeur::change_type(&set_type, Value::of_int(1));
        FAIL();
    } catch (const Global::Erreur& e) {
        EXPECT_EQ(e.msg, "Error: collection 'set: cannot be subtyped (change_type)\n");
    }
    try {
        Valeur::collection_type(Value::of_int(1));
        FAIL();
    } catch (const Global::Erreur& e) {
        EXPECT_EQ(e.msg, "Error: internal: collection_type: value of type int is not a collection");
    }
    // The first message ends with a newline of its own and the printing adds another, hence the
    // empty line between the two errors.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error: collection 'set: cannot be subtyped (change_type)\n\n"
              "Error: internal: collection_type: value of type int is not a collection\n");
}

TEST_F(ValeurTest, TypeLookups) {
    Valeur::type_registry().add("'valeur_test_type", &set_type);
    EXPECT_EQ(Valeur::find_type_from_name("'valeur_test_type"), &set_type);
    EXPECT_EQ(Valeur::required_type("'valeur_test_type", "who"), &set_type);
    EXPECT_THROW(Valeur::find_type_from_name("'valeur_no_such_type"), Global::NotFound);
    // A caller that needs a type whose module is not there yet gets an error
    // of the sentence, which the loop reports and survives.
    try {
        Valeur::required_type("'valeur_no_such_type", "listvar");
        FAIL();
    } catch (const Global::Erreur& e) {
        EXPECT_EQ(e.msg, "internal error: listvar: the type 'valeur_no_such_type is not registered");
    }
}

TEST_F(ValeurTest, ErrorPathRaisesOrCallsTheHandler) {
    testing::internal::CaptureStderr();
    try {
        Valeur::raise_error("boom");
        FAIL();
    } catch (const Global::Erreur& e) {
        EXPECT_EQ(e.msg, "boom");
    }
    // With throwing off, the handler's answer becomes the result of raise_error. silent_error
    // further down suppresses the printing alone, so the handler still answers for quiet.
    Global::abort_on_error = false;
    Valeur::current_error_handler = Valeur::fun_1([](const Value& m) { return Value::string("handled " + m.as_bytes()); });
    EXPECT_EQ(Valeur::raise_error("bang").as_bytes(), "handled bang");
    Global::silent_error = true;
    EXPECT_EQ(Valeur::raise_error("quiet").as_bytes(), "handled quiet");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: boom\nError: bang\n");

    // A handler that is not a function turns every error into a type error.
    Valeur::current_error_handler = Value::of_int(3);
    testing::internal::CaptureStderr();
    try {
        Valeur::raise_error("x");
        FAIL();
    } catch (const Global::Erreur& e) {
        EXPECT_EQ(e.msg, "Error: expect a funct and got :\n\t3\n");
    }
    testing::internal::GetCapturedStderr();
}

TEST_F(ValeurTest, AbortEvaluation) {
    try { Valeur::abort_evaluation(Value::string("stop")); } catch (const Global::Erreur& e) { EXPECT_EQ(e.msg, "stop"); }
    try { Valeur::abort_evaluation(Value::of_int(3)); } catch (const Global::Erreur& e) { EXPECT_EQ(e.msg, "User aborted evaluation"); }
}

TEST_F(ValeurTest, TopLevelCell) {
    testing::internal::CaptureStderr();
    Value f = Valeur::fun_1([](const Value& x) { return x; });
    // set_top_level answers the previous content of the cell, at first an undefined value with
    // this text. The next call passes an integer, which is refused with a message: it still
    // returns f, but the cell falls back to the default.
    EXPECT_EQ(Valeur::set_top_level(f).as_bytes(), "default top level");
    Value previous = Valeur::set_top_level(Value::of_int(1));
    EXPECT_TRUE(previous.identical(f));
    EXPECT_FALSE(Valeur::top_level.is_funct());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nError: parameter top_level expects a function\nThe top_level is now set to the default top_level\n");
}

TEST_F(ValeurTest, LongChainsAreFreedWithoutRecursion) {
    Value v = seq({});
    // Each round wraps the previous value, so the last handle owns a chain a million levels deep.
    // Freeing it with one nested call per level would need a stack frame for each.
    for (int i = 0; i < 1000000; ++i) v = seq({v});
    v = Value();  // must not overflow the stack
    SUCCEED();
}

TEST_F(ValeurTest, DeepComparisonReportsAnError) {
    // Run on the test thread with a recorded stack: the guard must fire
    // before the real stack is exhausted.
    Value a = seq({}), b = seq({Value::of_int(0)});
    // Both chains have one element per level and share no object, and they differ just at the
    // bottom. No comparison can stop early, so it has to descend until the guard fires.
    for (int i = 0; i < 3000000; ++i) {
        a = seq({a});
        b = seq({b});
    }
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    void* addr;
    size_t size;
    pthread_attr_getstack(&attr, &addr, &size);
    pthread_attr_destroy(&attr);
    // pthread_attr_getstack gives the lowest address of the stack, while the guard takes the top,
    // from which the stack grows down, hence addr plus size. The limits are cleared again after
    // the check so that later tests run without them.
    Global::set_stack_limits(static_cast<char*>(addr) + size, size);
    EXPECT_THROW(scmp(a, b), Global::Erreur);
    Global::set_stack_limits(nullptr, 0);
}

TEST_F(ValeurTest, ProvisionalHandlerEndsTheProgram) {
    // In this style gtest starts the test program anew for the child process. The exit and the
    // changed flags stay in that child, and the parent checks the exit code and the text on
    // stderr.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Valeur::init();
            Global::abort_on_error = false;
            Global::silent_error = true;
            Valeur::raise_error("early");
        },
        testing::ExitedWithCode(1), "pre-init current_error_handler");
}

TEST(GlobalStartUp, FirstLineAndVersionRegistry) {
    testing::internal::CaptureStdout();
    Global::init();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\n(* VYR: Start of initializations *)\n");
    EXPECT_EQ(Global::versions().find("global.cpp"),
              (std::pair<std::string, std::string>{"1.9", "2014-02-27 09:21:01"}));

    // Markers go by position; a later registration hides the earlier one.
    Global::register_version("$RCSfile: x.ml,v $", "$Revision: 2.3 $", "$Date: d1 $");
    Global::register_version("$RCSfile: x.ml,v $", "$Revision: 2.4 $", "$Date: d2 $");
    EXPECT_EQ(Global::versions().find("x.ml"), (std::pair<std::string, std::string>{"2.4", "d2"}));
    // Each row leaves out the value of one header, first the file name, then the revision, then
    // the date, and any one of them is enough to make the registration throw.
    const char* short_headers[][3] = {
        {"$RCSfile: $", "$Revision: 1 $", "$Date: d $"},
        {"$RCSfile: y,v $", "$Revision: $", "$Date: d $"},
        {"$RCSfile: y,v $", "$Revision: 1 $", "$Date: "},
    };
    for (const auto& h : short_headers) EXPECT_THROW(Global::register_version(h[0], h[1], h[2]), Global::Failure) << h[0];
}

TEST(GlobalStartUp, ParameterTableRowsAndDefaults) {
    // Rows are found by name, in name order, each name once.
    const auto& rows = Global::parameters();
    ASSERT_FALSE(rows.empty());
    for (size_t i = 0; i < rows.size(); ++i) {
        // find_parameter must return the row inside the table itself, as the addresses are
        // compared. The strict order of neighbouring names below also rules out duplicates.
        EXPECT_EQ(Global::find_parameter(rows[i].name), &rows[i]) << rows[i].name;
        if (i > 0) {
            EXPECT_LT(std::string(rows[i - 1].name), std::string(rows[i].name));
        }
    }

    // The start-up writes every default back.
    Global::match_random = 2;
    // The values assigned here all differ from the defaults, so a parameter that Global::init left
    // alone would show up below.
    Global::opt_ac = false;
    Global::trace_opt = true;
    Global::exit_on_error = true;
    testing::internal::CaptureStdout();
    Global::init();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Global::match_random, 0);
    EXPECT_TRUE(Global::opt_ac);
    EXPECT_FALSE(Global::trace_opt);
    EXPECT_FALSE(Global::exit_on_error);
}
