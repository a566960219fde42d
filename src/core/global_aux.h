// Small auxiliaries of module Global used across the interpreter: texts,
// options, folds over a producer, lists and arrays, the fresh-name
// generator of the front end and the random draw of the matchers.
//
// Lists are std::vector, first element first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "core/hash.h"

namespace Global {

// ---- names and texts ----

// s + "_" + a counter shared by all calls, incremented first ("x_1" first).
std::string fresh_name(const std::string& s);
// s, followed by blanks up to width characters when it is shorter.
std::string pad_right(int width, const std::string& s);
// s without a leading backquote.
std::string strip_backquote(const std::string& s);
// The text between a pair of surrounding double quotes, else s unchanged.
std::string string_of_STRING(const std::string& s);

// The non-empty texts render(x) of the elements, in order, joined by ", ".
template <class Seq, class Render>
std::string clean_comma_string_of_general_list(Render&& render, const Seq& l) {
    std::string r;
    for (const auto& x : l) {
        std::string t = render(x);
        if (t.empty()) continue;
        r += t;
        r += ", ";
    }
    if (r.size() < 2) return std::string();
    r.resize(r.size() - 2);
    return r;
}
template <class Seq, class Render>
std::string clean_comma_string_of_general_array(Render&& render, const Seq& a) {
    return clean_comma_string_of_general_list(std::forward<Render>(render), a);
}

// ---- options and exceptions ----

template <class T>
const T& from_option(const std::optional<T>& o) {
    if (!o) throw Erreur("Error: internal: from_option: access None instead of something");
    return *o;
}

// Calls next() until it throws Stop, then folds f from the right over the
// values obtained: f(v1, f(v2, ... f(vn, init))).  A Stop thrown by f ends
// the fold at that level with init, as if the values after it had not been
// read.  The values are collected first and folded in a loop, so that a
// long producer (a channel read line by line) does not grow the stack.
template <class Stop, class A, class F, class Next>
A fold_until_exn(F&& f, A init, Next&& next) {
    using V = decltype(next());
    std::vector<V> values;
    try {
        for (;;) values.push_back(next());
    } catch (const Stop&) {
    }
    A acc = init;
    for (size_t i = values.size(); i-- > 0;) {
        try {
            acc = f(values[i], std::move(acc));
        } catch (const Stop&) {
            acc = init;
        }
    }
    return acc;
}

// ---- lists and arrays ----

// Each element of a (first to last) that is not yet in the list being built,
// which starts as b, is put in front of it: union_list [1;2;3] [2] = [3;1;2].
// Membership is structural equality.
template <class T, class Traits = Hash::KeyTraits<T>>
std::vector<T> union_list(const std::vector<T>& a, const std::vector<T>& b) {
    // Built back to front: the front of the list is the end of the vector.
    std::vector<T> rev(b.rbegin(), b.rend());
    for (const T& x : a) {
        bool found = false;
        for (const T& y : rev)
            if (Traits::equal(x, y)) {
                found = true;
                break;
            }
        if (!found) rev.push_back(x);
    }
    return std::vector<T>(rev.rbegin(), rev.rend());
}

// The elements are tested in index order up to the first that decides.  A
// BreakLoop escaping from p decides as the first deciding element would.
template <class Seq, class P>
bool array_forall(P&& p, const Seq& a) {
    try {
        for (const auto& x : a)
            if (!p(x)) return false;
    } catch (const BreakLoop&) {
        return false;
    }
    return true;
}
template <class Seq, class P>
bool array_exists(P&& p, const Seq& a) {
    try {
        for (const auto& x : a)
            if (p(x)) return true;
    } catch (const BreakLoop&) {
        return true;
    }
    return false;
}

// Reduces l in passes, combining neighbours two by two from the left (a
// last odd element is kept): a balanced reduction tree.  empty() for [].
template <class T, class F, class E>
T log_reduce(F&& f, E&& empty, std::vector<T> l) {
    if (l.empty()) return empty();
    while (l.size() > 1) {
        std::vector<T> next;
        next.reserve((l.size() + 1) / 2);
        size_t i = 0;
        for (; i + 1 < l.size(); i += 2) next.push_back(f(std::move(l[i]), std::move(l[i + 1])));
        if (i < l.size()) next.push_back(std::move(l[i]));
        l = std::move(next);
    }
    return std::move(l[0]);
}

// ---- random draw ----

// 0 for n <= 0; otherwise, when match_random is positive, a uniform draw in
// [0, n) from the interpreter's own generator (Random, seeded at start-up
// from the system or from VYR_SEED), else 0.  With the default parameters
// every matching is deterministic.
int crandom(int n);

// Start-up of the auxiliaries, right after Global::init: resets the
// fresh-name counter and makes crandom the random start of the hash
// tables' random iteration.
void init_aux();

}  // namespace Global
