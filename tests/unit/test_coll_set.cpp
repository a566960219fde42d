// The set module, called directly: the descriptor, the contents and their
// tree shapes, the builtin implementations and the printers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coll/core_set.h"
#include "coll/mset.h"
#include "coll/printer_set.h"
#include "coll/seq.h"
#include "coll/type_seq.h"
#include "coll/type_set.h"
#include "core/dispatch_sig.h"
#include "core/global.h"
#include "core/printer.h"
#include "core/type.h"

#include "coll_tree_test_support.h"

namespace {

using SetTest = Coll_tree_test::Test;
using namespace Coll_tree_test;

std::vector<Value> ints(std::initializer_list<int> l) {
    std::vector<Value> v;
    for (int x : l) v.push_back(I(x));
    return v;
}
Value Si(std::initializer_list<int> l) { return Seq::make(ints(l)); }
// The set of the ints, inserted in order.
Value set_of(std::initializer_list<int> l) { return Mset::setify_seq(R(Si(l))); }
Value range(int lo, int hi) {
    std::vector<Value> v;
    for (int x = lo; x <= hi; ++x) v.push_back(I(x));
    return Mset::setify_seq(R(Seq::make(std::move(v))));
}
const Core_set::SetContents& contents(const Value& s) { return Core_set::of(s.as_coll()); }

// A function value that records the ints it is applied to.
Value recorder(std::vector<int>& seen, bool answer_for_all = true) {
    return Valeur::fun_1([&seen, answer_for_all](const Value& x) {
        seen.push_back(x.as_int());
        return Valeur::of_bool(answer_for_all);
    });
}

TEST_F(SetTest, TheDescriptor) {
    Type::TypeDescriptor* t = Type_set::set();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, "'set");
    EXPECT_TRUE(t->concrete);
    EXPECT_FALSE(t->leibniz);
    EXPECT_EQ(Valeur::find_type_from_name("'set"), t);
    EXPECT_TRUE(Type::is_subtype(Type::type_monoidal(), t));
    EXPECT_TRUE(t->pospred.identical(Type::int_pospred()));
    EXPECT_EQ(plain(t->empty()), "():'set");
    EXPECT_TRUE(t->pred.as_funct()->call(set_of({1})).as_bool());
    EXPECT_FALSE(t->pred.as_funct()->call(Si({1})).as_bool());
    EXPECT_TRUE(Type::commontype(t, Type_seq::seq()) == Type::type_monoidal());
}

TEST_F(SetTest, ThePrinters) {
    EXPECT_EQ(plain(set_of({3, 1, 2})), "(1, 2, 3):'set");
    EXPECT_EQ(plain(Mset::empty()), "():'set");
    EXPECT_EQ(formatted(set_of({3, 1, 2})), "(1, 2, 3):'set");
    EXPECT_EQ(plain(set_of({1, 1, 1})), "(1):'set");
    // A long set breaks at the hints after the commas, within the margin.
    std::string f = formatted(range(1000, 1040));
    EXPECT_NE(f.find('\n'), std::string::npos);
    size_t start = 0;
    for (size_t nl; (nl = f.find('\n', start)) != std::string::npos; start = nl + 1) EXPECT_LE(nl - start, 78u);
    std::string flat = plain(range(1000, 1040));
    std::string joined;
    for (char c : f)
        if (c != '\n') joined += c;
    // Breaking drops the blank of the hint and indents by the box's column.
    std::string squeezed, squeezed_flat;
    for (char c : joined)
        if (c != ' ') squeezed += c;
    for (char c : flat)
        if (c != ' ') squeezed_flat += c;
    EXPECT_EQ(squeezed, squeezed_flat);
    // With the caller's delimiters and element function.
    Value twice = Valeur::fun_1([](const Value& x) { return I(2 * x.as_int()); });
    std::string b;
    Printer_set::upobval1_outBuffer_string_string_string_funct_set(b, "[", ";", "]", twice.as_funct(),
                                                                   R(set_of({2, 1})));
    EXPECT_EQ(b, "[ 2;4 ]");
    std::string out;
    {
        Format::Formatter fm(&out);
        Printer_set::pobval1_outBufferF_int_string_string_string_funct_set(fm, 1, "[", ";", "]", twice.as_funct(),
                                                                           R(set_of({2, 1})));
        fm.flush();
    }
    // The cut hint after the box is decided by the flush: a new line.
    EXPECT_EQ(out, "[2;4 ]\n");
}

