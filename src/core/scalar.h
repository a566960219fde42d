// The implementations of the builtins for the scalar kinds.
//
// Naming rule: the member written `_add_int_bint` in the design is
// Scalar::add_int_bint here (a leading underscore followed by a letter is
// fine, but a leading double underscore is reserved in C++, so every member
// drops its leading underscore; the same rule holds in every module).
//
// A member takes the payloads of its arguments: int32_t for an int, a
// const mpz_class& for a bint, double for a float, const std::string& for a
// string, a symbol name or an undefined value's reason, Funct* for a funct
// and the whole Value for an `any` position.  It never changes its arguments
// and returns a fresh value.
//
// The number model:
//   - int is a 31-bit integer held normalised in int32_t; every sum,
//     difference, product, negation and power is computed in 64 bits and
//     wrapped by wrap31, and every double -> int conversion goes through
//     int_of_double (no undefined behaviour for any double);
//   - bint is exact; quotients and remainders of bints are Euclidean, those
//     of ints truncate toward zero;
//   - a bint meets a float as the double nearest to it (bint_to_double).
//
// Integer division by zero raises Global::Erreur("Division_by_zero"), so that
// the sentence is abandoned and the loop goes on.
#pragma once

#include <cstdint>
#include <string>

#include <gmpxx.h>

#include "core/valeur.h"

namespace Scalar {

// ---- The number model -------------------------------------------------------

inline constexpr int32_t kMaxInt = (1 << 30) - 1;
inline constexpr int32_t kMinInt = -(1 << 30);

// x modulo 2^31, into [-2^30, 2^30 - 1].
constexpr int32_t wrap31(int64_t x) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x)) << 1) >> 1;
}
inline Value int_value(int64_t x) { return Value::of_int(wrap31(x)); }

// The one double -> int conversion: truncation toward zero; magnitudes of
// 2^31 or more, infinities and nan give 0, magnitudes in [2^30, 2^31) wrap.
int32_t int_of_double(double x);
// The double nearest to z (ties to even); an infinity beyond the range.
double bint_to_double(const mpz_class& z);

// The float text: "%.12g", a point appended when the text has neither point
// nor exponent; "infinity", "neg_infinity", "nan".
std::string string_of_float(double x);

// The text readers of the conversions; false when the text is not accepted.
bool read_int(const std::string& s, int32_t& out);
bool read_float(const std::string& s, double& out);
bool read_bint(const std::string& s, mpz_class& out);

[[noreturn]] void division_by_zero();

// ---- Sums, differences, products, quotients ----------------------------------

inline Value add_int_int(int32_t a, int32_t b) { return int_value(int64_t(a) + b); }
Value add_int_bint(int32_t a, const mpz_class& b);
Value add_bint_int(const mpz_class& a, int32_t b);
Value add_bint_bint(const mpz_class& a, const mpz_class& b);
inline Value add_int_float(int32_t a, double b) { return Value::of_float(double(a) + b); }
inline Value add_float_int(double a, int32_t b) { return Value::of_float(a + double(b)); }
inline Value add_float_float(double a, double b) { return Value::of_float(a + b); }
Value add_float_bint(double a, const mpz_class& b);
Value add_bint_float(const mpz_class& a, double b);
Value add_any_any(const Value& a, const Value& b);

inline Value sub_int_int(int32_t a, int32_t b) { return int_value(int64_t(a) - b); }
Value sub_int_bint(int32_t a, const mpz_class& b);
Value sub_bint_int(const mpz_class& a, int32_t b);
Value sub_bint_bint(const mpz_class& a, const mpz_class& b);
inline Value sub_int_float(int32_t a, double b) { return Value::of_float(double(a) - b); }
inline Value sub_float_int(double a, int32_t b) { return Value::of_float(a - double(b)); }
inline Value sub_float_float(double a, double b) { return Value::of_float(a - b); }
Value sub_float_bint(double a, const mpz_class& b);
Value sub_bint_float(const mpz_class& a, double b);
Value sub_any_any(const Value& a, const Value& b);

