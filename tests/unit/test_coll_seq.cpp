// The sequence module, called directly: its constructor and types, its
// printers, and the rules of its builtin implementations.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "coll/collection.h"
#include "coll/core_ring.h"
#include "coll/elem_array.h"
#include "coll/marray.h"
#include "coll/ring.h"
#include "coll/type_array.h"
#include "coll/type_ring.h"
#include "coll/printer_seq.h"
#include "coll/seq.h"
#include "coll/type_seq.h"
#include "builtins/dispatch.h"
#include "core/dispatch_sig.h"
#include "core/environnement.h"
#include "core/format.h"
#include "core/global.h"
#include "core/printer.h"
#include "error_test_support.h"
#include "system_test_support.h"

namespace {

// Declared ahead because setup() calls it, while its definition has to come after the test_
// functions whose addresses it stores.
void stand_in_builtins();

// The start comes first because stand_in_builtins() looks the builtins up by name. Running this
// again before each test does no harm: the second function assigns the same cells the same
// addresses.
void setup() {
    SystemTest::start_once();
    stand_in_builtins();
}

// GoogleTest calls SetUp before each TEST_F body, so a test run alone through a filter finds the
// same builtins as one run with the whole suite.
class SeqTest : public ::testing::Test {
protected:
    void SetUp() override { setup(); }
};

Value I(int n) { return Value::of_int(n); }
// Takes the vector by value and moves it into the constructor, so a caller's named vector, such as
// big below, stays usable after the call.
Value S(std::vector<Value> e) { return Seq::make(std::move(e)); }
std::vector<Value> ints(std::initializer_list<int> l) {
    std::vector<Value> v;
    for (int x : l) v.push_back(I(x));
    return v;
}
Value Si(std::initializer_list<int> l) { return S(ints(l)); }
// The pointer owns nothing: the Value it was taken from must outlive its use. R(Si({1, 2}))
// written inside a call is good to the end of that full expression, but the pointer must not be
// kept in a variable.
CollRecord* R(const Value& v) { return v.as_coll(); }
std::string plain(const Value& v) { return Printer::plain_text(v); }
// Goes through the printer that breaks long lines, whereas plain() gives one unbroken text; most
// expectations here compare plain() texts.
std::string formatted(const Value& v) { return Printer::prsvalue2(v); }

using ErrorTest::error_of;

Value A(std::initializer_list<int> l) { return Marray::make(ints(l)); }
Value Ri(std::initializer_list<int> l) { return Ring::make(ints(l)); }
// The caller's keep owns the function and the result is a bare pointer into it, so keep must live
// as long as the pointer is used. Reusing one keep for a second function would replace the first,
// which is why tests with several functions declare several Values.
Funct* F1(Value& keep, std::function<Value(const Value&)> f) {
    keep = Valeur::fun_1(std::move(f));
    return keep.as_funct();
}
// The same ownership rule as F1, for a function of two arguments.
Funct* F2(Value& keep, std::function<Value(const Value&, const Value&)> f) {
    keep = Valeur::fun_2(std::move(f));
    return keep.as_funct();
}
// The full order over values, negative, zero or positive; rings that are rotations of each other
// give 0 here although they print differently.
int cmp(const Value& a, const Value& b) { return Dispatch_sig::compare_vyr_value(a, b); }

// The builtins whose cases other modules give are stood in for here by the
// implementations they select for sequences.
Value test_map(const Value& f, const Value& c) {
    // The kind of the second argument picks the implementation. Whatever is neither a sequence nor
    // an array is taken for a ring without a check, so a test must not map over anything else
    // through this function.
    if (Valeur::is_seq(c)) return Seq::map_funct_seq(f.as_funct(), c.as_coll());
    if (Valeur::is_array(c)) return Marray::map_funct_array(f.as_funct(), c.as_coll());
    return Ring::map_funct_ring(f.as_funct(), c.as_coll());
}
// A value that is no sequence goes to the _any form, which gives the empty shape, so recursion
// through the cell can end at scalars.
Value test_rank(const Value& v) { return Valeur::is_seq(v) ? Seq::rank_seq(v.as_coll()) : Seq::rank_any(v); }
// Both arguments are taken as sequences unchecked: it is meant for shapes such as (2, 3):'seq,
// which the rank functions return.
Value test_max_rank(const Value& a, const Value& b) { return Seq::maxRank_seq_seq(a.as_coll(), b.as_coll()); }
Value test_matrix_dim(const Value& v) {
    // The depth of nesting: scalars count 0 through the _any form.
    return Valeur::is_seq(v) ? Seq::matrixDim_seq(v.as_coll()) : Seq::matrixDim_any(v);
}
Value test_matrixify2(const Value& d, const Value& v) {
    // d is the shape to fill, v the value brought to it; sequences and other values take separate
    // implementations.
    return Valeur::is_seq(v) ? Seq::matrixify2_intlist_seq(d, v.as_coll()) : Seq::matrixify2_intlist_any(d, v);
}
// This function and the two after it convert their argument without testing its kind, so they
// serve sequences alone.
Value test_size(const Value& v) { return Seq::size_seq(v.as_coll()); }
Value test_tl(const Value& v) { return Seq::tl_seq(v.as_coll()); }
Value test_hd(const Value& v) { return Seq::hd_seq(v.as_coll()); }
Value test_arrayify(const Value& v) { return Marray::arrayify_any(v); }
// A builtin whose root is still the leaf without cases has nothing to select, so its cell is
// filled with a function from above. Where cases exist the cell is left as it is. Only cells are
// written, not roots, so the tests of the roots give the same answer on the next call.
void stand_in_builtins() {
    // One lookup decides for three cells: size is taken as the sign for tl and hd too.
    if (Dispatch::find_builtin("size")->root == (Dispatch::kLeaf | Dispatch::kNoCases)) {
        Dispatch_sig::cells.size = test_size;
        Dispatch_sig::cells.tl = test_tl;
        Dispatch_sig::cells.hd = test_hd;
    }
    if (Dispatch::find_builtin("arrayify")->root == (Dispatch::kLeaf | Dispatch::kNoCases))
        Dispatch_sig::cells.arrayify = test_arrayify;
    if (Dispatch::find_builtin("map")->root == (Dispatch::kLeaf | Dispatch::kNoCases)) Dispatch_sig::cells.map = test_map;
    // rank decides for its three companions as well, so the four matrix cells are replaced
    // together or not at all.
    if (Dispatch::find_builtin("rank")->root == (Dispatch::kLeaf | Dispatch::kNoCases)) {
        Dispatch_sig::cells.rank = test_rank;
        Dispatch_sig::cells.maxRank = test_max_rank;
        Dispatch_sig::cells.matrixDim = test_matrix_dim;
        Dispatch_sig::cells.matrixify2 = test_matrixify2;
    }
}

// Checks both types' names, places in the type tree, empty values and predicates. The uid
// expectation pins the order of creation: 'pRhsSpec directly after 'seq, so a type created between
// them would break it.
TEST_F(SeqTest, TypesAndConstructor) {
    Type::TypeDescriptor* t = Type_seq::seq();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, "'seq");
    EXPECT_TRUE(t->concrete);
    EXPECT_FALSE(t->leibniz);
    EXPECT_EQ(Valeur::find_type_from_name("'seq"), t);
    // The wider type is the first argument: 'seq lies below the monoidal type, while 'pRhsSpec
    // lies below the leibniz type and not below the monoidal one.
    EXPECT_TRUE(Type::is_subtype(Type::type_monoidal(), t));
    Type::TypeDescriptor* r = Type_seq::pRhsSpec();
    EXPECT_EQ(r->name, "'pRhsSpec");
    EXPECT_EQ(r->uid, t->uid + 1);
    EXPECT_TRUE(Type::is_subtype(Type::type_leibniz(), r));
    EXPECT_FALSE(Type::is_subtype(Type::type_monoidal(), r));
    EXPECT_EQ(plain(r->empty()), "():'pRhsSpec");
    EXPECT_EQ(plain(t->empty()), "():'seq");
    // Compares with identical and not with the order, so the module and the type must hand out the
    // same empty value, not just two equal ones.
    EXPECT_TRUE(Seq::empty().identical(t->empty()));
    EXPECT_EQ(Seq::make({I(1)}).as_coll()->coll_type, t);
    // The second argument overrides the default type, even for a sequence without elements.
    EXPECT_EQ(Seq::make({}, r).as_coll()->coll_type, r);
    // The predicate looks at the sequence's own type: an empty sequence of 'pRhsSpec is refused by
    // the predicate of 'seq although both hold nothing.
    EXPECT_TRUE(t->pred.as_funct()->call(Seq::make({}, t)).as_bool());
    EXPECT_FALSE(t->pred.as_funct()->call(Seq::make({}, r)).as_bool());
}

