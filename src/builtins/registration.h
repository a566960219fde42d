// The binding of builtins and other values under user names at start-up.
//
// A registration module is a table of bindings run in order: each binding
// makes a new value (a new function value for every name, so that two names
// of one builtin hold distinct functions) and binds it with
// Environnement::addenv_unique under its name with its pure flag (a pure
// name is a constant, an impure one a variable).  The module writes its
// progress comment around the bindings:
//   "(* loading kernel functions on " + KIND + " into user-space ... "
//   ... "done *)\n"
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/valeur.h"

namespace Registration {

struct Binding {
    const char* name;
    bool pure;
    std::function<Value()> make;
};

// Binds the table in order, without any text.
void bind_all(const std::vector<Binding>& table);
// The progress comment around bind_all; a null kind writes nothing.
void run_block(const char* kind, const std::vector<Binding>& table);

// The value of a host function of one to six arguments: a funct for one, a
// curried funct for more.  A builtin entry (Dispatch::bi_NAME) becomes its
// builtin's own function value, whose saturated calls enter the dispatch
// directly (Dispatch::function_value).
Value builtin_or(void (*entry)(), Value (*fallback)(void (*)()));
template <class F>
Value wrap(F* f) {
    return builtin_or(reinterpret_cast<void (*)()>(f), [](void (*g)()) {
        F* h = reinterpret_cast<F*>(g);
        using Vr = const Value&;
        if constexpr (std::is_same_v<F, Value(Vr)>) return Valeur::fun_1(h);
        else if constexpr (std::is_same_v<F, Value(Vr, Vr)>) return Valeur::fun_2(h);
        else if constexpr (std::is_same_v<F, Value(Vr, Vr, Vr)>) return Valeur::fun_3(h);
        else if constexpr (std::is_same_v<F, Value(Vr, Vr, Vr, Vr)>) return Valeur::fun_4(h);
        else if constexpr (std::is_same_v<F, Value(Vr, Vr, Vr, Vr, Vr)>) return Valeur::fun_5(h);
        else {
            static_assert(std::is_same_v<F, Value(Vr, Vr, Vr, Vr, Vr, Vr)>, "a host function of one to six values");
            return Valeur::fun_6(h);
        }
    });
}

// A binding of a builtin entry (or any host function of values).
template <class F>
Binding fn(const char* name, bool pure, F* f) {
    return Binding{name, pure, [f] { return wrap(f); }};
}
// A binding of a constant value.
inline Binding constant(const char* name, Value v) {
    return Binding{name, true, [v] { return v; }};
}

}  // namespace Registration

namespace Kernel_system {
// The 25 system names.
std::vector<Registration::Binding> bindings();
void init();
}  // namespace Kernel_system

namespace Kernel_scalar {
// The scalar names (the first block), then the six quasi-random names.
std::vector<Registration::Binding> scalar_bindings();
std::vector<Registration::Binding> qrng_bindings();
void init();
}  // namespace Kernel_scalar
