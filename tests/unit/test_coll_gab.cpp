// The gab module, called directly: signed counts through the arithmetic,
// the conversions to and from sets and bags, the traversals and printers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coll/bag.h"
#include "coll/core_gab.h"
#include "coll/gab.h"
#include "coll/mset.h"
#include "coll/printer_gab.h"
#include "coll/seq.h"
#include "coll/type_gab.h"
#include "core/global.h"
#include "core/printer.h"
#include "core/type.h"

#include "coll_tree_test_support.h"

namespace {

using GabTest = Coll_tree_test::Test;
using namespace Coll_tree_test;

// The expected texts below list the terms in the order a, b, c.
const Value a = Value::symbol("a"), b = Value::symbol("b"), c = Value::symbol("c");

// The combination of the (count, value) terms.
Value gab(std::initializer_list<std::pair<int, Value>> terms) {
    // Each value becomes a gab of count 1, is scaled by n and added to the sum. Repeated values
    // therefore add up, and terms that cancel disappear. In printed form the count precedes the
    // value: {2, I(1)} shows as 2.1.
    Value g = Gab::empty();
    for (const auto& [n, v] : terms) g = Gab::add_gab_gab(R(g), R(Gab::mult_int_gab(n, R(Gab::gabify_any(v)))));
    return g;
}

TEST_F(GabTest, TheDescriptorAndPrinters) {
    Type::TypeDescriptor* t = Type_gab::gab();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, "'gab");
    EXPECT_TRUE(t->concrete);
    EXPECT_TRUE(Type::is_subtype(Type::type_monoidal(), t));
    EXPECT_TRUE(t->empty().identical(Gab::empty()));
    EXPECT_EQ(reason(t->pospred.as_funct()->call(I(0))), "dummy for empty field in type descriptor 'gab");
    EXPECT_EQ(plain(gab({{2, I(1)}, {-1, I(5)}})), "(2.1, -1.5):'gab");
    EXPECT_EQ(plain(Gab::empty()), "():'gab");
    EXPECT_EQ(Printer::prsvalue2(gab({{2, I(1)}, {-1, I(5)}})), "(2.1, -1.5):'gab");
    Value id = Valeur::fun_1([](const Value& x) { return x; });
    std::string s;
    // The printer writes the values without their counts: 3 and -2 leave no trace in the text,
    // only 1 and 2 between the separators.
    Printer_gab::upobval1_outBuffer_string_string_string_funct_gab(s, "{", "|", "}", id.as_funct(),
                                                                   R(gab({{3, I(1)}, {-2, I(2)}})));
    EXPECT_EQ(s, "{ 1|2 }");
}

TEST_F(GabTest, CountsReachingZeroLeave) {
    // Two additions bring the count to 2 and two subtractions bring it to 0, where the term must
    // vanish rather than stay as "0.`a". Subtracting from a gab that lacks the value starts at -1.
    Value twice = Gab::add_gab_any(R(Gab::add_gab_any(R(Gab::empty()), a)), a);
    Value gone = Gab::sub_gab_any(R(Gab::sub_gab_any(R(twice), a)), a);
    EXPECT_EQ(plain(gone), "():'gab");
    EXPECT_TRUE(Gab::empty_gab(R(gone)).as_bool());
    EXPECT_EQ(plain(Gab::sub_gab_any(R(Gab::empty()), I(7))), "(-1.7):'gab");
    // Taking the tail always subtracts one, so a negative count moves away from zero: -1 becomes
    // -2, while 1 becomes 0 and leaves.
    EXPECT_EQ(plain(Gab::tl_gab(R(gab({{-1, a}})))), "(-2.`a):'gab");
    EXPECT_EQ(plain(Gab::tl_gab(R(gab({{1, a}})))), "():'gab");
    EXPECT_EQ(plain(Gab::hd_gab(R(gab({{-3, a}, {1, b}})))), "`a");
    EXPECT_EQ(reason(Gab::hd_gab(R(Gab::empty()))), "hd on empty gab");
    EXPECT_EQ(reason(Gab::tl_gab(R(Gab::empty()))), "tl on empty gab");
    Value zero_sum = gab({{2, a}, {-2, b}});
    // The size is the sum of the signed counts, here 2 - 2 = 0, whereas emptiness asks whether
    // there are terms. A size of 0 therefore doesn't mean empty, and the truth value follows the
    // terms.
    EXPECT_EQ(Gab::size_gab(R(zero_sum)).as_int(), 0);
    EXPECT_FALSE(Gab::empty_gab(R(zero_sum)).as_bool());
    EXPECT_TRUE(Gab::val2bool_gab(R(zero_sum)).as_bool());
    EXPECT_EQ(Gab::take_gab_any(R(zero_sum), b).as_int(), -2);
    EXPECT_EQ(Gab::count_any_gab(c, R(zero_sum)).as_int(), 0);
    EXPECT_TRUE(Gab::member_any_gab(a, R(zero_sum)).as_bool());
}