TEST_F(SeqTest, PlainPrinters) {
    EXPECT_EQ(plain(Seq::empty()), "():'seq");
    EXPECT_EQ(plain(S({I(1), Si({2, 3})})), "(1, (2, 3):'seq):'seq");
    // Strings print without quotes, and an undefined value shows its message only if it has one.
    EXPECT_EQ(plain(S({Value::string("a"), Value(), Value::undef("r")})), "(a, <undef>, <undef: r>):'seq");
    // With the caller's texts and element function.
    std::string b;
    // The printer prints what the function returns for an element, so 1 and 2 come out as 2 and 4.
    // A space follows the opening text and another precedes the closing one, which is why the
    // empty sequence below gives two spaces between the brackets.
    Value twice = Valeur::fun_1([](const Value& x) { return I(2 * x.as_int()); });
    Printer_seq::upobval1_outBuffer_string_string_string_funct_seq(b, "[", ";", "]", twice.as_funct(),
                                                                   R(Si({1, 2})));
    EXPECT_EQ(b, "[ 2;4 ]");
    // Emptied so that the next expectation sees the text of the second call alone.
    b.clear();
    Printer_seq::upobval1_outBuffer_string_string_string_funct_seq(b, "[", ";", "]", twice.as_funct(),
                                                                   R(Seq::empty()));
    EXPECT_EQ(b, "[  ]");
}

TEST_F(SeqTest, FormattedPrintersBreakLongSequences) {
    EXPECT_EQ(formatted(Si({1, 2, 3})), "(1, 2, 3):'seq");
    EXPECT_EQ(formatted(S({I(1), Si({2, 3})})), "(1, (2, 3):'seq):'seq");
    std::vector<Value> big;
    // Ten-digit numbers make the break easy to count: the opening parenthesis, six numbers and
    // their separators take 72 characters, and a seventh number with its space and comma would
    // make 84. The second line is indented by one, under the first element and not under the
    // parenthesis.
    for (int i = 1; i <= 10; ++i) big.push_back(I(1000000000 + i));
    EXPECT_EQ(formatted(S(big)),
              "(1000000001, 1000000002, 1000000003, 1000000004, 1000000005, 1000000006,\n"
              " 1000000007, 1000000008, 1000000009, 1000000010):'seq");
    // With texts: a box indented by the caller, cut hints after separators.
    std::string out;
    {
        // The formatter writes into out, so it lives in an inner block and is flushed there: out
        // is read only once the formatter is gone.
        Format::Formatter f(&out);
        Value id = Valeur::fun_1([](const Value& x) { return x; });
        Printer_seq::pobval1_outBufferF_int_string_string_string_funct_seq(f, 1, "[", ";", "]", id.as_funct(),
                                                                           R(Si({1, 2})));
        f.flush();
    }
    // The trailing cut hint is decided at the flush, where nothing follows.
    EXPECT_EQ(out, "[1;2 ]\n");
}

// ---- sequences ----

TEST_F(SeqTest, ConsAndJoinRules) {
    Value s = Si({1, 2});
    EXPECT_EQ(plain(Seq::cons_any_seq(I(0), R(s))), "(0, 1, 2):'seq");
    // cons adds its first argument as one element even when it is a sequence; join_seq_seq below
    // is the operation that runs the elements of both together.
    EXPECT_EQ(plain(Seq::cons_any_seq(s, R(s))), "((1, 2):'seq, 1, 2):'seq");
    EXPECT_EQ(plain(Seq::join_any_any(I(1), I(2))), "(1, 2):'seq");
    EXPECT_EQ(plain(Seq::join_seq_seq(R(Si({1})), R(Si({2})))), "(1, 2):'seq");
    EXPECT_EQ(plain(Seq::join_seq_any(R(s), I(3))), "(1, 2, 3):'seq");
    EXPECT_EQ(plain(Seq::join_any_seq(I(0), R(s))), "(0, 1, 2):'seq");
    // A true collection is not opened: the pair of the two.
    EXPECT_EQ(plain(Seq::join_seq_any(R(s), A({1}))), "((1, 2):'seq, [| 1 |]:'array):'seq");
    EXPECT_EQ(plain(Seq::join_any_seq(Ri({1}), R(s))), "((1):'ring, (1, 2):'seq):'seq");
    // An undefined value is neutral in a join: two of them leave nothing, and one beside 5 leaves
    // the 5 alone.
    EXPECT_EQ(plain(Seq::join_undef_undef("", "")), "():'seq");
    EXPECT_EQ(plain(Seq::join_undef_any("", I(5))), "(5):'seq");
    EXPECT_EQ(plain(Seq::join_any_undef(I(5), "")), "(5):'seq");
    // A derived type survives cons; a join of two types takes their common type.
    Type::TypeDescriptor* rhs = Type_seq::pRhsSpec();
    // The type of the sequence is carried by cons, but an append of 'pRhsSpec and 'seq has to go
    // up to the leibniz type, the one that covers both.
    Value r = Seq::make(ints({7}), rhs);
    EXPECT_EQ(plain(Seq::cons_any_seq(I(6), R(r))), "(6, 7):'pRhsSpec");
    EXPECT_EQ(Seq::append_seq_seq(R(r), R(s)).as_coll()->coll_type, Type::type_leibniz());
}

TEST_F(SeqTest, Conversions) {
    EXPECT_EQ(plain(Seq::sequify_string("abc")), "(a, b, c):'seq");
    EXPECT_EQ(plain(Seq::sequify_string("")), "():'seq");
    EXPECT_EQ(plain(Seq::sequify_any(I(7))), "(7):'seq");
    Value r = Seq::make(ints({7}), Type_seq::pRhsSpec());
    // Sequifying is not the identity on a derived type: the elements stay and 'pRhsSpec becomes
    // 'seq.
    EXPECT_EQ(plain(Seq::sequify_seq(R(r))), "(7):'seq");
    // The counted ints go in front of the given sequence. A count of 0 is allowed and adds
    // nothing; a negative one is an error, not an undefined value.
    EXPECT_EQ(plain(Seq::iota_int_seq(3, R(Si({9})))), "(0, 1, 2, 9):'seq");
    EXPECT_EQ(plain(Seq::iota_int_seq(0, R(Seq::empty()))), "():'seq");
    EXPECT_EQ(error_of([] { Seq::iota_int_seq(-1, R(Seq::empty())); }), "iota_seq with a negative argument");
    // shape returns a function that remembers the type and length of r. Given a sequence of length
    // 1 it rebuilds it as 'pRhsSpec; a wrong length and a wrong kind have different error texts.
    Value shape = Seq::shape_seq(R(r));
    EXPECT_EQ(plain(shape.as_funct()->call(Si({4}))), "(4):'pRhsSpec");
    EXPECT_EQ(error_of([&] { shape.as_funct()->call(Si({4, 5})); }),
              "shape (seq) : argument is not of the same size of the original");
    EXPECT_EQ(error_of([&] { shape.as_funct()->call(A({4})); }), "shape (seq) : a sequence as argument is required");
}

