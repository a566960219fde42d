#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/dispatch_sig.h"
#include "core/environnement.h"
#include "core/global.h"
#include "core/printer.h"
#include "core/type.h"
#include "core/valeur.h"
#include "error_test_support.h"

namespace {

// Sequences keep being built from this one descriptor by address, so it has static storage and
// outlives the values made in the tests.
Type::TypeDescriptor seq_type{15, "'seq", {}, {}, {}, true, true, {}, {}, {}, {}};

Value seq(std::vector<Value> e) { return Valeur::make_seqarr(Kind::Seq, std::move(e), &seq_type); }
Value str(const char* s) { return Value::string(s); }

// Element style of the scalar printer, reached through the upobval1 cell.
std::string element_text(const Value& v) {
    // The value itself takes the last argument and the element function is left undefined. The
    // delimiters are passed only to show that a scalar ignores them: the symbol abc gives abc, not
    // (abc).
    std::string b;
    Dispatch_sig::upobval1(b, str("("), str(","), str(")"), Value(), v);
    return b;
}

using ErrorTest::error_of;

// Sequence printers for the tests, written the way the collection printers
// are: every element goes back through the printing front.
Dispatch_sig::sig::uprbval scalar_uprbval = nullptr;

// Once installed in the cell this receives scalars as well as sequences, so anything that is not a
// sequence goes to the printer saved in scalar_uprbval. That pointer is null until a test saves
// the old cell, which must happen before this function is installed.
Value seq_uprbval(std::string& b, const Value& v) {
    if (!Valeur::is_seq(v)) return scalar_uprbval(b, v);
    b += '<';
    const auto& elems = Valeur::to_seqarr(v);
    for (size_t i = 0; i < elems.size(); ++i) {
        if (i) b += ' ';
        // A nested print of its own while b is being filled.
        b += Printer::plain_text(elems[i]);
    }
    b += '>';
    return Value();
}

// Appends to b without clearing it and reads the delimiters as bytes, so they must arrive here
// already turned into text.
Value seq_upobval1(std::string& b, const Value& open, const Value& sep, const Value& close, const Value& elt,
                   const Value& v) {
    b += open.as_bytes();
    const auto& elems = Valeur::to_seqarr(v);
    for (size_t i = 0; i < elems.size(); ++i) {
        if (i) b += sep.as_bytes();
        // The element function is looked up inside the loop, so an empty sequence never needs a
        // valid one. Its result, not the element, is what gets printed: with a doubling function,
        // 1 comes out as 2.
        Printer::uprbval2(b, Printer::pf("elt", elt)->call(elems[i]));
    }
    b += close.as_bytes();
    return Value();
}

// Keeps the arguments of the latest seq_pobval1 call for the test to inspect. The fixture does not
// clear it, so it is meaningful only after a call in the same test.
struct PobvalCall {
    Value indent, open, sep, close;
} last_pobval;

// Prints a fixed word instead of the elements, so the output proves that the cell was reached
// while the delimiters are checked through last_pobval.
Value seq_pobval1(Format::Formatter& f, const Value& indent, const Value& open, const Value& sep, const Value& close,
                  const Value&, const Value&) {
    last_pobval = {indent, open, sep, close};
    f.print_string("coll");
    return Value();
}

class PrinterTest : public ::testing::Test {
protected:
    // The flags are set again here, not just in TearDown, so the first test does not depend on
    // their initial values.
    void SetUp() override {
        Global::abort_on_error = true;
        Global::silent_error = false;
        Global::exit_on_error = false;
        Environnement::init();
        Dispatch_sig::init();
        Printer::init();
    }
    // Undoes what a test may have changed globally. Reinstalling the scalar printers drops the
    // test functions from the cells, and the handler is replaced because some handlers capture
    // locals of the test body by reference, which are gone by now.
    void TearDown() override {
        Global::abort_on_error = true;
        Global::silent_error = false;
        Global::exit_on_error = false;
        Global::stack_floor = nullptr;
        Printer::install_scalar_printers();
        Valeur::current_error_handler = Environnement::default_error_handler_value();
    }
    // Turns abort_on_error off along with installing the handler: with the flag on, as SetUp
    // leaves it, pf raises its message instead of using a handler's answer. The flag stays off for
    // the rest of the test.
    static void set_handler(Value h) {
        Global::abort_on_error = false;
        Valeur::current_error_handler = std::move(h);
    }
};

}  // namespace

