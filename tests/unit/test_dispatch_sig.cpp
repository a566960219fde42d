// The forward table of builtins: the index, the stubs, filled cells and the
// value order over compareVyrVal.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/dispatch_sig.h"
#include "core/format.h"

namespace {

using Dispatch_sig::Builtin;
using Dispatch_sig::PosKind;

// Every test starts from the stubs and leaves the cells as it found them.
class DispatchSig : public ::testing::Test {
protected:
    // SetUp and TearDown bracket each test around the one global table, because the tests below
    // assign to its cells directly.
    void SetUp() override {
        // The copy has to come before init(), which overwrites the cells. Taken afterwards, it
        // would make TearDown hand back stubs instead of the earlier contents.
        found = Dispatch_sig::cells;
        Dispatch_sig::init();
    }
    void TearDown() override { Dispatch_sig::cells = found; }
    Dispatch_sig::Cells found;
};

// ---- the index ----

TEST(DispatchSigIndex, RowsAreUniqueInByteOrderWithArityInRange) {
    ASSERT_EQ(Dispatch_sig::kBuiltinCount, 302);
    std::set<std::string> names;
    // Indexed directly by arity, so slot 0 stays unused. The two fatal arity assertions in the
    // loop end the test before a value outside 1 to 7 could index past the eight slots.
    int by_arity[8] = {};
    int never = 0;
    for (int k = 0; k < Dispatch_sig::kBuiltinCount; ++k) {
        const auto& b = Dispatch_sig::builtin_index[k];
        ASSERT_NE(b.name, nullptr);
        EXPECT_TRUE(names.insert(b.name).second) << "duplicate " << b.name;
        ASSERT_GE(b.arity, 1) << b.name;
        ASSERT_LE(b.arity, 7) << b.name;
        ++by_arity[b.arity];
        if (!b.can_fail) ++never;
        // Positions past the arity must hold the Value filler: a row of arity 2 has it at indexes
        // 2 to 6.
        for (int i = b.arity; i < 7; ++i) {
            EXPECT_EQ(b.positions[i], PosKind::Value) << b.name;
        }
        // Byte order (strcmp compares as unsigned bytes): upper case first.
        if (k > 0) {
            EXPECT_LT(std::strcmp(Dispatch_sig::builtin_index[k - 1].name, b.name), 0) << b.name;
        }
    }
    EXPECT_EQ(names.size(), 302u);
    // The expected tallies add up to the table size: 137 + 120 + 34 + 4 + 1 + 4 + 2 = 302.
    const int expected[8] = {0, 137, 120, 34, 4, 1, 4, 2};
    for (int a = 1; a <= 7; ++a) EXPECT_EQ(by_arity[a], expected[a]) << "arity " << a;
    EXPECT_EQ(never, 52);
    // The enum follows the same byte order: after the common "acell", 'P' (80) sorts before 'o'
    // (111).
    EXPECT_LT(static_cast<int>(Builtin::acellPredicate), static_cast<int>(Builtin::acellof));
}

TEST(DispatchSigIndex, IdentifiersFollowTheNamingRuleAndRowsMatchTheEnum) {
    struct Row { const char* id; const char* name; int row; };
    // The builtin list is expanded once more here, with identifier and name as text beside the
    // enum value, to be compared with the index row by row.
    const Row rows[] = {
#define VYR_BUILTIN(id, name, ...) {#id, name, static_cast<int>(Builtin::id)},
#include "core/builtin_list.def"
    };
    ASSERT_EQ(std::size(rows), 302u);
    for (int k = 0; k < 302; ++k) {
        // Enum values must run from 0 without gaps in list order, since they also serve as
        // positions in builtin_index.
        EXPECT_EQ(rows[k].row, k);
        EXPECT_STREQ(Dispatch_sig::builtin_index[k].name, rows[k].name);
        std::string id = rows[k].id, name = rows[k].name;
        // An identifier is the name itself or the name plus one underscore: foo may be listed as
        // foo or foo_, and nothing else.
        EXPECT_TRUE(id == name || id == name + "_") << id;
    }
}

TEST(DispatchSigIndex, HostPositionsAreExactlyTheBuffersFormattersAndTestFlag) {
    struct Host { Builtin b; int pos; PosKind kind; };
    const Host hosts[] = {
        {Builtin::uprbval, 0, PosKind::OutBuffer},          {Builtin::upobval1, 0, PosKind::OutBuffer},
        {Builtin::pfbval, 0, PosKind::OutBufferF},          {Builtin::pobval, 0, PosKind::OutBufferF},
        {Builtin::pobval1, 0, PosKind::OutBufferF},         {Builtin::fprintcollrecpar, 0, PosKind::OutBufferF},
        {Builtin::test, 1, PosKind::HostBool},
    };
    // Only positions below the arity are counted. Together with the seven distinct entries of
    // hosts, a total of seven proves that no other builtin has a host position.
    int seen = 0;
    for (const auto& b : Dispatch_sig::builtin_index)
        for (int i = 0; i < b.arity; ++i)
            if (b.positions[i] != PosKind::Value) ++seen;
    EXPECT_EQ(seen, 7);
    for (const auto& h : hosts) EXPECT_EQ(Dispatch_sig::info(h.b).positions[h.pos], h.kind) << Dispatch_sig::info(h.b).name;
    EXPECT_STREQ(Dispatch_sig::host_word(PosKind::OutBuffer), "'outBuffer");
    EXPECT_STREQ(Dispatch_sig::host_word(PosKind::OutBufferF), "'outBufferF");
    EXPECT_STREQ(Dispatch_sig::host_word(PosKind::HostBool), "'bool");
    // A plain value position has no host word, so a caller of host_word must be ready for a null
    // pointer.
    EXPECT_EQ(Dispatch_sig::host_word(PosKind::Value), nullptr);
    // A few rows read back whole.
    EXPECT_EQ(Dispatch_sig::info(Builtin::add).arity, 2);
    EXPECT_FALSE(Dispatch_sig::info(Builtin::add).can_fail);
    EXPECT_EQ(Dispatch_sig::info(Builtin::newDcell).arity, 5);
    EXPECT_TRUE(Dispatch_sig::info(Builtin::whilevyr).can_fail);
    EXPECT_EQ(Dispatch_sig::info(Builtin::whilevyr).family, Dispatch_sig::Family::Control);
}

// ---- the stubs ----

// Arguments for any position: values, a buffer, a formatter, a flag.
std::string dummy_buffer;
// The formatter keeps a pointer to out, so out is declared first: statics are destroyed in reverse
// order and the string outlives its user.
Format::Formatter& dummy_formatter() {
    static std::string out;
    static Format::Formatter f(&out);
    return f;
}
// The primary template has no body. A new tag needs its own specialization below, with exactly the
// parameter type that Param_t gives it, or the program does not link.
template <class Tag> Dispatch_sig::Param_t<Tag> arg();
template <> const Value& arg<Dispatch_sig::V>() { return Valeur::vone; }
template <> std::string& arg<Dispatch_sig::Buf>() { return dummy_buffer; }
template <> Format::Formatter& arg<Dispatch_sig::Fmt>() { return dummy_formatter(); }
template <> bool arg<Dispatch_sig::Bool>() { return true; }

// The tag pack fixes the entry's parameter types and also expands to one arg<Tag>() per position,
// so a single template covers every arity. The function pointer is captured by value when the
// caller is made.
template <class... Tags>
std::function<Value()> caller(Value (*entry)(Dispatch_sig::Param_t<Tags>...)) {
    return [entry] { return entry(arg<Tags>()...); };
}

// through_entry holds the fixed address of the entry, while through_cell wraps the creation of its
// caller in a lambda, so the cell is read on each call and not when the list is built.
struct Call { const char* name; std::function<Value()> through_entry; std::function<Value()> through_cell; };
std::vector<Call> all_calls() {
    using namespace Dispatch_sig;
    return {
#define VYR_BUILTIN(id, name, ar, fails, fam, ...) \
    {name, caller<__VA_ARGS__>(&Dispatch_sig::id), [] { return caller<__VA_ARGS__>(Dispatch_sig::cells.id)(); }},
#include "core/builtin_list.def"
    };
}

// Only Global::Failure is caught; another exception type escapes and fails the test by itself. The
// closing text matches no expected message, so a call that returns normally shows up as a
// mismatch.
std::string failure_of(const std::function<Value()>& f) {
    try {
        f();
    } catch (const Global::Failure& e) {
        return e.text;
    }
    return "<no failure>";
}

TEST_F(DispatchSig, EveryStubFailsNamingItsOwnBuiltin) {
    auto calls = all_calls();
    ASSERT_EQ(calls.size(), 302u);
    for (const auto& c : calls) {
        // The same text is expected by both routes. An entry wired to a neighbour's cell would
        // report the neighbour's name and be caught here.
        std::string expected = std::string("internal error: forward dispatch stub ") + c.name;
        EXPECT_EQ(failure_of(c.through_entry), expected);
        EXPECT_EQ(failure_of(c.through_cell), expected);
    }
    EXPECT_EQ(failure_of([] { return Dispatch_sig::whilevyr(Valeur::vtrue, Valeur::vone); }),
              "internal error: forward dispatch stub whilevyr");
    // A host failure, not the user-level error.
    EXPECT_THROW(Dispatch_sig::abs(Valeur::vone), Global::Failure);
}

// ---- filled cells ----

Value twice(const Value& x) { return Value::of_int(2 * x.as_int()); }
// A cell is filled from a lambda without captures, so the value to return travels through this
// pointer. It refers to a local of the test that sets it and must not be read after that test.
const Value* kept_result = nullptr;

TEST_F(DispatchSig, EntryCallsWhatTheCellHoldsAtTheTimeOfTheCall) {
    // A funct built over the entry before the cell is filled.
    Value f = Valeur::fun_1(&Dispatch_sig::abs);
    EXPECT_EQ(failure_of([&] { return f.as_funct()->call(Value::of_int(-3)); }),
              "internal error: forward dispatch stub abs");

    // Only the cell changes, not the address of the entry: the direct call gives 2 * 21 = 42, and
    // the funct made earlier gives 2 * 5 = 10.
    Dispatch_sig::cells.abs = &twice;
    EXPECT_EQ(Dispatch_sig::abs(Value::of_int(21)).as_int(), 42);
    EXPECT_EQ(f.as_funct()->call(Value::of_int(5)).as_int(), 10);
    // The neighbours keep their stubs.
    EXPECT_EQ(failure_of([] { return Dispatch_sig::acellPredicate(Valeur::vone); }),
              "internal error: forward dispatch stub acellPredicate");

    // The result comes back unchanged: the very same object.
    Value kept = Value::string("kept");
    kept_result = &kept;
    Dispatch_sig::cells.size = [](const Value&) { return *kept_result; };
    EXPECT_TRUE(Dispatch_sig::size(Valeur::vone).identical(kept));

    // Start-up puts the stubs back.
    Dispatch_sig::init();
    EXPECT_EQ(failure_of([] { return Dispatch_sig::abs(Valeur::vone); }), "internal error: forward dispatch stub abs");
}

TEST_F(DispatchSig, ArgumentsAndHostPositionsPassThroughInOrder) {
    // Each argument lands in its own decimal digit, so 1 to 6 in order make 123456 and a swap of
    // two positions changes the number.
    Dispatch_sig::cells.pobval = [](Format::Formatter& fm, const Value& a, const Value& b, const Value& c,
                                    const Value& d, const Value& e, const Value& g) {
        fm.print_string("seen");
        return Value::of_int(a.as_int() * 100000 + b.as_int() * 10000 + c.as_int() * 1000 + d.as_int() * 100 +
                             e.as_int() * 10 + g.as_int());
    };
    std::string out;
    {
        Format::Formatter fm(&out);
        Value r = Dispatch_sig::pobval(fm, Value::of_int(1), Value::of_int(2), Value::of_int(3), Value::of_int(4),
                                       Value::of_int(5), Value::of_int(6));
        EXPECT_EQ(r.as_int(), 123456);
        // The formatter writes through a pointer to out, so it is flushed and goes out of scope
        // before the text is compared.
        fm.flush();
    }
    EXPECT_EQ(out, "seen");

    // The buffer must arrive by reference: appending "b" has to turn the caller's own "a" into
    // "ab", which a copy would not do.
    Dispatch_sig::cells.uprbval = [](std::string& b, const Value& v) {
        b += v.as_bytes();
        return Value();
    };
    std::string buf = "a";
    Dispatch_sig::uprbval(buf, Value::string("b"));
    EXPECT_EQ(buf, "ab");

    // The answer depends on the flag alone, so calling with true and then false shows that the
    // host bool is really carried through.
    Dispatch_sig::cells.test = [](const Value& v, bool flag) { return Valeur::of_bool(flag); };
    EXPECT_TRUE(Dispatch_sig::test(Valeur::vone, true).as_bool());
    EXPECT_FALSE(Dispatch_sig::test(Valeur::vone, false).as_bool());
}

// ---- the value order and equality ----

// An order on ints and strings, enough to exercise the wrappers.
Value fake_compare(const Value& a, const Value& b) {
    if (a.is_int() && b.is_int()) return Value::of_int(a.as_int() < b.as_int() ? -1 : a.as_int() > b.as_int() ? 1 : 0);
    // A string comparison may give any int, so the wrappers can rely on its sign only; equal bytes
    // give 0.
    if (a.is_string() && b.is_string()) return Value::of_int(a.as_bytes().compare(b.as_bytes()));
    return Value::of_float(0.0);  // not an int: the broken-table case
}

TEST_F(DispatchSig, ValueOrderAndEqualityUnwrapCompareVyrVal) {
    Dispatch_sig::cells.compareVyrVal = &fake_compare;
    // a1 and a2 are built separately from the same bytes, and fake_compare gives 0 for them.
    Value one = Value::of_int(1), two = Value::of_int(2), a1 = Value::string("a"), a2 = Value::string("a");
    EXPECT_LT(Dispatch_sig::compare_vyr_value(one, two), 0);
    EXPECT_GT(Dispatch_sig::compare_vyr_value(two, one), 0);
    EXPECT_EQ(Dispatch_sig::compare_vyr_value(one, one), 0);
    EXPECT_TRUE(Dispatch_sig::equal_vyr_value(a1, a2));
    EXPECT_FALSE(Dispatch_sig::notequal_vyr_value(a1, a2));
    EXPECT_FALSE(Dispatch_sig::equal_vyr_value(one, two));
    EXPECT_TRUE(Dispatch_sig::notequal_vyr_value(one, two));
    Value e = Dispatch_sig::equalVyrVal(a1, a2), n = Dispatch_sig::notequalVyrVal(a1, a2);
    EXPECT_TRUE(e.is_bool() && e.as_bool());
    EXPECT_TRUE(n.is_bool() && !n.as_bool());
    // The wrappers that return a Value hand out the shared vtrue and vfalse, not merely some equal
    // boolean.
    EXPECT_TRUE(e.identical(Valeur::vtrue));
    EXPECT_TRUE(n.identical(Valeur::vfalse));
    EXPECT_TRUE(Dispatch_sig::notequalVyrVal(one, two).identical(Valeur::vtrue));
    EXPECT_TRUE(Dispatch_sig::equalVyrVal(one, two).identical(Valeur::vfalse));
}

TEST_F(DispatchSig, ComparisonFailureTexts) {
    const std::string compare_text = "internal error: compare_vyr_value: compareVyrVal does not return an integer !";
    const std::string equal_text = "internal error: equal_vyr_value: compareVyrVal does not return an integer !";
    const std::string stub_text = "internal error: forward dispatch stub compareVyrVal";
    // Booleans match neither branch of fake_compare, so it answers with the float 0.0. That must
    // be refused as a non-integer and not be taken for "equal".
    Value x = Valeur::vtrue, y = Valeur::vfalse;
    struct Case { const char* what; std::function<Value()> f; };
    const Case cases[] = {
        {"compare_vyr_value", [&] { return Value::of_int(Dispatch_sig::compare_vyr_value(x, y)); }},
        {"equal_vyr_value", [&] { return Valeur::of_bool(Dispatch_sig::equal_vyr_value(x, y)); }},
        {"notequal_vyr_value", [&] { return Valeur::of_bool(Dispatch_sig::notequal_vyr_value(x, y)); }},
        {"equalVyrVal", [&] { return Dispatch_sig::equalVyrVal(x, y); }},
        {"notequalVyrVal", [&] { return Dispatch_sig::notequalVyrVal(x, y); }},
    };
    // init() is repeated in each pass because the previous pass leaves fake_compare in the cell.
    // Without it the second case would meet the wrong text where the stub's is expected.
    for (const auto& c : cases) {
        // The stub's own failure while the cell still holds it.
        Dispatch_sig::init();
        EXPECT_EQ(failure_of(c.f), stub_text) << c.what;
        // A result that is not an int.
        Dispatch_sig::cells.compareVyrVal = &fake_compare;
        // Four of the five cases share one text: the notequal forms also report equal_vyr_value as
        // the source of the error.
        EXPECT_EQ(failure_of(c.f), std::string(c.what) == "compare_vyr_value" ? compare_text : equal_text) << c.what;
    }
}

}  // namespace
