// Texts of terms, patterns, record filters and combinator code, and the
// listing of the environment.
#include <gtest/gtest.h>

#include "vm/combinatorise.h"
#include "vm/printer_code.h"
#include "vm/printer_term.h"
#include "vm_test_support.h"

using namespace Terme;
using namespace VmTest;
namespace C = Combinatorise;

namespace {

class VmPrinter : public VmTest::Test {};

Value i(int n) { return Value::of_int(n); }

}  // namespace

// The expected texts are exact to the byte. An application prints in parentheses with one space
// after its head, and that space stays when there are no arguments, hence "(f )". Nested
// applications keep their own parentheses, while a right-nested sequence prints flat as "a; b; c".
TEST_F(VmPrinter, Terms) {
    struct Case {
        TermP t;
        const char* text;
    } cases[] = {
        {A(V("f"), {I(1), V("x")}), "(f 1 x)"},
        {A(V("f"), {}), "(f )"},
        {L("x", A(V("g"), {V("x")})), "\\x.(g x)"},
        {Terme::cond(V("c"), V("a"), V("b")), "if c then a else b fi"},
        {Terme::fby(V("a"), Terme::fby(V("b"), V("c"))), "a; b; c"},
        {update("x", I(3)), "x := 3"},
        {Terme::nyi(), "<NYI>"},
        {Terme::cnil(), "<cNIL>"},
        {A(A(V("f"), {V("a")}), {L("y", V("y"))}), "((f a) \\y.y)"},
    };
    for (const auto& c : cases) EXPECT_EQ(Printer_term::term_to_string(c.t), c.text);
    // prsterm gives the same text wrapped in a Value, so the bytes are taken out before comparing.
    EXPECT_EQ(Printer_term::prsterm(update("x", I(3))).as_bytes(), "x := 3");
}

TEST_F(VmPrinter, Patterns) {
    // One relation over 1 and 2 serves several cases, because its brackets depend on the pattern
    // around it: "<|1, 2|>" in a comma or iteration pattern, "<1, 2>" in an undef pattern.
    Relation rel = std::vector<Value>{i(1), i(2)};
    IterKind plus2{IterKind::Plus, rel, true};
    IterKind star{IterKind::Star, std::nullopt, false};
    PatternP x = var_pat("x"), y = var_pat("y");
    // Some parts leave no trace or only a partial one. A ctepat with count 1 prints the bare
    // value, with count 3 it prints "3 7", and an undef pattern given the names u and v prints
    // just "as u".
    struct Case {
        PatternP p;
        const char* text;
    } cases[] = {
        {nyipat(), "<not yet implemented pattern>"},
        {wildcard(), "_"},
        {namedpat(x), "x"},
        {x, "x"},
        {aspat("z", ctepat(i(7), 1)), "7 as z"},
        {ctepat(i(7), 1), "7"},
        {ctepat(i(7), 3), "3 7"},
        {commapat(std::nullopt, std::nullopt, x, y), "x, y"},
        {commapat(std::nullopt, std::string("d"), x, y), "x, as d (y)"},
        {commapat(rel, std::nullopt, x, y), "x <|1, 2|> y"},
        {commapat(rel, std::string("d"), x, y), "x <|1, 2|> as d (y)"},
        {undefpat(std::nullopt, std::nullopt, x, {}), "x, <undef>"},
        {undefpat(std::nullopt, std::string("d"), x, {"u", "v"}), "x, as d <undef> as u"},
        {undefpat(rel, std::nullopt, x, {"u"}), "x <1, 2>  <undef> as u"},
        {downpat(x, y), "x \\/ y"},
        {guardedpat(x, op("'<", V("x"), I(3))), "x / ('< x 3)"},
        {orpat(x, y), "x | y"},
        {notpat(x), "~ x"},
        {iterpat(plus2, x), "(x)<|1, 2|>++"},
        {iterpat(star, x), "(x)*"},
        {recordpat({}), "{  }"},
        {recordpat({{std::string("a"), "f", {FieldSpecKind::FieldPresent, {}}},
                    {std::nullopt, "g", {FieldSpecKind::FieldAbsent, {}}}}),
         "{ f as a, ~g }"},
    };
    for (const auto& c : cases) EXPECT_EQ(Printer_term::pat_to_string(c.p), c.text);
    // A pattern with local definitions prints without failing.
    EXPECT_FALSE(Printer_term::pat_to_string(bindingpat(x, {{"k", I(1)}})).empty());
}