// The two styles differ in this table for the symbol alone: a backquote marks it as a value, while
// the element style gives the bare name.
TEST_F(PrinterTest, ScalarTextForms) {
    double inf = std::numeric_limits<double>::infinity();
    struct Case {
        Value v;
        const char* value_style;
        const char* element_style;
    } cases[] = {
        {Value(), "<undef>", "<undef>"},
        {Value::undef("oops"), "<undef: oops>", "<undef: oops>"},
        {Value::of_int(-42), "-42", "-42"},
        {Value::bint(mpz_class("-123456789012345678901234567890")), "-123456789012345678901234567890",
         "-123456789012345678901234567890"},
        {Value::of_bool(true), "true", "true"},
        {Value::of_bool(false), "false", "false"},
        {Value::of_float(2.5), "2.5", "2.5"},
        {Value::of_float(-inf), "neg_infinity", "neg_infinity"},
        {str("a \"b\""), "a \"b\"", "a \"b\""},
        {Value::symbol("abc"), "`abc", "abc"},
        {Valeur::fun_1([](const Value& x) { return x; }), "[funct]", "[funct]"},
        {seq({}), "[seq]", "[seq]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Printer::plain_text(c.v), c.value_style);
        EXPECT_EQ(Printer::prsvalue2(c.v), c.value_style);
        EXPECT_EQ(element_text(c.v), c.element_style);
    }
    EXPECT_EQ(Printer::uprsvalue(Value::symbol("s")).as_bytes(), "`s");
    EXPECT_EQ(Printer::pfsvalue(Value::of_int(7)).as_bytes(), "7");
}

// The texts match twelve significant digits in the style of %.12g, with a point added when the
// result would read as an integer. So 1.0 gives 1. and 1099511627776, which has thirteen digits,
// is rounded to 1.09951162778e+12.
TEST_F(PrinterTest, FloatText) {
    double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        const char* text;
    } cases[] = {
        {1.0, "1."},
        {-0.0, "-0."},
        {100.0, "100."},
        {3.0, "3."},
        {2.5, "2.5"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333"},
        {1e12, "1e+12"},
        {1099511627776.0, "1.09951162778e+12"},
        {1e-5, "1e-05"},
        {1e300, "1e+300"},
        {inf, "infinity"},
        {-inf, "neg_infinity"},
        {std::nan(""), "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(Printer::float_text(c.x), c.text) << c.x;
}

TEST_F(PrinterTest, ForwardPrinterAndTypeErrorUseThePlainStyle) {
    EXPECT_EQ(Valeur::forward_prsvalue(Value::symbol("k")), "`k");
    // The type error is both written to stderr and thrown, so stderr is captured to compare the
    // two texts.
    testing::internal::CaptureStderr();
    std::string msg = error_of([] { Valeur::to_int(Value::symbol("k")); });
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(msg, "Error: expect a int and got :\n\t`k\n");
    EXPECT_EQ(err, msg);
}

TEST_F(PrinterTest, NestedPrintsKeepTheirOwnText) {
    // The old cell must be saved before it is overwritten; in the other order seq_uprbval would
    // call itself for scalars without end.
    scalar_uprbval = Dispatch_sig::cells.uprbval;
    Dispatch_sig::cells.uprbval = seq_uprbval;
    Value v = seq({Value::of_int(1), seq({Value::of_int(2), Value::symbol("x")}), str("s")});
    EXPECT_EQ(Printer::plain_text(v), "<1 <2 `x> s>");
    std::string outer = "prefix:";
    // Printing into a string that already has content must append: the prefix survives, and the
    // inner sequence, printed through a string of its own, does not disturb it.
    Printer::uprbval2(outer, v);
    EXPECT_EQ(outer, "prefix:<1 <2 `x> s>");
}

TEST_F(PrinterTest, DeepPrintingIsAnErrorNotACrash) {
    Dispatch_sig::cells.uprbval = [](std::string& b, const Value& v) -> Value {
        if (Valeur::is_seq(v)) Printer::uprbval2(b, Valeur::to_seqarr(v)[0]);
        return Value();
    };
    // A sequence that contains itself prints for ever; a pretend stack of
    // 1 MB makes the guard trip early.
    Value cyc = seq({Value()});
    // The cycle can only be closed after the sequence exists, by writing through the reference
    // that to_seqarr returns.
    Valeur::to_seqarr(cyc)[0] = cyc;
    char here;
    // The limit is measured from a local of this frame, so it is valid only while this test runs:
    // 1 << 20 is 1048576 bytes.
    Global::set_stack_limits(&here, 1 << 20);
    EXPECT_EQ(error_of([&] { Printer::plain_text(cyc); }), "stack overflow: the recursion is too deep");
    Global::stack_floor = nullptr;
    Valeur::to_seqarr(cyc)[0] = Value();  // break the cycle
}

// The function doubles its argument, so 1, 2, 3 print as 2, 4, 6, and a newline ends the text. In
// the last case the closing text is a single quote character, which is not a pair and therefore
// stays.
TEST_F(PrinterTest, DelimitedPlainPrinting) {
    Dispatch_sig::cells.upobval1 = seq_upobval1;
    Value coll = seq({Value::of_int(1), Value::of_int(2), Value::of_int(3)});
    Value twice = Valeur::fun_1([](const Value& x) { return Value::of_int(2 * x.as_int()); });
    struct Case {
        Value open, sep, close;
        const char* text;
    } cases[] = {
        {str("["), str("; "), str("]"), "[2; 4; 6]\n"},
        {str("\"{\""), str(""), Value::of_int(0), "{2460\n"},  // one pair of quotes removed; any value
        {Value::symbol("a"), str(","), str("\""), "`a2,4,6\"\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Printer::upof_text(c.open, c.sep, c.close, twice, coll), c.text);
    }
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    Value r = Printer::upofvalue(f, str("["), str("; "), str("]"), twice, coll);
    // The call hands back the collection itself, not the text or the doubled elements.
    EXPECT_TRUE(r.identical(coll));
    // A stream open for update needs a repositioning call between writing and reading; rewind also
    // goes back to the start of what was written.
    std::rewind(f);
    char buf[64] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), "[2; 4; 6]\n");
}

TEST_F(PrinterTest, DelimitedFormattedPrinting) {
    Dispatch_sig::cells.pobval1 = seq_pobval1;
    std::string out;
    {
        Format::Formatter f(&out);
        Printer::pobval2(f, str("<<"), str(", "), Value::of_int(9), Value(), seq({}));
        // The text is compared after the flush, and after the formatter's block has ended, so
        // nothing is still pending in it.
        f.flush();
    }
    EXPECT_EQ(out, "coll");
    EXPECT_EQ(last_pobval.indent.as_int(), 2);  // the length of the opening text
    EXPECT_EQ(last_pobval.open.as_bytes(), "<<");
    EXPECT_EQ(last_pobval.sep.as_bytes(), ", ");
    EXPECT_EQ(last_pobval.close.as_bytes(), "9");
}

TEST_F(PrinterTest, FormattedOutputOnChannels) {
    testing::internal::CaptureStdout();
    Value v = Value::symbol("z");
    Value r = Printer::pfvalue(v);
    // Pushes out what stdio still buffers before the captured text is read.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "`z");  // no newline added
    EXPECT_TRUE(r.identical(v));

    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    Printer::pffvalue(f, Value::of_float(1.0));
    std::rewind(f);
    char buf[16] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), "1.");
}

