// The algebra of directed chains: the sum and negation of coefficients, the
// sum and difference of chains, the product by an int, and the chains of
// one cell.
#include "builtins/dispatch.h"
#include "cells/dchain_impl.h"
#include "cells/type_dchain.h"
#include "coll/core_gab.h"
#include "coll/gab.h"
#include "coll/type_gab.h"
#include "core/dispatch_sig.h"
#include "core/scalar.h"

#define VYR_MODULE "Dchain"

namespace Dchain {

using namespace Dchain_impl;

namespace {

// The formal combination holding x n times, typed 'gab.
Value gab_of(const Value& x, int64_t n) { return Gab::make(Core_gab::addn_g(x, n, Core_gab::T()), Type_gab::gab()); }

Value identity(const Value& y) { return y; }

// The chain sum with every coefficient of b first through f; the type is
// the common type of the two chains.
Value sum(CollRecord* a, CollRecord* b, Value (*f)(const Value&)) {
    Type::TypeDescriptor* type = Type::commontype(a->coll_type, b->coll_type);
    Core_dchain::Dchain right = chain(b);
    // A cell of b alone enters as f of its coefficient, a cell of both as
    // x + f(y): negating b first gives both.
    if (f != identity)
        right = Core_dchain::map([f](Uid, const Value& y) -> std::optional<Value> { return f(y); }, right);
    auto plus = [](Uid u, const Value& x, const Value& y) { return add_vyrval(identity, u, x, y); };
    return make(Core_dchain::add(plus, chain(a), right), type);
}

}  // namespace

std::optional<Value> add_vyrval(Value (*f)(const Value&), Uid, const Value& x, const Value& y0) {
    Value y = f(y0);
    if (x.is_undef()) {
        if (y.is_undef()) return std::nullopt;
        return y;
    }
    if (y.is_undef()) return x;
    if (x.is_int() && y.is_int()) return Scalar::int_value(int64_t{x.as_int()} + y.as_int());
    if (x.is_float() && y.is_float()) return Value::of_float(x.as_float() + y.as_float());
    if (Valeur::is_gab(x) && Valeur::is_gab(y)) return Gab::add_gab_gab(x.as_coll(), y.as_coll());
    if (Valeur::is_dchain(x) && Valeur::is_dchain(y)) return add_dchain_dchain(x.as_coll(), y.as_coll());
    Value gx = Dispatch_sig::gabify(x);
    Value gy = Dispatch_sig::gabify(y);
    return Dispatch_sig::add(gx, gy);
}

Value minus_vyrval(const Value& x) {
    if (x.is_int()) return Scalar::int_value(-int64_t{x.as_int()});
    if (x.is_float()) return Value::of_float(-x.as_float());
    if (x.is_undef()) return Value::undef(x.as_bytes());
    if (Valeur::is_gab(x)) return Gab::mult_int_gab(-1, x.as_coll());
    if (Valeur::is_dchain(x)) return mult_int_dchain(-1, x.as_coll());
    return gab_of(x, -1);
}

Value add_dchain_dchain(CollRecord* a, CollRecord* b) { return sum(a, b, identity); }

Value sub_dchain_dchain(CollRecord* a, CollRecord* b) { return sum(a, b, minus_vyrval); }

Value mult_int_dchain(int32_t n, CollRecord* ch) {
    const Core_dchain::Dchain& c = chain(ch);
    if (n == 0) return like(ch, Core_dchain::create_dchain(c.cpx));
    if (n == 1) return like(ch, c);
    return like(ch, Core_dchain::map(
                        [n](Uid, const Value& x) -> std::optional<Value> {
                            if (x.is_int()) return Scalar::int_value(int64_t{x.as_int()} * n);
                            if (x.is_float()) return Value::of_float(x.as_float() * n);
                            if (x.is_undef()) return x;
                            if (Valeur::is_gab(x))
                                return Gab::make(Core_gab::mult_g(n, Core_gab::of(x.as_coll())),
                                                 x.as_coll()->coll_type);
                            return gab_of(x, n);
                        },
                        c));
}

Value mult_undef_dcell(const std::string&, Payload* c) { return make(Core_dchain::create_dchain(cell(c).cpx)); }

Value mult_any_dcell(const Value& v, Payload* c) { return make(Core_dchain::singelton(cell(c).cpx, cell(c).uid, v)); }

}  // namespace Dchain

namespace Dchain_impl {

namespace {

// The cases of this module's kinds in the lists of the builtins every kind
// may serve.
std::vector<Dispatch::Def> kind_cases() {
    using namespace Dchain;
    namespace P = Dispatch::P;
    return {
        {"add", 2, {VYR_MODULE_CASE(add_dchain_dchain, P::Dchain, P::Dchain)}},
        {"sub", 2, {VYR_MODULE_CASE(sub_dchain_dchain, P::Dchain, P::Dchain)}},
        {"mult",
         2,
         {VYR_MODULE_CASE(mult_int_dchain, P::Int, P::Dchain), VYR_MODULE_CASE(mult_undef_dcell, P::Undef, P::Dcell),
          VYR_MODULE_CASE(mult_any_dcell, P::Any, P::Dcell)}},
    };
}

}  // namespace

void register_algebra() { Dispatch::add_kind_cases(kind_cases); }

}  // namespace Dchain_impl
