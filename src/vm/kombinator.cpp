#include "vm/kombinator.h"

#include "core/dispatch_sig.h"
#include "core/printer.h"

namespace Kombinator {

namespace {

Value values[kCombCount];

// ------------------------------------------------------------------- I

struct I0 final : Funct {
    Value call(const Value& x) override { return x; }
};

// ------------------------------------------------------------------- K

struct K1 final : Funct {
    Value x;
    explicit K1(Value v) : x(std::move(v)) {}
    Value call(const Value&) override { return x; }
};

struct K0 final : Funct {
    Value call(const Value& x) override { return Value::funct(new K1(x)); }
    int arity() const override { return 2; }
    Value call_full(const Value* a) override { return a[0]; }
};

// ------------------------------------------------------------------- B
// B f g x = f (g x)

struct B2 final : Funct {
    Value f, g;
    B2(Value a, Value b) : f(std::move(a)), g(std::move(b)) {}
    Value call(const Value& x) override {
        guard();
        Value gx = g.as_funct()->call(x);
        return f.as_funct()->call(gx);
    }
    // (f (g x)) y in the same order, without building f (g x) when f takes
    // two arguments.
    Value call_then(const Value& x, const Value& y) override {
        guard();
        Value gx = g.as_funct()->call(x);
        return f.as_funct()->call_then(gx, y);
    }
};

struct B1 final : Funct {
    Value f;
    explicit B1(Value a) : f(std::move(a)) {}
    Value call(const Value& g) override {
        need_funct(g);
        return Value::funct(new B2(f, g));
    }
    int arity() const override { return 2; }
    Value call_full(const Value* a) override {
        need_funct(a[0]);
        guard();
        Value gx = a[0].as_funct()->call(a[1]);
        return f.as_funct()->call(gx);
    }
};

struct B0 final : Funct {
    Value call(const Value& f) override {
        need_funct(f);
        return Value::funct(new B1(f));
    }
};

// ------------------------------------------------------------------- C
// C f a x = (f x) a

// Function values never change, so whether f takes two arguments at once
// is decided when the partial application is built.
inline bool takes_two(const Value& f) { return f.as_funct()->arity() == 2; }

struct C2 final : Funct {
    Value f, a;
    bool f2;
    C2(Value g, Value b) : f(std::move(g)), a(std::move(b)), f2(takes_two(f)) {}
    Value call(const Value& x) override {
        guard();
        if (f2) {
            Value args[2] = {x, a};
            return f.as_funct()->call_full(args);
        }
        return call2(f.as_funct(), x, a);
    }
};

struct C1 final : Funct {
    Value f;
    explicit C1(Value g) : f(std::move(g)) {}
    Value call(const Value& a) override { return Value::funct(new C2(f, a)); }
    int arity() const override { return 2; }
    Value call_full(const Value* a) override {
        guard();
        return call2(f.as_funct(), a[1], a[0]);
    }
};

struct C0 final : Funct {
    Value call(const Value& f) override {
        need_funct(f);
        return Value::funct(new C1(f));
    }
};

// ------------------------------------------------------------------- S
// S f g x = (f x) (g x), f x before g x

Value s_apply(Funct* f, Funct* g, const Value& x, bool f2) {
    guard();
    if (f2) {
        // f x is a partial application without effect: computing g x first
        // is unobservable.
        Value a[2] = {x, g->call(x)};
        return f->call_full(a);
    }
    Value fx = f->call(x);
    Funct* h = need_funct(fx);
    Value gx = g->call(x);
    return h->call(gx);
}

struct S2 final : Funct {
    Value f, g;
    bool f2;
    S2(Value a, Value b) : f(std::move(a)), g(std::move(b)), f2(takes_two(f)) {}
    Value call(const Value& x) override { return s_apply(f.as_funct(), g.as_funct(), x, f2); }
};

struct S1 final : Funct {
    Value f;
    explicit S1(Value a) : f(std::move(a)) {}
    Value call(const Value& g) override {
        need_funct(g);
        return Value::funct(new S2(f, g));
    }
    int arity() const override { return 2; }
    Value call_full(const Value* a) override {
        Funct* g = need_funct(a[0]);
        return s_apply(f.as_funct(), g, a[1], takes_two(f));
    }
};

struct S0 final : Funct {
    Value call(const Value& f) override {
        need_funct(f);
        return Value::funct(new S1(f));
    }
};

// ------------------------------------------------------------------ S4
// S4 f g h x = (f (g x)) (h x): g x, then f (g x), then h x

Value s4_apply(Funct* f, Funct* g, Funct* h, const Value& x, bool f2) {
    guard();
    Value gx = g->call(x);
    if (f2) {
        Value a[2] = {gx, h->call(x)};
        return f->call_full(a);
    }
    Value fgx = f->call(gx);
    Funct* k = need_funct(fgx);
    Value hx = h->call(x);
    return k->call(hx);
}

struct S4_3 final : Funct {
    Value f, g, h;
    bool f2;
    S4_3(Value a, Value b, Value c) : f(std::move(a)), g(std::move(b)), h(std::move(c)), f2(takes_two(f)) {}
    Value call(const Value& x) override { return s4_apply(f.as_funct(), g.as_funct(), h.as_funct(), x, f2); }
};

struct S4_2 final : Funct {
    Value f, g;
    S4_2(Value a, Value b) : f(std::move(a)), g(std::move(b)) {}
    Value call(const Value& h) override {
        need_funct(h);
        return Value::funct(new S4_3(f, g, h));
    }
    int arity() const override { return 2; }
    Value call_full(const Value* a) override {
        Funct* h = need_funct(a[0]);
        return s4_apply(f.as_funct(), g.as_funct(), h, a[1], takes_two(f));
    }
};

struct S4_1 final : Funct {
    Value f;
    explicit S4_1(Value a) : f(std::move(a)) {}
    Value call(const Value& g) override {
        need_funct(g);
        return Value::funct(new S4_2(f, g));
    }
};

struct S4_0 final : Funct {
    Value call(const Value& f) override {
        need_funct(f);
        return Value::funct(new S4_1(f));
    }
};

// ------------------------------------------------------------------ IF
// IF c t e x = t x when c x is true, else e x

struct IF3 final : Funct {
    Value c, t, e;
    IF3(Value a, Value b, Value d) : c(std::move(a)), t(std::move(b)), e(std::move(d)) {}
    Value call(const Value& x) override {
        guard();
        if (truth(c.as_funct()->call(x))) return t.as_funct()->call(x);
        return e.as_funct()->call(x);
    }
};

struct IF2 final : Funct {
    Value c, t;
    IF2(Value a, Value b) : c(std::move(a)), t(std::move(b)) {}
    Value call(const Value& e) override {
        need_funct(e);
        return Value::funct(new IF3(c, t, e));
    }
};

struct IF1 final : Funct {
    Value c;
    explicit IF1(Value a) : c(std::move(a)) {}
    Value call(const Value& t) override {
        need_funct(t);
        return Value::funct(new IF2(c, t));
    }
};

struct IF0 final : Funct {
    Value call(const Value& c) override {
        need_funct(c);
        return Value::funct(new IF1(c));
    }
};

// ---------------------------------------------------------------- S4_S
// S4_S f g x y = (f x y) (g x y); on x: f x then g x, both functions;
// on y: (f x) y, which must be a function, then (g x) y.

struct S4_S3 final : Funct {
    Value fx, gx;
    S4_S3(Value a, Value b) : fx(std::move(a)), gx(std::move(b)) {}
    Value call(const Value& y) override {
        guard();
        Value fxy = fx.as_funct()->call(y);
        Funct* k = need_funct(fxy);
        Value gxy = gx.as_funct()->call(y);
        return k->call(gxy);
    }
};

struct S4_S2 final : Funct {
    Value f, g;
    S4_S2(Value a, Value b) : f(std::move(a)), g(std::move(b)) {}
    Value call(const Value& x) override {
        guard();
        Value fx = f.as_funct()->call(x);
        need_funct(fx);
        Value gx = g.as_funct()->call(x);
        need_funct(gx);
        return Value::funct(new S4_S3(std::move(fx), std::move(gx)));
    }
};

struct S4_S1 final : Funct {
    Value f;
    explicit S4_S1(Value a) : f(std::move(a)) {}
    Value call(const Value& g) override {
        need_funct(g);
        return Value::funct(new S4_S2(f, g));
    }
};

struct S4_S0 final : Funct {
    Value call(const Value& f) override {
        need_funct(f);
        return Value::funct(new S4_S1(f));
    }
};

// ----------------------------------------------------------------- B_K
// B_K f g x = f g; x is ignored

struct B_K2 final : Funct {
    Value f, g;
    B_K2(Value a, Value b) : f(std::move(a)), g(std::move(b)) {}
    Value call(const Value&) override {
        guard();
        return f.as_funct()->call(g);
    }
};

struct B_K1 final : Funct {
    Value f;
    explicit B_K1(Value a) : f(std::move(a)) {}
    Value call(const Value& g) override { return Value::funct(new B_K2(f, g)); }
    int arity() const override { return 2; }
    Value call_full(const Value* a) override {
        guard();
        return f.as_funct()->call(a[0]);
    }
};

struct B_K0 final : Funct {
    Value call(const Value& f) override {
        need_funct(f);
        return Value::funct(new B_K1(f));
    }
};

Value permanent(Funct* f) {
    f->make_immortal();
    return Value::funct(f);
}

}  // namespace

const Value& value(Comb c) { return values[static_cast<int>(c)]; }

const char* user_name(Comb c) {
    static const char* const names[kCombCount] = {
#define VYR_COMB_NAME(id, user, root) user,
        VYR_COMBINATORS(VYR_COMB_NAME)
#undef VYR_COMB_NAME
    };
    return names[static_cast<int>(c)];
}

bool truth_slow(const Value& v) {
    Value r = Dispatch_sig::val2bool(v);
    return r.is_bool() && r.as_bool();
}

Value to_fn_slow(const Value& v, const char* label) { return Value::funct(Printer::pf(label, v)); }

void init() {
    Global::register_version("$RCSfile: kombinator.cpp,v $", "$Revision: 1.4 $", "$Date: 2014-02-27 09:21:01 $");
    if (values[0].is_funct()) return;
#define VYR_COMB_VALUE(id, user, root) values[static_cast<int>(Comb::id)] = permanent(new root);
    VYR_COMBINATORS(VYR_COMB_VALUE)
#undef VYR_COMB_VALUE
}

}  // namespace Kombinator
