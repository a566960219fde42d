// The scalar names: conversions, strings, combinators, arithmetic, order,
// mathematical functions and constants, random numbers; then the
// quasi-random names.
#include <cfloat>
#include <cmath>

#include "builtins/dispatch.h"
#include "builtins/registration.h"
#include "core/auxfct.h"
#include "core/global.h"
#include "vm/kombinator.h"

namespace Kernel_scalar {

using Registration::Binding;
using Registration::constant;
using Registration::fn;

namespace {

// The name comes from the combinator module itself, so the user name and the value behind it are
// both chosen by the one id c and cannot drift apart.
Binding combinator(Kombinator::Comb c) {
    // The value is asked for only when the closure runs, not while the list is being built. c is
    // captured by value because the parameter is gone by then.
    return Binding{Kombinator::user_name(c), true, [c] { return Kombinator::value(c); }};
}

// Unlike a combinator, the float is wrapped at once, while the list is being built, and the
// binding carries the finished value.
Binding real(const char* name, double x) { return constant(name, Value::of_float(x)); }

// An equality of the value order, which the evaluator's nodes may apply to
// two ints directly.
Binding equality(const char* name, Value (*f)(const Value&, const Value&), IntBinary on_ints) {
    // Both function pointers are captured by value, since the closure outlives this call. on_ints
    // must give the same answer as f on every pair of ints, because either may run: for 3 and 3
    // under '== the result may come from eq_int_int or from equalVyrVal, and a difference would
    // make it depend on the path taken.
    return Binding{name, true, [f, on_ints] { return Valeur::fun_2(f, on_ints); }};
}

}  // namespace

// Builds a new list on each call. The bi_ functions find their row in the table that
// Dispatch::init makes, and throw a Failure when called before it, so that init must come before
// any use of these names.
std::vector<Binding> scalar_bindings() {
    using namespace Dispatch;
    using Kombinator::Comb;
    // Several names may share one function: '+ and 'add both bind bi_add, so a change to it
    // reaches both. The int bounds are 1073741823 and -1073741824, and 1 << 30 still fits a 32-bit
    // int, so neither expression overflows. The combinator macro yields one element with its
    // trailing comma per row of VYR_COMBINATORS, so a new row there is bound here without an edit.
    // 'min_float is DBL_MIN, the smallest positive normal double and not the most negative one;
    // 'epsilon_float is the gap between 1.0 and the next double.
    return {
        fn("'string2undef", true, &bi_string2undef),
        fn("'undef2string", true, &bi_undef2string),
        fn("'val2bool", true, &bi_val2bool),
        fn("'not", true, &Auxfct::not_val),
        constant("'max_int", Value::of_int((1 << 30) - 1)),
        constant("'min_int", Value::of_int(-(1 << 30))),
        constant("'zero_bint", Value::bint(0)),
        constant("'unit_bint", Value::bint(1)),
        fn("'string_length", true, &bi_stringlength),
        fn("'string_get", true, &bi_stringget),
        fn("'string_make", false, &bi_stringmake),
        fn("'string_sub", true, &bi_stringsub),
        fn("'string_index", true, &bi_stringindex),
        fn("'string_rindex", true, &bi_stringrindex),
        fn("'string_index_from", true, &bi_stringindexfrom),
        fn("'string_rindex_from", true, &bi_stringrindexfrom),
        fn("'string_contains", true, &bi_stringcontains),
        fn("'string_contains_from", true, &bi_stringcontainsfrom),
        fn("'string_rcontains_from", true, &bi_stringrcontainsfrom),
        fn("'gensym", false, &bi_gensym),
        fn("'split", true, &bi_split),
        // The combinators, in their list's order.
#define VYR_COMB_BINDING(id, user, root) combinator(Comb::id),
        VYR_COMBINATORS(VYR_COMB_BINDING)
#undef VYR_COMB_BINDING
        fn("'+", true, &bi_add),
        fn("'add", true, &bi_add),
        fn("'-", true, &bi_sub),
        fn("'sub", true, &bi_sub),
        fn("'*", true, &bi_mult),
        fn("'mult", true, &bi_mult),
        fn("'/", true, &bi_div),
        fn("'div", true, &bi_div),
        fn("'**", true, &bi_pow),
        fn("'pow", true, &bi_pow),
        equality("'==", &Dispatch_sig::equalVyrVal, &Scalar::eq_int_int),
        equality("'equal", &Dispatch_sig::equalVyrVal, &Scalar::eq_int_int),
        equality("'!=", &Dispatch_sig::notequalVyrVal, &Scalar::neq_int_int),
        equality("'notequal", &Dispatch_sig::notequalVyrVal, &Scalar::neq_int_int),
        fn("'===", true, &Valeur::pequal),
        fn("'pequal", true, &Valeur::pequal),
        fn("'!===", true, &Valeur::pnotequal),
        fn("'notpequal", true, &Valeur::pnotequal),
        fn("'compare", true, &bi_compareVyrVal),
        fn("'<", true, &bi_lt),
        fn("'lt", true, &bi_lt),
        fn("'<=", true, &bi_leq),
        fn("'leq", true, &bi_leq),
        fn("'>", true, &bi_gt),
        fn("'gt", true, &bi_gt),
        fn("'>=", true, &bi_geq),
        fn("'geq", true, &bi_geq),
        fn("'power", true, &bi_power),
        fn("'atan2", true, &bi_atan2),
        fn("'mod", true, &bi_modulo),
        fn("'lcm", true, &bi_lcm),
        fn("'gcd", true, &bi_gcd),
        fn("'max", true, &bi_maximum),
        fn("'min", true, &bi_minimum),
        fn("'exp", true, &bi_exp),
        fn("'acos", true, &bi_acos),
        fn("'asin", true, &bi_asin),
        fn("'atan", true, &bi_atan),
        fn("'cos", true, &bi_cos),
        fn("'sin", true, &bi_sin),
        fn("'tan", true, &bi_tan),
        fn("'cosh", true, &bi_cosh),
        fn("'sinh", true, &bi_sinh),
        fn("'tanh", true, &bi_tanh),
        fn("'log", true, &bi_log),
        fn("'log10", true, &bi_log10),
        fn("'sqrt", true, &bi_sqrt),
        fn("'ceil", true, &bi_ceil),
        fn("'floor", true, &bi_floor),
        fn("'abs", true, &bi_abs),
        fn("'intof", true, &bi_intof),
        fn("'int_of", true, &bi_intof),
        fn("'bintof", true, &bi_bintof),
        fn("'bint_of", true, &bi_bintof),
        fn("'floatof", true, &bi_floatof),
        fn("'float_of", true, &bi_floatof),
        fn("'what_float", true, &bi_whatfloat),
        fn("'succ", true, &bi_succ),
        fn("'nCp", true, &bi_cnp),
        fn("'nAp", true, &bi_anp),
        real("'infinity", HUGE_VAL),
        real("'neg_infinity", -HUGE_VAL),
        real("'nan", std::nan("")),
        real("'max_float", DBL_MAX),
        real("'min_float", DBL_MIN),
        real("'epsilon_float", DBL_EPSILON),
        real("'E", 2.718281828459045),
        real("'LOG2E", 1.4426950408889634),
        real("'LOG10E", 0.4342944819032518),
        real("'LN2", 0.6931471805599453),
        real("'LN10", 2.302585092994046),
        real("'PI", 3.141592653589793),
        real("'PI_2", 1.5707963267948966),
        real("'PI_4", 0.7853981633974483),
        real("'1_PI", 0.3183098861837907),
        real("'2_PI", 0.6366197723675814),
        real("'2_SQRT_PI", 1.1283791670955126),
        real("'SQRT2", 1.4142135623730951),
        real("'SQRT1_2", 0.7071067811865476),
        fn("'rng_name", false, &bi_rngname),
        fn("'rng_defaultseed", false, &bi_rngdefaultseed),
        fn("'rng_setseed", false, &bi_rngsetseed),
        fn("'rng_min", false, &bi_rngmin),
        fn("'rng_max", false, &bi_rngmax),
        fn("'rng_get", false, &bi_rngget),
        fn("'rng_uniform", false, &bi_rnguniform),
        fn("'rng_uniformpos", false, &bi_rnguniformpos),
        fn("'rng_uniformint", false, &bi_rnguniformint),
        fn("'rng_gaussian", false, &bi_rnggaussian),
        fn("'rng_poisson", false, &bi_rngpoisson),
        fn("'rng_binomial", false, &bi_rngbinomial),
        fn("'rng_exponential", false, &bi_rngexponential),
        fn("'Gamma_inc", false, &bi_sfgammainc),
        fn("'Gamma", false, &bi_sfgamma),
        fn("'Gamma_inv", false, &bi_sfgammainv),
        fn("'random", false, &bi_random),
    };
}

// Kept apart from the scalar list so that init can run these names as a block with its own title.
std::vector<Binding> qrng_bindings() {
    using namespace Dispatch;
    // Every row binds a dispatch entry and carries false, as the rows from 'rng_name to 'random do
    // in the scalar list.
    return {
        fn("'qrngmake", false, &bi_qrngmake),
        fn("'qrnginit", false, &bi_qrnginit),
        fn("'qrngget", false, &bi_qrngget),
        fn("'qrngsample", false, &bi_qrngsample),
        fn("'qrngname", false, &bi_qrngname),
        fn("'qrngdimension", false, &bi_qrngdimension),
    };
}

// Registers the version, then hands over the two lists in turn; the names are bound through
// run_block, not by building the lists.
void init() {
    // The strings are passed whole, with their RCS keyword markers and dollar signs, not as bare
    // values.
    Global::register_version("$RCSfile: kernel_scalar.cpp,v $", "$Revision: 1.26 $", "$Date: 2013-11-27 02:32:33 $");
    // The list is a temporary that lives until run_block returns.
    Registration::run_block("SCALAR", scalar_bindings());
    // Runs second, so a failure that leaves the scalar block also keeps these names from being
    // bound.
    Registration::run_block("QUASI RANDOM values", qrng_bindings());
}

}  // namespace Kernel_scalar