// A function is returned as it is, and a string is looked up as a global name, repeatedly if
// needed: alias2 leads to alias, then to inc, and inc applied to 4 gives 5.
TEST_F(PrinterTest, PfFindsFunctions) {
    Value inc = Valeur::fun_1([](const Value& x) { return Value::of_int(x.as_int() + 1); });
    EXPECT_EQ(Printer::pf("apply", inc).get(), inc.as_funct());
    Environnement::addenv("inc", true, inc);
    Environnement::addenv("alias", true, str("inc"));
    Environnement::addenv("alias2", true, str("alias"));
    EXPECT_EQ(Printer::pf("apply", str("inc")).get(), inc.as_funct());
    EXPECT_EQ(Printer::pf_apply(str("alias2"))->call(Value::of_int(4)).as_int(), 5);
    // A system name is found through its apostrophe form.
    EXPECT_TRUE(Printer::pf("apply", str("beep_cpt")));
}

// The message shows the value where the search ended, not always the one passed in: three is
// reported as 3. For a, the search goes to b and back to a, and stops there.
TEST_F(PrinterTest, PfReportsNonFunctions) {
    Environnement::addenv("x", true, str("x"));  // names itself
    Environnement::addenv("a", true, str("b"));
    Environnement::addenv("b", true, str("a"));
    Environnement::addenv("three", true, Value::of_int(3));
    struct Case {
        Value v;
        const char* shown;
    } cases[] = {
        {Value::of_int(3), "3"},
        {str("three"), "3"},
        {str("x"), "x"},  // the loop ends at the repeated name
        {str("a"), "a"},
        {Value::symbol("s"), "`s"},
    };
    for (const auto& c : cases) {
        std::string expected = std::string("Error: apply: expect a function, got\n\t") + c.shown + "\n";
        testing::internal::CaptureStderr();
        std::string msg = error_of([&] { Printer::pf("apply", c.v); });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
        EXPECT_EQ(msg, expected);
    }
    // Silencing affects stderr alone; the exception still carries the full message.
    Global::silent_error = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(error_of([] { Printer::pf("gcode: App", Value()); }),
              "Error: gcode: App: expect a function, got\n\t<undef>\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // An unknown name is the environment's error.
    EXPECT_EQ(error_of([] { Printer::pf("apply", str("nowhere")); }), "Unknown global variable: nowhere");
}

TEST_F(PrinterTest, ErrorHandlerMaySupplyTheFunction) {
    Global::silent_error = true;
    Value inc = Valeur::fun_1([](const Value& x) { return Value::of_int(x.as_int() + 1); });
    Environnement::addenv("inc", true, inc);
    Environnement::addenv("x", true, str("x"));
    std::vector<std::string> seen;

    // The handler's answer takes the place of the missing function, and the recorded messages show
    // that it was asked once per failing call.
    set_handler(Valeur::fun_1([&](const Value& m) {
        seen.push_back(m.as_bytes());
        return inc;
    }));
    EXPECT_EQ(Printer::pf("apply", Value::of_int(3)).get(), inc.as_funct());
    EXPECT_EQ(Printer::pf("apply", str("x")).get(), inc.as_funct());
    EXPECT_EQ(seen, (std::vector<std::string>{"Error: apply: expect a function, got\n\t3\n",
                                              "Error: apply: expect a function, got\n\tx\n"}));

    set_handler(Valeur::fun_1([](const Value&) { return str("inc"); }));  // the name of one
    EXPECT_EQ(Printer::pf("apply", Value::of_int(3)).get(), inc.as_funct());

    const std::string irrecoverable = "apply\n(irrecoverable error: the error handler does not return a function)";
    set_handler(Valeur::fun_1([](const Value&) { return Value::of_int(0); }));
    EXPECT_EQ(error_of([] { Printer::pf("apply", Value::of_int(3)); }), irrecoverable);

    // A handler that keeps naming a non-function, or a loop, cannot hang.
    int calls = 0;
    // The answer x names itself, so it is no better than the 3 it replaces. The count ends at 2,
    // which shows that the retries are bounded before the irrecoverable error is raised.
    set_handler(Valeur::fun_1([&](const Value&) {
        ++calls;
        return str("x");
    }));
    EXPECT_EQ(error_of([] { Printer::pf("apply", Value::of_int(3)); }), irrecoverable);
    EXPECT_EQ(calls, 2);

    // The default handler answers with an undefined value.
    Valeur::current_error_handler = Environnement::default_error_handler_value();
    EXPECT_EQ(error_of([] { Printer::pf("apply", Value::of_int(3)); }), irrecoverable);
}

TEST_F(PrinterTest, ErreurPfReturnsTheHandlersAnswer) {
    Global::silent_error = true;
    // Answering with the length of the message gives a value that depends on the exact text: here
    // 36 bytes. An integer is no function, yet it comes back unchanged, because erreur_pf leaves
    // that check to its caller.
    set_handler(Valeur::fun_1([](const Value& m) { return Value::of_int(static_cast<int32_t>(m.as_bytes().size())); }));
    Value r = Printer::erreur_pf("f", Value::of_int(1));
    EXPECT_EQ(r.as_int(), static_cast<int32_t>(std::string("Error: f: expect a function, got\n\t1\n").size()));
    Valeur::current_error_handler = Value::of_int(5);  // not a function: the type error
    // This error reaches stderr although silent_error is on, so it has to be captured.
    testing::internal::CaptureStderr();
    EXPECT_EQ(error_of([] { Printer::erreur_pf("f", Value::of_int(1)); }), "Error: expect a funct and got :\n\t5\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: expect a funct and got :\n\t5\n");
}

TEST_F(PrinterTest, MessagesKeepNulBytesOfPrintedValues) {
    // The explicit length 3 is needed: built from the literal alone, the string would stop at the
    // zero byte and hold just the a.
    const std::string nul("a\0b", 3);
    struct Case {
        // Plain function pointers suffice because the lambdas capture nothing; the text comes in
        // as a parameter.
        void (*run)(const std::string&);
        std::string written;
    } cases[] = {
        {[](const std::string& s) { Valeur::to_int(Value::string(s)); },
         "Error: expect a int and got :\n\t" + nul + "\n"},
        {[](const std::string& s) { Valeur::raise_error(s); }, "Error: " + nul + "\n"},
        {[](const std::string& s) { Printer::erreur_pf("f", Value::string(s)); },
         "Error: f: expect a function, got\n\t" + nul + "\n"},
        {[](const std::string& s) { Environnement::index_var(s); }, "Error: unknown global variable: " + nul + "\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_THROW(c.run(nul), Global::Erreur);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written);
    }
}
