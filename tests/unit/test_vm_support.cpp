/*
 * Prepares the interpreter's modules and environment for the unit tests. init_modules starts the
 * modules in a fixed order, then tries the value printer and the truth test and puts simple
 * replacements where they do not work yet. setup fills the global environment with a few
 * primitives, keeping those already bound, and may be called again without effect. The remaining
 * helpers bind variables and constants by name in that same environment, so what one test binds
 * stays visible to the next.
 */
#include "vm_test_support.h"

#include "core/dispatch_sig.h"
#include "core/printer.h"
#include "vm/compile.h"
#include "vm/kombinator.h"

namespace VmTest {

int count_calls = 0;

namespace {

Value int_op(int32_t (*f)(int32_t, int32_t)) {
    return Valeur::fun_2([f](const Value& a, const Value& b) {
        return Value::of_int(f(Valeur::to_int(a), Valeur::to_int(b)));
    });
}

void bind_if_absent(const std::string& name, bool impure, const Value& v) {
    if (!Environnement::is_defined_var(name)) Environnement::addenv_unique(name, impure, v);
}

// A plain printer for the values the tests use, standing in for the
// printing builtins while the forward printer is still the placeholder.
std::string test_printer(const Value& v) {
    char b[64];
    switch (v.kind()) {
        case Kind::Int: std::snprintf(b, sizeof b, "%d", v.as_int()); return b;
        case Kind::Bool: return v.as_bool() ? "true" : "false";
        // %g drops a zero fraction, so the float 3.0 prints as 3, just like the integer.
        case Kind::Float: std::snprintf(b, sizeof b, "%g", v.as_float()); return b;
        case Kind::String: return v.as_bytes();
        case Kind::Funct: return "[funct]";
        case Kind::Undef: return v.as_bytes().empty() ? "<undef>" : "<undef: " + v.as_bytes() + ">";
        default: return Valeur::kind_name(v.kind());
    }
}

// The truth of the scalars the tests use.
Value test_val2bool(const Value& v) {
    switch (v.kind()) {
        case Kind::Bool: return v;
        case Kind::Int: return Valeur::of_bool(v.as_int() != 0);
        // Other kinds count as false, even a string that is not empty.
        default: return Valeur::vfalse;
    }
}

}  // namespace

void init_modules() {
    // Flushed first, or text already buffered would land in the captured output and be thrown
    // away.
    std::fflush(stdout);
    testing::internal::CaptureStdout();  // the start-up's first line
    Global::init();
    Valeur::init();
    Environnement::init();
    Printer::init();
    Kombinator::init();
    Compile::init();
    testing::internal::GetCapturedStdout();
    // A printer that does not turn 1 into "1" is taken for the placeholder.
    if (Valeur::forward_prsvalue(Value::of_int(1)) != "1") Valeur::forward_prsvalue = test_printer;
    try {
        Dispatch_sig::val2bool(Value::of_int(1));
    } catch (const Global::Failure&) {
        Dispatch_sig::cells.val2bool = test_val2bool;  // the builtins are not installed
    }
}

void setup() {
    // 'vm_count is bound last, so finding it means that an earlier call ran to the end.
    if (Environnement::is_defined_var("'vm_count")) return;
    if (!Environnement::is_defined_var("'$delay")) Terme::init();
    bind_if_absent("'+", false, int_op([](int32_t a, int32_t b) { return a + b; }));
    bind_if_absent("'-", false, int_op([](int32_t a, int32_t b) { return a - b; }));
    bind_if_absent("'<", false, Valeur::fun_2([](const Value& a, const Value& b) {
        return Valeur::of_bool(Valeur::to_int(a) < Valeur::to_int(b));
    }));
    bind_if_absent("'plus", false, int_op([](int32_t a, int32_t b) { return a + b; }));
    bind_if_absent("'equal", false, Valeur::fun_2([](const Value& a, const Value& b) {
        return Valeur::of_bool(Valeur::structural_equal(a, b));
    }));
    // Returns its argument unchanged and counts the call, which lets a test see how often an
    // expression is evaluated. It is bound as impure, unlike the operators above.
    Environnement::addenv_unique("'vm_count", true, Valeur::fun_1([](const Value& v) {
        ++count_calls;
        return v;
    }));
}

void set_var(const std::string& name, const Value& v) {
    int s = Environnement::find_or_create_user_var(name);
    Environnement::var_env[s] = v;
}

void def_const(const std::string& name, const Value& v) {
    // A name already bound keeps its slot and just gets the new value; addenv_unique is left for
    // new names.
    if (auto b = Environnement::find_exact(name)) {
        Environnement::set_varidx(b->slot, v);
        return;
    }
    Environnement::addenv_unique(name, false, v);
}

}  // namespace VmTest
