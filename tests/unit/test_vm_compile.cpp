// Translation to combinator code, the optimiser's rows and their trace
// lines.  The code shapes are observable (trace_input prints them, and they
// decide what is hoisted), so they are pinned as printed texts.
#include <gtest/gtest.h>

#include <random>

#include "vm/byte_code.h"
#include "vm/combinatorise.h"
#include "vm/compile.h"
#include "vm/optimise_combinateur.h"
#include "vm/printer_code.h"
#include "vm/printer_term.h"
#include "vm_test_support.h"

using namespace Terme;
using namespace VmTest;
namespace C = Combinatorise;

namespace {

std::string code_of(const TermP& t) { return Printer_code::code_to_string(Compile::traduit(t)); }
std::string show(const C::CodeP& c) { return Printer_code::code_to_string(c); }
// A code of the same shape that shares no node with c but the combinators.
C::CodeP copy_of(const C::CodeP& c) {
    switch (c->kind) {
        case C::CodeKind::CApp: return C::capp(copy_of(c->f), copy_of(c->a));
        case C::CodeKind::CAbs: return C::cabs(c->name, copy_of(c->f));
        case C::CodeKind::Param: return C::param(c->name);
        case C::CodeKind::GlobalName:
            return c->builtin == C::Builtin::None ? C::global_name(c->name) : C::builtin_name(c->builtin);
        case C::CodeKind::Const: return C::cst(c->value);
        case C::CodeKind::Cupl: {
            std::vector<C::CodeP> args;
            for (const C::CodeP& x : c->args) args.push_back(copy_of(x));
            C::CodeP r = C::cupl(c->op, c->level, std::move(args), c->slot);
            r->constants = c->constants;
            return r;
        }
        default: return c;
    }
}
C::CodeP G(const char* n) { return C::global_name(n); }
C::CodeP ap(C::CodeP f, C::CodeP a) { return C::capp(std::move(f), std::move(a)); }
C::CodeP ap(C::CodeP f, C::CodeP a, C::CodeP b) { return ap(ap(std::move(f), std::move(a)), std::move(b)); }

class VmCompile : public VmTest::Test {
protected:
    void SetUp() override {
        VmTest::Test::SetUp();
        def_const("g", Valeur::fun_1([](const Value& v) { return v; }));
        def_const("f", Valeur::fun_2([](const Value& a, const Value&) { return a; }));
        set_var("v", Value::of_int(5));
        set_var("w", Value::of_int(6));
    }
};

}  // namespace

TEST_F(VmCompile, TermsTranslateToTheirCombinatorForms) {
    struct Case {
        TermP t;
        const char* code;
    } cases[] = {
        {L("x", V("x")), "I"},
        {L("x", A(V("g"), {V("x")})), "g"},                          // eta
        {L("x", A(V("g"), {I(1)})), "(K (g 1))"},                    // hoisted under K
        {L("x", A(V("f"), {I(1), V("x")})), "(f 1)"},
        {L("x", A(V("f"), {V("x"), I(1)})), "((C f) 1)"},
        {L("x", op("'+", V("x"), I(1))), "((C '+) 1)"},
        {L("x", op("'+", I(1), I(2))), "(K (('+ 1) 2))"},
        {L("x", Terme::cond(V("x"), I(1), I(2))), "IF<1> I Then (K 1) Else (K 2) Fi"},
        {Terme::fby(I(1), I(2)), "FBY<0> 1 ; 2 YBF"},
        {Terme::fby(I(1), Terme::fby(I(2), I(3))), "FBY<0> 1 ; 2 ; 3 YBF"},
        {Terme::fby(I(1), L("x", Terme::fby(V("x"), I(3)))), "FBY<0> 1 ; FBY<1> I ; (K 3) YBF YBF"},
        {L("x", L("y", V("x"))), "K"},
        {L("x", L("y", V("y"))), "(K I)"},
        {L("x", L("y", A(V("f"), {V("x"), V("y")}))), "f"},
        {L("f", L("g", L("x", A(V("f"), {A(V("g"), {V("x")})})))), "((B S) K)"},
        {L("x", L("y", A(V("g"), {V("x")}))), "(B_K g)"},
        {update("v", I(3)), "v<0> := 3"},
        {L("y", update("v", V("y"))), "v<1> := I"},
        {L("y", V("v")), "v<1>"},
        {A(V("v"), {I(1), I(2)}), "v<0>@(1, 2)"},
        {L("x", A(V("v"), {V("x"), op("'+", V("x"), V("w"))})), "v<1>@(I, ((S '+) w<1>))"},
        {L("x", L("y", Terme::cond(V("x"), V("y"), V("x")))), "IF<2> K Then (K I) Else K Fi"},
        {A(V("g"), {V("v")}), "(g v<0>)"},
    };
    for (const auto& c : cases) EXPECT_EQ(code_of(c.t), c.code) << Printer_term::term_to_string(c.t);
}

