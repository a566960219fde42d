// The channel builtins and the printing dispatchers.
#include <memory>
#include <string>

#include "builtins/channels.h"
#include "builtins/families.h"
#include "core/printer_scalar.h"

namespace Dispatch {

#define C VYR_CASE
#define X VYR_EXT

namespace {

// Implementation names built at start-up live as long as the table.
const char* intern(std::string s) {
    static std::vector<std::unique_ptr<std::string>>* pool = new std::vector<std::unique_ptr<std::string>>();
    pool->push_back(std::make_unique<std::string>(std::move(s)));
    return pool->back()->c_str();
}

Case ext_case_rt(std::initializer_list<int> ks, std::string impl) {
    Case c;
    size_t i = 0;
    for (int k : ks) c.pat[i++] = k >= P::Any ? kAnyMask : (1u << k);
    c.impl = intern(std::move(impl));
    c.external = true;
    return c;
}

// The printing module of each non-scalar kind.
const char* printer_module(int k) {
    switch (k) {
        case P::Posgbf:
        case P::Gbf: return "Printer_gbf";
        case P::Acell:
        case P::Achain: return "Printer_achain";
        case P::Dcell:
        case P::Dchain: return "Printer_dchain";
        case P::Gmap:
        case P::Ncell:
        case P::Qmf: return "Printer_qmf";
        case P::Stream: return "Printer_stream";
        case P::Rec: return "Printer_rec";
        case P::Seq: return "Printer_seq";
        case P::Array: return "Printer_array";
        case P::Ring: return "Printer_ring";
        case P::Set: return "Printer_set";
        case P::Bag: return "Printer_bag";
        case P::Gab: return "Printer_gab";
        case P::Grf: return "Printer_grf";
        case P::Del: return "Printer_del";
        case P::Prox: return "Printer_prox";
        case P::Geoprox: return "Printer_geoprox";
        default: return nullptr;
    }
}

std::string kind_word(int k) { return Valeur::kind_name(static_cast<Kind>(k)); }

}  // namespace

std::vector<Def> io_defs() {
    using namespace P;
    namespace IO = Input_output;
    namespace PS = Printer_scalar;
    std::vector<Def> d;
    d.push_back({"openio", 2, {C(IO::openio_string_int, String, Int)}});
    d.push_back({"readline", 1, {C(IO::readline_string, String)}});
    d.push_back({"foldio", 3, {C(IO::foldio_funct_any_string, Funct, Any, String)}});
    d.push_back({"out", 2, {C(IO::out_string_any, String, Any), C(IO::out_any_any, Any, Any)}});
    d.push_back({"forceout", 2, {C(IO::forceout_string_any, String, Any), C(IO::forceout_any_any, Any, Any)}});
    d.push_back({"close", 1, {C(IO::close_string, String)}});
    d.push_back({"isopened", 1, {C(IO::isopened_string, String)}});
    d.push_back({"system", 1, {C(IO::system_string, String)}});
    d.push_back({"time", 1, {C(IO::time_any, Any)}});
    d.push_back({"printcoll", 6,
                 {X("Input_output._printcoll_string_any_funct_any_any_any", String, Any, Funct, Any, Any, Any)}});
    d.push_back({"uprintcoll", 6,
                 {X("Input_output._uprintcoll_string_any_funct_any_any_any", String, Any, Funct, Any, Any, Any)}});
    d.push_back({"fprintcollrec", 3, {X("Input_output._fprintcollrec_string_any_seq", String, Any, Seq)}});
    d.push_back({"fprintcollrecpar", 3, {X("Input_output._fprintcollrecpar_'outBufferF_any_seq", Host, Any, Seq)}});

    // The printing dispatchers: the scalar kinds here, every other kind in
    // the printing module of its kind.
    Def uprbval{"uprbval", 2, {
        C(PS::uprbval_outBuffer_undef, Host, Undef),
        C(PS::uprbval_outBuffer_int, Host, Int),
        C(PS::uprbval_outBuffer_bint, Host, Bint),
        C(PS::uprbval_outBuffer_bool, Host, Bool),
        C(PS::uprbval_outBuffer_float, Host, Float),
        C(PS::uprbval_outBuffer_string, Host, String),
        C(PS::uprbval_outBuffer_symbol, Host, Symbol),
    }};
    Def pfbval{"pfbval", 2, {
        C(PS::pfbval_outBufferF_undef, Host, Undef),
        C(PS::pfbval_outBufferF_int, Host, Int),
        C(PS::pfbval_outBufferF_bint, Host, Bint),
        C(PS::pfbval_outBufferF_bool, Host, Bool),
        C(PS::pfbval_outBufferF_float, Host, Float),
        C(PS::pfbval_outBufferF_string, Host, String),
        C(PS::pfbval_outBufferF_symbol, Host, Symbol),
    }};
#define VYR_U1(kind, K) C(PS::upobval1_outBuffer_string_string_string_funct_##kind, Host, String, String, String, Funct, K)
#define VYR_P1(kind, K) \
    C(PS::pobval1_outBufferF_int_string_string_string_funct_##kind, Host, Int, String, String, String, Funct, K)
    Def upobval1{"upobval1", 6, {
        VYR_U1(undef, Undef), VYR_U1(int, Int), VYR_U1(bint, Bint), VYR_U1(bool, Bool),
        VYR_U1(float, Float), VYR_U1(string, String), VYR_U1(symbol, Symbol),
    }};
    Def pobval1{"pobval1", 7, {
        VYR_P1(undef, Undef), VYR_P1(int, Int), VYR_P1(bint, Bint), VYR_P1(bool, Bool),
        VYR_P1(float, Float), VYR_P1(string, String), VYR_P1(symbol, Symbol),
    }};
    for (int k = Posgbf; k <= Qmf; ++k) {
        if (k == Funct) {
            uprbval.cases.push_back(C(PS::uprbval_outBuffer_funct, Host, Funct));
            pfbval.cases.push_back(C(PS::pfbval_outBufferF_funct, Host, Funct));
            upobval1.cases.push_back(VYR_U1(funct, Funct));
            pobval1.cases.push_back(VYR_P1(funct, Funct));
            continue;
        }
        std::string mod = printer_module(k), w = kind_word(k);
        uprbval.cases.push_back(ext_case_rt({Host, k}, mod + "._uprbval_'outBuffer_" + w));
        pfbval.cases.push_back(ext_case_rt({Host, k}, mod + "._pfbval_'outBufferF_" + w));
        if (k != Posgbf && k != Dcell && k != Grf && k != Del && k != Prox && k != Geoprox)
            upobval1.cases.push_back(ext_case_rt({Host, String, String, String, Funct, k},
                                                 mod + "._upobval1_'outBuffer_string_string_string_funct_" + w));
        if (k != Posgbf && k != Dcell && k != Grf)
            pobval1.cases.push_back(ext_case_rt({Host, Int, String, String, String, Funct, k},
                                                mod + "._pobval1_'outBufferF_int_string_string_string_funct_" + w));
    }
#undef VYR_U1
#undef VYR_P1
    d.push_back(std::move(uprbval));
    d.push_back(std::move(pfbval));
    d.push_back(std::move(upobval1));
    d.push_back(std::move(pobval1));
    d.push_back({"pobval", 7, {X("Printer_grf._pobval_'outBufferF_int_string_string_string_funct_grf", Host, Int,
                                 String, String, String, Funct, Grf)}});
    return d;
}

}  // namespace Dispatch