TEST_F(SeqTest, Extension) {
    // Each couple is an array of a position and a value. The result is as long as the greatest
    // position plus one, here 2 + 1 = 3, and position 1, which no couple names, gets the default
    // undefined value. With no couple at all the length is still 1.
    Value c1 = A({2, 20}), c2 = A({0, 10});
    EXPECT_EQ(plain(Seq::extension_seq({c1, c2})), "(10, <undef: default value in seq extension>, 20):'seq");
    EXPECT_EQ(plain(Seq::extension_seq({})), "(<undef: default value in seq extension>):'seq");
    // A later couple at the same position wins.
    EXPECT_EQ(plain(Seq::extension_seq({A({0, 1}), A({0, 2})})), "(2):'seq");
    // Three ways a couple can be bad, each with its own error: no couple at all, a position below
    // 0, and a position that is not an int.
    EXPECT_EQ(error_of([] { Seq::extension_seq({I(3)}); }), "Internal Error: extension: maxsize in extension_seq");
    EXPECT_EQ(error_of([] { Seq::extension_seq({A({-1, 2})}); }), "extension: negative position");
    EXPECT_EQ(error_of([] { Seq::extension_seq({Marray::make({Value::string("a"), I(2)})}); }),
              "Error: expect a int and got :\n\ta\n");
}

// iota writes its ints a block at a time: every count, at and around the
// blocks' edges, gives 0 .. k - 1 in order, no more.
TEST_F(SeqTest, IotaAcrossItsBlocks) {
    // 65535, 65536 and 65537 lie around the first edge, 131072 and 131073 at and past the second.
    // The assertions inside stop at the first wrong element, so a bad block does not report
    // thousands of failures.
    for (int k : {0, 1, 2, 65535, 65536, 65537, 131072, 131073}) {
        std::vector<Value> v = Elem_array::iota(k);
        ASSERT_EQ(v.size(), static_cast<size_t>(k));
        for (size_t i = 0; i < v.size(); ++i)
            ASSERT_TRUE(v[i].is_int() && v[i].as_int() == static_cast<int>(i)) << k << " at " << i;
    }
}

TEST_F(SeqTest, Queries) {
    // Three different symbols, so that a printed answer tells exactly which position was read.
    Value abc = S({Value::symbol("a"), Value::symbol("b"), Value::symbol("c")});
    struct Case { Value got; const char* want; };
    // The values are computed while the table is built and compared as printed texts afterwards.
    // Negative indices of take count from the end: with three elements -1 is position 2 and -3 is
    // position 0, while -4 and 3 fall outside. Failures here are undefined values with a message,
    // not errors, and take_seq_int and take_any_int word theirs differently.
    const Case cases[] = {
        {Seq::take_seq_int(R(abc), -1), "`c"},
        {Seq::take_seq_int(R(abc), -3), "`a"},
        {Seq::take_seq_int(R(abc), -4), "<undef: take out of range>"},
        {Seq::take_seq_int(R(abc), 3), "<undef: take out of range>"},
        {Seq::take_seq_any(R(abc), Si({2, 0})), "(`c, `a):'seq"},
        {Seq::take_seq_any(R(abc), Si({-1})), "(<undef: take: out of bound>):'seq"},
        {Seq::take_seq_any(R(abc), S({Value::string("x")})), "(<undef: take: index not an integer>):'seq"},
        {Seq::take_any_int(abc, -1), "`c"},
        {Seq::take_any_int(abc, -4), "<undef: take: out of bound>"},
        {Seq::hd_seq(R(Seq::empty())), "<undef: hd on empty seq>"},
        {Seq::tl_seq(R(Seq::empty())), "<undef: tl on empty seq>"},
        {Seq::last_seq(R(Seq::empty())), "<undef: last seq>"},
        {Seq::random_seq(R(Seq::empty())), "<undef: random: bad argument: empty seq>"},
        {Seq::tl_seq(R(abc)), "(`b, `c):'seq"},
        {Seq::left_seq_int(R(abc), 0), "<undef: left out of bound>"},
        {Seq::left_seq_int(R(abc), 2), "`b"},
        {Seq::right_seq_int(R(abc), 2), "<undef: right out of bound>"},
        {Seq::right_seq_int(R(abc), 0), "`b"},
        // Outside the run no element is read.
        {Seq::left_seq_int(R(abc), 7), "<undef: left out of bound>"},
        {Seq::right_seq_int(R(abc), -5), "<undef: right out of bound>"},
        {Seq::neighbors_seq_int(R(abc), 9), "<undef: neighbors out of bound>"},
        {Seq::neighbors_seq_int(R(abc), 0), "(`b):'seq"},
        {Seq::neighbors_seq_int(R(abc), 1), "(`a, `c):'seq"},
        {Seq::neighbors_seq_int(R(abc), 2), "(`b):'seq"},
        {Seq::neighbors_seq_int(R(Si({5})), 0), "():'seq"},
        {Seq::leftq_seq_int(R(abc), 0), "false"},
        {Seq::rightq_seq_int(R(abc), 1), "true"},
        {Seq::rightq_seq_int(R(abc), 2), "false"},
        {Seq::count_any_seq(I(1), R(Si({1, 2, 1}))), "2"},
        {Seq::member_any_seq(I(3), R(Si({1, 2, 1}))), "false"},
        {Seq::size_seq(R(abc)), "3"},
        {Seq::empty_seq(R(Seq::empty())), "true"},
        {Seq::val2bool_seq(R(Seq::empty())), "false"},
    };
    for (const Case& c : cases) EXPECT_EQ(plain(c.got), c.want);
    // The choice is random, so the test can ask only that the result belongs to the sequence.
    Value x = Seq::random_seq(R(abc));
    EXPECT_TRUE(Seq::member_any_seq(x, R(abc)).as_bool());
}

TEST_F(SeqTest, Order) {
    // Length is compared before any element: two elements come before three, although 1 is greater
    // than 0.
    EXPECT_EQ(cmp(Si({1, 2}), Si({0, 0, 0})), -1);  // the shorter first
    EXPECT_EQ(cmp(Si({1, 2}), Si({1, 3})), -1);
    EXPECT_EQ(cmp(Si({1, 3}), Si({1, 2})), 1);
    EXPECT_EQ(cmp(Si({1, 2}), Si({1, 2})), 0);
    // The message of an undefined value does not count in the order, though it does appear in
    // print.
    EXPECT_EQ(cmp(S({Value::undef("a")}), S({Value::undef("b")})), 0);
    // Equal elements, different types: never equal.
    EXPECT_NE(cmp(Seq::make(ints({1}), Type_seq::pRhsSpec()), Si({1})), 0);
    // With equal elements the type decides, and 'pRhsSpec ranks after 'seq.
    EXPECT_EQ(cmp(Seq::make(ints({1}), Type_seq::pRhsSpec()), Si({1})), 1);
}

TEST_F(SeqTest, FoldOrders) {
    std::string trace;
    Value keep;
    // The answer and the trace both show the order. From 0 the accumulator becomes 3, then 32,
    // then 321; a walk from the front would give 123.
    Funct* f = F2(keep, [&](const Value& e, const Value& acc) {
        trace += std::to_string(e.as_int());
        return I(acc.as_int() * 10 + e.as_int());
    });
    // The last element first.
    EXPECT_EQ(plain(Seq::fold_funct_any_seq(f, I(0), R(Si({1, 2, 3})))), "321");
    EXPECT_EQ(trace, "321");
    EXPECT_EQ(plain(Seq::fold_funct_any_seq(f, I(7), R(Seq::empty()))), "7");
    // The trace collects over calls, so it is emptied before the next function is watched.
    trace.clear();
    // The indexed fold also walks backwards but passes true positions: index 1 with 6, then index
    // 0 with 5. As each element is put in front of the accumulator, the sequence comes out in its
    // own order.
    Value keep3 = Valeur::fun_3([&](const Value& i, const Value& e, const Value& acc) {
        trace += std::to_string(i.as_int());
        return Seq::cons_any_seq(e, acc.as_coll());
    });
    EXPECT_EQ(plain(Seq::foldindexed_funct_any_seq(keep3.as_funct(), Seq::empty(), R(Si({5, 6})))), "(5, 6):'seq");
    EXPECT_EQ(trace, "10");
    trace.clear();
    Value km;
    // Mapping goes forwards, unlike the folds: 10 + 0 and 20 + 1, with trace 01. On the empty
    // sequence g is not applied, and the two iter forms return undefined values with different
    // messages.
    Funct* g = F2(km, [&](const Value& i, const Value& e) {
        trace += std::to_string(i.as_int());
        return I(i.as_int() + e.as_int());
    });
    EXPECT_EQ(plain(Seq::mapindexed_funct_seq(g, R(Si({10, 20})))), "(10, 21):'seq");
    EXPECT_EQ(trace, "01");
    EXPECT_EQ(plain(Seq::iter_funct_seq(g, R(Seq::empty()))), "<undef: iter seq>");
    EXPECT_EQ(plain(Seq::iterindexed_funct_seq(g, R(Seq::empty()))), "<undef: iter>");
}

