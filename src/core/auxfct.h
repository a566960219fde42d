// Auxiliary functions shared by several subsystems: the truth of a value as
// a host boolean, the while loop, negation and assertions, printing of
// arrays and lists with delimiters, equivalence classes, integer loops, the
// float power and exact factorials and binomial coefficients.
//
// The truth of a value is the builtin val2bool, reached through the forward
// table because the builtins are initialised after this module.
//
// Naming rule, as in every module: a builtin's implementation drops the
// leading underscore of its design name (`_whilevyr_funct_funct` is
// whilevyr_funct_funct) and a host position's word its apostrophe
// (`_test_bool_'bool` is test_bool_bool).
#pragma once

#include <algorithm>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gmpxx.h>

#include "core/valeur.h"

namespace Auxfct {

// ---- Truth and control ------------------------------------------------------

// The host boolean of val2bool's result for v.  A result of another kind
// (an error handler answered a failed truth test) is reported on standard
// error and raised as Global::Erreur.
bool bool_from_val(const Value& v);

// 'not: false when val2bool gives true, true in every other case.
Value not_val(const Value& v);

// 'while over two function values: runs body while cond holds, both applied
// to a fixed placeholder argument; the value of the last run of the body, or
// the undefined value "empty while" when it never ran.
Value whilevyr_funct_funct(Funct* cond, Funct* body);
// A loop that whilevyr_funct_funct runs in place of its own: the
// evaluator's, which knows its nodes.  It is given the placeholder argument
// and the value of a loop whose body never ran, and computes what the plain
// loop computes, with the same calls in the same order.
using WhileLoop = Value (*)(Funct* cond, Funct* body, const Value& arg, const Value& never_ran);
void set_while_loop(WhileLoop loop);

// '!!: v itself when it is true; otherwise the assertion message on standard
// output and Global::VyrAssertionFailed.
Value assertion(const Value& label, const Value& v);

// test on a bool value and a host truth value: the negation of a.
Value test_bool_bool(bool a, bool b);

// ---- Printing of arrays and lists -----------------------------------------
//
// out prints a delimiter text, pr prints an element.

template <class Out, class Pr, class Range>
void parray(Out&& out, Pr&& pr, std::string_view open, std::string_view sep, std::string_view close,
            const Range& a) {
    out(open);
    bool first = true;
    for (const auto& x : a) {
        if (!first) out(sep);
        first = false;
        pr(x);
    }
    out(close);
}

template <class Out, class Pr, class Range>
void plist(Out&& out, Pr&& pr, std::string_view open, std::string_view sep, std::string_view close,
           const Range& l) {
    parray(out, pr, open, sep, close, l);
}

// pr (conv x) for each element, with sep between two elements.
template <class Out, class Pr, class Range, class Conv>
void plist_aux2(Out&& out, Pr&& pr, std::string_view sep, const Range& l, Conv&& conv) {
    bool first = true;
    for (const auto& x : l) {
        if (!first) out(sep);
        first = false;
        pr(conv(x));
    }
}

// ---- Grouping and loops ---------------------------------------------------

// An equivalence class: its representative and its members, the most
// recently added first.
struct EquivClass {
    Value repr;
    std::deque<Value> members;
};
using EquivClasses = std::vector<EquivClass>;

// Puts x into the first class (in order) whose representative r satisfies
// eq(r)(x), in front of its members; otherwise appends the class (x, [x]).
// eq(r) must give a function value.
template <class Eq>
EquivClasses& update_equivalence(Eq&& eq, const Value& x, EquivClasses& classes) {
    for (EquivClass& c : classes) {
        Value test = eq(c.repr);
        if (!test.is_funct()) Valeur::error_bad_type("funct", test);
        if (bool_from_val(test.as_funct()->call(x))) {
            c.members.push_front(x);
            return classes;
        }
    }
    classes.push_back(EquivClass{x, {x}});
    return classes;
}

// Whether eq, applied to two ints r then x, is r == x and nothing else:
// nothing observable, so an int's class may be found by its value.
bool is_int_equality(Funct* eq);

// The classes update_equivalence makes of the values in turn, under eq.
// Ints under the ints' own equality find their class in a table by value
// instead of asking every class before theirs: the same classes, members
// and order, at one lookup an element.
template <class Values>
EquivClasses equivalence_classes(Funct* eq, const Values& xs) {
    EquivClasses classes;
    if (is_int_equality(eq) && std::all_of(xs.begin(), xs.end(), [](const Value& x) { return x.is_int(); })) {
        std::unordered_map<int32_t, size_t> class_of;
        for (const Value& x : xs) {
            auto [at, fresh] = class_of.try_emplace(x.as_int(), classes.size());
            if (fresh) classes.push_back(EquivClass{x, {x}});
            else classes[at->second].members.push_front(x);
        }
        return classes;
    }
    auto test = [eq](const Value& r) { return eq->call(r); };
    for (const Value& x : xs) update_equivalence(test, x, classes);
    return classes;
}

// acc = f(i, acc) for i = 1, ..., n; init when n < 1.
template <class F, class A>
A int_fold(F&& f, A init, long n) {
    for (long i = 1; i <= n; ++i) init = f(i, std::move(init));
    return init;
}

// f(i) for i = 0, ..., n - 1; nothing when n < 1.
template <class F>
void int_iter(F&& f, long n) {
    for (long i = 0; i < n; ++i) f(i);
}

// ---- Numbers --------------------------------------------------------------

// exp(y * ln x): NaN for a negative x and for x = y = 0.
double puissance(double x, double y);

// n!, 1 for every n <= 1.  Factorials up to a bound are kept in a table for
// the whole run; a result too large to hold is Global::Erreur.
mpz_class fact_big_int(const mpz_class& n);

// cnp: n! / ((n - p)! p!) when n > p, 1 otherwise.
mpz_class good_cnp_big_int(const mpz_class& n, const mpz_class& p);
// anp: n! / (n - p)! when n >= p, 1 otherwise.
mpz_class good_anp_big_int(const mpz_class& n, const mpz_class& p);
// The number of p-element choices among n: n (n - 1) ... (n - p + 1) / p!,
// so 0 when p exceeds a non-negative n, and 1 for p <= 0.  A p that does not
// fit a machine integer is Global::Erreur.
mpz_class cnp_big_int(const mpz_class& n, const mpz_class& p);

// Start-up: the factorial table and the fixed values of the while loop.
void init();

}  // namespace Auxfct