TEST_F(VmCompile, OptimiserRowsAndTheirTraceLines) {
    using C::B;
    using C::I;
    using C::K;
    using C::S;
    using C::S4;
    struct Case {
        C::CodeP in;
        const char* out;
        const char* trace;
    } cases[] = {
        {ap(S(), ap(K(), G("f")), ap(K(), G("x"))), "(K (f x))", "--- opt1: S (K p) (K q)  =  K (p q)\n"},
        {ap(S(), G("f"), ap(K(), C::cst(Value::of_int(1)))), "((C f) 1)", "--- opt3: S p (K q) == C p q\n"},
        {ap(S(), ap(K(), G("f")), G("g")), "((B f) g)", "--- opt2: S (K p) q == B p q\n"},
        {ap(S(), ap(B(), G("f"), G("g")), G("h")), "(((S4 f) g) h)", "--- opt8: S (B p q) r == S4 p q r\n"},
        {ap(B(), G("f"), I()), "f", "--- opt6:  B p I  ==  p\n"},
        {ap(B(), K()), "B_K", ""},
        {ap(ap(S4(), S()), G("f"), G("g")), "((S4_S f) g)", ""},
        {ap(C::C(), G("plus"), G("a")), "(plus a)", "--- opt7:  commutativite plus: C op a  ==  op p\n"},
        {ap(C::C(), G("equal"), G("a")), "(equal a)", "--- opt7:  commutativite equal: C op a  ==  op p\n"},
        {ap(C::C(), G("'+"), G("a")), "((C '+) a)", ""},
        {ap(C::C(), ap(K(), G("p")), G("q")), "(K (p q))", "--- opt5:  C (K p) q  ==  K (p q)\n"},
        {ap(B(), G("p"), ap(K(), G("q"))), "(K (p q))", "--- opt4:  B p (K q)  ==  K (p q)\n"},
        // S (K p) (K q) inside B: the inner rewrite happens first, then B p (K q).
        {ap(B(), G("p"), ap(S(), ap(K(), G("f")), ap(K(), G("x")))), "(K (p (f x)))",
         "--- opt1: S (K p) (K q)  =  K (p q)\n--- opt4:  B p (K q)  ==  K (p q)\n"},
        {C::cupl(C::CuplOp::FBY, 0, {G("a"), C::cupl(C::CuplOp::FBY, 0, {G("b"), C::cupl(C::CuplOp::FBY, 0, {G("c")})})}),
         "FBY<0> a ; b ; c YBF", "--- opt9:  flatify fby\n--- opt9:  flatify fby\n"},
        {C::cupl(C::CuplOp::FBY, 0, {G("a"), C::cupl(C::CuplOp::FBY, 1, {G("b"), G("c")})}),
         "FBY<0> a ; FBY<1> b ; c YBF YBF", ""},
        {ap(ap(S(), G("f")), G("g")), "((S f) g)", ""},  // already optimal
    };
    FlagGuard tr(Global::trace_opt, true);
    for (const auto& c : cases) {
        // A code the caller keeps is left as it was; a copy handed over,
        // which the optimiser takes apart, gives the same code and trace.
        const std::string in = show(c.in);
        C::CodeP out;
        std::string trace = capture_stdout([&] { out = Optimise_combinateur::optimise(c.in); });
        EXPECT_EQ(show(out), c.out) << in;
        EXPECT_EQ(trace, c.trace) << in;
        EXPECT_EQ(show(c.in), in);
        trace = capture_stdout([&] { out = Optimise_combinateur::optimise(copy_of(c.in)); });
        EXPECT_EQ(show(out), c.out) << in;
        EXPECT_EQ(trace, c.trace) << in;
    }
}

