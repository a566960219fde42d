// The channel builtins and the printing dispatchers.
#include "builtins/channels.h"
#include "builtins/families.h"
#include "core/printer_scalar.h"

namespace Dispatch {

// Builds the table of the channel builtins and of the dispatchers that print a value. Channel
// operations name their functions directly through C. The collection printers go through X, which
// gives only a string, and the functions behind those strings are registered by
// Input_output::register_implementations. The printing dispatchers list one case for each scalar
// kind and leave the other kinds to VYR_KINDS.
#define C VYR_CASE
#define X VYR_EXT

std::vector<Def> io_defs() {
    using namespace P;
    namespace IO = Input_output;
    namespace PS = Printer_scalar;
    std::vector<Def> d;
    // The int is a mode: 0 opens for input and any other value for output.
    d.push_back({"openio", 2, {C(IO::openio_string_int, String, Int)}});
    d.push_back({"readline", 1, {C(IO::readline_string, String)}});
    d.push_back({"foldio", 3, {C(IO::foldio_funct_any_string, Funct, Any, String)}});
    // The Any, Any case exists to raise an error that says the left-hand side must be a string.
    d.push_back({"out", 2, {C(IO::out_string_any, String, Any), C(IO::out_any_any, Any, Any)}});
    // Where out reuses a channel already open under the name, forceout opens a fresh one each time
    // and returns its new name, such as "f`3" for "f".
    d.push_back({"forceout", 2, {C(IO::forceout_string_any, String, Any), C(IO::forceout_any_any, Any, Any)}});
    d.push_back({"close", 1, {C(IO::close_string, String)}});
    d.push_back({"isopened", 1, {C(IO::isopened_string, String)}});
    d.push_back({"system", 1, {C(IO::system_string, String)}});
    // The argument is ignored; the result is the user CPU time of the process in seconds.
    d.push_back({"time", 1, {C(IO::time_any, Any)}});
    // This string must match the registered name exactly, and the kinds should stay the same as in
    // the registration.
    d.push_back({"printcoll", 6,
                 {X("Input_output._printcoll_string_any_funct_any_any_any", String, Any, Funct, Any, Any, Any)}});
    d.push_back({"uprintcoll", 6,
                 {X("Input_output._uprintcoll_string_any_funct_any_any_any", String, Any, Funct, Any, Any, Any)}});
    d.push_back({"fprintcollrec", 3, {X("Input_output._fprintcollrec_string_any_seq", String, Any, Seq)}});
    // The quote in this name cannot be part of a C++ identifier, so the implementation is
    // registered under an explicit string.
    d.push_back({"fprintcollrecpar", 3, {X("Input_output._fprintcollrecpar_'outBufferF_any_seq", Host, Any, Seq)}});

    // The printing dispatchers: the scalar kinds here, every other kind in
    // the printing module of its kind.
#define VYR_U1(kind, K) C(PS::upobval1_outBuffer_string_string_string_funct_##kind, Host, String, String, String, Funct, K)
// VYR_P1(int, Int) names pobval1_outBufferF_int_string_string_string_funct_int; the last kind, K,
// is the printed value, and the seven kinds agree with the count given to pobval1.
#define VYR_P1(kind, K) \
    C(PS::pobval1_outBufferF_int_string_string_string_funct_##kind, Host, Int, String, String, String, Funct, K)
    d.push_back({"uprbval", 2, {
        C(PS::uprbval_outBuffer_undef, Host, Undef),
        C(PS::uprbval_outBuffer_int, Host, Int),
        C(PS::uprbval_outBuffer_bint, Host, Bint),
        C(PS::uprbval_outBuffer_bool, Host, Bool),
        C(PS::uprbval_outBuffer_float, Host, Float),
        C(PS::uprbval_outBuffer_string, Host, String),
        C(PS::uprbval_outBuffer_symbol, Host, Symbol),
        C(PS::uprbval_outBuffer_funct, Host, Funct),
        VYR_KINDS,
    }});
    d.push_back({"pfbval", 2, {
        C(PS::pfbval_outBufferF_undef, Host, Undef),
        C(PS::pfbval_outBufferF_int, Host, Int),
        C(PS::pfbval_outBufferF_bint, Host, Bint),
        C(PS::pfbval_outBufferF_bool, Host, Bool),
        C(PS::pfbval_outBufferF_float, Host, Float),
        C(PS::pfbval_outBufferF_string, Host, String),
        C(PS::pfbval_outBufferF_symbol, Host, Symbol),
        C(PS::pfbval_outBufferF_funct, Host, Funct),
        VYR_KINDS,
    }});
    d.push_back({"upobval1", 6, {
        VYR_U1(undef, Undef), VYR_U1(int, Int), VYR_U1(bint, Bint), VYR_U1(bool, Bool),
        VYR_U1(float, Float), VYR_U1(string, String), VYR_U1(symbol, Symbol), VYR_U1(funct, Funct),
        VYR_KINDS,
    }});
    d.push_back({"pobval1", 7, {
        VYR_P1(undef, Undef), VYR_P1(int, Int), VYR_P1(bint, Bint), VYR_P1(bool, Bool),
        VYR_P1(float, Float), VYR_P1(string, String), VYR_P1(symbol, Symbol), VYR_P1(funct, Funct),
        VYR_KINDS,
    }});
#undef VYR_U1
#undef VYR_P1
    return d;
}

}  // namespace Dispatch