TEST_F(SeqTest, PredicatesStopAtTheFirstAnswer) {
    // Counts the applications, since the truth value alone could not show an early stop.
    int calls = 0;
    Value keep;
    Funct* even = F1(keep, [&](const Value& x) {
        ++calls;
        return Valeur::of_bool(x.as_int() % 2 == 0);
    });
    Value s = Si({1, 2, 3, 4});
    // 1 is odd, so forall is settled after one call; exists has to go on to 2 and needs two.
    EXPECT_FALSE(Seq::forall_funct_seq(even, R(s)).as_bool());
    EXPECT_EQ(calls, 1);
    calls = 0;
    EXPECT_TRUE(Seq::exists_funct_seq(even, R(s)).as_bool());
    EXPECT_EQ(calls, 2);
    // On no elements forall holds and exists does not.
    EXPECT_TRUE(Seq::forall_funct_seq(even, R(Seq::empty())).as_bool());
    EXPECT_FALSE(Seq::exists_funct_seq(even, R(Seq::empty())).as_bool());
    EXPECT_EQ(plain(Seq::filter_funct_seq(even, R(s))), "(2, 4):'seq");
    // The elements that satisfy the predicate come first, then the others, each group in its
    // original order.
    EXPECT_EQ(plain(Seq::partition_funct_seq(even, R(s))), "((2, 4):'seq, (1, 3):'seq):'seq");
}

TEST_F(SeqTest, PartitionByCount) {
    Value s = Si({1, 2, 3, 4, 5});
    // Groups are cut from the front and the last one takes what is left: 5 elements by 2 give
    // lengths 2, 2 and 1. A count at or above the length gives one group.
    EXPECT_EQ(plain(Seq::partition_int_seq(2, R(s))), "((1, 2):'seq, (3, 4):'seq, (5):'seq):'seq");
    EXPECT_EQ(plain(Seq::partition_int_seq(5, R(s))), "((1, 2, 3, 4, 5):'seq):'seq");
    EXPECT_EQ(plain(Seq::partition_int_seq(9, R(s))), "((1, 2, 3, 4, 5):'seq):'seq");
    // For an empty sequence the count matters: 1 gives no group at all, whereas 2 gives one empty
    // group.
    EXPECT_EQ(plain(Seq::partition_int_seq(1, R(Seq::empty()))), "():'seq");
    EXPECT_EQ(plain(Seq::partition_int_seq(2, R(Seq::empty()))), "(():'seq):'seq");
    // A zero count gives an undefined value, as a negative one does, unlike the padding functions,
    // which raise an error on a negative length.
    EXPECT_EQ(plain(Seq::partition_int_seq(0, R(s))), "<undef: partition: bad negative argument>");
    EXPECT_EQ(plain(Seq::partition_int_seq(-3, R(s))), "<undef: partition: bad negative argument>");
}

TEST_F(SeqTest, EquivalenceClassesKeepTheNewestFirst) {
    Value keep;
    // The difference is compared with 0, so negative odd differences, whose remainder is -1, count
    // as different parity too. In the walk 1 and 2 open two classes, then 3, 4 and 5 each go to
    // the front of theirs: (5, 3, 1) and (4, 2). The classes themselves stay in the order they
    // were opened.
    Funct* parity = F2(keep, [](const Value& a, const Value& b) { return Valeur::of_bool((a.as_int() - b.as_int()) % 2 == 0); });
    EXPECT_EQ(plain(Seq::partitioneq_funct_seq(parity, R(Si({1, 2, 3, 4, 5})))),
              "((5, 3, 1):'seq, (4, 2):'seq):'seq");
    EXPECT_EQ(plain(Seq::partitioneq_funct_seq(parity, R(Seq::empty()))), "():'seq");
    Value k1;
    // A function of one argument is used up by the first element; its answer, 1, would then have
    // to take the second, and that is the value the error shows.
    Funct* one = F1(k1, [](const Value&) { return I(1); });
    EXPECT_EQ(error_of([&] { Seq::partitioneq_funct_seq(one, R(Si({1, 2}))); }), "Error: expect a funct and got :\n\t1\n");
}

TEST_F(SeqTest, Restructuring) {
    Value s = Si({1, 2, 3});
    // Padding fixes the length exactly, so it also cuts: padLeft keeps the end of the sequence and
    // drops from the front, padRight keeps the beginning.
    EXPECT_EQ(plain(Seq::padLeft_seq_int_any(R(s), 2, I(0))), "(2, 3):'seq");
    EXPECT_EQ(plain(Seq::padLeft_seq_int_any(R(s), 5, I(0))), "(0, 0, 1, 2, 3):'seq");
    EXPECT_EQ(plain(Seq::padRight_seq_int_any(R(s), 5, I(0))), "(1, 2, 3, 0, 0):'seq");
    EXPECT_EQ(plain(Seq::padRight_seq_int_any(R(s), 0, I(0))), "():'seq");
    // At the exact length the argument itself comes back, not an equal copy.
    EXPECT_TRUE(Seq::padRight_seq_int_any(R(s), 3, I(0)).identical(s));
    EXPECT_EQ(error_of([&] { Seq::padLeft_seq_int_any(R(s), -1, I(0)); }), "pad_left: negative length");
    EXPECT_EQ(error_of([&] { Seq::padRight_seq_int_any(R(s), -1, I(0)); }), "pad_right: negative length");
    EXPECT_EQ(plain(Seq::reverse_seq(R(s))), "(3, 2, 1):'seq");
    // Left moves the first element to the end, right moves the last one to the front; both accept
    // the empty sequence.
    EXPECT_EQ(plain(Seq::rotateleft_seq(R(s))), "(2, 3, 1):'seq");
    EXPECT_EQ(plain(Seq::rotateright_seq(R(s))), "(3, 1, 2):'seq");
    EXPECT_EQ(plain(Seq::rotateleft_seq(R(Seq::empty()))), "():'seq");
    EXPECT_EQ(plain(Seq::rotateright_seq(R(Seq::empty()))), "():'seq");
    // One level only; arrays stay elements.
    EXPECT_EQ(plain(Seq::flatten_seq(R(S({I(1), S({I(2), Si({3})}), A({4})})))),
              "(1, 2, (3):'seq, [| 4 |]:'array):'seq");
}

