// The consumers of neighbourhoods against the builtins they stand for: the
// function values recognised (the builtins themselves, before any
// argument, with the number of values they take before the sequence), and
// each consumer's answer over a few values against the builtin applied to
// the sequence of the same values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coll/neighbour_consumers.h"
#include "coll/seq.h"
#include "core/environnement.h"
#include "core/printer.h"
#include "system_test_support.h"

namespace {

namespace N = Neighbour_consumers;

Value global(const char* name) { return Environnement::get_var(name); }

class NeighbourConsumersTest : public ::testing::Test {
protected:
    void SetUp() override { SystemTest::start_once(); }
};

TEST_F(NeighbourConsumersTest, TheBuiltinsThemselvesAreRecognised) {
    EXPECT_EQ(N::consumer(global("fold"), 2), N::Fold);
    EXPECT_EQ(N::consumer(global("count"), 1), N::Count);
    EXPECT_EQ(N::consumer(global("member"), 1), N::Member);
    EXPECT_EQ(N::consumer(global("size"), 0), N::Size);
    EXPECT_TRUE(N::producer(global("neighbors")));
    // Another number of values before the sequence, another builtin, a
    // builtin given an argument already, a value that is no function.
    EXPECT_LT(N::consumer(global("fold"), 1), 0);
    EXPECT_LT(N::consumer(global("count"), 0), 0);
    EXPECT_LT(N::consumer(global("fold_indexed"), 2), 0);
    EXPECT_LT(N::consumer(global("map"), 1), 0);
    EXPECT_LT(N::consumer(global("fold").as_funct()->call(global("max")), 1), 0);
    EXPECT_LT(N::consumer(Value::of_int(3), 1), 0);
    EXPECT_FALSE(N::producer(global("neighborspos")));
    EXPECT_FALSE(N::producer(global("fold")));
}

// The consumer's answer, or its error, beside the builtin's on the sequence.
std::string answer(Value f, std::vector<Value> lead, const std::vector<Value>& values, bool consumed) {
    try {
        if (consumed) {
            Rule_code::Neighbourhood nb;
            for (const Value& v : values) nb.push(&v);
            Value out;
            const int which = N::consumer(f, lead.size());
            if (which < 0 || !N::consume(which, lead.data(), nb, out)) return "not served";
            return Printer::prsvalue2(out);
        }
        lead.push_back(Seq::make(values));
        return Printer::prsvalue2(f.as_funct()->apply_n(lead.data(), static_cast<int>(lead.size())));
    } catch (const Global::Erreur& e) {
        return "error " + e.msg;
    }
}

TEST_F(NeighbourConsumersTest, EachConsumerAnswersAsTheBuiltinOnTheSequence) {
    const Value i1 = Value::of_int(1), i2 = Value::of_int(2), i3 = Value::of_int(3);
    const Value f15 = Value::of_float(1.5), f1 = Value::of_float(1.0);
    const Value s = Value::string("a");
    struct Case {
        const char* what;
        const char* builtin;
        std::vector<Value> lead, values;
    };
    const Case cases[] = {
        {"a fold of ints", "fold", {global("+"), Value::of_int(10)}, {i1, i2, i3}},
        {"a fold from the last value", "fold", {global("-"), Value::of_int(0)}, {i1, i2, i3}},
        {"a fold of floats and ints", "fold", {global("+"), f15}, {i1, f15, i3}},
        {"a fold into a string", "fold", {global("+"), s}, {i1, i2}},
        {"a fold that fails", "fold", {global("/"), Value::of_int(7)}, {i1, Value::of_int(0), i3}},
        {"a fold of nothing", "fold", {global("+"), s}, {}},
        {"a count of ints", "count", {i1}, {i1, i2, i1, i3}},
        {"a count of a float among ints", "count", {f1}, {i1, f1, i2}},
        {"a member", "member", {i3}, {i1, i2, i3}},
        {"no member", "member", {s}, {i1, i2, i3}},
        {"a size", "size", {}, {i1, s, f15}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(answer(global(c.builtin), c.lead, c.values, true), answer(global(c.builtin), c.lead, c.values, false))
            << c.what;
    // A fold of a value that is no function is the builtin's dispatch
    // failure, which the consumer leaves to it.
    EXPECT_EQ(answer(global("fold"), {i1, i2}, {i3}, true), "not served");
}

}  // namespace