inline Value mult_int_int(int32_t a, int32_t b) { return int_value(int64_t(a) * b); }
Value mult_int_bint(int32_t a, const mpz_class& b);
Value mult_bint_int(const mpz_class& a, int32_t b);
Value mult_bint_bint(const mpz_class& a, const mpz_class& b);
inline Value mult_int_float(int32_t a, double b) { return Value::of_float(double(a) * b); }
inline Value mult_float_int(double a, int32_t b) { return Value::of_float(a * double(b)); }
inline Value mult_float_float(double a, double b) { return Value::of_float(a * b); }
Value mult_float_bint(double a, const mpz_class& b);
Value mult_bint_float(const mpz_class& a, double b);
Value mult_any_any(const Value& a, const Value& b);

Value div_int_int(int32_t a, int32_t b);
Value div_int_bint(int32_t a, const mpz_class& b);
Value div_bint_int(const mpz_class& a, int32_t b);
Value div_bint_bint(const mpz_class& a, const mpz_class& b);
inline Value div_int_float(int32_t a, double b) { return Value::of_float(double(a) / b); }
inline Value div_float_int(double a, int32_t b) { return Value::of_float(a / double(b)); }
inline Value div_float_float(double a, double b) { return Value::of_float(a / b); }
Value div_float_bint(double a, const mpz_class& b);
Value div_bint_float(const mpz_class& a, double b);
Value div_any_any(const Value& a, const Value& b);

// The Euclidean division of big integers: 0 <= r < |b|; a zero divisor is
// the division-by-zero error.
void euclid_divmod(const mpz_class& a, const mpz_class& b, mpz_class& q, mpz_class& r);

// ---- Powers ------------------------------------------------------------------

// x to the power y as exp(y ln x), in doubles.
double puissance(double x, double y);
// x^n modulo 2^31 for n >= 0 (n up to 2^30 inclusive, so that the negated
// smallest int is a valid exponent).
int32_t auxpower_int(int32_t x, uint64_t n);
// The exact power of big integers for a non-negative exponent; refuses a
// result of more than 2^26 bits with Global::Erreur.
mpz_class exact_power(const mpz_class& x, const mpz_class& n);

Value pow_int_int(int32_t x, int32_t y);
Value pow_bint_int(const mpz_class& x, int32_t y);
Value pow_int_bint(int32_t x, const mpz_class& y);
Value pow_bint_bint(const mpz_class& x, const mpz_class& y);
Value pow_float_int(double x, int32_t y);
Value pow_int_float(int32_t x, double y);
Value pow_float_float(double x, double y);
Value pow_any_any(const Value& a, const Value& b);

Value power_int_int(int32_t x, int32_t n);
Value power_bint_bint(const mpz_class& x, const mpz_class& y);
Value power_int_bint(int32_t x, const mpz_class& y);
Value power_bint_int(const mpz_class& x, int32_t y);
Value power_float_float(double x, double y);
Value power_float_int(double x, int32_t y);
Value power_int_float(int32_t x, double y);
Value power_float_bint(double x, const mpz_class& y);
Value power_bint_float(const mpz_class& x, double y);

// ---- Remainders, gcd, lcm, successor, absolute value ---------------------------

Value modulo_int_int(int32_t a, int32_t b);
Value modulo_bint_bint(const mpz_class& a, const mpz_class& b);
Value modulo_int_bint(int32_t a, const mpz_class& b);
Value modulo_bint_int(const mpz_class& a, int32_t b);
Value modulo_int_float(int32_t a, double b);
Value modulo_float_int(double a, int32_t b);
Value modulo_float_float(double a, double b);
Value modulo_bint_float(const mpz_class& a, double b);
Value modulo_float_bint(double a, const mpz_class& b);

Value gcd_int_int(int32_t a, int32_t b);
Value gcd_bint_bint(const mpz_class& a, const mpz_class& b);
Value gcd_int_bint(int32_t a, const mpz_class& b);
Value gcd_bint_int(const mpz_class& a, int32_t b);
Value lcm_int_int(int32_t a, int32_t b);
Value lcm_bint_bint(const mpz_class& a, const mpz_class& b);
Value lcm_int_bint(int32_t a, const mpz_class& b);
Value lcm_bint_int(const mpz_class& a, int32_t b);