TEST_F(SeqTest, SortByTheUsersComparison) {
    Value ki, kf, ks;
    // The sign of the difference is what counts. Subtraction is fine for these small ints, but a
    // difference that does not fit in an int would not give a usable sign.
    Funct* by_int = F2(ki, [](const Value& a, const Value& b) { return I(a.as_int() - b.as_int()); });
    // Halves on purpose: cut to an int, -0.5 and 0.5 would both be 0 and every pair would look
    // equal, so the sort has to test the float's sign itself.
    Funct* by_float = F2(kf, [](const Value& a, const Value& b) {
        return Value::of_float(a.as_int() < b.as_int() ? -0.5 : a.as_int() > b.as_int() ? 0.5 : 0.0);
    });
    Funct* by_string = F2(ks, [](const Value&, const Value&) { return Value::string("x"); });
    Value s = Si({5, 3, 9, 1, 3, 7});
    EXPECT_EQ(plain(Seq::sort_funct_seq(by_int, R(s))), "(1, 3, 3, 5, 7, 9):'seq");
    EXPECT_EQ(plain(Seq::sort_funct_seq(by_float, R(s))), "(1, 3, 3, 5, 7, 9):'seq");
    EXPECT_EQ(plain(s), "(5, 3, 9, 1, 3, 7):'seq");  // a copy is sorted
    EXPECT_EQ(error_of([&] { Seq::sort_funct_seq(by_string, R(s)); }),
              "Error: 'sort: the comparison function must return an integer or a float");
    // One element or none: the comparison is never applied.
    EXPECT_EQ(plain(Seq::sort_funct_seq(by_string, R(Si({1})))), "(1):'seq");
    Value k1;
    // Applied to two elements it answers 0 after the first, and 0 cannot be applied to the second.
    Funct* one = F1(k1, [](const Value&) { return I(0); });
    EXPECT_EQ(error_of([&] { Seq::sort_funct_seq(one, R(Si({1, 2}))); }), "Error: expect a funct and got :\n\t0\n");
}

TEST_F(SeqTest, MapOfASequenceOfFunctions) {
    Value k1, k2;
    // The two functions do not commute, so the result shows the order: 1 is doubled to 2 and then
    // becomes 3, 2 goes to 4 and then 5. The other order would give 4 and 6.
    Funct* inc = F1(k1, [](const Value& x) { return I(x.as_int() + 1); });
    Funct* dbl = F1(k2, [](const Value& x) { return I(x.as_int() * 2); });
    // The last function first: inc(dbl(x)).
    EXPECT_EQ(plain(Collection::map_seq_any(R(S({k1, k2})), Si({1, 2}))), "(3, 5):'seq");
    // With no function to apply the collection comes back unchanged, still an array.
    EXPECT_EQ(plain(Collection::map_seq_any(R(Seq::empty()), A({1, 2}))), "[| 1, 2 |]:'array");
    EXPECT_EQ(error_of([&] { Collection::map_seq_any(R(S({k1, I(3)})), Si({1})); }),
              "Error: expect a funct and got :\n\t3\n");
    (void)inc;
    (void)dbl;
}

// ---- matrices ----

TEST_F(SeqTest, MatrixShapes) {
    struct Case { Value got; const char* want; };
    // Two rows of three, not square, so rows and columns cannot be confused in the answers.
    Value m23 = S({Si({1, 2, 3}), Si({4, 5, 6})});
    // matrixCheck gives rows and columns, or false when rows differ in length or are not
    // sequences. rank takes the greatest length found at each depth: one element holding (1) and
    // (2, 3) gives (1, 2, 2). matrixify fills up to that shape in two ways: a short row is
    // completed with undefined values, while a scalar where a row belongs is repeated, so 3 beside
    // (1, 2) becomes (3, 3).
    const Case cases[] = {
        {Seq::matrixCheck_seq(R(Seq::empty())), "false"},
        {Seq::matrixCheck_seq(R(S({Seq::empty(), Seq::empty()}))), "(2, 0):'seq"},
        {Seq::matrixCheck_seq(R(S({Si({1, 2}), Si({3})}))), "false"},
        {Seq::matrixCheck_seq(R(S({A({1}), A({2})}))), "false"},
        {Seq::matrixCheck_any(I(5)), "false"},
        {Seq::matrixCheck_seq(R(m23)), "(2, 3):'seq"},
        {Seq::matrixDim_any(I(5)), "0"},
        {Seq::matrixDim_seq(R(Seq::empty())), "1"},
        {Seq::matrixDim_seq(R(S({I(1), S({I(2), Si({3})})}))), "3"},
        {Seq::rank_seq(R(Si({1, 2, 3}))), "(3):'seq"},
        {Seq::rank_seq(R(S({Si({1, 2}), Si({3, 4, 5})}))), "(2, 3):'seq"},
        {Seq::rank_seq(R(S({Si({1, 2}), I(7)}))), "(2, 2):'seq"},
        {Seq::rank_any(I(5)), "():'seq"},
        {Seq::rank_seq(R(S({S({Si({1}), Si({2, 3})})}))), "(1, 2, 2):'seq"},
        {Seq::matrixify(S({S({Si({1}), Si({2, 3})})})), "(((1, <undef: matrixify>):'seq, (2, 3):'seq):'seq):'seq"},
        {Seq::matrixify(S({Si({1, 2}), I(3)})), "((1, 2):'seq, (3, 3):'seq):'seq"},
        {Seq::matrixify(S({Si({1, 2}), Si({3})})), "((1, 2):'seq, (3, <undef: matrixify>):'seq):'seq"},
        {Seq::matrixify(I(5)), "5"},
        {Seq::matrixify(Si({1, 2})), "(1, 2):'seq"},
        {Seq::transpose_seq(R(m23)), "((1, 4):'seq, (2, 5):'seq, (3, 6):'seq):'seq"},
        {Seq::transpose_seq(R(S({Seq::empty(), Seq::empty()}))), "():'seq"},
    };
    for (const Case& c : cases) EXPECT_EQ(plain(c.got), c.want);
    // The capture must begin before the failing call, because the offending value is written to
    // stderr and the error's own text leaves it out. GetCapturedStderr also ends the capture.
    testing::internal::CaptureStderr();
    EXPECT_EQ(error_of([] { Seq::transpose_seq(R(Si({1, 2}))); }), "Error: transpose: argument is not a matrix");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: transpose: argument is not a matrix:\n\t(1, 2):'seq\n");
}

TEST_F(SeqTest, MatrixProducts) {
    Value ka, km;
    // The first function combines, the second multiplies; both go through the dispatch on values.
    Funct* add = F2(ka, [](const Value& a, const Value& b) { return Dispatch_sig::add(a, b); });
    Funct* mul = F2(km, [](const Value& a, const Value& b) { return Dispatch_sig::mult(a, b); });
    Value a = S({Si({1, 2}), Si({3, 4})}), b = S({Si({5, 6}), Si({7, 8})});
    struct Case { Value got; const char* want; };
    // The first row of a times b is 1*5 + 2*7 = 19 and 1*6 + 2*8 = 22. For (1, 1) and a, taking
    // the matrix as left factor gives the row sums 3 and 7; with the vector on the left it would
    // be 4 and 6. Sizes that do not fit give undefined values, and the scalar product of two empty
    // sequences is the empty sequence, not 0.
    const Case cases[] = {
        {Seq::outerproduct_funct_funct_seq_seq(add, mul, R(a), R(b)), "((19, 22):'seq, (43, 50):'seq):'seq"},
        {Seq::outerproduct_funct_funct_seq_seq(add, mul, R(S({Si({1, 2, 3}), Si({4, 5, 6})})), R(b)),
         "<undef: outerproduct(matrix,matrix): bad size>"},
        // The matrix is the left factor whatever the order.
        {Seq::outerproduct_funct_funct_seq_seq(add, mul, R(Si({1, 1})), R(a)), "(3, 7):'seq"},
        {Seq::outerproduct_funct_funct_seq_seq(add, mul, R(a), R(Si({1, 1}))), "(3, 7):'seq"},
        {Seq::outerproduct_funct_funct_seq_seq(add, mul, R(a), R(Si({1}))), "<undef: outerproduct(matrix,vector): bad size>"},
        {Seq::outerproduct_funct_funct_seq_seq(add, mul, R(S({Seq::empty()})), R(a)),
         "<undef: outerproduct(matrix,matrix): bad size>"},
        {Seq::scalarproduct_seq_seq(R(Si({1, 2, 3})), R(Si({4, 5, 6}))), "32"},
        {Seq::scalarproduct_seq_seq(R(Si({1, 2})), R(Si({3}))), "<undef: outerproduct(vector,vector): bad size>"},
        {Seq::scalarproduct_seq_seq(R(Seq::empty()), R(Seq::empty())), "():'seq"},
    };
    for (const Case& c : cases) EXPECT_EQ(plain(c.got), c.want);
}

