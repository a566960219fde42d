// The truth value, the control builtins and the stream builtins.
#include "builtins/families.h"
#include "core/auxfct.h"
#include "core/environnement.h"
#include "core/scalar.h"
#include "core/type.h"

namespace Dispatch {

#define C VYR_CASE
#define CV VYR_CASEV
#define X VYR_EXT

namespace {

Value always_true(const Value&) { return Valeur::vtrue; }

Value raise_symbol_any(const std::string& name, const Value& v) { Type::_raiseFct_symbol_any(name, v); }

Value shared_reason(const char* r) {
    Bytes* b = new Bytes(r);
    b->make_immortal();
    return Value::undef(b);
}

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
        X("Gbf._val2bool_posgbf", Posgbf),
        X("Achain._val2bool_acell", Acell),
        ::Dispatch::make_case_v<always_true, Dcell>("Dchain._val2bool_dcell"),
        ::Dispatch::make_case_v<always_true, Gmap>("Qmf._val2bool_gmap"),
        X("Qmf._val2bool_ncell", Ncell),
        C(Scalar::val2bool_funct, Funct),
        X("Core_stream._val2bool_stream", Stream),
        X("Rec._val2bool_rec", Rec),
        X("Seq._val2bool_seq", Seq),
        X("Marray._val2bool_array", Array),
        X("Ring._val2bool_ring", Ring),
        X("Mset._val2bool_set", Set),
        X("Bag._val2bool_bag", Bag),
        X("Gab._val2bool_gab", Gab),
        X("Geoprox._val2bool_geoprox", Geoprox),
        X("Achain._val2bool_achain", Achain),
        X("Dchain._val2bool_dchain", Dchain),
        X("Qmf._val2bool_qmf", Qmf),
    }});
    d.push_back({"whilevyr", 2, {C(Auxfct::whilevyr_funct_funct, Funct, Funct)}});
    d.push_back({"raiseFct", 2, {::Dispatch::make_case<raise_symbol_any, Symbol, Any>("Type::_raiseFct_symbol_any")}});
    d.push_back({"tryFct", 2, {C(Type::_tryFct_funct_funct, Funct, Funct)}});
    d.push_back({"setCurrentErrorHandler", 1, {C(Environnement::_setCurrentErrorHandler_funct, Funct)}});
    d.push_back({"traceFctCall", 1, {::Dispatch::make_case<trace_string, String>("Environnement::_traceFctCall_string")}});
    d.push_back({"untraceFctCall", 1,
                 {::Dispatch::make_case<untrace_string, String>("Environnement::_untraceFctCall_string")}});
    d.push_back({"test", 2, {C(Auxfct::test_bool_bool, Bool, Host)}});
    d.push_back({"stream", 2, {X("Core_stream._stream_funct_any", Funct, Any)}});
    d.push_back({"run", 2, {X("Core_stream._run_funct_any", Funct, Any)}});
    d.push_back({"play", 1, {X("Core_stream._play_stream", Stream)}});
    d.push_back({"pause", 1, {X("Core_stream._pause_stream", Stream)}});
    d.push_back({"stop", 1, {X("Core_stream._stop_stream", Stream)}});
    return d;
}

}  // namespace Dispatch