TEST_F(GabTest, Arithmetic) {
    // In these rows, inter keeps the count nearer zero when the signs agree and nothing when they
    // differ. diff ignores a value found only on the right, where sub gives it a negative count. A
    // remainder takes the sign of the count, not of the divisor: 5 and -7 modulo -3 give 2 and -1,
    // and 4 modulo 2 leaves no term.
    struct Case {
        Value got;
        const char* want;
    } cases[] = {
        {Gab::inter_gab_gab(R(gab({{3, a}})), R(gab({{5, a}}))), "(3.`a):'gab"},
        {Gab::inter_gab_gab(R(gab({{-3, a}})), R(gab({{-5, a}}))), "(-3.`a):'gab"},
        {Gab::inter_gab_gab(R(gab({{3, a}})), R(gab({{-5, a}}))), "():'gab"},
        {Gab::diff_gab_gab(R(gab({{1, a}})), R(gab({{1, a}, {2, b}}))), "():'gab"},
        {Gab::sub_gab_gab(R(gab({{1, a}})), R(gab({{1, a}, {2, b}}))), "(-2.`b):'gab"},
        {Gab::diff_gab_gab(R(gab({{3, a}, {1, c}})), R(gab({{1, a}}))), "(2.`a, 1.`c):'gab"},
        {Gab::modulo_gab_int(R(gab({{5, a}, {-3, b}, {4, c}})), 2), "(1.`a, -1.`b):'gab"},
        {Gab::modulo_gab_int(R(gab({{5, a}, {-7, b}})), -3), "(2.`a, -1.`b):'gab"},
        {Gab::mult_int_gab(-2, R(gab({{5, a}, {-3, b}}))), "(-10.`a, 6.`b):'gab"},
        {Gab::mult_int_gab(0, R(gab({{5, a}}))), "():'gab"},
        {Gab::add_gab_gab(R(gab({{2, a}, {1, b}})), R(gab({{-2, a}, {1, c}}))), "(1.`b, 1.`c):'gab"},
        {Gab::iota_int_gab(3, R(Gab::empty())), "(1.0, 1.1, 1.2):'gab"},
        {Gab::extension_gab({Valeur::make_seqarr(Kind::Array, {I(0), a}, nullptr)}), "():'gab"},
        {Gab::extension_gab({Valeur::make_seqarr(Kind::Array, {I(2), a}, nullptr),
                             Valeur::make_seqarr(Kind::Array, {I(-2), a}, nullptr)}),
         "():'gab"},
        {Gab::extension_gab({Valeur::make_seqarr(Kind::Array, {I(3), a}, nullptr)}), "(3.`a):'gab"},
    };
    for (const Case& k : cases) EXPECT_EQ(plain(k.got), k.want);
    // A zero divisor is reported as the reason of the result, while the refusals checked next are
    // thrown errors.
    EXPECT_EQ(reason(Gab::modulo_gab_int(R(gab({{5, a}})), 0)), "mod: div by zero");
    EXPECT_EQ(error_of([] { Gab::iota_int_gab(0, R(Gab::empty())); }), "iota_gab with a negative argument");
    EXPECT_EQ(error_of([] { Gab::extension_gab({I(1)}); }), "Internal Error: extension: add_elem in extension_gab");
    // A count never wraps to a value that would break the no-zero rule.
    Value big = gab({{1 << 29, a}});
    // Counts run from -2^30 to 2^30 - 1. Doubling 2^29 passes the upper end by one, but
    // multiplying it by -2 lands exactly on the lower end and is accepted.
    EXPECT_EQ(error_of([&] { Gab::mult_int_gab(2, R(big)); }), "Gab: count overflow");
    EXPECT_EQ(error_of([&] { Gab::mult_int_gab(-2, R(big)); }), "(no error)");
    EXPECT_EQ(error_of([&] { Gab::add_gab_gab(R(big), R(big)); }), "Gab: count overflow");
    // Each count fits by itself; only their sum, 2^30, is too large, so the error comes from size
    // and not from the addition.
    EXPECT_EQ(error_of([&] { Gab::size_gab(R(Gab::add_gab_gab(R(big), R(gab({{1 << 29, b}}))))); }),
              "Gab: size overflow");
    // The order: counts first (1 against 2), then values.
    EXPECT_LT(Core_gab::compareVyrVal_gab_gab(R(gab({{1, b}})), R(gab({{2, a}}))).as_int(), 0);
    EXPECT_EQ(Core_gab::compareVyrVal_gab_gab(R(gab({{1, b}, {2, a}})), R(gab({{2, a}, {1, b}}))).as_int(), 0);
    // The two extreme counts lie 2^31 - 1 apart, more than a count can hold, so a comparison by a
    // difference kept in that range would get the sign wrong.
    Value low = gab({{-(1 << 30), a}}), high = gab({{(1 << 30) - 1, a}});
    EXPECT_LT(Core_gab::compareVyrVal_gab_gab(R(low), R(high)).as_int(), 0);
    EXPECT_GT(Core_gab::compareVyrVal_gab_gab(R(high), R(low)).as_int(), 0);
}