// Bracket abstraction of a code the caller keeps leaves it as it was; of a
// copy handed over, which it takes apart, it gives the same code, and so
// does the optimiser after it.  A node whose parts come back as they were
// is itself given back.
TEST_F(VmCompile, AbstractionTakesApartOnlyACodeHandedOver) {
    const TermP terms[] = {
        L("x", L("y", A(V("f"), {op("'+", V("x"), V("v")), V("y")}))),
        L("x", fby(update("w", V("x")), fby(A(V("g"), {V("x")}), cond(V("x"), V("v"), I(1))))),
        A(L("x", A(V("x"), {V("v")})), {L("y", V("y"))}),
    };
    for (const TermP& t : terms) {
        C::Locals none;
        const C::CodeP kept = C::translate(0, none, t);
        const std::string in = show(kept);
        const C::CodeP abstracted = C::propage(kept);
        EXPECT_EQ(show(kept), in);
        EXPECT_EQ(show(C::propage(copy_of(kept))), show(abstracted)) << in;
        const std::string opt = show(Optimise_combinateur::optimise(copy_of(abstracted)));
        EXPECT_EQ(show(Optimise_combinateur::optimise(C::propage(copy_of(kept)))), opt) << in;
    }
    C::CodeP plain = ap(G("f"), ap(G("g"), C::cst(Value::of_int(1))));
    const C::Code* const node = plain.get();
    C::CodeP out = Optimise_combinateur::optimise(std::move(plain));
    EXPECT_EQ(out.get(), node);
    EXPECT_EQ(show(out), "(f (g 1))");
}

TEST_F(VmCompile, CommutationNeedsTheBuiltinOperator) {
    // A user's own "equal" (here: is the first argument 1?) does not commute.
    def_const("equal", Valeur::fun_2([](const Value& a, const Value&) { return Valeur::of_bool(a.as_int() == 1); }));
    FlagGuard tr(Global::trace_opt, true);
    C::CodeP out;
    std::string trace = capture_stdout([&] { out = Optimise_combinateur::optimise(ap(C::C(), G("equal"), G("a"))); });
    EXPECT_EQ(show(out), "((C equal) a)");
    EXPECT_EQ(trace, "");
    Value f = Compile::eval(L("x", A(V("equal"), {V("x"), I(2)})));
    EXPECT_TRUE(f.as_funct()->call(Value::of_int(1)).as_bool());
}

TEST_F(VmCompile, TheNamedCombinatorsIgnoreUserBindings) {
    // A user binding of B_K or S4_S must not change compiled functions.
    set_var("B_K", Value::of_int(0));
    set_var("S4_S", Value::of_int(0));
    Value k2 = Compile::eval(L("x", L("y", A(V("g"), {V("x")}))));
    Value r = Valeur::app_2(k2.as_funct(), Value::of_int(7), Value::of_int(8));
    EXPECT_EQ(r.as_int(), 7);
}

TEST_F(VmCompile, BracketAbstractionTrace) {
    FlagGuard tr(Global::trace_opt, true);
    std::string out = capture_stdout([] { Compile::traduit(L("x", op("'+", V("x"), I(1)))); });
    EXPECT_EQ(out,
              "-- rule apply general: (('+ #x) 1)\n"
              "-- rule \\x.t = K t si x pas libre dans t: 1\n"
              "-- rule eta2: ('+ #x)\n"
              "--- opt3: S p (K q) == C p q\n");
    out = capture_stdout([] { Compile::traduit(L("x", L("y", V("y")))); });
    EXPECT_EQ(out, "-- rule \\x.t = K t si x pas libre dans t: (y)[#y]\n-- rule arg y: #y\n");
    out = capture_stdout([] { Compile::traduit(L("x", L("y", A(V("y"), {V("x")})))); });
    EXPECT_EQ(out,
              "-- rule Abs: (y)[(#y #x)]\n"
              "-- rule apply general: (#y #x)\n"
              "-- rule \\x.t = K t si x pas libre dans t: #x\n"
              "-- rule arg y: #y\n"
              "-- rule Abs: retour du body: ((S I) (K #x))\n"
              "-- rule apply general: ((S I) (K #x))\n"
              "-- rule eta2: (K #x)\n"
              "-- rule \\x.t = K t si x pas libre dans t: (S I)\n"
              "-- rule Abs: retour du (x)[body]: ((S (K (S I))) K)\n"
              "--- opt2: S (K p) q == B p q\n");
    out = capture_stdout([] { Compile::traduit(L("x", L("y", A(V("x"), {V("y")})))); });
    EXPECT_EQ(out, "-- rule eta: (y)[(#x #y)]\n-- rule arg x: #x\n");
    out = capture_stdout([] { Compile::traduit(L("x", update("v", V("x")))); });
    EXPECT_EQ(out, "-- rule Cupl generique: v<1> := #x\n-- rule arg x: #x\n");
}