TEST_F(SetTest, ShapesOfTheTrees) {
    // 1 .. 10 in ascending order: root 4, height 5.
    const Value ten = range(1, 10);
    const Core_set::T& t = contents(ten).tree();
    EXPECT_EQ(t->k.as_int(), 4);
    EXPECT_EQ(t->h, 5);
    // setify of (1, 2, 3) is a right chain, of (3, 2, 1) a left chain.
    const Value up_set = set_of({1, 2, 3}), down_set = set_of({3, 2, 1});
    const Core_set::T& up = contents(up_set).tree();
    EXPECT_EQ(up->k.as_int(), 1);
    EXPECT_FALSE(up->l);
    EXPECT_EQ(up->r->k.as_int(), 2);
    EXPECT_EQ(up->r->r->k.as_int(), 3);
    const Core_set::T& down = contents(down_set).tree();
    EXPECT_EQ(down->k.as_int(), 3);
    EXPECT_EQ(down->l->l->k.as_int(), 1);
    // Equal sets, different shapes: equal in the value order, not in the
    // structural order.
    Value a = set_of({1, 2, 3}), b = set_of({3, 2, 1});
    EXPECT_EQ(Dispatch_sig::compare_vyr_value(a, b), 0);
    EXPECT_TRUE(Valeur::pequal(a, b).identical(Valeur::vfalse));
    EXPECT_TRUE(Valeur::pequal(a, set_of({1, 2, 3})).identical(Valeur::vtrue));
    EXPECT_NE(Valeur::structural_hash(a), Valeur::structural_hash(b));
    EXPECT_EQ(Valeur::structural_hash(a), Valeur::structural_hash(set_of({1, 2, 3})));
}

TEST_F(SetTest, ConsJoinAndTheEqualKeyKept) {
    Value s = set_of({1, 2});
    Value t = Mset::cons_any_set(I(1), R(s));
    EXPECT_EQ(plain(t), "(1, 2):'set");
    EXPECT_TRUE(t.identical(s));  // unchanged
    // Adding the bint 1 keeps the int 1 already there.
    Value u = Mset::cons_any_set(Value::bint(1), R(s));
    EXPECT_TRUE(Core_set::min_elt(contents(u)).is_int());
    EXPECT_EQ(Mset::size_set(R(Mset::cons_any_set(I(7), R(s)))).as_int(), 3);
    // A collection joined to a set makes a pair; anything else is added.
    Value q = Si({9});
    EXPECT_EQ(plain(Mset::join_set_any(R(s), q)), "((1, 2):'set, (9):'seq):'seq");
    EXPECT_EQ(plain(Mset::join_any_set(q, R(s))), "((9):'seq, (1, 2):'set):'seq");
    EXPECT_EQ(plain(Mset::join_set_any(R(s), I(5))), "(1, 2, 5):'set");
    EXPECT_EQ(plain(Mset::join_any_set(Value::string("a"), R(s))), "(1, 2, a):'set");
    EXPECT_EQ(plain(Mset::join_set_set(R(s), R(set_of({2, 3})))), "(1, 2, 3):'set");
}

