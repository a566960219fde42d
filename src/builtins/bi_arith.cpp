// The arithmetic and comparison builtins and the value order.
#include "builtins/families.h"
#include "core/scalar.h"

namespace Dispatch {

#define C VYR_CASE
#define CV VYR_CASEV
#define X VYR_EXT

// The nine cases of an operator over two numbers, int, bint and float in
// each position (NAME_int_int ... NAME_float_float), made by the case maker M.
#define VYR_NUMBERS_AFTER(M, name, first, First)    \
    M(Scalar::name##_##first##_int, First, Int),    \
    M(Scalar::name##_##first##_bint, First, Bint), \
    M(Scalar::name##_##first##_float, First, Float)
#define VYR_NUMBERS(M, name)                                                      \
    VYR_NUMBERS_AFTER(M, name, int, Int), VYR_NUMBERS_AFTER(M, name, bint, Bint), \
        VYR_NUMBERS_AFTER(M, name, float, Float)

std::vector<Def> arith_defs() {
    using namespace P;
    std::vector<Def> d;
    d.push_back({"add", 2, {
        VYR_NUMBERS(C, add),
        C(Scalar::add_string_string, String, String),
        C(Scalar::add_string_any, String, Any),
        C(Scalar::add_symbol_symbol, Symbol, Symbol),
        C(Scalar::add_symbol_int, Symbol, Int),
        CV(Scalar::add_symbol_undef, Symbol, Undef),
        X("Gbf._add_posgbf_posgbf", Posgbf, Posgbf),
        X("Rec._add_rec_rec", Rec, Rec),
        X("Bag._add_bag_bag", Bag, Bag),
        X("Gab._add_gab_gab", Gab, Gab),
        X("Gab._add_gab_any", Gab, Any),
        X("Gbf._add_gbf_gbf", Gbf, Gbf),
        X("Achain._add_achain_achain", Achain, Achain),
        X("Dchain._add_dchain_dchain", Dchain, Dchain),
        X("Qmf._add_qmf_qmf", Qmf, Qmf),
        C(Scalar::add_any_string, Any, String),
        X("Gab._add_any_gab", Any, Gab),
        C(Scalar::add_any_any, Any, Any),
    }});
    d.push_back({"sub", 2, {
        VYR_NUMBERS(C, sub),
        X("Gbf._sub_posgbf_posgbf", Posgbf, Posgbf),
        X("Gab._sub_gab_gab", Gab, Gab),
        X("Gab._sub_gab_any", Gab, Any),
        X("Achain._sub_achain_achain", Achain, Achain),
        X("Dchain._sub_dchain_dchain", Dchain, Dchain),
        C(Scalar::sub_any_any, Any, Any),
    }});
    d.push_back({"mult", 2, {
        VYR_NUMBERS_AFTER(C, mult, int, Int),
        X("Gbf._mult_int_posgbf", Int, Posgbf),
        X("Bag._mult_int_bag", Int, Bag),
        X("Gab._mult_int_gab", Int, Gab),
        X("Achain._mult_int_achain", Int, Achain),
        X("Dchain._mult_int_dchain", Int, Dchain),
        X("Bag._mult_int_any", Int, Any),
        VYR_NUMBERS_AFTER(C, mult, bint, Bint),
        VYR_NUMBERS_AFTER(C, mult, float, Float),
        X("Achain._mult_float_achain", Float, Achain),
        X("Gbf._mult_posgbf_int", Posgbf, Int),
        X("Achain._mult_gab_achain", Gab, Achain),
        X("Dchain._mult_undef_dcell", Undef, Dcell),
        X("Achain._mult_any_acell", Any, Acell),
        X("Dchain._mult_any_dcell", Any, Dcell),
        C(Scalar::mult_any_any, Any, Any),
    }});
    d.push_back({"div", 2, {
        VYR_NUMBERS(C, div),
        X("Achain._div_achain_acell", Achain, Acell),
        C(Scalar::div_any_any, Any, Any),
    }});
    d.push_back({"modulo", 2, {
        VYR_NUMBERS(C, modulo),
        X("Gab._modulo_gab_int", Gab, Int),
        X("Achain._modulo_achain_int", Achain, Int),
    }});
    d.push_back({"pow", 2, {
        C(Scalar::pow_int_int, Int, Int),
        C(Scalar::pow_int_bint, Int, Bint),
        C(Scalar::pow_bint_int, Bint, Int),
        C(Scalar::pow_bint_bint, Bint, Bint),
        C(Scalar::pow_int_float, Int, Float),
        C(Scalar::pow_float_int, Float, Int),
        C(Scalar::pow_float_float, Float, Float),
        C(Scalar::pow_any_any, Any, Any),
    }});
    d.push_back({"power", 2, {
        VYR_NUMBERS(C, power),
    }});
    d.push_back({"succ", 1, {
        C(Scalar::succ_int, Int),
        C(Scalar::succ_bint, Bint),
        C(Scalar::succ_float, Float),
    }});
    d.push_back({"abs", 1, {
        C(Scalar::abs_int, Int),
        C(Scalar::abs_bint, Bint),
        C(Scalar::abs_float, Float),
    }});
    d.push_back({"gcd", 2, {
        C(Scalar::gcd_int_int, Int, Int),
        C(Scalar::gcd_int_bint, Int, Bint),
        C(Scalar::gcd_bint_int, Bint, Int),
        C(Scalar::gcd_bint_bint, Bint, Bint),
    }});
    d.push_back({"lcm", 2, {
        C(Scalar::lcm_int_int, Int, Int),
        C(Scalar::lcm_int_bint, Int, Bint),
        C(Scalar::lcm_bint_int, Bint, Int),
        C(Scalar::lcm_bint_bint, Bint, Bint),
    }});
    d.push_back({"cnp", 2, {
        C(Scalar::cnp_int_int, Int, Int),
        C(Scalar::cnp_int_bint, Int, Bint),
        C(Scalar::cnp_bint_int, Bint, Int),
        C(Scalar::cnp_bint_bint, Bint, Bint),
    }});
    d.push_back({"anp", 2, {
        C(Scalar::anp_int_int, Int, Int),
        C(Scalar::anp_int_bint, Int, Bint),
        C(Scalar::anp_bint_int, Bint, Int),
        C(Scalar::anp_bint_bint, Bint, Bint),
    }});
    d.push_back({"intof", 1, {
        C(Scalar::intof_int, Int),
        C(Scalar::intof_bint, Bint),
        C(Scalar::intof_float, Float),
        C(Scalar::intof_string, String),
        X("Achain._intof_acell", Acell),
        X("Dchain._intof_dcell", Dcell),
    }});
    d.push_back({"floatof", 1, {
        C(Scalar::floatof_int, Int),
        C(Scalar::floatof_bint, Bint),
        C(Scalar::floatof_float, Float),
        C(Scalar::floatof_string, String),
    }});
    d.push_back({"bintof", 1, {
        C(Scalar::bintof_int, Int),
        C(Scalar::bintof_bint, Bint),
        C(Scalar::bintof_float, Float),
        C(Scalar::bintof_string, String),
    }});
    d.push_back({"floor", 1, {C(Scalar::floor_float, Float)}});
    d.push_back({"ceil", 1, {C(Scalar::ceil_float, Float)}});
    d.push_back({"whatfloat", 1, {C(Scalar::whatfloat_float, Float)}});

// The order tests (C: payloads) and the selections of the smaller or the
// larger value (CV: whole values): numbers, strings, then any order.
#define VYR_ORDERED(M, name)                                 \
    d.push_back({#name, 2, {                                 \
        VYR_NUMBERS(M, name),                                \
        M(Scalar::name##_string_string, String, String),     \
        M(Scalar::name##_any_any, Any, Any),                 \
    }});
    VYR_ORDERED(C, lt)
    VYR_ORDERED(C, leq)
    VYR_ORDERED(C, gt)
    VYR_ORDERED(C, geq)
    VYR_ORDERED(CV, minimum)
    VYR_ORDERED(CV, maximum)
#undef VYR_ORDERED

    d.push_back({"compareVyrVal", 2, {
        CV(Valeur::_compareVyrVal_undef_undef, Undef, Undef),
        C(Scalar::compareVyrVal_bint_bint, Bint, Bint),
        C(Scalar::compareVyrVal_int_bint, Int, Bint),
        C(Scalar::compareVyrVal_bint_int, Bint, Int),
        C(Scalar::compareVyrVal_bint_float, Bint, Float),
        C(Scalar::compareVyrVal_float_bint, Float, Bint),
        C(Valeur::_compareVyrVal_funct_funct, Funct, Funct),
        X("Mstream._compareVyrVal_stream_stream", Stream, Stream),
        X("Achain._compareVyrVal_acell_acell", Acell, Acell),
        X("Core_dchain.compare_dcell", Dcell, Dcell),
        X("Qmf._compareVyrVal_gmap_gmap", Gmap, Gmap),
        X("Qmf._compareVyrVal_ncell_ncell", Ncell, Ncell),
        X("Qmf._compareVyrVal_qmf_qmf", Qmf, Qmf),
        X("Rec._compareVyrVal_rec_rec", Rec, Rec),
        X("Seq._compareVyrVal_seq_seq", Seq, Seq),
        X("Marray._compareVyrVal_array_array", Array, Array),
        X("Ring._compareVyrVal_ring_ring", Ring, Ring),
        X("Core_set._compareVyrVal_set_set", Set, Set),
        X("Core_bag._compareVyrVal_bag_bag", Bag, Bag),
        X("Core_gab._compareVyrVal_gab_gab", Gab, Gab),
        X("Gbf._compareVyrVal_gbf_gbf", Gbf, Gbf),
        X("Grf._compareVyrVal_grf_grf", Grf, Grf),
        X("Del._compareVyrVal_del_del", Del, Del),
        X("Prox._compareVyrVal_prox_prox", Prox, Prox),
        X("Geoprox._compareVyrVal_geoprox_geoprox", Geoprox, Geoprox),
        X("Achain._compareVyrVal_achain_achain", Achain, Achain),
        X("Dchain._compareVyrVal_dchain_dchain", Dchain, Dchain),
        CV(Valeur::_compareVyrVal_any_any, Any, Any),
    }});
    return d;
}

}  // namespace Dispatch