TEST_F(GabTest, Conversions) {
    auto seq = [](std::vector<Value> v) { return Seq::make(std::move(v)); };
    EXPECT_EQ(plain(Gab::gabify_seq(R(seq({I(1), I(2), I(1)})))), "(2.1, 1.2):'gab");
    // A bag has no negative counts, so the conversion takes the magnitude: -2 becomes 2. The set
    // below keeps each value once, whatever its count or sign.
    EXPECT_EQ(plain(Gab::bagify_gab(R(gab({{-2, a}})))), "(2.`a):'bag");
    Value s = Gab::setify_gab(R(gab({{-2, a}, {1, b}})));
    EXPECT_EQ(plain(s), "(`a, `b):'set");
    EXPECT_EQ(Mset::size_set(R(s)).as_int(), 2);
    EXPECT_EQ(plain(Gab::gabify_set(R(s))), "(1.`a, 1.`b):'gab");
    EXPECT_EQ(plain(Gab::gabify_bag(R(Bag::mult_int_any(3, a)))), "(3.`a):'gab");
    EXPECT_EQ(plain(Gab::gabify_undef("")), "():'gab");
    EXPECT_EQ(plain(Gab::gabify_any(I(4))), "(1.4):'gab");
    // Gives one element per distinct value, not per count: -2 and 3 each yield a single element.
    // The neighbors are likewise the other values, without counts.
    EXPECT_EQ(plain(Gab::sequify_gab(R(gab({{-2, a}, {3, b}})))), "(`a, `b):'seq");
    EXPECT_EQ(plain(Gab::neighbors_gab_any(R(gab({{-2, a}, {3, b}, {1, c}})), b)), "(`a, `c):'seq");
    EXPECT_EQ(reason(Gab::neighbors_gab_any(R(gab({{1, a}})), b)), "neighbors (gab): undefined neighbor");
    // The conversions keep the tree's shape.
    Value g = gab({{1, I(1)}, {1, I(2)}, {-1, I(3)}});
    const auto& gt = Core_gab::of(R(g));
    const Value as_bag = Gab::bagify_gab(R(g));
    const auto& bt = Core_bag::of(R(as_bag));
    // Only the root's count and the height are compared. The root has count 1 or -1, which the bag
    // holds as a magnitude.
    EXPECT_EQ(gt->k.as_int(), bt->k.as_int());
    EXPECT_EQ(gt->h, bt->h);
    Value sh = Gab::shape_gab(R(gab({{2, a}, {1, b}})));
    // The argument must have as many elements as the size, 2 + 1 = 3, not as many as there are
    // distinct values. Equal elements are merged again, so 1, 1, 2 gives 2.1 and 1.2.
    EXPECT_EQ(plain(sh.as_funct()->call(seq({I(1), I(1), I(2)}))), "(2.1, 1.2):'gab");
    EXPECT_EQ(error_of([&] { sh.as_funct()->call(seq({I(1)})); }),
              "shape (gab) : argument is not of the same size of the original");
    EXPECT_EQ(error_of([&] { sh.as_funct()->call(I(1)); }), "shape (gab) : a sequence as argument is required");
    // One level of flattening, scaled by the counts.
    Value inner = gab({{2, a}, {-1, b}});
    // The outer gab holds the inner one three times and a plain `b once. Flattening gives 3 * 2 =
    // 6 for `a and 3 * -1 + 1 = -2 for `b.
    Value outer = Gab::add_gab_gab(R(Gab::mult_int_gab(3, R(Gab::gabify_any(inner)))), R(gab({{1, b}})));
    EXPECT_EQ(plain(Gab::flatten_gab(R(outer))), "(6.`a, -2.`b):'gab");
}