TEST_F(SetTest, Algebra) {
    Value a = range(1, 20), b = range(10, 30);
    EXPECT_EQ(Mset::size_set(R(Mset::join_set_set(R(a), R(b)))).as_int(), 30);
    EXPECT_EQ(plain(Mset::inter_set_set(R(set_of({1, 2, 3})), R(set_of({2, 3, 4})))), "(2, 3):'set");
    EXPECT_EQ(plain(Mset::diff_set_set(R(set_of({1, 2, 3})), R(set_of({2, 3, 4})))), "(1):'set");
    EXPECT_EQ(plain(Mset::diff_set_any(R(set_of({1, 2, 3})), I(2))), "(1, 3):'set");
    EXPECT_EQ(plain(Mset::diff_set_any(R(set_of({1, 3})), I(2))), "(1, 3):'set");
    EXPECT_EQ(Mset::size_set(R(Mset::inter_set_set(R(a), R(b)))).as_int(), 11);
    EXPECT_EQ(Mset::size_set(R(Mset::diff_set_set(R(a), R(b)))).as_int(), 9);
    EXPECT_TRUE(Mset::subset_set_set(R(range(3, 8)), R(a)).as_bool());
    EXPECT_FALSE(Mset::subset_set_set(R(b), R(a)).as_bool());
    EXPECT_TRUE(Mset::empty_set(R(Mset::inter_set_set(R(range(1, 3)), R(range(4, 6))))).as_bool());
    // The union of two sets of derived types takes their common type.
    Value iota = Mset::iota_int_set(3, R(set_of({7})));
    EXPECT_EQ(plain(iota), "(0, 1, 2, 7):'set");
    EXPECT_EQ(error_of([] { Mset::iota_int_set(-1, R(set_of({7}))); }), "iota_set with a negative argument");
}

TEST_F(SetTest, Queries) {
    Value s = set_of({3, 1, 2});
    EXPECT_EQ(plain(Mset::hd_set(R(s))), "1");
    EXPECT_EQ(plain(Mset::tl_set(R(s))), "(2, 3):'set");
    EXPECT_EQ(reason(Mset::hd_set(R(Mset::empty()))), "hd on empty set");
    EXPECT_EQ(reason(Mset::tl_set(R(Mset::empty()))), "tl on empty set");
    EXPECT_EQ(reason(Mset::random_set(R(Mset::empty()))), "random: bad argument: empty set");
    for (int k = 0; k < 20; ++k) EXPECT_TRUE(Mset::member_any_set(Mset::random_set(R(s)), R(s)).as_bool());
    EXPECT_EQ(plain(Mset::neighbors_set_int(R(s), 1)), "(1, 3):'seq");
    EXPECT_EQ(reason(Mset::neighbors_set_int(R(s), 3)), "neighbors (set): undefined neighbor");
    EXPECT_EQ(reason(Mset::neighbors_set_int(R(s), -1)), "neighbors (set): undefined neighbor");
    EXPECT_EQ(Mset::count_any_set(I(2), R(s)).as_int(), 1);
    EXPECT_EQ(Mset::count_any_set(I(5), R(s)).as_int(), 0);
    EXPECT_FALSE(Mset::val2bool_set(R(Mset::empty())).as_bool());
    EXPECT_TRUE(Mset::val2bool_set(R(s)).as_bool());
    EXPECT_EQ(plain(Mset::sequify_set(R(s))), "(1, 2, 3):'seq");
    // Fewer elements first, whatever they are; then the elements.
    EXPECT_EQ(Core_set::compareVyrVal_set_set(R(set_of({5})), R(set_of({1, 2}))).as_int(), -1);
    EXPECT_LT(Core_set::compareVyrVal_set_set(R(set_of({1, 2})), R(set_of({1, 3}))).as_int(), 0);
    EXPECT_EQ(Core_set::compareVyrVal_set_set(R(set_of({1, 2})), R(set_of({2, 1}))).as_int(), 0);
}

