#include "core/auxfct.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/dispatch_sig.h"
#include "core/global.h"
#include "core/hash.h"
#include "core/interrupt.h"
#include "core/printer.h"
#include "core/scalar.h"

namespace Auxfct {

namespace {

// The fixed values of the while loop: the argument of its condition and
// body, and its result when the body never runs.
Value while_arg;
Value while_empty;
WhileLoop while_loop = nullptr;

// n! for n = 1, ..., fact_top, and the keys n <= 1 that were asked for.
// Factorials are kept only up to kFactTableLimit: keeping every factorial
// below a large n would need memory quadratic in n.
using FactTable = Hash::Table<int, Rc<BigInt>>;
FactTable* fact_table = nullptr;
long fact_top = 0;
constexpr long kFactTableLimit = 10000;

// The largest result, in bits, that the exact combinatorics will compute
// (half a gigabyte of digits); beyond it they report an error rather than
// exhaust memory.
constexpr double kMaxResultBits = 4294967296.0;

FactTable& table() {
    if (!fact_table) fact_table = new FactTable(50000);
    return *fact_table;
}

[[noreturn]] void too_large(const char* what, const mpz_class& n) {
    throw Global::Erreur(std::string("AUXFCT: ") + what + " of " + n.get_str() + " is too large");
}

double bits_of(const mpz_class& n) { return static_cast<double>(mpz_sizeinbase(n.get_mpz_t(), 2)); }

// n! / (n - p)! (times 1 / p! = 1) for a negative p, in truncating division:
// (n - p)! exceeds n! except when both are 1.
mpz_class quotient_for_negative_p(const mpz_class& n, const mpz_class& p) {
    if (n <= 1 && n - p <= 1) return 1;
    return 0;
}

// C(n, k) for 0 <= k <= n, the smaller of k and n - k taken.
mpz_class binomial(const mpz_class& n, const mpz_class& k, const char* what) {
    mpz_class kk = k;
    mpz_class other = n - k;
    if (other < kk) kk = other;
    if (!kk.fits_ulong_p() || kk.get_d() * bits_of(n) > kMaxResultBits) too_large(what, n);
    mpz_class r;
    mpz_bin_ui(r.get_mpz_t(), n.get_mpz_t(), kk.get_ui());
    return r;
}

}  // namespace

// ---- Truth and control ------------------------------------------------------

bool bool_from_val(const Value& v) {
    if (v.is_bool()) return v.as_bool();  // what val2bool gives a bool
    Value b = Dispatch_sig::val2bool(v);
    if (b.is_bool()) return b.as_bool();
    static const char msg[] = "Error: internal: bool_from_val: got a non boolean value !!!";
    std::string vtext = Printer::plain_text(v);
    std::string again = Printer::plain_text(Dispatch_sig::val2bool(v));
    // Printed values may hold any byte, NUL included.
    std::string text = std::string(msg) + "\ngot:\t" + vtext + "\n\tcompute:\t" + again + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    throw Global::Erreur(msg);
}

bool is_int_equality(Funct* eq) { return eq->inert_prefix(1) && eq->on_two_ints() == &Scalar::eq_int_int; }

Value not_val(const Value& v) {
    Value b = Dispatch_sig::val2bool(v);
    return Valeur::of_bool(!(b.is_bool() && b.as_bool()));
}

void set_while_loop(WhileLoop loop) { while_loop = loop; }

Value whilevyr_funct_funct(Funct* cond, Funct* body) {
    if (while_loop) return while_loop(cond, body, while_arg, while_empty);
    // Hold both functions: the body may rebind the globals they came from.
    Rc<Funct> c(cond), b(body);
    Value r = while_empty;
    // A loop whose parts call nothing else must still answer Ctrl-C.
    // A condition is nearly always a bool: tested here, without a call.
    auto holds = [&c] {
        const Value t = c->call(while_arg);
        return t.is_bool() ? t.as_bool() : bool_from_val(t);
    };
    while (holds()) {
        Global::poll_interrupt();
        r = Value();  // holds no reference to what the body may update in place
        r = b->call(while_arg);
    }
    return r;
}

Value assertion(const Value& label, const Value& v) {
    Value b = Dispatch_sig::val2bool(v);
    if (b.is_bool() && b.as_bool()) return v;
    std::string line(60, '#');
    std::string ltext = Printer::plain_text(label);
    std::string vtext = Printer::plain_text(v);
    std::string text = "\n\n" + line + "\nAssertion failed:\n\t" + ltext + "\n\t= " + vtext + "\n\n";
    std::fwrite(text.data(), 1, text.size(), stdout);  // printed values may hold NUL bytes
    std::fflush(stdout);
    throw Global::VyrAssertionFailed{};
}

Value test_bool_bool(bool a, bool b) { return Valeur::of_bool(a == b ? !a : b); }

// ---- Numbers --------------------------------------------------------------

double puissance(double x, double y) { return std::exp(y * std::log(x)); }

mpz_class fact_big_int(const mpz_class& n) {
    if (n <= 1) {
        if (n.fits_sint_p()) {
            int k = static_cast<int>(n.get_si());
            FactTable& t = table();
            if (!t.mem(k)) t.add(k, Rc<BigInt>(new BigInt(1)));
            if (k == 1 && fact_top < 1) fact_top = 1;
        }
        return 1;
    }
    if (!n.fits_slong_p()) too_large("factorial", n);
    long k = n.get_si();
    if (k > kFactTableLimit) {
        if (static_cast<double>(k) * std::log2(static_cast<double>(k)) > kMaxResultBits) too_large("factorial", n);
        mpz_class r;
        mpz_fac_ui(r.get_mpz_t(), static_cast<unsigned long>(k));
        return r;
    }
    FactTable& t = table();
    if (const Rc<BigInt>* hit = t.find_opt(static_cast<int>(k))) return (*hit)->z;
    // Up from the largest factorial kept, keeping each one on the way.
    long i = fact_top;
    mpz_class acc = 1;
    if (i < 1) {
        i = 1;
        if (!t.mem(1)) t.add(1, Rc<BigInt>(new BigInt(1)));
        fact_top = 1;
    } else {
        acc = t.find(static_cast<int>(i))->z;
    }
    while (i < k) {
        ++i;
        acc *= i;
        t.add(static_cast<int>(i), Rc<BigInt>(new BigInt(acc)));
        fact_top = i;
    }
    return acc;
}

mpz_class good_cnp_big_int(const mpz_class& n, const mpz_class& p) {
    if (n > p) {
        if (p < 0) return quotient_for_negative_p(n, p);
        return binomial(n, p, "cnp");
    }
    return 1;
}

mpz_class good_anp_big_int(const mpz_class& n, const mpz_class& p) {
    if (n >= p) {
        if (p < 0) return quotient_for_negative_p(n, p);
        if (!p.fits_ulong_p() || p.get_d() * bits_of(n) > kMaxResultBits) too_large("anp", n);
        mpz_class r = binomial(n, p, "anp");
        mpz_class f;
        mpz_fac_ui(f.get_mpz_t(), p.get_ui());
        return r * f;
    }
    return 1;
}

mpz_class cnp_big_int(const mpz_class& n, const mpz_class& p) {
    if (!p.fits_slong_p()) throw Global::Erreur("AUXFCT: could not convert " + p.get_str() + " to int");
    long k = p.get_si();
    if (k <= 0) return 1;
    if (n >= 0) {
        if (n < k) return 0;
        return binomial(n, p, "cnp");
    }
    // n (n - 1) ... (n - k + 1) / k! for a negative n: (-1)^k C(k - n - 1, k).
    double bits = static_cast<double>(k) * (bits_of(n) + std::log2(static_cast<double>(k)) + 1);
    if (bits > kMaxResultBits) too_large("cnp", n);
    mpz_class r;
    mpz_bin_ui(r.get_mpz_t(), n.get_mpz_t(), static_cast<unsigned long>(k));
    return r;
}

void init() {
    Global::register_version("$RCSfile: auxfct.cpp,v $", "$Revision: 1.1 $", "$Date: 2026-12-21 14:00:00 $");
    // The table's 50000 buckets are made by the first factorial asked for:
    // most programs ask for none.
    delete fact_table;
    fact_table = nullptr;
    fact_top = 0;
    while_arg = Value::undef("dummy arg for frozen expression in while");
    while_empty = Value::undef("empty while");
}

}  // namespace Auxfct