inline Value succ_int(int32_t n) { return int_value(int64_t(n) + 1); }
Value succ_bint(const mpz_class& n);
inline Value succ_float(double x) { return Value::of_float(x + 1.0); }
inline Value abs_int(int32_t n) { return int_value(n < 0 ? -int64_t(n) : int64_t(n)); }
Value abs_bint(const mpz_class& n);
Value abs_float(double x);

// ---- Order comparisons and selections ------------------------------------------

Value leq_int_int(int32_t a, int32_t b);
Value leq_float_float(double a, double b);
Value leq_string_string(const std::string& a, const std::string& b);
Value leq_bint_bint(const mpz_class& a, const mpz_class& b);
Value leq_int_bint(int32_t a, const mpz_class& b);
Value leq_bint_int(const mpz_class& a, int32_t b);
Value leq_float_int(double a, int32_t b);
Value leq_int_float(int32_t a, double b);
Value leq_float_bint(double a, const mpz_class& b);
Value leq_bint_float(const mpz_class& a, double b);
Value leq_any_any(const Value& a, const Value& b);

// Two ints are equal in the value order when they are the same number.
Value eq_int_int(int32_t a, int32_t b);
Value neq_int_int(int32_t a, int32_t b);

Value lt_int_int(int32_t a, int32_t b);
Value lt_float_float(double a, double b);
Value lt_string_string(const std::string& a, const std::string& b);
Value lt_bint_bint(const mpz_class& a, const mpz_class& b);
Value lt_int_bint(int32_t a, const mpz_class& b);
Value lt_bint_int(const mpz_class& a, int32_t b);
Value lt_float_int(double a, int32_t b);
Value lt_int_float(int32_t a, double b);
Value lt_float_bint(double a, const mpz_class& b);
Value lt_bint_float(const mpz_class& a, double b);
Value lt_any_any(const Value& a, const Value& b);

Value geq_int_int(int32_t a, int32_t b);
Value geq_float_float(double a, double b);
Value geq_string_string(const std::string& a, const std::string& b);
Value geq_bint_bint(const mpz_class& a, const mpz_class& b);
Value geq_int_bint(int32_t a, const mpz_class& b);
Value geq_bint_int(const mpz_class& a, int32_t b);
Value geq_float_int(double a, int32_t b);
Value geq_int_float(int32_t a, double b);
Value geq_float_bint(double a, const mpz_class& b);
Value geq_bint_float(const mpz_class& a, double b);
Value geq_any_any(const Value& a, const Value& b);

Value gt_int_int(int32_t a, int32_t b);
Value gt_float_float(double a, double b);
Value gt_string_string(const std::string& a, const std::string& b);
Value gt_bint_bint(const mpz_class& a, const mpz_class& b);
Value gt_int_bint(int32_t a, const mpz_class& b);
Value gt_bint_int(const mpz_class& a, int32_t b);
Value gt_float_int(double a, int32_t b);
Value gt_int_float(int32_t a, double b);
Value gt_float_bint(double a, const mpz_class& b);
Value gt_bint_float(const mpz_class& a, double b);
Value gt_any_any(const Value& a, const Value& b);

// The selections take the whole arguments, because the result is one of
// them unchanged (or a converted float).
Value maximum_int_int(const Value& a, const Value& b);
Value maximum_float_float(const Value& a, const Value& b);
Value maximum_string_string(const Value& a, const Value& b);
Value maximum_float_int(const Value& a, const Value& b);
Value maximum_int_float(const Value& a, const Value& b);
Value maximum_bint_bint(const Value& a, const Value& b);
Value maximum_int_bint(const Value& a, const Value& b);
Value maximum_bint_int(const Value& a, const Value& b);
Value maximum_float_bint(const Value& a, const Value& b);
Value maximum_bint_float(const Value& a, const Value& b);
Value maximum_any_any(const Value& a, const Value& b);
Value minimum_int_int(const Value& a, const Value& b);
Value minimum_float_float(const Value& a, const Value& b);
Value minimum_string_string(const Value& a, const Value& b);
Value minimum_float_int(const Value& a, const Value& b);
Value minimum_int_float(const Value& a, const Value& b);
Value minimum_bint_bint(const Value& a, const Value& b);
Value minimum_int_bint(const Value& a, const Value& b);
Value minimum_bint_int(const Value& a, const Value& b);
Value minimum_float_bint(const Value& a, const Value& b);
Value minimum_bint_float(const Value& a, const Value& b);
Value minimum_any_any(const Value& a, const Value& b);

