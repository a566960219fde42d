// The one-pass folds of literal chains against the nested calls they stand
// for: for operands of every kind, the same value, typed the same, the same
// object where the nested calls give an operand back, and the same error.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "builtins/dispatch.h"
#include "coll/marray.h"
#include "coll/seq.h"
#include "core/global.h"
#include "core/printer.h"
#include "front/init.h"
#include "vm/compile.h"

namespace {

class ChainTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::fflush(stdout);
        testing::internal::CaptureStdout();  // the start-up's progress comments
        Init::init_core();
        testing::internal::GetCapturedStdout();
    }
};

Value I(int n) { return Value::of_int(n); }
Value Si(std::vector<int> l) {
    std::vector<Value> v;
    for (int x : l) v.push_back(I(x));
    return Seq::make(std::move(v));
}
Value Ai(std::vector<int> l) {
    std::vector<Value> v;
    for (int x : l) v.push_back(I(x));
    return Marray::make(std::move(v));
}

// One operand of each shape the rules of join and cons tell apart.
std::vector<Value> operands() {
    return {
        I(1),
        Value(),
        Value::undef("why"),
        Value::string("a"),
        Si({2, 3}),
        Si({}),
        Ai({4}),
        Dispatch::bi_setify(Si({5, 6})),
        Dispatch::bi_bagify(Si({7, 7})),
        Dispatch::bi_gabify(Si({8})),
        Dispatch::bi_ringify(Si({9, 10})),
    };
}

// What a computation gives: its formatted value, or its error.
struct Outcome {
    Value v;
    std::string text;
};
Outcome outcome(const std::function<Value()>& f) {
    try {
        Value v = f();
        return {v, Printer::prsvalue2(v)};
    } catch (const Global::Erreur& e) {
        return {Value(), "error: " + e.msg};
    }
}

// Which operand the result is, as an object; -1 for none.
int which(const Value& r, const std::vector<Value>& ops) {
    if (!r.is_collection()) return -1;
    for (size_t i = 0; i < ops.size(); ++i)
        if (ops[i].is_collection() && ops[i].as_coll() == r.as_coll()) return static_cast<int>(i);
    return -1;
}

using Call = Value (*)(const Value&, const Value&);
using Fold = Value (*)(std::vector<Value>&);

// Every chain of two and three of the operands, nested against folded.
void expect_right_folds(Call call, Fold fold) {
    const std::vector<Value> all = operands();
    std::vector<std::vector<Value>> chains;
    for (const Value& x : all)
        for (const Value& y : all) {
            chains.push_back({x, y});
            for (const Value& z : all) chains.push_back({x, y, z});
        }
    for (const std::vector<Value>& ops : chains) {
        Outcome nested = outcome([&] {
            Value acc = ops.back();
            for (size_t i = ops.size() - 1; i-- > 0;) acc = call(ops[i], acc);
            return acc;
        });
        Outcome folded = outcome([&] {
            std::vector<Value> xs = ops;
            return fold(xs);
        });
        std::string where;
        for (const Value& o : ops) where += Printer::prsvalue2(o) + "; ";
        EXPECT_EQ(folded.text, nested.text) << where;
        EXPECT_EQ(which(folded.v, ops), which(nested.v, ops)) << where;
    }
}

TEST_F(ChainTest, JoinChainIsTheNestedJoins) { expect_right_folds(&Dispatch::bi_join, &Seq::join_chain); }

TEST_F(ChainTest, ConsChainIsTheNestedConses) { expect_right_folds(&Dispatch::bi_cons, &Seq::cons_chain); }

// A sequence of its own, so that a step may change it.
Value own_copy(const Value& v) {
    if (!Valeur::is_seq(v)) return v;
    return Seq::make(Seq::elements(v.as_coll()).to_vector(), v.as_coll()->coll_type);
}

TEST_F(ChainTest, JoinStepsAreTheNestedJoins) {
    const std::vector<Value> all = operands();
    for (const Value& x : all)
        for (const Value& y : all)
            for (const Value& z : all) {
                const std::string before = Printer::prsvalue2(x);
                Outcome nested = outcome([&] { return Dispatch::bi_join(Dispatch::bi_join(x, y), z); });
                for (bool owned : {true, false}) {
                    Outcome stepped = outcome([&] {
                        Value acc = owned ? own_copy(x) : x;
                        Seq::join_step(acc, y);
                        Seq::join_step(acc, z);
                        return acc;
                    });
                    std::string where = before + "; " + Printer::prsvalue2(y) + "; " + Printer::prsvalue2(z);
                    EXPECT_EQ(stepped.text, nested.text) << where << (owned ? " (owned)" : " (shared)");
                    // A first operand held elsewhere is never changed.
                    EXPECT_EQ(Printer::prsvalue2(x), before) << where;
                }
            }
}

