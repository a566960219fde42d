// The arithmetic and comparison builtins and the value order.
#include "builtins/families.h"
#include "core/scalar.h"

namespace Dispatch {

// Builds the table of arithmetic, conversion and comparison builtins. Each entry gives a name, an
// argument count and a list of cases, and each case ties one implementation to the kinds of
// arguments it takes. Macros write out the regular families of number cases, while builtins with
// gaps in their pairs list their cases by hand. The computing itself is done by the Scalar and
// Valeur functions named here, so a change of signature there must be matched by the kinds listed
// here.
#define C VYR_CASE
#define CV VYR_CASEV

// The nine cases of an operator over two numbers, int, bint and float in
// each position (NAME_int_int ... NAME_float_float), made by the case maker M.
#define VYR_NUMBERS_AFTER(M, name, first, First)    \
    M(Scalar::name##_##first##_int, First, Int),    \
    M(Scalar::name##_##first##_bint, First, Bint), \
    M(Scalar::name##_##first##_float, First, Float)
// Expands to nine cases separated by commas, without a final one, so a use needs its own comma
// after it. VYR_NUMBERS(C, add) starts with C(Scalar::add_int_int, Int, Int), and a missing pair
// function is a compile error.
#define VYR_NUMBERS(M, name)                                                      \
    VYR_NUMBERS_AFTER(M, name, int, Int), VYR_NUMBERS_AFTER(M, name, bint, Bint), \
        VYR_NUMBERS_AFTER(M, name, float, Float)

namespace {
// The case c, whose arguments given up go to `owned`.
Case taking(Case c, OwnedAction owned) {
    // The case came in by value, so only this copy gains the owned action before it is returned
    // into the list.
    c.owned = owned;
    return c;
}
}  // namespace

std::vector<Def> arith_defs() {
    using namespace P;
    std::vector<Def> d;
    // The two cases with a string on the left share one owned action, and so do symbol + symbol
    // and symbol + int. A string on the right of another kind has an action of its own. The undef
    // case uses CV and so receives whole values.
    d.push_back({"add", 2, {
        VYR_NUMBERS(C, add),
        taking(C(Scalar::add_string_string, String, String), &Scalar::add_string_any_owned),
        taking(C(Scalar::add_string_any, String, Any), &Scalar::add_string_any_owned),
        taking(C(Scalar::add_symbol_symbol, Symbol, Symbol), &Scalar::add_symbol_owned),
        taking(C(Scalar::add_symbol_int, Symbol, Int), &Scalar::add_symbol_owned),
        CV(Scalar::add_symbol_undef, Symbol, Undef),
        VYR_KINDS,
        taking(C(Scalar::add_any_string, Any, String), &Scalar::add_any_string_owned),
        C(Scalar::add_any_any, Any, Any),
    }});
    d.push_back({"sub", 2, {
        VYR_NUMBERS(C, sub),
        VYR_KINDS,
        C(Scalar::sub_any_any, Any, Any),
    }});
    d.push_back({"mult", 2, {
        VYR_NUMBERS(C, mult),
        VYR_KINDS,
        C(Scalar::mult_any_any, Any, Any),
    }});
    d.push_back({"div", 2, {
        VYR_NUMBERS(C, div),
        VYR_KINDS,
        C(Scalar::div_any_any, Any, Any),
    }});
    // Unlike sub, mult and div, this list has no Any, Any case to catch the remaining pairs.
    d.push_back({"modulo", 2, {
        VYR_NUMBERS(C, modulo),
        VYR_KINDS,
    }});
    // Written out because VYR_NUMBERS would also demand functions for bint with float. Neither
    // order of that pair has a case of its own here; of the cases written out, only pow_any_any
    // has kinds wide enough for it.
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
    // A separate builtin from pow: it covers all nine number pairs, bint with float included, but
    // lists nothing beyond numbers.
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
    // This and the next three builtins accept the four pairings of int and bint only; a float has
    // no case in them.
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
    // VYR_KINDS leaves room for further kinds here, whereas floatof and bintof accept just the
    // four kinds they list.
    d.push_back({"intof", 1, {
        C(Scalar::intof_int, Int),
        C(Scalar::intof_bint, Bint),
        C(Scalar::intof_float, Float),
        C(Scalar::intof_string, String),
        VYR_KINDS,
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
    // These three list a float argument only, so an int or bint has no case.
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
    // The macro argument supplies both the builtin's name and the function prefix: VYR_ORDERED(C,
    // lt) defines "lt" with nine number cases, lt_string_string and lt_any_any, eleven in all.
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
        VYR_KINDS,
        CV(Valeur::_compareVyrVal_any_any, Any, Any),
    }});
    return d;
}

}  // namespace Dispatch