// The value order's cases between a bint and another number: by value with
// a bint or an int, before every float.
Value compareVyrVal_bint_bint(const mpz_class& a, const mpz_class& b);
Value compareVyrVal_int_bint(int32_t a, const mpz_class& b);
Value compareVyrVal_bint_int(const mpz_class& a, int32_t b);
Value compareVyrVal_bint_float(const mpz_class& a, double b);
Value compareVyrVal_float_bint(double a, const mpz_class& b);


// ---- Mathematical functions ------------------------------------------------------

// exp, sin, sqrt ... (core/math_list.def): NAME_int, NAME_bint, NAME_float.
#define VYR_MATH1(name)                    \
    Value name##_int(int32_t x);           \
    Value name##_bint(const mpz_class& x); \
    Value name##_float(double x);
#include "core/math_list.def"
Value acos_int(int32_t x);
Value acos_float(double x);

Value atan2_float_float(double y, double x);
Value atan2_float_int(double y, int32_t x);
Value atan2_int_float(int32_t y, double x);
Value atan2_int_int(int32_t y, int32_t x);
Value atan2_float_bint(double y, const mpz_class& x);
Value atan2_bint_float(const mpz_class& y, double x);
Value atan2_bint_bint(const mpz_class& y, const mpz_class& x);

Value ceil_float(double x);
Value floor_float(double x);

Value sfgamma_int(int32_t x);
Value sfgamma_float(double x);
Value sfgammainv_int(int32_t x);
Value sfgammainv_float(double x);
Value sfgammainc_int_int(int32_t a, int32_t x);
Value sfgammainc_float_int(double a, int32_t x);
Value sfgammainc_int_float(int32_t a, double x);
Value sfgammainc_float_float(double a, double x);

// Binomial coefficients and arrangements with the conventions of the
// builtins: C(n, p) = 1 and A(n, p) = 1 when p exceeds n.
mpz_class good_cnp_big_int(const mpz_class& n, const mpz_class& p);
mpz_class good_anp_big_int(const mpz_class& n, const mpz_class& p);
Value cnp_int_int(int32_t n, int32_t p);
Value cnp_int_bint(int32_t n, const mpz_class& p);
Value cnp_bint_int(const mpz_class& n, int32_t p);
Value cnp_bint_bint(const mpz_class& n, const mpz_class& p);
Value anp_int_int(int32_t n, int32_t p);
Value anp_int_bint(int32_t n, const mpz_class& p);
Value anp_bint_int(const mpz_class& n, int32_t p);
Value anp_bint_bint(const mpz_class& n, const mpz_class& p);

// ---- Conversions -------------------------------------------------------------------

inline Value intof_int(int32_t n) { return Value::of_int(n); }
Value intof_bint(const mpz_class& z);
inline Value intof_float(double x) { return Value::of_int(int_of_double(x)); }
Value intof_string(const std::string& s);
inline Value floatof_int(int32_t n) { return Value::of_float(double(n)); }
Value floatof_bint(const mpz_class& z);
inline Value floatof_float(double x) { return Value::of_float(x); }
Value floatof_string(const std::string& s);
Value bintof_int(int32_t n);
Value bintof_bint(const mpz_class& z);
Value bintof_float(double x);
Value bintof_string(const std::string& s);
Value whatfloat_float(double x);

// ---- Strings and symbols --------------------------------------------------------------

inline constexpr size_t kMaxStringLength = 16777211;