TEST_F(GabTest, Functions) {
    Value zero = Valeur::fun_1([](const Value&) { return I(0); });
    // Each distinct value contributes one to the result whatever its count, hence 2 and not 3 - 7
    // = -4.
    EXPECT_EQ(plain(Gab::map_funct_gab(zero.as_funct(), R(gab({{3, a}, {-7, b}})))), "(2.0):'gab");
    std::vector<std::string> seen;
    Value pair = Valeur::fun_2([&seen](const Value& v, const Value& n) {
        seen.push_back(plain(v) + "/" + plain(n));
        return v;
    });
    // The log pins down the order of the calls, which differs between builtins: mapindexed meets
    // `b before `a, and iterindexed goes the other way.
    Gab::mapindexed_funct_gab(pair.as_funct(), R(gab({{3, a}, {-7, b}})));
    EXPECT_EQ(seen, (std::vector<std::string>{"`b/-7", "`a/3"}));
    seen.clear();
    EXPECT_EQ(reason(Gab::iterindexed_funct_gab(pair.as_funct(), R(gab({{3, a}, {-7, b}})))), "iter gab");
    EXPECT_EQ(seen, (std::vector<std::string>{"`a/3", "`b/-7"}));
    Value yes = Valeur::fun_1([](const Value&) { return Valeur::vtrue; });
    EXPECT_EQ(plain(Gab::filter_funct_gab(yes.as_funct(), R(gab({{3, a}, {-7, b}})))), "(3.`a, -7.`b):'gab");
    // Both parts of an empty gab are empty, and equal parts merge into one element of count 2.
    // With a term present, the parts differ and each has count 1.
    EXPECT_EQ(plain(Gab::partition_funct_gab(yes.as_funct(), R(Gab::empty()))), "(2.():'gab):'gab");
    EXPECT_EQ(plain(Gab::partition_funct_gab(yes.as_funct(), R(gab({{-1, a}})))),
              "(1.():'gab, 1.(-1.`a):'gab):'gab");
    Value triple = Valeur::fun_3([](const Value& v, const Value& n, const Value& acc) {
        return Seq::cons_any_seq(Seq::make({v, n}), acc.as_coll());
    });
    // Each step puts its pair at the front, so `a standing first in the result shows that the fold
    // visited `b before it.
    EXPECT_EQ(plain(Gab::foldindexed_funct_any_gab(triple.as_funct(), Seq::empty(), R(gab({{3, a}, {-7, b}})))),
              "((`a, 3):'seq, (`b, -7):'seq):'seq");
    Value first = Valeur::fun_2([](const Value&, const Value&) { return Valeur::vtrue; });
    // The relation always holds, so there is one class. It contains each value with count 1; the
    // original 3 and -7 are not carried over.
    EXPECT_EQ(plain(Gab::partitioneq_funct_gab(first.as_funct(), R(gab({{3, a}, {-7, b}})))),
              "(1.(1.`a, 1.`b):'gab):'gab");
    // The draw is random, so only membership among the values can be checked, over ten draws.
    for (int k = 0; k < 10; ++k)
        EXPECT_TRUE(Gab::member_any_gab(Gab::random_gab(R(gab({{3, a}, {-7, b}}))), R(gab({{1, a}, {1, b}})))
                        .as_bool());
    EXPECT_EQ(reason(Gab::random_gab(R(Gab::empty()))), "random: bad argument: empty gab");
}

}  // namespace
