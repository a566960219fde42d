// The bag module, called directly: multiplicities through every operation,
// the occurrence-wise and value-wise traversals, the chunks and the
// printers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coll/bag.h"
#include "coll/core_bag.h"
#include "coll/mset.h"
#include "coll/printer_bag.h"
#include "coll/seq.h"
#include "coll/type_bag.h"
#include "core/global.h"
#include "core/printer.h"
#include "core/type.h"

#include "coll_tree_test_support.h"

namespace {

using BagTest = Coll_tree_test::Test;
using namespace Coll_tree_test;

Value seq_of(std::initializer_list<int> l) {
    std::vector<Value> v;
    for (int x : l) v.push_back(I(x));
    return Seq::make(std::move(v));
}
// The bag of the ints, one occurrence each, inserted in order.
Value bag(std::initializer_list<int> l) { return Bag::bagify_seq(R(seq_of(l))); }

TEST_F(BagTest, TheDescriptorAndPrinters) {
    Type::TypeDescriptor* t = Type_bag::bag();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, "'bag");
    EXPECT_TRUE(t->concrete);
    EXPECT_FALSE(t->leibniz);
    EXPECT_TRUE(Type::is_subtype(Type::type_monoidal(), t));
    EXPECT_EQ(plain(t->empty()), "():'bag");
    // Each entry prints as multiplicity, dot, value, so 2.1 means two occurrences of 1 and not a
    // decimal number. Entries come in increasing order of value.
    EXPECT_EQ(plain(bag({1, 3, 1})), "(2.1, 1.3):'bag");
    EXPECT_EQ(formatted(bag({1, 3, 1})), "(2.1, 1.3):'bag");
    EXPECT_EQ(plain(Bag::mult_int_any(2, Value::string("a"))), "(2.a):'bag");
    // The element printers see every occurrence.
    Value id = Valeur::fun_1([](const Value& x) { return x; });
    std::string b;
    // The multiplicity is spread out before the element printer is called, so 1 with multiplicity
    // 2 appears twice. The blanks inside "< 1,1,2 >" come from the printer, not from the
    // delimiters passed.
    Printer_bag::upobval1_outBuffer_string_string_string_funct_bag(b, "<", ",", ">", id.as_funct(),
                                                                   R(bag({2, 1, 1})));
    EXPECT_EQ(b, "< 1,1,2 >");
    // A long bag breaks between entries.
    std::vector<Value> many;
    // Halving k gives the twenty values 1000 to 1019, each twice, which is too much text for one
    // line.
    for (int k = 0; k < 40; ++k) many.push_back(I(1000 + k / 2));
    std::string f = formatted(Bag::bagify_seq(R(Seq::make(many))));
    EXPECT_NE(f.find('\n'), std::string::npos);
    // The sixteen characters end at the second comma, so the check does not depend on whether a
    // blank or a line break follows.
    EXPECT_EQ(f.substr(0, 16), "(2.1000, 2.1001,");
}