Value add_string_string(const std::string& a, const std::string& b);
Value add_string_any(const std::string& a, const Value& b);
Value add_any_string(const Value& a, const std::string& b);
// Whether add, after a string, appends y's own text and reads nothing else:
// y a string (its bytes) or a number, bool, symbol or undefined value (its
// printed form).  The evaluator's nodes that grow a string in place take
// these addends; a collection's printing reads further and can fail.
bool adds_as_text(const Value& y);
// s grown by that text, as add_string_string or add_string_any would
// build it.
void append_text(std::string& s, const Value& y);
void append_text(Bytes& s, const Value& y);
// The same at the front of s, a string that nothing else holds: y's text
// followed by s, as add_string_string or add_any_string would build it.
void prepend_text(Bytes& s, const Value& y);
Value add_symbol_symbol(const std::string& a, const std::string& b);
Value add_symbol_int(const std::string& a, int32_t n);
Value add_symbol_undef(const Value& sym, const Value& u);
// The same for a symbol's name, grown by y as the symbol cases of add grow
// it (y a symbol, an int or an undefined value); false, the name as it
// was, for any other y.
bool append_to_symbol(std::string& name, const Value& y);
bool append_to_symbol(Bytes& name, const Value& y);
// The cases of a string, or a symbol, and a value for arguments given up:
// a first argument that nothing else holds takes the text at its end in
// place (a collection's text aside), so that a string passed on from call
// to call and grown at each is not copied; a string second argument that
// nothing else holds takes the first's text at its front.
Value add_string_any_owned(Value* args);
Value add_any_string_owned(Value* args);
Value add_symbol_owned(Value* args);

Value stringlength_string(const std::string& s);
Value stringget_string_int(const std::string& s, int32_t i);
Value stringmake_int_string(int32_t n, const std::string& s);
Value stringsub_string_int_int(const std::string& s, int32_t i, int32_t len);
Value stringindex_string_string(const std::string& s, const std::string& c);
Value stringrindex_string_string(const std::string& s, const std::string& c);
Value stringindexfrom_string_int_string(const std::string& s, int32_t i, const std::string& c);
Value stringrindexfrom_string_int_string(const std::string& s, int32_t i, const std::string& c);
Value stringcontains_string_string(const std::string& s, const std::string& c);
Value stringcontainsfrom_string_int_string(const std::string& s, int32_t i, const std::string& c);
Value stringrcontainsfrom_string_int_string(const std::string& s, int32_t i, const std::string& c);

Value undef2string_undef(const std::string& reason);
Value string2undef_string(const std::string& s);
Value gensym_string(const std::string& s);
Value gensym_symbol(const std::string& s);
// The parts of a name split at its underscores (the texts of split).
std::vector<std::string> split_name(const std::string& name);
Value split_symbol(const std::string& name);

// ---- Random numbers ---------------------------------------------------------------------

Value random_int(int32_t n);
Value random_float(double x);
Value random_bool(bool);
Value random_string(const std::string& s);

Value rngname_any(const Value&);
Value rngdefaultseed_any(const Value&);
Value rngsetseed_int(int32_t n);
Value rngmin_any(const Value&);
Value rngmax_any(const Value&);
Value rngget_any(const Value&);
Value rnguniform_any(const Value&);
Value rnguniformpos_any(const Value&);
Value rnguniformint_int(int32_t n);
Value rnggaussian_float(double sigma);
Value rngpoisson_float(double mu);
Value rngbinomial_float_int(double p, int32_t n);
Value rngexponential_float(double mu);

Value qrngmake_string_int(const std::string& name, int32_t d);
Value qrnginit_int(int32_t h);
Value qrngget_int(int32_t h);
Value qrngsample_int(int32_t h);
Value qrngname_int(int32_t h);
Value qrngdimension_int(int32_t h);

// ---- Kind operations ----------------------------------------------------------------------

Value val2bool_undef(const std::string&);
Value val2bool_int(int32_t n);
Value val2bool_bint(const mpz_class& z);
Value val2bool_bool(bool b);
Value val2bool_float(double x);
Value val2bool_string(const std::string& s);
Value val2bool_symbol(const std::string&);
Value val2bool_funct(Funct*);

// size of a scalar: a negative code per kind.
Value size_undef(const std::string&);
Value size_int(int32_t);
Value size_bool(bool);
Value size_float(double);
Value size_string(const std::string&);
Value size_funct(Funct*);
Value size_bint(const mpz_class&);
Value size_symbol(const std::string&);

Value empty_any(const Value&);
// A count below 1 (fold) or below 0 (iter) makes no call at all.
Value fold_funct_any_int(Funct* f, const Value& acc, int32_t n);
Value fold_funct_any_float(Funct* f, const Value& acc, double x);
Value iter_funct_int(Funct* f, int32_t n);

// Shared constant values of this module (built by init).
const Value& undef_iter();

// Start-up: the shared constants and the fresh-symbol counter.
void init();

}  // namespace Scalar