TEST_F(VmPrinter, FieldSpecs) {
    EXPECT_EQ(Printer_term::fieldspec_to_string("f", {FieldSpecKind::FieldEqual, i(3)}), "f = 3");
    EXPECT_EQ(Printer_term::fieldspec_to_string("f", {FieldSpecKind::FieldNotEqual, i(3)}), "f ~= 3");
    EXPECT_EQ(Printer_term::fieldspec_to_string("f", {FieldSpecKind::FieldType, i(3)}), "f : 3");
    // A kind without an operator raises an error instead of giving a text, and the message is
    // compared in full.
    EXPECT_EQ(error_of([] { Printer_term::fieldspec_to_string("f", {FieldSpecKind::FieldOther, i(3)}); }),
              "Type_rec: fieldspec_to_string: internal error: this case shouldn't happen");
}

TEST_F(VmPrinter, Code) {
    // A variable's code node carries its slot, not its name, so the printer must look the name up.
    // Slot h gives "vm_ph", and 1 << 20, a slot with no name here, gives "?var?".
    int h = Environnement::find_or_create_user_var("vm_ph");
    C::CodeP one = C::cst(i(1)), two = C::cst(i(2));
    // The number in angle brackets is the second argument of cupl. Assign prints normally with one
    // part; given two, it yields the syntax error text with the counts 1/2 in place of the code.
    struct Case {
        C::CodeP c;
        const char* text;
    } cases[] = {
        {C::capp(C::capp(C::S(), C::K()), C::K()), "((S K) K)"},
        {C::capp(C::S4(), C::capp(C::B(), C::capp(C::C(), C::I()))), "(S4 (B (C I)))"},
        {C::cabs("x", C::param("x")), "(x)[#x]"},
        {C::builtin_name(C::Builtin::S4_S), "S4_S"},
        {C::cupl(C::CuplOp::FBY, 1, {C::global_name("a"), C::global_name("b")}), "FBY<1> a ; b YBF"},
        {C::cupl(C::CuplOp::IF, 2, {one, two, one}), "IF<2> 1 Then 2 Else 1 Fi"},
        {C::cupl(C::CuplOp::Var, 1, {}, h), "vm_ph<1>"},
        {C::cupl(C::CuplOp::Var, 1, {C::I(), C::capp(C::K(), one)}, h), "vm_ph<1>@(I, (K 1))"},
        {C::cupl(C::CuplOp::Assign, 0, {two}, h), "vm_ph<0> := 2"},
        {C::cupl(C::CuplOp::Var, 0, {}, 1 << 20), "?var?<0>"},
        {C::cupl(C::CuplOp::Assign, 0, {one, two}, h), "\nERROR: Cupl syntax: [1/2]\n\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Printer_code::code_to_string(c.c), c.text);
    // error_c writes to standard output and not into a string, so its text has to be captured.
    std::string out = capture_stdout([] { Printer_code::error_c(C::K()); });
    EXPECT_EQ(out, "\nError: K\n");
}

TEST_F(VmPrinter, HiddenNamesAndListing) {
    // The hex escapes end where they should because the letters after them, i and p, are not hex
    // digits; a letter from a to f there would become part of the escape.
    for (const char* n : {"", "'copyright", "$fore1", "%x", "\xA7id_switch", "\xA3p"})
        EXPECT_TRUE(Printer_term::hiden_variable(n)) << n;
    for (const char* n : {"x", "'+", "'$delay", "@p@"}) EXPECT_FALSE(Printer_term::hiden_variable(n)) << n;

    // The two kinds of binding list differently: a constant with "==", a variable with ":=". Short
    // names are padded so that the operators line up, and a longer one such as vm_listed_var
    // pushes its operator to the right.
    def_const("q", i(1));
    set_var("vm_listed_var", i(2));
    set_var("$vm_hidden", i(3));
    char* buf = nullptr;
    size_t len = 0;
    FILE* mem = open_memstream(&buf, &len);
    Printer_term::listing_bindings(mem);
    // The stream sets buf and len reliably only once it is flushed or closed, so the close must
    // come before the read. The buffer then belongs to the caller, who frees it.
    std::fclose(mem);
    std::string text(buf, len);
    std::free(buf);
    EXPECT_NE(text.find("\tq          == 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\tvm_listed_var := 2\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("$vm_hidden"), std::string::npos);
    const std::string footer = "\n\n\n\n(* --- end of listing ---- *)\n\n\n";
    // Stops the test on a text shorter than the footer, where the subtraction below would wrap
    // around and substr would throw.
    ASSERT_GE(text.size(), footer.size());
    EXPECT_EQ(text.substr(text.size() - footer.size()), footer);
    // sorted by name, byte-wise
    EXPECT_LT(text.find("\tq "), text.find("\tvm_listed_var "));
}