TEST_F(ChainTest, EndconsStepChangesOnlyAnArrayNothingElseHolds) {
    // Held only by acc: extended in place.
    Value acc = Ai({1});
    CollRecord* own = acc.as_coll();
    Marray::endcons_step(acc, I(2));
    EXPECT_EQ(acc.as_coll(), own);
    EXPECT_EQ(Printer::prsvalue2(acc), Printer::prsvalue2(Ai({1, 2})));
    // Held elsewhere too, as a record or as contents: a new array, the
    // other holder's unchanged.
    Value kept = acc;
    Marray::endcons_step(acc, I(3));
    EXPECT_NE(acc.as_coll(), kept.as_coll());
    EXPECT_EQ(Printer::prsvalue2(kept), Printer::prsvalue2(Ai({1, 2})));
    EXPECT_EQ(Printer::prsvalue2(acc), Printer::prsvalue2(Ai({1, 2, 3})));
    Value sharing = Value::coll(Kind::Array, new CollRecord(acc.as_coll()->contents, acc.as_coll()->coll_type));
    Marray::endcons_step(acc, I(4));
    EXPECT_EQ(Printer::prsvalue2(sharing), Printer::prsvalue2(Ai({1, 2, 3})));
    EXPECT_EQ(Printer::prsvalue2(acc), Printer::prsvalue2(Ai({1, 2, 3, 4})));
    // Anything but an array: endcons's own answer, its error included.
    for (const Value& x : operands()) {
        if (Valeur::is_array(x)) continue;
        Value step = x;
        Outcome got = outcome([&] {
            Marray::endcons_step(step, I(0));
            return step;
        });
        EXPECT_EQ(got.text, outcome([&] { return Dispatch::bi_endcons(x, I(0)); }).text) << Printer::prsvalue2(x);
    }
}

// A step over a value read from a variable: the variable lets go of a
// sequence only it and the read hold, and gets it back when the step fails.
TEST_F(ChainTest, StepOverAVariableTakesTheSequenceOnlyWhenNothingElseHoldsIt) {
    Value held = Si({1, 2});
    CollRecord* own = held.as_coll();
    Value acc = held;
    Compile::step_held(held, acc, I(3), &Seq::join_step);
    EXPECT_EQ(acc.as_coll(), own);
    EXPECT_TRUE(held.is_undef());
    EXPECT_EQ(Printer::prsvalue2(acc), Printer::prsvalue2(Si({1, 2, 3})));
    // Held by a third value, or its elements by another sequence: copied,
    // and the variable keeps its sequence.
    held = Si({1, 2});
    Value kept = held;
    acc = held;
    Compile::step_held(held, acc, I(3), &Seq::join_step);
    EXPECT_NE(acc.as_coll(), kept.as_coll());
    EXPECT_EQ(held.as_coll(), kept.as_coll());
    EXPECT_EQ(Printer::prsvalue2(kept), Printer::prsvalue2(Si({1, 2})));
    kept = Value();
    held = Si({4});
    Value sharing = Value::coll(Kind::Seq, new CollRecord(held.as_coll()->contents, held.as_coll()->coll_type));
    acc = held;
    Compile::step_held(held, acc, I(5), &Seq::join_step);
    EXPECT_EQ(Printer::prsvalue2(sharing), Printer::prsvalue2(Si({4})));
    EXPECT_EQ(Printer::prsvalue2(held), Printer::prsvalue2(Si({4})));
    EXPECT_EQ(Printer::prsvalue2(acc), Printer::prsvalue2(Si({4, 5})));
    // Another variable's value, or no sequence: the step's own answer.
    held = Si({6});
    acc = Si({6});
    Compile::step_held(held, acc, I(7), &Seq::join_step);
    EXPECT_EQ(Printer::prsvalue2(held), Printer::prsvalue2(Si({6})));
    EXPECT_EQ(Printer::prsvalue2(acc), Printer::prsvalue2(Si({6, 7})));
    held = I(1);
    acc = held;
    Compile::step_held(held, acc, I(2), &Seq::join_step);
    EXPECT_EQ(Printer::prsvalue2(acc), Printer::prsvalue2(Dispatch::bi_join(I(1), I(2))));
    // A failing step leaves the variable holding the sequence read.
    held = Si({8});
    own = held.as_coll();
    acc = held;
    auto failing = [](Value&, const Value&) { throw Global::Erreur("step"); };
    EXPECT_THROW(Compile::step_held(held, acc, I(9), failing), Global::Erreur);
    EXPECT_EQ(held.as_coll(), own);
    EXPECT_EQ(Printer::prsvalue2(held), Printer::prsvalue2(Si({8})));
}

}  // namespace
