// The coefficient algebra of directed chains and the sums and products that
// use it, on the cases a script cannot reach: an undefined value is never
// a chain's coefficient through the builtins, since map and the
// transformations drop such cells, but the algebra must still treat one as
// a missing term.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cells/core_dchain.h"
#include "cells/dchain.h"
#include "core/printer.h"
#include "system_test_support.h"

namespace {

class DchainAlgebra : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SystemTest::start_once(); }
};

Value id(const Value& y) { return y; }

std::string text(const std::optional<Value>& v) { return v ? Printer::plain_text(*v) : "(none)"; }

// A chain on one vertex's complex binding it to each coefficient given.
Value chain_of(const Core_dchain::DcellP& c, const Value& v) {
    return Dchain::make(Core_dchain::singelton(c->cpx, c->uid, v));
}

TEST_F(DchainAlgebra, CoefficientSums) {
    Value why = Value::undef("why"), other = Value::undef("other");
    struct Case {
        Value x, y;
        std::string sum, difference;
    } cases[] = {
        {why, other, "(none)", "(none)"},
        {why, Value::of_int(3), "3", "-3"},
        {Value::of_int(3), why, "3", "3"},
        {Value::of_int(1), Value::of_int(-1), "0", "2"},
        {Value::of_int(1073741823), Value::of_int(1), "-1073741824", "1073741822"},
        {Value::of_float(1.5), Value::of_float(2.25), "3.75", "-0.75"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text(Dchain::add_vyrval(id, 0, c.x, c.y)), c.sum) << text(c.x) << " + " << text(c.y);
        EXPECT_EQ(text(Dchain::add_vyrval(Dchain::minus_vyrval, 0, c.x, c.y)), c.difference)
            << text(c.x) << " - " << text(c.y);
    }
}

TEST_F(DchainAlgebra, Negations) {
    EXPECT_EQ(Printer::plain_text(Dchain::minus_vyrval(Value::of_int(5))), "-5");
    EXPECT_EQ(Printer::plain_text(Dchain::minus_vyrval(Value::of_float(0.5))), "-0.5");
    Value u = Dchain::minus_vyrval(Value::undef("kept"));
    ASSERT_TRUE(u.is_undef());
    EXPECT_EQ(u.as_bytes(), "kept");
    // Any other value becomes the combination holding it once, negatively.
    Value g = Dchain::minus_vyrval(Value::string("s"));
    EXPECT_TRUE(Valeur::is_gab(g));
    Value back = Dchain::minus_vyrval(g);
    EXPECT_TRUE(Valeur::is_gab(back));
    EXPECT_NE(Printer::plain_text(back), Printer::plain_text(g));
    EXPECT_EQ(Printer::plain_text(Dchain::minus_vyrval(back)), Printer::plain_text(g));
}

TEST_F(DchainAlgebra, ChainsWithUndefinedCoefficients) {
    Core_dchain::DcellP c = Core_dchain::new_vertex();
    Value u = chain_of(c, Value::undef("why"));
    Value three = chain_of(c, Value::of_int(3));
    auto size = [](const Value& ch) { return Core_dchain::size(Core_dchain::of_chain(ch.as_coll())); };
    auto coef = [&](const Value& ch) { return Printer::plain_text(Core_dchain::find(Core_dchain::of_chain(ch.as_coll()), c->uid)); };
    // {c: undef} + {c: undef} drops c; with 3 on either side c keeps 3.
    EXPECT_EQ(size(Dchain::add_dchain_dchain(u.as_coll(), u.as_coll())), 0);
    EXPECT_EQ(coef(Dchain::add_dchain_dchain(u.as_coll(), three.as_coll())), "3");
    EXPECT_EQ(coef(Dchain::add_dchain_dchain(three.as_coll(), u.as_coll())), "3");
    EXPECT_EQ(coef(Dchain::sub_dchain_dchain(u.as_coll(), three.as_coll())), "-3");
    // A product keeps an undefined coefficient as it is, and every cell.
    Value neg = Dchain::mult_int_dchain(-1, u.as_coll());
    ASSERT_EQ(size(neg), 1);
    EXPECT_TRUE(Core_dchain::find(Core_dchain::of_chain(neg.as_coll()), c->uid).is_undef());
    EXPECT_EQ(size(Dchain::mult_int_dchain(0, three.as_coll())), 0);
    EXPECT_EQ(Core_dchain::of_chain(Dchain::mult_int_dchain(0, three.as_coll()).as_coll()).cpx, c->cpx);
}

}  // namespace