TEST_F(VmCompile, TranslationErrorsAndWarnings) {
    std::string msg;
    std::string out = capture_stdout([&] { msg = error_of([] { Compile::traduit(Terme::nyi()); }); });
    EXPECT_EQ(out, "Sorry: translate: term not yet implemented\n");
    EXPECT_EQ(msg, "Sorry: translate: term not yet implemented");
    out = capture_stdout([&] { msg = error_of([] { Compile::traduit(A(V("g"), {Terme::cnil()})); }); });
    EXPECT_EQ(out, "Sorry: translate: Cnil term encountered\n");
    EXPECT_EQ(msg, "Sorry: translate: Cnil term encountered");
    EXPECT_EQ(error_of([] { Compile::traduit(A(I(1), {})); }), "internal error: make_abs: 0 args");

    // An unbound name alone is reported; applied, it becomes a new variable.
    testing::internal::CaptureStderr();
    msg = error_of([] { Compile::traduit(V("vm_unbound_h")); });
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(msg, "Unknown global variable: vm_unbound_h");
    EXPECT_FALSE(Environnement::is_defined_var("vm_unbound_h"));
    EXPECT_EQ(code_of(A(V("vm_unbound_h"), {I(1)})), "vm_unbound_h<0>@(1)");
    EXPECT_TRUE(Environnement::is_defined_var("vm_unbound_h"));
    EXPECT_EQ(error_of([] { Compile::traduit(update("'vm_sys", I(1))); }),
              "Error: cannot create system variable: 'vm_sys");

    // Assigning a parameter warns and assigns the global of that name.
    std::string code;
    out = capture_stdout([&] { code = code_of(L("vm_p", update("vm_p", I(2)))); });
    EXPECT_EQ(out, "Warning: local variable vm_p cannot be set. This affectation refers to the global variable.\n");
    EXPECT_EQ(code, "vm_p<1> := (K 2)");
}

// A term handed over to the compiler is let go of once translated; one the
// caller keeps is left as it was, and translates the same.
TEST_F(VmCompile, TheTranslationLetsGoOfATermHandedOver) {
    TermP body = op("'+", V("x"), I(1));
    TermP kept = L("x", body);
    EXPECT_EQ(show(Compile::traduit(kept)), "((C '+) 1)");
    EXPECT_EQ(body->rc, 2u);
    TermP given = L("x", body);
    EXPECT_EQ(show(Compile::traduit(std::move(given))), "((C '+) 1)");
    EXPECT_FALSE(given);
    EXPECT_EQ(body->rc, 2u);
    EXPECT_EQ(Compile::eval(L("x", body)).as_funct()->call(Value::of_int(2)).as_int(), 3);
    EXPECT_EQ(body->rc, 2u);
    // A failed translation lets go of it too.
    TermP bad = A(V("g"), {Terme::cnil(), body});
    testing::internal::CaptureStdout();
    EXPECT_EQ(error_of([&] { Compile::traduit(std::move(bad)); }), "Sorry: translate: Cnil term encountered");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(body->rc, 2u);
}

TEST_F(VmCompile, CheckAndPropertiesOfCodes) {
    EXPECT_TRUE(Byte_code::check_byte_code(ap(C::S(), G("f"), C::cst(Value::of_int(1)))));
    EXPECT_FALSE(Byte_code::check_byte_code(ap(G("f"), C::param("x"))));
    EXPECT_FALSE(Byte_code::check_byte_code(C::cupl(C::CuplOp::FBY, 0, {G("a"), C::cabs("x", G("a"))})));
    EXPECT_TRUE(C::simple(C::cabs("x", ap(G("f"), C::param("x")))));
    EXPECT_FALSE(C::simple(ap(G("f"), C::cupl(C::CuplOp::Var, 0, {}, 0))));
    EXPECT_EQ(C::code_free_vars(C::cabs("x", ap(C::param("y"), C::param("x")))), (StringSet{"y"}));
}

