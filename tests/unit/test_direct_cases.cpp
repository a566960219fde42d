// The implementations on machine values that the evaluator's nodes call
// without a function's own application: each gives what applying the
// function gives.  The equalities of the value order on two ints, and the
// case that a bool selects in a builtin of one value.
#include <gtest/gtest.h>

#include <string>

#include "builtins/dispatch.h"
#include "core/dispatch_sig.h"
#include "core/environnement.h"
#include "core/printer.h"
#include "core/scalar.h"
#include "system_test_support.h"

namespace {

class DirectCasesTest : public ::testing::Test {
protected:
    void SetUp() override { SystemTest::start_once(); }
};

TEST_F(DirectCasesTest, EqualitiesOnTwoInts) {
    const int32_t ints[] = {0, 1, -1, 2, 1000, Scalar::kMaxInt, Scalar::kMinInt};
    for (const char* name : {"'==", "'equal", "'!=", "'notequal"}) {
        Funct* f = Environnement::get_var(name).as_funct();
        IntBinary on_ints = f->on_two_ints();
        ASSERT_NE(on_ints, nullptr) << name;
        for (int32_t a : ints)
            for (int32_t b : ints)
                EXPECT_EQ(Printer::prsvalue2(on_ints(a, b)),
                          Printer::prsvalue2(f->call_then(Value::of_int(a), Value::of_int(b))))
                    << name << " " << a << " " << b;
        // Given one argument, it has none.
        EXPECT_EQ(f->call(Value::of_int(1)).as_funct()->on_two_ints(), nullptr) << name;
    }
}

TEST_F(DirectCasesTest, TheBoolCaseOfABuiltinOfOneValue) {
    const Kind bools[1] = {Kind::Bool};
    int with = 0;
    for (int i = 0; i < Dispatch_sig::kBuiltinCount; ++i) {
        const Dispatch::Builtin& b = Dispatch::builtin(i);
        if (b.cases.empty()) continue;
        if (b.arity != 1 || b.host[0] != Dispatch::HostWord::None) {
            EXPECT_EQ(b.bool_fn, nullptr) << b.name;
            continue;
        }
        const int c = Dispatch::select_case(b, bools);
        EXPECT_EQ(b.bool_fn, c >= 0 ? b.cases[static_cast<size_t>(c)].bool_fn : nullptr) << b.name;
        if (!b.bool_fn) continue;
        ++with;
        Value f = Dispatch::function_value(b);
        EXPECT_EQ(f.as_funct()->on_bool(), b.bool_fn) << b.name;
        // random(b) draws anew at each call.
        if (b.name == "random") continue;
        for (bool x : {true, false})
            EXPECT_EQ(Printer::prsvalue2(b.bool_fn(x)), Printer::prsvalue2(f.as_funct()->call(Valeur::of_bool(x))))
                << b.name << " " << x;
    }
    EXPECT_GT(with, 0);
    EXPECT_NE(Dispatch::find_builtin("val2bool")->bool_fn, nullptr);
}

}  // namespace