TEST_F(BagTest, MultiplicitiesThroughTheOperations) {
    Value one = bag({1});
    Value two = Bag::cons_any_bag(I(1), R(one));
    EXPECT_EQ(plain(two), "(2.1):'bag");
    EXPECT_EQ(Bag::size_bag(R(two)).as_int(), 2);
    // Removes one occurrence of the value and not its whole entry.
    EXPECT_EQ(plain(Bag::tl_bag(R(two))), "(1.1):'bag");
    EXPECT_EQ(reason(Bag::hd_bag(R(Bag::empty()))), "hd on empty bag");
    EXPECT_EQ(reason(Bag::tl_bag(R(Bag::empty()))), "tl on empty bag");
    Value a = bag({1, 1, 2}), b = bag({1, 3});
    // Joining adds multiplicities, so 1 gets 2 + 1 = 3. The intersection below keeps the smaller
    // one, min(2, 1) = 1, and drops 2 and 3, which are on one side only. The difference subtracts,
    // 2 - 1 = 1, and ignores the 3 that a lacks.
    EXPECT_EQ(plain(Bag::join_bag_bag(R(a), R(b))), "(3.1, 1.2, 1.3):'bag");
    EXPECT_EQ(plain(Bag::add_bag_bag(R(a), R(b))), "(3.1, 1.2, 1.3):'bag");
    EXPECT_EQ(plain(Bag::inter_bag_bag(R(a), R(b))), "(1.1):'bag");
    EXPECT_EQ(plain(Bag::diff_bag_bag(R(a), R(b))), "(1.1, 1.2):'bag");
    // Takes away a single occurrence, whereas removeall drops the entry whatever its multiplicity.
    // A value that is absent, like 5, leaves the bag unchanged.
    EXPECT_EQ(plain(Bag::diff_bag_any(R(a), I(1))), "(1.1, 1.2):'bag");
    EXPECT_EQ(plain(Bag::diff_bag_any(R(a), I(5))), "(2.1, 1.2):'bag");
    EXPECT_EQ(plain(Bag::removeall_any_bag(I(1), R(a))), "(1.2):'bag");
    // The bound is strict: 3 itself is left out, and the values below it keep their
    // multiplicities.
    EXPECT_EQ(plain(Bag::lowerElts_any_bag(I(3), R(bag({1, 1, 2, 3, 4})))), "(2.1, 1.2):'bag");
    Value s = Mset::setify_seq(R(seq_of({1, 2})));
    // The elements are sets here. Removing s must treat it as one element of the bag and not as a
    // collection of elements to subtract.
    Value sets = Bag::cons_any_bag(s, R(Bag::cons_any_bag(s, R(Bag::empty()))));
    EXPECT_EQ(plain(Bag::diff_bag_any(R(sets), s)), "(1.(1, 2):'set):'bag");
    // Inclusion compares multiplicities: two occurrences of 1 do not fit into a bag that has one.
    EXPECT_FALSE(Bag::subset_bag_bag(R(bag({1, 1})), R(bag({1, 2}))).as_bool());
    EXPECT_TRUE(Bag::subset_bag_bag(R(bag({1})), R(bag({1, 2}))).as_bool());
    EXPECT_EQ(Bag::count_any_bag(I(1), R(a)).as_int(), 2);
    EXPECT_EQ(Bag::count_any_bag(I(7), R(a)).as_int(), 0);
    EXPECT_EQ(Bag::size_bag(R(a)).as_int(), 3);
    EXPECT_EQ(plain(Bag::neighbors_bag_int(R(a), 1)), "(1, 2):'seq");
    EXPECT_EQ(reason(Bag::neighbors_bag_int(R(a), 3)), "neighbors (bag): undefined neighbor");
    EXPECT_EQ(plain(Bag::sequify_bag(R(a))), "(1, 1, 2):'seq");
    // Adds the integers from 0 up to, but not including, the argument: 0 and 1 join the existing
    // 1, which then has multiplicity 2.
    EXPECT_EQ(plain(Bag::iota_int_bag(2, R(bag({1})))), "(1.0, 2.1):'bag");
    EXPECT_EQ(error_of([] { Bag::iota_int_bag(-1, R(bag({1}))); }), "iota_bag with a negative argument");
    // The order: multiplicities before values, and no total first.
    EXPECT_LT(Core_bag::compareVyrVal_bag_bag(R(bag({1, 3})), R(bag({1, 1}))).as_int(), 0);
    EXPECT_EQ(Core_bag::compareVyrVal_bag_bag(R(bag({1})), R(bag({1, 2}))).as_int(), -1);
    // The draw is random, so the loop checks membership of the results and not how often each
    // value comes up.
    for (int k = 0; k < 20; ++k) {
        Value r = Bag::random_bag(R(a));
        EXPECT_TRUE(Bag::member_any_bag(r, R(a)).as_bool());
    }
    EXPECT_EQ(reason(Bag::random_bag(R(Bag::empty()))), "random: bad argument: empty bag");
}