TEST_F(SetTest, TraversalOrders) {
    Value s = range(1, 7);  // pre-order 4, 2, 1, 3, 5, 6, 7
    std::vector<int> seen;
    EXPECT_TRUE(Mset::forall_funct_set(recorder(seen).as_funct(), R(s)).as_bool());
    EXPECT_EQ(seen, (std::vector<int>{4, 2, 1, 3, 5, 6, 7}));
    seen.clear();
    EXPECT_TRUE(Mset::exists_funct_set(recorder(seen).as_funct(), R(s)).as_bool());
    EXPECT_EQ(seen, (std::vector<int>{4}));
    seen.clear();
    EXPECT_EQ(plain(Mset::filter_funct_set(recorder(seen).as_funct(), R(s))), "(1, 2, 3, 4, 5, 6, 7):'set");
    EXPECT_EQ(seen, (std::vector<int>{4, 2, 1, 3, 5, 6, 7}));
    seen.clear();
    Mset::iter_funct_set(recorder(seen).as_funct(), R(s));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(reason(Mset::iter_funct_set(recorder(seen).as_funct(), R(s))), "iter set");
    EXPECT_EQ(reason(Mset::iterindexed_funct_set(Valeur::fun_2([](const Value&, const Value&) { return Value(); })
                                                     .as_funct(),
                                                 R(s))),
              "iterindexed set");
    // fold: f(e0, f(e1, ... f(en-1, x))), the greatest element first.
    Value cons = Valeur::fun_2([](const Value& e, const Value& acc) { return Seq::cons_any_seq(e, acc.as_coll()); });
    EXPECT_EQ(plain(Mset::fold_funct_any_set(cons.as_funct(), Seq::empty(), R(set_of({3, 1, 2})))), "(1, 2, 3):'seq");
    Value triple = Valeur::fun_3([](const Value& i, const Value& e, const Value& acc) {
        return Seq::cons_any_seq(I(10 * i.as_int() + e.as_int()), acc.as_coll());
    });
    EXPECT_EQ(plain(Mset::foldindexed_funct_any_set(triple.as_funct(), Seq::empty(), R(set_of({7, 5})))),
              "(5, 17):'seq");
    // map: the images of the greatest element first; equal images merge.
    seen.clear();
    Value zero = Valeur::fun_1([&seen](const Value& x) {
        seen.push_back(x.as_int());
        return I(0);
    });
    EXPECT_EQ(plain(Mset::map_funct_set(zero.as_funct(), R(set_of({1, 2, 3})))), "(0):'set");
    EXPECT_EQ(seen, (std::vector<int>{3, 2, 1}));
    Value pair = Valeur::fun_2([](const Value& i, const Value& e) { return I(100 * i.as_int() + e.as_int()); });
    EXPECT_EQ(plain(Mset::mapindexed_funct_set(pair.as_funct(), R(set_of({9, 8})))), "(8, 109):'set");
}

TEST_F(SetTest, Partitions) {
    Value even = Valeur::fun_1([](const Value& x) { return Valeur::of_bool(x.as_int() % 2 == 0); });
    EXPECT_EQ(plain(Mset::partition_funct_set(even.as_funct(), R(set_of({1, 2, 3, 4})))),
              "((1, 3):'set, (2, 4):'set):'set");
    EXPECT_EQ(plain(Mset::partition_funct_set(even.as_funct(), R(Mset::empty()))), "(():'set):'set");
    // Chunks follow the pre-order 4, 2, 1, 3, 5, 6, 7; the result is in the
    // set order, the smaller sets first.
    EXPECT_EQ(plain(Mset::partition_int_set(2, R(range(1, 7)))),
              "((7):'set, (1, 3):'set, (2, 4):'set, (5, 6):'set):'set");
    EXPECT_EQ(plain(Mset::partition_int_set(7, R(range(1, 7)))), "((1, 2, 3, 4, 5, 6, 7):'set):'set");
    EXPECT_EQ(plain(Mset::partition_int_set(3, R(Mset::empty()))), "(():'set):'set");
    for (int k : {0, -1})
        for (const Value& s : {range(1, 7), Mset::empty()})
            EXPECT_EQ(reason(Mset::partition_int_set(k, R(s))), "partition: bad negative argument");
    Value parity = Valeur::fun_2([](const Value& a, const Value& b) {
        return Valeur::of_bool((a.as_int() - b.as_int()) % 2 == 0);
    });
    EXPECT_EQ(plain(Mset::partitioneq_funct_set(parity.as_funct(), R(range(1, 5)))),
              "((2, 4):'set, (1, 3, 5):'set):'set");
    Value not_curried = Valeur::fun_1([](const Value&) { return I(1); });
    EXPECT_NE(error_of([&] { Mset::partitioneq_funct_set(not_curried.as_funct(), R(range(1, 2))); })
                  .find("Error: expect a funct"),
              std::string::npos);
}

