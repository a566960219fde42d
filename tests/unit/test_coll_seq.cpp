// The sequence module, called directly: its constructor and types, its
// printers, and the rules of its builtin implementations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coll/collection.h"
#include "coll/printer_seq.h"
#include "coll/seq.h"
#include "coll/sort.h"
#include "coll/type_seq.h"
#include "core/dispatch_sig.h"
#include "core/environnement.h"
#include "core/format.h"
#include "core/global.h"
#include "core/printer.h"
#include "front/init.h"

namespace {

void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    std::fflush(stdout);
    testing::internal::CaptureStdout();  // the start-up's progress comments
    Init::init_core();
    testing::internal::GetCapturedStdout();
}

class SeqTest : public ::testing::Test {
protected:
    void SetUp() override { setup(); }
};

Value I(int n) { return Value::of_int(n); }
Value S(std::vector<Value> e) { return Seq::make(std::move(e)); }
std::vector<Value> ints(std::initializer_list<int> l) {
    std::vector<Value> v;
    for (int x : l) v.push_back(I(x));
    return v;
}
Value Si(std::initializer_list<int> l) { return S(ints(l)); }
CollRecord* R(const Value& v) { return v.as_coll(); }
std::string plain(const Value& v) { return Printer::plain_text(v); }
std::string formatted(const Value& v) { return Printer::prsvalue2(v); }

template <class F>
std::string error_of(F&& f) {
    try {
        f();
    } catch (const Global::Erreur& e) {
        return e.msg;
    }
    return "(no error)";
}

// A function value of two int arguments.
template <class F>
Value fun2(F f) {
    return Valeur::fun_2([f](const Value& a, const Value& b) { return f(a, b); });
}

TEST_F(SeqTest, TypesAndConstructor) {
    Type::TypeDescriptor* t = Type_seq::seq();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, "'seq");
    EXPECT_TRUE(t->concrete);
    EXPECT_FALSE(t->leibniz);
    EXPECT_EQ(Valeur::find_type_from_name("'seq"), t);
    EXPECT_TRUE(Type::is_subtype(Type::type_monoidal(), t));
    Type::TypeDescriptor* r = Type_seq::pRhsSpec();
    EXPECT_EQ(r->name, "'pRhsSpec");
    EXPECT_EQ(r->uid, t->uid + 1);
    EXPECT_TRUE(Type::is_subtype(Type::type_leibniz(), r));
    EXPECT_FALSE(Type::is_subtype(Type::type_monoidal(), r));
    EXPECT_EQ(plain(r->empty()), "():'pRhsSpec");
    EXPECT_EQ(plain(t->empty()), "():'seq");
    EXPECT_TRUE(Seq::empty().identical(t->empty()));
    EXPECT_EQ(Seq::make({I(1)}).as_coll()->coll_type, t);
    EXPECT_EQ(Seq::make({}, r).as_coll()->coll_type, r);
    EXPECT_TRUE(t->pred.as_funct()->call(Seq::make({}, t)).as_bool());
    EXPECT_FALSE(t->pred.as_funct()->call(Seq::make({}, r)).as_bool());
}

TEST_F(SeqTest, PlainPrinters) {
    EXPECT_EQ(plain(Seq::empty()), "():'seq");
    EXPECT_EQ(plain(S({I(1), Si({2, 3})})), "(1, (2, 3):'seq):'seq");
    EXPECT_EQ(plain(S({Value::string("a"), Value(), Value::undef("r")})), "(a, <undef>, <undef: r>):'seq");
    // With the caller's texts and element function.
    std::string b;
    Value twice = Valeur::fun_1([](const Value& x) { return I(2 * x.as_int()); });
    Printer_seq::upobval1_outBuffer_string_string_string_funct_seq(b, "[", ";", "]", twice.as_funct(),
                                                                   R(Si({1, 2})));
    EXPECT_EQ(b, "[ 2;4 ]");
    b.clear();
    Printer_seq::upobval1_outBuffer_string_string_string_funct_seq(b, "[", ";", "]", twice.as_funct(),
                                                                   R(Seq::empty()));
    EXPECT_EQ(b, "[  ]");
}

TEST_F(SeqTest, FormattedPrintersBreakLongSequences) {
    EXPECT_EQ(formatted(Si({1, 2, 3})), "(1, 2, 3):'seq");
    EXPECT_EQ(formatted(S({I(1), Si({2, 3})})), "(1, (2, 3):'seq):'seq");
    std::vector<Value> big;
    for (int i = 1; i <= 10; ++i) big.push_back(I(1000000000 + i));
    EXPECT_EQ(formatted(S(big)),
              "(1000000001, 1000000002, 1000000003, 1000000004, 1000000005, 1000000006,\n"
              " 1000000007, 1000000008, 1000000009, 1000000010):'seq");
    // With texts: a box indented by the caller, cut hints after separators.
    std::string out;
    {
        Format::Formatter f(&out);
        Value id = Valeur::fun_1([](const Value& x) { return x; });
        Printer_seq::pobval1_outBufferF_int_string_string_string_funct_seq(f, 1, "[", ";", "]", id.as_funct(),
                                                                           R(Si({1, 2})));
        f.flush();
    }
    // The trailing cut hint is decided at the flush, where nothing follows.
    EXPECT_EQ(out, "[1;2 ]\n");
}

}  // namespace