// ---- arrays ----

TEST_F(SeqTest, ArraysChangeInPlace) {
    Value a = A({1, 2});
    // The call returns the value written and changes the array that a holds; no new array is made.
    EXPECT_EQ(plain(Marray::setpos_array_int_any(R(a), 0, I(9))), "9");
    EXPECT_EQ(plain(a), "[| 9, 2 |]:'array");
    EXPECT_EQ(error_of([&] { Marray::setpos_array_int_any(R(a), 2, I(9)); }), "marray: take: out of range");
    // Unlike take on sequences, arrays do not count negative positions from the end: -1 is out of
    // range for reading and for writing.
    EXPECT_EQ(error_of([&] { Marray::setpos_array_int_any(R(a), -1, I(9)); }), "marray: take: out of range");
    EXPECT_EQ(error_of([&] { Marray::take_array_int(R(a), -1); }), "marray: take: out of range");
    // The refused writes have left the contents as they were.
    EXPECT_EQ(plain(a), "[| 9, 2 |]:'array");
    // The same length shares the store; another length does not.
    Value b = Marray::padLeft_array_int_any(R(a), 2, I(0));
    // b came from a padding to the length a already has, so this write through b is seen in a.
    Marray::setpos_array_int_any(R(b), 0, I(7));
    EXPECT_EQ(plain(a), "[| 7, 2 |]:'array");
    // Padding to 3 builds a new store holding 0, 7, 2. Writing 5 at position 1 hits the copy of 7,
    // and a keeps its own.
    Value c = Marray::padLeft_array_int_any(R(a), 3, I(0));
    Marray::setpos_array_int_any(R(c), 1, I(5));
    EXPECT_EQ(plain(a), "[| 7, 2 |]:'array");
    EXPECT_EQ(plain(c), "[| 0, 5, 2 |]:'array");
    // Conversions copy.
    Value s = Marray::sequify_array(R(a));
    // Written after the conversion: s still shows the 7 that was there when it was made.
    Marray::setpos_array_int_any(R(a), 0, I(1));
    EXPECT_EQ(plain(s), "(7, 2):'seq");
    // The function made from the array turns a sequence of the same length into an array.
    Value shaped = Marray::shape_array(R(a)).as_funct()->call(Si({3, 4}));
    Value src = Si({3, 4});
    Value shaped2 = Marray::shape_array(R(a)).as_funct()->call(src);
    // Writing into shaped2 must leave both its source and the array made by the other call
    // untouched, which shows that shaping copies the elements.
    Marray::setpos_array_int_any(R(shaped2), 0, I(0));
    EXPECT_EQ(plain(shaped), "[| 3, 4 |]:'array");
    EXPECT_EQ(plain(src), "(3, 4):'seq");
    // The function wants a sequence: an array of the right length is refused, although an array is
    // what it returns.
    EXPECT_EQ(error_of([&] { Marray::shape_array(R(a)).as_funct()->call(A({3, 4})); }),
              "shape (array) : a sequence as argument is required");
    // The shared empty array has nothing to replace.
    EXPECT_EQ(error_of([] { Marray::setpos_array_int_any(R(Marray::empty()), 0, I(1)); }), "marray: take: out of range");
}

TEST_F(SeqTest, ArrayRules) {
    Value a = A({1, 2, 3});
    Value k;
    // Compared with 0 and not with 1, because the remainder of a negative odd int is -1.
    Funct* odd = F1(k, [](const Value& x) { return Valeur::of_bool(x.as_int() % 2 != 0); });
    Value ki;
    Funct* by_int = F2(ki, [](const Value& x, const Value& y) { return I(x.as_int() - y.as_int()); });
    struct Case { Value got; const char* want; };
    // A sequence joined to an array or found while flattening one stays a single element; only
    // arrays are opened. arrayify_any wraps a ring whole, while sort_funct_any takes its elements
    // out. Splitting by a predicate returns a sequence of two arrays, but splitting by a count
    // returns an array of arrays.
    const Case cases[] = {
        {Marray::empty(), "[| |]:'array"},
        {Marray::cons_any_array(Value(), R(a)), "[| <undef>, 1, 2, 3 |]:'array"},
        {Marray::join_array_any(R(A({1})), Si({2, 3})), "[| 1, (2, 3):'seq |]:'array"},
        {Marray::join_any_array(Si({2}), R(A({1}))), "[| (2):'seq, 1 |]:'array"},
        {Marray::endcons_array_any(R(a), I(4)), "[| 1, 2, 3, 4 |]:'array"},
        {Marray::partition_int_array(2, R(a)), "[| [| 1, 2 |]:'array, [| 3 |]:'array |]:'array"},
        {Marray::partition_funct_array(odd, R(a)), "([| 1, 3 |]:'array, [| 2 |]:'array):'seq"},
        {Marray::flatten_array(R(Marray::make({A({1}), Si({2, 3})}))), "[| 1, (2, 3):'seq |]:'array"},
        {Marray::arrayify_string("ab"), "[| a, b |]:'array"},
        {Marray::arrayify_any(Ri({1, 2})), "[| (1, 2):'ring |]:'array"},
        {Marray::neighbors_array_int(R(a), 1), "[| 1, 3 |]:'array"},
        {Marray::neighbors_array_int(R(a), 3), "<undef: neighbors out of bound>"},
        {Marray::hd_array(R(Marray::empty())), "<undef: hd on empty array>"},
        {Marray::tl_array(R(Marray::empty())), "<undef: tl on empty array>"},
        {Marray::last_array(R(Marray::empty())), "<undef: last array>"},
        {Marray::random_array(R(Marray::empty())), "<undef: random: bad argument: empty array>"},
        {Marray::iter_funct_array(odd, R(a)), "<undef: iter array>"},
        {Marray::iota_int_array(2, R(A({7}))), "[| 0, 1, 7 |]:'array"},
        {Marray::extension_array({A({1, 5})}), "[| <undef: default value in array extension>, 5 |]:'array"},
        {Marray::sort_funct_any(by_int, Ri({3, 1, 2})), "[| 1, 2, 3 |]:'array"},
    };
    for (const Case& c : cases) EXPECT_EQ(plain(c.got), c.want);
    // The second argument is refused before the comparison is applied, so it does not matter that
    // odd takes a single argument.
    EXPECT_EQ(error_of([&] { Marray::sort_funct_any(odd, I(3)); }), "sort: second argument must be a collection");
    EXPECT_EQ(error_of([] { Marray::iota_int_array(-1, R(Marray::empty())); }), "iota_array with a negative argument");
    EXPECT_EQ(cmp(A({1, 2}), A({1, 3})), -1);
    // Equal elements do not help: an array ranks after a sequence.
    EXPECT_EQ(cmp(A({1, 2}), Si({1, 2})), 1);  // kinds first
    EXPECT_EQ(formatted(Marray::empty()), "[| |]:'array");
    EXPECT_EQ(formatted(a), "[| 1, 2, 3 |]:'array");
}

// ---- rings ----

int scan_start(const std::vector<Value>& a) {
    // The plain reference for start(): compares rotations pairwise, from the last position down,
    // and keeps the index of the smaller. One element skips the loop and gives 0; no element gives
    // -1.
    int32_t n = static_cast<int32_t>(a.size()), best = n - 1;
    for (int32_t i = n - 2; i >= 0; --i) best = Core_ring::idx_min(a, i, best);
    return n ? best : -1;
}