TEST_F(SetTest, ConversionsShapeAndExtension) {
    EXPECT_EQ(plain(Mset::setify_any(Value())), "(<undef>):'set");
    EXPECT_EQ(plain(Mset::setify_any(I(4))), "(4):'set");
    Value nested = Mset::setify_seq(R(Seq::make({set_of({1, 2}), I(5), set_of({2, 3})})));
    EXPECT_EQ(plain(Mset::flatten_set(R(nested))), "(1, 2, 3, 5):'set");
    Value g = Mset::shape_set(R(set_of({1, 2})));
    EXPECT_EQ(plain(g.as_funct()->call(Si({5, 4}))), "(4, 5):'set");
    EXPECT_EQ(plain(g.as_funct()->call(Si({5, 5}))), "(5):'set");
    EXPECT_EQ(error_of([&] { g.as_funct()->call(I(1)); }), "shape (set) : a sequence as argument is required");
    EXPECT_EQ(error_of([&] { g.as_funct()->call(Si({1})); }),
              "shape (set) : argument is not of the same size of the original");
    std::vector<Value> couples = {Valeur::make_seqarr(Kind::Array, ints({0, 5}), nullptr),
                                  Valeur::make_seqarr(Kind::Array, ints({1, 3}), nullptr)};
    EXPECT_EQ(plain(Mset::extension_set(couples)), "(3, 5):'set");
    EXPECT_EQ(error_of([] { Mset::extension_set({I(1)}); }), "Internal Error: extension: add_elem in extension_set");
}

TEST_F(SetTest, CardinalsStayExact) {
    // Many random operations; the stored cardinal is always the node count.
    Value s = Mset::empty();
    for (int k = 0; k < 400; ++k) {
        int x = (k * 7919) % 101;
        if (k % 3 == 2) s = Mset::diff_set_any(R(s), I(x));
        else s = Mset::cons_any_set(I(x), R(s));
        if (k % 50 == 49) s = Mset::join_set_set(R(s), R(range(x, x + 20)));
        if (k % 70 == 69) s = Mset::inter_set_set(R(s), R(range(0, 60)));
        ASSERT_EQ(contents(s).cardinal, Core_set::set_cardinal(contents(s).tree()));
    }
}

}  // namespace

// Membership answers what a search of the tree answers, whether a set is
// asked a few times or often enough to be indexed, for sets of ints, sets
// holding other kinds, and a tree whose ints are out of order (which no
// set operation builds from ints alone, and whose searches miss keys).
TEST_F(SetTest, MembershipAgreesWithTheTreeHoweverOftenASetIsAsked) {
    using Tree = Core_set::Tree;
    auto chain = [](const std::vector<Value>& keys) {
        // Every key in the right subtree of the one before: in-order is keys.
        Tree::T t;
        for (size_t i = keys.size(); i-- > 0;) t = Tree::create(Tree::T(), keys[i], {}, t);
        return Core_set::make(static_cast<int32_t>(keys.size()), t);
    };
    std::vector<Value> sorted, swapped, mixed;
    for (int x = 0; x < 600; ++x) sorted.push_back(I(3 * x - 900));
    swapped = sorted;
    std::swap(swapped[100], swapped[400]);
    mixed = sorted;
    mixed.push_back(Value::string("z"));
    std::vector<Value> queries;
    for (int x = -910; x < 910; ++x) queries.push_back(I(x));
    queries.push_back(Value::of_float(0.0));
    queries.push_back(Value::string("z"));
    queries.push_back(Value::bint(mpz_class(-900)));  // equal to the int -900
    struct Case {
        const char* name;
        Core_set::Contents c;
    } cases[] = {
        {"balanced", Core_set::make(601, contents(range(-300, 300)).tree())},
        {"chain", chain(sorted)},
        {"out of order", chain(swapped)},
        {"with a string", chain(mixed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three rounds: the first ones cross the point where an index may be
        // built, the last one is answered by it when there is one.
        for (int round = 0; round < 3; ++round)
            for (const Value& q : queries)
                ASSERT_EQ(Core_set::mem(q, *c.c), Core_set::set_mem(q, c.c->tree()))
                    << Printer::prsvalue2(q) << " round " << round;
    }
}