namespace {

// What a code has inside, by a walk of all of it.
struct Inside {
    bool cupl = false, abs = false, param = false;
};
void walk_inside(const C::CodeP& c, Inside& in) {
    switch (c->kind) {
        case C::CodeKind::Cupl:
            in.cupl = true;
            for (const C::CodeP& x : c->args) walk_inside(x, in);
            break;
        case C::CodeKind::CAbs:
            in.abs = true;
            walk_inside(c->f, in);
            break;
        case C::CodeKind::Param: in.param = true; break;
        case C::CodeKind::CApp:
            walk_inside(c->f, in);
            walk_inside(c->a, in);
            break;
        default: break;
    }
}

// A code of at most depth levels, of every kind of node, over the
// parameters x and y.
C::CodeP random_code(std::mt19937& rng, int depth) {
    const int pick = static_cast<int>(rng() % (depth > 0 ? 10 : 5));
    switch (pick) {
        case 0: return C::param(rng() % 2 ? "x" : "y");
        case 1: return C::cst(Value::of_int(static_cast<int32_t>(rng() % 5)));
        case 2: return G("f");
        case 3: return C::comb(static_cast<C::CodeKind>(rng() % 6));
        case 4: return C::cupl(C::CuplOp::Var, 0, {}, 0);
        case 5:
        case 6: return ap(random_code(rng, depth - 1), random_code(rng, depth - 1));
        case 7: return C::cabs(rng() % 2 ? "x" : "y", random_code(rng, depth - 1));
        default: {
            std::vector<C::CodeP> args;
            for (size_t i = 0, n = 1 + rng() % 3; i < n; ++i) args.push_back(random_code(rng, depth - 1));
            const C::CuplOp op = pick == 8 ? C::CuplOp::FBY : C::CuplOp::Var;
            return C::cupl(op, static_cast<int>(rng() % 3), std::move(args), 0);
        }
    }
}

void expect_noted(const C::CodeP& c) {
    Inside in;
    walk_inside(c, in);
    EXPECT_EQ(C::simple(c), !in.cupl) << show(c);
    EXPECT_EQ(C::abs_free(c), !in.abs) << show(c);
    EXPECT_EQ(Byte_code::check_byte_code(c), !in.abs && !in.param) << show(c);
}

}  // namespace

TEST_F(VmCompile, TheBuildersNoteWhatACodeHasInside) {
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        C::CodeP c = random_code(rng, 6);
        expect_noted(c);
        // And so do the codes the passes rebuild, from a code handed over
        // (taken apart) or shared.
        C::CodeP shared = C::propage(c);
        expect_noted(shared);
        expect_noted(Optimise_combinateur::optimise(shared));
        C::CodeP abs = C::cabs("x", C::cabs("y", copy_of(c)));
        C::CodeP r = C::propage(std::move(abs));
        expect_noted(r);
        expect_noted(Optimise_combinateur::optimise(std::move(r)));
    }
}

namespace {

// What a program gives: its value, applied to 3 while it is a function, and
// the global w afterwards; or the text of the error it raised, and w then.
std::string outcome(const std::function<Value()>& run) {
    set_var("w", Value::of_int(6));
    std::string out;
    const std::string error = error_of([&] {
        Value v = run();
        while (v.is_funct()) v = v.as_funct()->call(Value::of_int(3));
        out = std::to_string(v.as_int());
    });
    return (error == "(no error)" ? out : error) + " w=" + std::to_string(Compile::eval(V("w")).as_int());
}

}  // namespace

// A code handed over to gcode goes node by node as its values are built; it
// computes what the same code kept by its caller computes, in the same
// order, up to an error raised half way.  A code the caller still holds is
// left as it was.
TEST_F(VmCompile, ACodeHandedOverIsFreedAsItIsBuilt) {
    const TermP terms[] = {
        fby(update("w", op("'+", V("w"), V("w"))), fby(update("w", op("'+", V("w"), I(1))), V("w"))),
        A(L("x", fby(update("w", V("x")), op("'+", V("w"), V("x")))), {I(4)}),
        L("x", fby(update("w", op("'+", V("w"), V("x"))), fby(A(V("g"), {V("x")}), cond(V("x"), V("w"), I(1))))),
        L("x", L("y", fby(update("w", V("y")), fby(update("w", op("'+", V("w"), V("x"))), V("w"))))),
        update("v", A(L("x", op("'+", V("x"), V("x"))), {I(5)})),
        fby(update("w", I(9)), fby(A(I(1), {I(2)}), update("w", I(10)))),
        L("x", fby(update("w", I(9)), fby(A(V("x"), {I(2)}), update("w", I(10))))),
    };
    for (const TermP& t : terms) {
        const C::CodeP kept = Compile::traduit(t);
        const std::string code = show(kept);
        const std::string expected = outcome([&] { return Compile::gcode(kept); });
        EXPECT_EQ(outcome([&] { return Compile::gcode_taken(copy_of(kept)); }), expected) << code;
        EXPECT_EQ(outcome([&] { return Compile::gcode_taken(kept); }), expected) << code;
        EXPECT_EQ(show(kept), code);
        EXPECT_EQ(kept->rc, 1u);
    }
}