TEST_F(SeqTest, RingStarts) {
    struct Case { std::vector<Value> e; int start; };
    // In (2, 1, 1, 2, 1, 1) the rotations from 1 and from 4 are equal and both smallest; the later
    // position, 4, is the answer. The scan above agrees because it meets 4 first and moves only to
    // a smaller rotation. The empty ring has start -1.
    const Case cases[] = {
        {ints({2, 1, 1, 2, 1, 1}), 4}, {ints({3, 1, 2}), 1}, {ints({7}), 0}, {{}, -1},
        {{Value::string("b"), Value::string("a")}, 1},
    };
    // ring_of_vector gives the contents directly, without a collection value around them.
    for (const Case& c : cases) EXPECT_EQ(Core_ring::ring_of_vector(c.e)->start(), c.start);
    // Over ints the start is found without the quadratic scan; same answers.
    std::mt19937 gen(11);
    for (int trial = 0; trial < 2000; ++trial) {
        // Half the runs repeat a shorter run: periodic rings have several
        // smallest rotations.
        int n = 1 + static_cast<int>(gen() % 12), period = trial % 2 ? 1 + static_cast<int>(gen() % 4) : n;
        // The period is drawn first, then repeated cyclically up to n, which need not be a
        // multiple of it. With just three values ties are frequent, and the fixed seed makes the
        // same runs come back each time.
        std::vector<Value> base, e;
        for (int i = 0; i < period; ++i) base.push_back(I(static_cast<int>(gen() % 3)));
        for (int i = 0; i < n; ++i) e.push_back(base[static_cast<size_t>(i % period)]);
        ASSERT_EQ(Core_ring::ring_of_vector(e)->start(), scan_start(e)) << plain(S(e));
    }
}

// Rings of scalars find their start when it is first read, in linear time,
// and rings changed in place at the front find the start of what they
// hold: the answers of the scan over the elements as they stand.
TEST_F(SeqTest, RingStartsAfterChangesInPlace) {
    std::mt19937 gen(12);
    // Ints, one-letter strings, floats, and for the last kind a mix of ints and strings, so that
    // the order between kinds takes part in finding the start.
    auto scalar = [&](int kind) {
        int v = static_cast<int>(gen() % 3);
        switch (kind) {
            case 0: return I(v);
            case 1: return Value::string(std::string(1, static_cast<char>('a' + v)));
            case 2: return Value::of_float(v * 0.5);
            default: return v == 0 ? I(1) : Value::string("b");
        }
    };
    for (int trial = 0; trial < 300; ++trial) {
        int kind = trial % 4;
        std::vector<Value> e;
        for (int i = 0, n = 1 + static_cast<int>(gen() % 6); i < n; ++i) e.push_back(scalar(kind));
        // e is kept beside the ring as the model: each change to the ring is repeated on the
        // vector.
        Value r = Ring::make(e);
        for (int step = 0; step < 12; ++step) {
            // r is the sole holder, a condition of both changes in place; without it they would
            // return false and the model would run ahead of the ring.
            ASSERT_TRUE(Core_ring::held_alone(R(r)));
            // A reference to the contents, taken before the change and read after it: the length
            // and start must be right in that same object.
            Core_ring::RingContents& c = Core_ring::here(R(r));
            // One step in three removes the front. With nothing left it adds instead, because
            // removing from an empty ring is refused.
            if (gen() % 3 == 0 && !e.empty()) {
                ASSERT_TRUE(Ring::tl_in_place(R(r)));
                e.erase(e.begin());
            } else {
                Value x = scalar(kind);
                ASSERT_TRUE(Ring::cons_in_place(x, R(r)));
                e.insert(e.begin(), x);
            }
            ASSERT_EQ(c.length, static_cast<int32_t>(e.size()));
            // The start has just been made stale by the change at the front, so it has to be found
            // again and agree with a scan of the model.
            ASSERT_EQ(c.start(), scan_start(e)) << plain(S(e));
        }
    }
}

// A ring that something else sees, or of elements that the order ranks
// through the builtin, is not changed in place; nor is an undefined value
// put in front, nor the empty ring cut.
TEST_F(SeqTest, RingsChangedInPlaceOnlyWhenAloneAndScalar) {
    Value r = Ri({1, 2});
    // A second holder is enough to block the change, since it would see its own value altered;
    // dropping it below lifts the block.
    Value other = r;
    EXPECT_FALSE(Core_ring::held_alone(R(r)));
    EXPECT_FALSE(Ring::cons_in_place(I(0), R(r)));
    other = Value();
    // The sequence made from the ring counts as something that sees its elements, so the ring
    // cannot be cut until as_seq is released.
    Value as_seq = Ring::sequify_ring(R(r));
    EXPECT_FALSE(Ring::tl_in_place(R(r)));
    as_seq = Value();
    // r is held alone again, so these two refusals come from the element offered: an undefined
    // value, then a sequence. The plain int after them is accepted.
    EXPECT_FALSE(Ring::cons_in_place(Value(), R(r)));
    EXPECT_FALSE(Ring::cons_in_place(Si({3}), R(r)));
    EXPECT_TRUE(Ring::cons_in_place(I(0), R(r)));
    EXPECT_EQ(plain(r), "(0, 1, 2):'ring");
    // Here the ring is alone but already contains a sequence, which blocks both operations even
    // for an int.
    Value mixed = Ring::make({I(1), Si({2})});
    EXPECT_FALSE(Ring::tl_in_place(R(mixed)));
    EXPECT_FALSE(Ring::cons_in_place(I(0), R(mixed)));
    Value e = Ring::make({I(1)});
    // Cutting the last element leaves a true empty ring: start -1 and equal to Ring::empty(); a
    // second cut is refused.
    EXPECT_TRUE(Ring::tl_in_place(R(e)));
    EXPECT_FALSE(Ring::tl_in_place(R(e)));
    EXPECT_EQ(Core_ring::of(R(e)).start(), -1);
    EXPECT_EQ(cmp(e, Ring::empty()), 0);
}

TEST_F(SeqTest, RingsAreEqualUpToRotation) {
    // The same cycle begun at different elements. The order ignores the beginning, but printing
    // and hd use the elements as stored, so r231 prints from 2 and its head is 2.
    Value r123 = Ring::ringify_seq(R(Si({1, 2, 3}))), r231 = Ring::ringify_seq(R(Si({2, 3, 1})));
    Value r132 = Ring::ringify_seq(R(Si({1, 3, 2})));
    EXPECT_EQ(cmp(r123, r231), 0);
    EXPECT_NE(cmp(r123, r132), 0);
    EXPECT_EQ(plain(r123), "(1, 2, 3):'ring");
    EXPECT_EQ(plain(r231), "(2, 3, 1):'ring");
    EXPECT_EQ(plain(Ring::hd_ring(R(r231))), "2");
    // Reversed, the ring is stored as (3, 2, 1), and turning that to begin at 1 gives (1, 3, 2).
    EXPECT_EQ(cmp(Ring::reverse_ring(R(r123)), r132), 0);
    EXPECT_EQ(cmp(Ring::empty(), Ring::make({})), 0);
    EXPECT_EQ(cmp(Ring::empty(), Ri({0})), -1);
    EXPECT_EQ(cmp(Ri({9}), Ri({0, 0})), -1);  // the shorter first
    // A rotated ring is equal to the ring itself, so both rotations return their argument
    // unchanged.
    EXPECT_TRUE(Ring::rotateleft_ring(R(r123)).identical(r123));
    EXPECT_TRUE(Ring::rotateright_ring(R(r123)).identical(r123));
}