TEST_F(BagTest, MultiplyingAValueOrABag) {
    Value a3 = Bag::mult_int_any(3, Value::string("a"));
    EXPECT_EQ(Bag::size_bag(R(a3)).as_int(), 3);
    // A zero coefficient gives the empty bag, so no entry with multiplicity 0 is left behind.
    EXPECT_EQ(plain(Bag::mult_int_any(0, Value::string("a"))), "():'bag");
    EXPECT_EQ(error_of([] { Bag::mult_int_any(-1, Value::string("a")); }),
              "Bag: _mult_int_any: negative coefficient for bag construction");
    EXPECT_EQ(plain(Bag::mult_int_bag(2, R(bag({1, 2, 1})))), "(4.1, 2.2):'bag");
    EXPECT_EQ(plain(Bag::mult_int_bag(0, R(bag({1})))), "():'bag");
    EXPECT_EQ(error_of([] { Bag::mult_int_bag(-2, R(bag({1}))); }),
              "Bag: _mult_int_bag: negative coefficient for multiplication");
    // A multiplicity never wraps: past the int range it is an error.
    Value big = Bag::mult_int_any(1 << 29, I(1));
    EXPECT_EQ(error_of([&] { Bag::mult_int_bag(2, R(big)); }), "Bag: multiplicity overflow");
    Value top = Bag::mult_int_any((1 << 30) - 1, I(1));
    EXPECT_EQ(error_of([&] { Bag::cons_any_bag(I(1), R(top)); }), "Bag: multiplicity overflow");
    EXPECT_EQ(error_of([&] { Bag::join_bag_bag(R(top), R(bag({1}))); }), "Bag: multiplicity overflow");
    // Each entry holds 2^29 and is within range, so the join succeeds. Their sum, 2^30, is too
    // large, and the error comes when the size is computed.
    Value wide = Bag::join_bag_bag(R(big), R(Bag::mult_int_any(1 << 29, I(2))));
    EXPECT_EQ(error_of([&] { Bag::size_bag(R(wide)); }), "Bag: size overflow");
}

TEST_F(BagTest, Traversals) {
    Value a = bag({1, 1, 2});
    std::vector<std::string> seen;
    Value note = Valeur::fun_2([&seen](const Value& m, const Value& v) {
        seen.push_back(plain(m) + ":" + plain(v));
        return Value();
    });
    EXPECT_EQ(reason(Bag::biter_funct_bag(note.as_funct(), R(a))), "biter bag");
    EXPECT_EQ(seen, (std::vector<std::string>{"2:1", "1:2"}));
    Value cons_m = Valeur::fun_3([](const Value& m, const Value&, const Value& acc) {
        return Seq::cons_any_seq(m, acc.as_coll());
    });
    // cons puts each multiplicity in front, so the entry folded last ends up first: the fold goes
    // from the greatest value down, first 2 and then 1. In the occurrence-wise fold below, the
    // same direction gives an increasing sequence.
    EXPECT_EQ(plain(Bag::bfold_funct_any_bag(cons_m.as_funct(), Seq::empty(), R(a))), "(2, 1):'seq");
    Value cons = Valeur::fun_2([](const Value& e, const Value& acc) { return Seq::cons_any_seq(e, acc.as_coll()); });
    EXPECT_EQ(plain(Bag::fold_funct_any_bag(cons.as_funct(), Seq::empty(), R(a))), "(1, 1, 2):'seq");
    std::vector<int> order;
    Value record = Valeur::fun_1([&order](const Value& x) {
        order.push_back(x.as_int());
        return I(0);
    });
    // map: once per occurrence, from the greatest value down; equal images
    // add up.
    EXPECT_EQ(plain(Bag::map_funct_bag(record.as_funct(), R(a))), "(3.0):'bag");
    EXPECT_EQ(order, (std::vector<int>{2, 1, 1}));
    order.clear();
    Bag::iter_funct_bag(record.as_funct(), R(a));
    EXPECT_EQ(order, (std::vector<int>{1, 1, 2}));
    // Indexes count occurrences: 0, 1 and 2 for 1, 1 and 2 give 1, 11 and 22, so the two equal
    // elements get different images.
    Value at = Valeur::fun_2([](const Value& i, const Value& e) { return I(10 * i.as_int() + e.as_int()); });
    EXPECT_EQ(plain(Bag::mapindexed_funct_bag(at.as_funct(), R(a))), "(1.1, 1.11, 1.22):'bag");
    // bmap: a value after both its subtrees, images with its multiplicity.
    std::vector<int> post;
    Value parity = Valeur::fun_2([&post](const Value& m, const Value& v) {
        post.push_back(v.as_int());
        return I(v.as_int() % 2);
    });
    // This insertion order puts 4 at the root, with 2 and 6 below it and the odd values as leaves.
    // The second 7 only raises a multiplicity, so the traversal orders checked below show seven
    // visits.
    Value seven = bag({4, 2, 6, 1, 3, 5, 7, 7});
    // The even values 2, 4 and 6 give 0 three times. The odd ones give 1 five times, as 7 counts
    // twice although the function is called on it once.
    EXPECT_EQ(plain(Bag::bmap_funct_bag(parity.as_funct(), R(seven))), "(3.0, 5.1):'bag");
    EXPECT_EQ(post, (std::vector<int>{1, 3, 2, 5, 7, 6, 4}));
    // The quantifiers see each distinct value once, in pre-order.
    order.clear();
    Value yes = Valeur::fun_1([&order](const Value& x) {
        order.push_back(x.as_int());
        return Valeur::vtrue;
    });
    EXPECT_TRUE(Bag::forall_funct_bag(yes.as_funct(), R(seven)).as_bool());
    EXPECT_EQ(order, (std::vector<int>{4, 2, 1, 3, 6, 5, 7}));
    EXPECT_EQ(plain(Bag::filter_funct_bag(yes.as_funct(), R(a))), "(2.1, 1.2):'bag");
}

