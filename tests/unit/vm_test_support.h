// Shared set-up of the evaluator's unit tests: the modules they need, a few
// small builtins bound in the environment, and capture of standard output.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/environnement.h"
#include "core/global.h"
#include "core/valeur.h"
#include "error_test_support.h"
#include "vm/terme.h"

namespace VmTest {

// Binds the test builtins: '+ '- '< 'plus 'equal (pure), 'vm_count
// (impure: counts its calls and returns its argument).
void setup();
// The start-up of the modules the evaluator's tests need, with a fresh
// environment.
void init_modules();

// The fixture of the evaluator's tests: each test starts the modules
// afresh and binds the test builtins, so that no test sees the bindings of
// another.
class Test : public ::testing::Test {
protected:
    void SetUp() override {
        init_modules();
        setup();
    }
};

// The number of calls of 'count since the last reset.
extern int count_calls;

inline Terme::TermP I(int n) { return Terme::cte(Value::of_int(n)); }
inline Terme::TermP V(const std::string& x) { return Terme::id(x); }
inline Terme::TermP A(Terme::TermP f, std::vector<Terme::TermP> args) { return Terme::app(std::move(f), std::move(args)); }
inline Terme::TermP L(const std::string& x, Terme::TermP b) { return Terme::abs(x, std::move(b)); }
inline Terme::TermP op(const std::string& o, Terme::TermP a, Terme::TermP b) {
    return Terme::op_apply2({}, o, std::move(a), std::move(b));
}

// Binds (or rebinds) a variable and a pure constant.
void set_var(const std::string& name, const Value& v);
void def_const(const std::string& name, const Value& v);

// Runs fn with standard output captured; returns what it wrote.
template <class F>
std::string capture_stdout(F&& fn) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    try {
        fn();
    } catch (...) {
        std::fflush(stdout);
        testing::internal::GetCapturedStdout();
        throw;
    }
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

using ErrorTest::error_of;

// Runs fn with trace_opt (or trace_input) set, restoring it afterwards.
struct FlagGuard {
    bool& flag;
    bool saved;
    FlagGuard(bool& f, bool v) : flag(f), saved(f) { flag = v; }
    ~FlagGuard() { flag = saved; }
};

}  // namespace VmTest