TEST_F(SeqTest, RingRules) {
    Value r = Ri({1, 2, 3}), one = Ri({7});
    Value k;
    Funct* odd = F1(k, [](const Value& x) { return Valeur::of_bool(x.as_int() % 2 != 0); });
    struct Case { Value got; const char* want; };
    // Positions wrap around: in a ring of three, 3 and -3 both read position 0 and -1 reads the
    // last. Left of 0 is the last element and right of 2 the first, so only the empty ring has no
    // answer. Neighbours and splits by predicate or count come back in a sequence. iota puts its
    // ints after the ring, (1, 2, 3, 0, 1), where sequences and arrays get them in front.
    const Case cases[] = {
        {Ring::take_ring_int(R(r), -1), "3"},
        {Ring::take_ring_int(R(r), 3), "1"},
        {Ring::take_ring_int(R(r), -3), "1"},
        {Ring::take_ring_int(R(Ring::empty()), 0), "<undef: take on empty ring>"},
        {Ring::last_ring(R(r)), "3"},
        {Ring::take_ring_int(R(one), -1), "7"},
        {Ring::left_ring_int(R(one), 0), "7"},
        {Ring::left_ring_int(R(r), 0), "3"},
        {Ring::right_ring_int(R(r), 2), "1"},
        {Ring::neighbors_ring_int(R(r), 0), "(3, 2):'seq"},
        {Ring::hd_ring(R(Ring::empty())), "<undef: hd on empty ring>"},
        {Ring::last_ring(R(Ring::empty())), "<undef: last on empty ring>"},
        {Ring::tl_ring(R(Ring::empty())), "<undef: tl on empty ring>"},
        {Ring::left_ring_int(R(Ring::empty()), 0), "<undef: ring: left: empty ring>"},
        {Ring::right_ring_int(R(Ring::empty()), 0), "<undef: ring: right: empty ring>"},
        {Ring::neighbors_ring_int(R(Ring::empty()), 0), "<undef: ring: neighbors: empty ring>"},
        {Ring::random_ring(R(Ring::empty())), "<undef: random: bad argument: empty ring>"},
        {Ring::tl_ring(R(one)), "():'ring"},
        {Ring::cons_any_ring(I(5), R(Ring::empty())), "(5):'ring"},
        {Ring::padLeft_ring_int_any(R(r), 5, I(0)), "(0, 0, 1, 2, 3):'ring"},
        {Ring::padLeft_ring_int_any(R(r), 2, I(0)), "(2, 3):'ring"},
        {Ring::padRight_ring_int_any(R(r), 2, I(0)), "(1, 2):'ring"},
        {Ring::partition_int_ring(2, R(Ri({1, 2, 3, 4, 5}))), "((1, 2):'ring, (3, 4):'ring, (5):'ring):'seq"},
        {Ring::partition_int_ring(1, R(Ring::empty())), "():'seq"},
        {Ring::partition_int_ring(2, R(Ring::empty())), "(():'ring):'seq"},
        {Ring::partition_int_ring(0, R(r)), "<undef: partition: bad negative argument>"},
        {Ring::partition_funct_ring(odd, R(r)), "((1, 3):'ring, (2):'ring):'seq"},
        {Ring::iota_int_ring(3, R(Ring::empty())), "(0, 1, 2):'ring"},
        {Ring::iota_int_ring(2, R(r)), "(1, 2, 3, 0, 1):'ring"},
        {Ring::extension_ring({Marray::make({I(2), Value::symbol("a")}), Marray::make({I(0), Value::symbol("b")})}),
         "(`b, <undef: default value in ring extension>, `a):'ring"},
        {Ring::extension_ring({}), "(<undef: default value in ring extension>):'ring"},
        {Ring::flatten_ring(R(Ring::make({Ri({1, 2}), I(3)}))), "(1, 2, 3):'ring"},
        {Ring::sequify_ring(R(Ring::ringify_seq(R(Si({2, 3, 1}))))), "(2, 3, 1):'seq"},
        {Ring::iter_funct_ring(odd, R(r)), "<undef: iter ring>"},
        {Ring::member_any_ring(I(2), R(r)), "true"},
        {Ring::count_any_ring(I(2), R(Ri({2, 1, 2}))), "2"},
    };
    for (const Case& c : cases) EXPECT_EQ(plain(c.got), c.want);
    EXPECT_TRUE(Ring::padRight_ring_int_any(R(r), 3, I(0)).identical(r));
    // Zero is refused here too, with the text for negative counts, whereas iota over a sequence
    // accepts 0.
    EXPECT_EQ(error_of([&] { Ring::iota_int_ring(0, R(r)); }), "iota_ring with a negative argument");
    EXPECT_EQ(error_of([&] { Ring::padLeft_ring_int_any(R(r), -2, I(0)); }), "pad_left: negative length");
    // The ring's shape function takes a sequence of the same length and keeps its order as the
    // stored order.
    Value shape = Ring::shape_ring(R(r));
    EXPECT_EQ(plain(shape.as_funct()->call(Si({3, 1, 2}))), "(3, 1, 2):'ring");
    EXPECT_EQ(error_of([&] { shape.as_funct()->call(Si({1})); }),
              "shape (ring) : argument is not of the same size of the original");
    EXPECT_EQ(formatted(r), "(1, 2, 3):'ring");
    Value kf;
    // The fold reaches the last stored element first, so putting each one in front rebuilds the
    // stored order.
    Funct* snoc = F2(kf, [](const Value& x, const Value& acc) { return Seq::cons_any_seq(x, acc.as_coll()); });
    EXPECT_EQ(plain(Ring::fold_funct_any_ring(snoc, Seq::empty(), R(r))), "(1, 2, 3):'seq");
}

// ---- structural order and hash ----

TEST_F(SeqTest, StructuralOrderSeesTheFields) {
    Value r1 = Ring::ringify_seq(R(Si({1, 2}))), r2 = Ring::ringify_seq(R(Si({2, 1})));
    // Equal rings, different stored elements: == but not ===.
    EXPECT_EQ(cmp(r1, r2), 0);
    // The structural comparison looks at what is stored, 1 then 2 against 2 then 1, and not at the
    // cycle.
    EXPECT_FALSE(Valeur::pequal(r1, r2).as_bool());
    EXPECT_TRUE(Valeur::pequal(r1, Ri({1, 2})).as_bool());
    // The two rings were built along different ways, from a sequence and from a list, and must
    // still hash alike because they are structurally equal.
    EXPECT_EQ(Valeur::structural_hash(r1), Valeur::structural_hash(Ri({1, 2})));
    EXPECT_TRUE(Valeur::pequal(Si({1, 2}), Si({1, 2})).as_bool());
    // The same ints in different kinds of collection are not structurally equal.
    EXPECT_FALSE(Valeur::pequal(Si({1, 2}), A({1, 2})).as_bool());
}

// Takes and returns what run_with_large_stack asks of the function it calls, so the messages
// travel back through out and are checked by the test itself.
int print_cycle(void* out) {
    Value a = A({0});
    // The array becomes its own element: printing or comparing it would descend without end if no
    // depth limit stopped it.
    Marray::setpos_array_int_any(R(a), 0, a);
    auto* msgs = static_cast<std::vector<std::string>*>(out);
    msgs->push_back(error_of([&] { plain(a); }));
    msgs->push_back(error_of([&] { formatted(a); }));
    msgs->push_back(error_of([&] {
        // A second cycle apart from a, so that the comparison has to go down through both and
        // cannot end because the two are one value.
        Value b = A({0});
        Marray::setpos_array_int_any(R(b), 0, b);
        // The destructor does the cutting because the comparison below is expected to fail with an
        // error, and a statement after it would not be reached. Declared after b, it runs while b
        // still exists.
        struct Uncycle {  // a cycle is never freed: the test cuts it itself
            Value& b;
            ~Uncycle() { Marray::setpos_array_int_any(R(b), 0, Value::of_int(0)); }
        } uncycle{b};
        cmp(a, b);
    }));
    // No message is expected from the hash: it only has to come back from a cycle.
    Valeur::structural_hash(a);  // bounded by its budget
    // Replaces the inner reference by an int, so that a is freed when it goes out of scope.
    Marray::setpos_array_int_any(R(a), 0, Value::of_int(0));
    return 0;
}

TEST_F(SeqTest, ASelfContainingArrayIsAnErrorNotACrash) {
    std::vector<std::string> msgs;
    Global::run_with_large_stack(print_cycle, &msgs);
    // An assertion and not an expectation: the lines after it index the vector and need three
    // messages.
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[0], "print: the collection is nested too deeply (does it contain itself?)");
    EXPECT_EQ(msgs[1], "print: the collection is nested too deeply (does it contain itself?)");
    EXPECT_EQ(msgs[2], "compare: the collection is nested too deeply (does it contain itself?)");
}

}  // namespace