TEST_F(BagTest, PartitionsAndFlatten) {
    Value odd = Valeur::fun_1([](const Value& x) { return Valeur::of_bool(x.as_int() % 2 != 0); });
    // Both halves are empty and therefore equal, so the result holds one element with multiplicity
    // 2.
    EXPECT_EQ(plain(Bag::partition_funct_bag(odd.as_funct(), R(Bag::empty()))), "(2.():'bag):'bag");
    // The halves appear in the order of bags, not with the elements that satisfy the predicate
    // first: multiplicity 1 comes before multiplicity 2.
    EXPECT_EQ(plain(Bag::partition_funct_bag(odd.as_funct(), R(bag({1, 2, 1})))),
              "(1.(1.2):'bag, 1.(2.1):'bag):'bag");
    // The three occurrences of 1 stay together in one part, here and in the next check.
    EXPECT_EQ(plain(Bag::partition_int_bag(2, R(bag({1, 1, 1})))), "(1.():'bag, 1.(3.1):'bag):'bag");
    EXPECT_EQ(plain(Bag::partition_int_bag(3, R(bag({1, 1, 1})))), "(1.(3.1):'bag):'bag");
    EXPECT_EQ(reason(Bag::partition_int_bag(0, R(bag({1})))), "partition: bad negative argument");
    EXPECT_EQ(reason(Bag::partition_int_bag(-3, R(Bag::empty()))), "partition: bad negative argument");
    Value same = Valeur::fun_2([](const Value& a, const Value& b) { return Valeur::of_bool(a.as_int() == b.as_int()); });
    EXPECT_EQ(plain(Bag::partitioneq_funct_bag(same.as_funct(), R(bag({2, 1, 2})))),
              "(1.(1.1):'bag, 1.(2.2):'bag):'bag");
    Value inner = bag({1});
    // The inner bag occurs twice, so its single 1 counts twice when flattened. The 5 is not a
    // collection and is kept as it is.
    Value outer = Bag::cons_any_bag(inner, R(Bag::cons_any_bag(inner, R(bag({5})))));
    EXPECT_EQ(plain(Bag::flatten_bag(R(outer))), "(2.1, 1.5):'bag");
    Value g = Bag::shape_bag(R(bag({1, 1})));
    // The function returned by shape_bag wants one element per occurrence, two here, and not one
    // per distinct value.
    EXPECT_EQ(plain(g.as_funct()->call(seq_of({4, 4}))), "(2.4):'bag");
    EXPECT_EQ(error_of([&] { g.as_funct()->call(seq_of({4})); }),
              "shape (bag) : argument is not of the same size of the original");
    EXPECT_EQ(error_of([&] { g.as_funct()->call(I(4)); }), "shape (bag) : a sequence as argument is required");
    std::vector<Value> couples = {Valeur::make_seqarr(Kind::Array, {I(0), I(5)}, nullptr),
                                  Valeur::make_seqarr(Kind::Array, {I(1), I(5)}, nullptr)};
    // The second component of each couple goes into the bag. The first components differ, but both
    // seconds are 5, so they add up to multiplicity 2.
    EXPECT_EQ(plain(Bag::extension_bag(couples)), "(2.5):'bag");
    EXPECT_EQ(error_of([] { Bag::extension_bag({I(1)}); }), "Internal Error: extension: add_elem in extension_bag");
}

}  // namespace
