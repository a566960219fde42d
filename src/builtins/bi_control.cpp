// The truth value and the control builtins.
#include "builtins/families.h"
#include "core/auxfct.h"
#include "core/environnement.h"
#include "core/scalar.h"
#include "core/type.h"

namespace Dispatch {

// Builds the table of the truth-value test and of the builtins for loops, errors and call tracing.
// Most entries point straight at an implementation. Raising and tracing go through small adapters
// in this file, which give the called functions the Value result that a case needs.
#define C VYR_CASE
#define CV VYR_CASEV

namespace {

// There is no return statement, so the called function must leave by an exception and never come
// back.
Value raise_symbol_any(const std::string& name, const Value& v) { Type::_raiseFct_symbol_any(name, v); }

// The bytes are made immortal because the values built from them are kept in statics and handed
// out again on every call.
Value shared_reason(const char* r) {
    Bytes* b = new Bytes(r);
    b->make_immortal();
    return Value::undef(b);
}

// The value is built on the first call; later calls return the same object, so tracing allocates
// no new reason each time.
const Value& u_trace() {
    static const Value v = shared_reason("'trace");
    return v;
}
const Value& u_untrace() {
    static const Value v = shared_reason("'untrace");
    return v;
}

Value trace_string(const std::string& s) {
    Environnement::_traceFctCall_string(s);
    return u_trace();
}
Value untrace_string(const std::string& s) {
    Environnement::_untraceFctCall_string(s);
    return u_untrace();
}

}  // namespace

std::vector<Def> control_defs() {
    using namespace P;
    std::vector<Def> d;
    d.push_back({"val2bool", 1, {
        C(Scalar::val2bool_undef, Undef),
        C(Scalar::val2bool_int, Int),
        C(Scalar::val2bool_bint, Bint),
        C(Scalar::val2bool_bool, Bool),
        C(Scalar::val2bool_float, Float),
        C(Scalar::val2bool_string, String),
        C(Scalar::val2bool_symbol, Symbol),
        C(Scalar::val2bool_funct, Funct),
        VYR_KINDS,
    }});
    d.push_back({"whilevyr", 2, {C(Auxfct::whilevyr_funct_funct, Funct, Funct)}});
    // The adapter's own name differs from the case's, so make_case is called directly with the
    // name spelled out.
    d.push_back({"raiseFct", 2, {::Dispatch::make_case<raise_symbol_any, Symbol, Any>("Type::_raiseFct_symbol_any")}});
    d.push_back({"tryFct", 2, {C(Type::_tryFct_funct_funct, Funct, Funct)}});
    d.push_back({"setCurrentErrorHandler", 1, {C(Environnement::_setCurrentErrorHandler_funct, Funct)}});
    d.push_back({"traceFctCall", 1, {::Dispatch::make_case<trace_string, String>("Environnement::_traceFctCall_string")}});
    d.push_back({"untraceFctCall", 1,
                 {::Dispatch::make_case<untrace_string, String>("Environnement::_untraceFctCall_string")}});
    // The second argument is declared Host, not Bool, although the function's name says bool
    // twice.
    d.push_back({"test", 2, {C(Auxfct::test_bool_bool, Bool, Host)}});
    return d;
}

}  // namespace Dispatch
