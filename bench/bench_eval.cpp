// The evaluator's hot path: combinators applying saturated builtins, calls
// of user functions through variables, conditionals and assignments.
//
// Terms are built directly (as the parser would build them) and compiled
// once; each benchmark then runs the compiled program.  fib_27.py and
// loop_1e7.py beside this file do the same work in CPython.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/environnement.h"
#include "core/global.h"
#include "core/valeur.h"
#include "vm/compile.h"
#include "vm/kombinator.h"
#include "vm/terme.h"

using namespace Terme;

namespace {

TermP I(int n) { return cte(Value::of_int(n)); }
TermP V(const char* x) { return id(x); }
TermP op(const char* o, TermP a, TermP b) { return op_apply2({}, o, std::move(a), std::move(b)); }

Value int_op(int32_t (*f)(int32_t, int32_t)) {
    return Valeur::fun_2([f](const Value& a, const Value& b) {
        return Value::of_int(f(Valeur::to_int(a), Valeur::to_int(b)));
    });
}

// The interpreter's start-up for what the benchmarks use: three arithmetic
// builtins and a host loop over two thunks standing in for the language's
// while.
void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    Valeur::init();
    Environnement::init();
    Kombinator::init();
    Compile::init();
    Terme::init();
    Valeur::forward_prsvalue = [](const Value&) { return std::string("?"); };
    Environnement::addenv_unique("'+", false, int_op([](int32_t a, int32_t b) { return a + b; }));
    Environnement::addenv_unique("'-", false, int_op([](int32_t a, int32_t b) { return a - b; }));
    Environnement::addenv_unique("'<", false, Valeur::fun_2([](const Value& a, const Value& b) {
        return Valeur::of_bool(Valeur::to_int(a) < Valeur::to_int(b));
    }));
    Environnement::addenv_unique("'while", false, Valeur::fun_2([](const Value& c, const Value& body) {
        Funct* cf = Valeur::to_funct(c);
        Funct* bf = Valeur::to_funct(body);
        while (Kombinator::truth(cf->call(Value()))) bf->call(Value());
        return Value();
    }));
    // fib n = if n < 2 then n else fib (n - 1) + fib (n - 2) fi
    TermP n = V("n");
    TermP body = cond(op("'<", n, I(2)), n, op("'+", app(V("fib"), {op("'-", n, I(1))}), app(V("fib"), {op("'-", n, I(2))})));
    Compile::eval(update("fib", abs("n", body)));
}

void BM_Fib27(benchmark::State& st) {
    setup();
    Value fib = Environnement::get_var("fib");
    for (auto _ : st) {
        Value r = fib.as_funct()->call(Value::of_int(27));
        benchmark::DoNotOptimize(r);
        if (r.as_int() != 196418) st.SkipWithError("wrong fib");
    }
}
BENCHMARK(BM_Fib27)->Unit(benchmark::kMillisecond);

void BM_WhileLoop1e7(benchmark::State& st) {
    setup();
    // i := 0; while (\_. i < 10000000) (\_. i := i + 1); i
    TermP loop = fby(update("i", I(0)),
                     fby(app(V("'while"), {abs("_", op("'<", V("i"), I(10000000))),
                                           abs("_", update("i", op("'+", V("i"), I(1))))}),
                         V("i")));
    auto code = Compile::traduit(loop);
    for (auto _ : st) {
        Value r = Compile::gcode(code);
        if (r.as_int() != 10000000) st.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_WhileLoop1e7)->Unit(benchmark::kMillisecond);

// One call of C '+ 1: a combinator applying a saturated builtin.
void BM_CombinatorSaturatedBuiltin(benchmark::State& st) {
    setup();
    Value inc = Compile::eval(abs("x", op("'+", V("x"), I(1))));
    Funct* f = inc.as_funct();
    Value x = Value::of_int(0);
    for (auto _ : st) {
        x = f->call(x);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_CombinatorSaturatedBuiltin);

// One call of S4 '+ (C '- 1) (C '- 2) (\x. (x - 1) + (x - 2)).
void BM_S4TwoSaturatedBuiltins(benchmark::State& st) {
    setup();
    Value g = Compile::eval(abs("x", op("'+", op("'-", V("x"), I(1)), op("'-", V("x"), I(2)))));
    Funct* f = g.as_funct();
    Value x = Value::of_int(10);
    for (auto _ : st) {
        Value r = f->call(x);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_S4TwoSaturatedBuiltins);

}  // namespace
