#include "vm/kombinator.h"

#include <typeinfo>

#include "core/dispatch_sig.h"
#include "core/printer.h"
#include "core/int_case.h"
#include "vm/direct_code.h"

namespace Kombinator {

namespace {

Value values[kCombCount];

using Direct_code::PairKept;
using Scalar::IntCase;
using Scalar::IntOp;

// A node of class N<K> for a case of two ints op, K the kind of op: the
// cases computed in place each have their own class, any other is called.
template <template <IntOp> class N, class... A>
Value make_by_op(IntBinary op, A&&... a) {
    switch (Scalar::int_op(op)) {
        case IntOp::Add: return Value::funct(new N<IntOp::Add>(std::forward<A>(a)..., op));
        case IntOp::Sub: return Value::funct(new N<IntOp::Sub>(std::forward<A>(a)..., op));
        case IntOp::Mul: return Value::funct(new N<IntOp::Mul>(std::forward<A>(a)..., op));
        case IntOp::Lt: return Value::funct(new N<IntOp::Lt>(std::forward<A>(a)..., op));
        case IntOp::Gt: return Value::funct(new N<IntOp::Gt>(std::forward<A>(a)..., op));
        case IntOp::Leq: return Value::funct(new N<IntOp::Leq>(std::forward<A>(a)..., op));
        case IntOp::Geq: return Value::funct(new N<IntOp::Geq>(std::forward<A>(a)..., op));
        case IntOp::Div: return Value::funct(new N<IntOp::Div>(std::forward<A>(a)..., op));
        case IntOp::Mod: return Value::funct(new N<IntOp::Mod>(std::forward<A>(a)..., op));
        case IntOp::Eq: return Value::funct(new N<IntOp::Eq>(std::forward<A>(a)..., op));
        case IntOp::Neq: return Value::funct(new N<IntOp::Neq>(std::forward<A>(a)..., op));
        case IntOp::Other: break;
    }
    return Value::funct(new N<IntOp::Other>(std::forward<A>(a)..., op));
}

// Whether f is a node that make_by_op<N> builds (its own classes' type
// information on the left: compared by address).
template <template <IntOp> class N>
bool made_by_op(const Funct* f) {
    const std::type_info& t = typeid(*f);
    return typeid(N<IntOp::Add>) == t || typeid(N<IntOp::Sub>) == t || typeid(N<IntOp::Mul>) == t ||
           typeid(N<IntOp::Lt>) == t || typeid(N<IntOp::Gt>) == t || typeid(N<IntOp::Leq>) == t ||
           typeid(N<IntOp::Geq>) == t || typeid(N<IntOp::Div>) == t || typeid(N<IntOp::Mod>) == t ||
           typeid(N<IntOp::Eq>) == t || typeid(N<IntOp::Neq>) == t || typeid(N<IntOp::Other>) == t;
}

// Partial applications that only check their new argument are inert on any
// function (Funct::inert_on); those that apply something are not.

// ------------------------------------------------------------------- I

struct I0 final : Funct {
    Value call(const Value& x) override { return x; }
    Value call_owned(Value&& x) override { return std::move(x); }
    bool inert_on(const Value& x) const override { return x.is_funct(); }
};

// ------------------------------------------------------------------- K

// A function built of K, I and B_K alone that, given `n` arguments, answers
// one of them: the `j`-th (a variable of a lambda, read where an enclosing
// lambda's arguments are passed on).  Applying it to those n arguments
// then neither builds nor calls anything.  n is 0 for any other function.
struct Projection {
    int8_t n = 0, j = 0;
};
Projection projection_of(const Value& f);

struct K1 final : Funct {
    Value x;
    Projection p;
    // The K1 nodes from this one in, down to the first that holds anything
    // but a K1 (whose held value `inner` points to): given n <= depth
    // arguments the chain answers the value n nodes in, given more it hands
    // the rest to *inner, so neither takes a call per node.
    uint8_t depth = 1;
    const Value* inner;
    explicit K1(Value v) : x(std::move(v)), inner(&x) {
        if (x.is_funct() && typeid(*x.as_funct()) == typeid(K1)) {
            const auto* k = static_cast<const K1*>(x.as_funct());
            if (k->depth < kMaxDepth) depth = static_cast<uint8_t>(k->depth + 1), inner = k->inner;
        }
        Projection q = projection_of(x);
        if (q.n > 0 && q.n < 100) p = {static_cast<int8_t>(q.n + 1), static_cast<int8_t>(q.j + 1)};
    }
    Value call(const Value&) override { return x; }
    // y goes on given up to x (a fold's step that ignores its element).
    Value call_then_owned(const Value&, Value&& y) override {
        return need_funct(x)->call_owned(std::move(y));
    }
    bool inert_on(const Value&) const override { return x.is_funct(); }
    bool inert_prefix(int k) const override {
        return k < depth || (inner->is_funct() && inner->as_funct()->inert_prefix(k - depth));
    }
    Value apply_n(const Value* xs, int n) override {
        if (n == p.n) return xs[p.j];
        if (n <= depth) return nth(n);
        return rest(inner->as_funct(), xs + depth, n - depth);
    }
    Value apply_n_owned(Value* xs, int n) override {
        if (n == p.n) return std::move(xs[p.j]);
        if (n <= depth) return nth(n);
        Funct* f = inner->as_funct();
        if (n - depth == 1) return f->call_owned(std::move(xs[depth]));
        return f->apply_n_owned(xs + depth, n - depth);
    }

    static constexpr uint8_t kMaxDepth = 120;

private:
    // The value held n nodes in (1 <= n <= depth).
    const Value& nth(int n) const {
        const K1* k = this;
        for (int i = 1; i < n; ++i) k = static_cast<const K1*>(k->x.as_funct());
        return k->x;
    }
    static Value rest(Funct* f, const Value* xs, int n) { return n == 1 ? f->call(xs[0]) : f->apply_n(xs, n); }
};

struct K0 final : Funct {
    Value call(const Value& x) override { return Value::funct(new K1(x)); }
    int arity() const override { return 2; }
    Value call_full(const Value* a) override { return a[0]; }
    Value call_then(const Value& x, const Value&) override { return x; }
    bool inert_on(const Value&) const override { return true; }
    bool inert_prefix(int k) const override { return k <= 1; }
    Value apply_n(const Value* xs, int n) override { return n == 1 ? call(xs[0]) : xs[0]; }
};

// ------------------------------------------------------------------- B
// B f g x = f (g x)

struct B2 final : Funct {
    Value f, g;
    B2(Value a, Value b) : f(std::move(a)), g(std::move(b)) {}
    Value call(const Value& x) override {
        guard_inlined();
        Value gx = g.as_funct()->call(x);
        return f.as_funct()->call(gx);
    }
    // (f (g x)) y in the same order, without building f (g x) when f takes
    // two arguments.
    Value call_then(const Value& x, const Value& y) override {
        guard_inlined();
        Value gx = g.as_funct()->call(x);
        return f.as_funct()->call_then(gx, y);
    }
    bool inert_prefix(int k) const override;
    // f (g x0) x1 ... in the same order: x0 given up goes on to g, g x0
    // and the others to f (C q given s holds s alone: \s, n. a + (n + s)).
    Value apply_n_owned(Value* xs, int n) override {
        guard_inlined();
        Value gx = g.as_funct()->call_owned(std::move(xs[0]));
        if (n == 2) {
            Value ys[2] = {std::move(gx), std::move(xs[1])};
            return f.as_funct()->apply_n_owned(ys, 2);
        }
        Value r = f.as_funct()->call_owned(std::move(gx));
        for (int i = 1; i < n; ++i) r = need_funct(r)->call_owned(std::move(xs[i]));
        return r;
    }
};

// B (op n) g, for a builtin op applied to an int n whose case for two
// ints is op_ii: n op (g x), g x first, computed at once when g x is an
// int too.
struct BIntG final : Funct {
    Value f, g;
    IntCase op_ii;
    int32_t n;
    BIntG(Value a, Value b, IntBinary op, int32_t k) : f(std::move(a)), g(std::move(b)), op_ii(op), n(k) {}
    Value call(const Value& x) override {
        guard_inlined();
        Value gx = g.as_funct()->call(x);
        if (gx.is_int()) return op_ii(n, gx.as_int());
        return f.as_funct()->call(gx);
    }
};

Value make_b2(const Value& f, const Value& g) {
    int32_t n;
    if (IntBinary op = f.as_funct()->on_int_after(n)) return Value::funct(new BIntG(f, g, op, n));
    return Value::funct(new B2(f, g));
}

struct B1 final : Funct {
    Value f;
    explicit B1(Value a) : f(std::move(a)) {}
    Value call(const Value& g) override {
        need_funct(g);
        return make_b2(f, g);
    }
    int arity() const override { return 2; }
    Value call_full(const Value* a) override {
        need_funct(a[0]);
        guard_inlined();
        Value gx = a[0].as_funct()->call(a[1]);
        return f.as_funct()->call(gx);
    }
    bool inert_on(const Value& g) const override { return g.is_funct(); }
};

struct B0 final : Funct {
    Value call(const Value& f) override {
        need_funct(f);
        return Value::funct(new B1(f));
    }
    // B f g without B f in between: the same two checks, in order.
    Value call_then(const Value& f, const Value& g) override {
        need_funct(f);
        need_funct(g);
        return make_b2(f, g);
    }
    bool inert_on(const Value& f) const override { return f.is_funct(); }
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
        guard_inlined();
        if (f2) {
            Value args[2] = {x, a};
            return f.as_funct()->call_full(args);
        }
        return call2(f.as_funct(), x, a);
    }
    // x given up goes on to f, which may take it over (a string grown by
    // a constant), with a copy of a.
    Value call_owned(Value&& x) override {
        if (!f2) return call(x);
        guard_inlined();
        Value args[2] = {std::move(x), a};
        return f.as_funct()->call_full_owned(args);
    }
};

// C op n, for a builtin op whose case for two ints is op_ii and an int n:
// x op n, computed at once when x is an int too.
struct C2IntBase : Funct {
    Value f, a;
    IntBinary op_ii;
    PairKept pair;
    C2IntBase(Value g, Value b, IntBinary op) : f(std::move(g)), a(std::move(b)), op_ii(op) {}
    // Any x but an int: the builtin itself.
    [[gnu::noinline]] Value other(const Value& x) {
        guard_inlined();
        Value args[2] = {x, a};
        return pair.shared(f.as_funct(), args);
    }
};

template <IntOp K>
struct C2Int final : C2IntBase {
    using C2IntBase::C2IntBase;
    Value call(const Value& x) override {
        if (x.is_int()) [[likely]]
            return Scalar::int_case<K>(op_ii, x.as_int(), a.as_int());
        return other(x);
    }
};

// C (B op g) n: (g x) op n, g x first.
struct CBIntBase : Funct {
    Value f, g, a;
    IntBinary op_ii;
    PairKept pair;
    CBIntBase(Value o, Value h, Value b, IntBinary op) : f(std::move(o)), g(std::move(h)), a(std::move(b)), op_ii(op) {}
    [[gnu::noinline]] Value other(Value&& gx) {
        Value args[2] = {std::move(gx), a};
        return pair.owned(f.as_funct(), args);
    }
};

template <IntOp K>
struct CBInt final : CBIntBase {
    using CBIntBase::CBIntBase;
    [[gnu::flatten]] Value call(const Value& x) override {
        guard_inlined();
        Value gx = g.as_funct()->call(x);
        if (gx.is_int()) [[likely]]
            return Scalar::int_case<K>(op_ii, gx.as_int(), a.as_int());
        return other(std::move(gx));
    }
};

// C (B op r) n, r the read of a variable by a function of one argument:
// (content of the slot) op n.  The slot is read when x arrives, as r reads
// it.
struct CSlotIntBase : Funct {
    Value f, g, a;
    int slot;
    IntBinary op_ii;
    PairKept pair;
    CSlotIntBase(Value o, Value h, Value b, int s, IntBinary op)
        : f(std::move(o)), g(std::move(h)), a(std::move(b)), slot(s), op_ii(op) {}
    [[gnu::noinline]] Value other(const Value& x) {
        guard_inlined();
        Value args[2] = {g.as_funct()->call(x), a};
        return pair.owned(f.as_funct(), args);
    }
};

template <IntOp K>
struct CSlotInt final : CSlotIntBase {
    using CSlotIntBase::CSlotIntBase;
    Value call(const Value& x) override {
        const Value& v = Environnement::var_env[static_cast<size_t>(slot)];
        if (v.is_int()) [[likely]]
            return Scalar::int_case<K>(op_ii, v.as_int(), a.as_int());
        return other(x);
    }
};

// C I a: x a, for a function x (a collection's accessor applied to a
// variable's index, in the right-hand sides of rules).
struct CI2 final : Funct {
    Value a;
    explicit CI2(Value b) : a(std::move(b)) {}
    Value call(const Value& x) override {
        guard_inlined();
        if (!x.is_funct()) Valeur::error_bad_type("funct", x);
        return x.as_funct()->call(a);
    }
};

// The value of C f a: a fused node for an operator on an int constant, or
// for the identity.
Value make_c2(const Value& f, Value a) {
    if (typeid(*f.as_funct()) == typeid(I0)) return Value::funct(new CI2(std::move(a)));
    if (a.is_int()) {
        Funct* fn = f.as_funct();
        if (IntBinary op = fn->on_two_ints()) return make_by_op<C2Int>(op, f, a);
        if (typeid(*fn) == typeid(B2)) {
            auto* b = static_cast<B2*>(fn);
            if (IntBinary op = b->f.as_funct()->on_two_ints()) {
                Funct* g = b->g.as_funct();
                if (typeid(*g) == typeid(SlotRead) && static_cast<SlotRead*>(g)->remaining == 1)
                    return make_by_op<CSlotInt>(op, b->f, b->g, a, static_cast<SlotRead*>(g)->slot);
                return make_by_op<CBInt>(op, b->f, b->g, a);
            }
        }
    }
    return Value::funct(new C2(f, std::move(a)));
}

struct C1 final : Funct {
    Value f;
    explicit C1(Value g) : f(std::move(g)) {}
    Value call(const Value& a) override { return make_c2(f, a); }
    Value call_owned(Value&& a) override { return make_c2(f, std::move(a)); }
    int arity() const override { return 2; }
    Value call_full(const Value* a) override {
        guard_inlined();
        return call2(f.as_funct(), a[1], a[0]);
    }
    bool inert_on(const Value&) const override { return true; }
    bool inert_prefix(int k) const override { return k <= 1; }
    // The same for arguments given up: the first, f's last, goes on given
    // up to f (s in \s, n. n + s, which may take it over).
    Value call_full_owned(Value* a) override {
        guard_inlined();
        return f.as_funct()->call_then_owned(a[1], std::move(a[0]));
    }
    Value apply_n_owned(Value* xs, int n) override {
        if (n != 2) return apply_n(xs, n);
        return call_full_owned(xs);
    }
    // y given up comes first to f (a fold's accumulator in
    // \x, acc. acc + x): a function of two takes both at once.
    Value call_then_owned(const Value& x, Value&& y) override {
        Funct* fn = f.as_funct();
        if (fn->arity() != 2) return call_then(x, y);
        guard_inlined();
        Value args[2] = {std::move(y), x};
        return fn->call_full_owned(args);
    }
};

struct C0 final : Funct {
    Value call(const Value& f) override {
        need_funct(f);
        return Value::funct(new C1(f));
    }
    Value call_then(const Value& f, const Value& a) override {
        need_funct(f);
        return make_c2(f, a);
    }
    bool inert_on(const Value& f) const override { return f.is_funct(); }
};

// ------------------------------------------------------------------- S
// S f g x = (f x) (g x), f x before g x

Value s_apply(Funct* f, Funct* g, const Value& x) {
    guard_inlined();
    if (f->inert_on(x)) {
        // f x can be neither seen nor fail: computing g x first is
        // unobservable, and f takes both at once.
        Value gx = g->call(x);
        return f->call_then(x, gx);
    }
    return f->call_with(x, g);
}

// g x for a function g given up: a C q a that nothing else holds gives a
// up to q (it is applied this once, and a is no one else's).
Value call_given(Value&& g, const Value& x);

// s_apply for a g given up.
Value s_apply_given(Funct* f, Value&& g, const Value& x) {
    guard_inlined();
    if (f->inert_on(x)) {
        Value gx = call_given(std::move(g), x);
        return f->call_then_owned(x, std::move(gx));
    }
    return f->call_with(x, g.as_funct());
}

struct S2 final : Funct {
    Value f, g;
    S2(Value a, Value b) : f(std::move(a)), g(std::move(b)) {}
    Value call(const Value& x) override { return s_apply(f.as_funct(), g.as_funct(), x); }
    // (f x (g x)) (k x): when f takes two arguments unobservably, g x and
    // then k x, and f is given the three at once.
    Value call_with(const Value& x, Funct* k) override {
        Funct* fn = f.as_funct();
        if (!fn->inert_prefix(2)) return Funct::call_with(x, k);
        guard_inlined();
        Value xs[3] = {x, g.as_funct()->call(x), Value()};
        xs[2] = k->call(x);
        return fn->apply_n(xs, 3);
    }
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
        return s_apply(f.as_funct(), g, a[1]);
    }
    bool inert_on(const Value& g) const override { return g.is_funct(); }
    // The same for g given up, which may give what it holds on.
    Value call_full_owned(Value* a) override {
        need_funct(a[0]);
        return s_apply_given(f.as_funct(), std::move(a[0]), a[1]);
    }
    Value apply_n_owned(Value* xs, int n) override {
        if (n != 2) return apply_n(xs, n);
        return call_full_owned(xs);
    }
};

struct S0 final : Funct {
    Value call(const Value& f) override {
        need_funct(f);
        return Value::funct(new S1(f));
    }
    Value call_then(const Value& f, const Value& g) override {
        need_funct(f);
        need_funct(g);
        return Value::funct(new S2(f, g));
    }
    bool inert_on(const Value& f) const override { return f.is_funct(); }
};

// ------------------------------------------------------------------ S4
// S4 f g h x = (f (g x)) (h x): g x, then f (g x), then h x

Value s4_apply(Funct* f, Funct* g, Funct* h, const Value& x) {
    guard_inlined();
    Value gx = g->call(x);
    if (f->inert_on(gx)) {
        Value hx = h->call(x);
        return f->call_then(gx, hx);
    }
    Value fgx = f->call(gx);
    Funct* k = need_funct(fgx);
    Value hx = h->call(x);
    return k->call(hx);
}

struct S4_3 final : Funct {
    Value f, g, h;
    S4_3(Value a, Value b, Value c) : f(std::move(a)), g(std::move(b)), h(std::move(c)) {}
    Value call(const Value& x) override { return s4_apply(f.as_funct(), g.as_funct(), h.as_funct(), x); }
};

// The slot that g reads when it is the read of a variable by a function of
// one argument; -1 for any other function.
int slot_read_by(const Value& g) {
    Funct* f = g.as_funct();
    if (typeid(*f) != typeid(SlotRead)) return -1;
    const auto* r = static_cast<const SlotRead*>(f);
    return r->remaining == 1 ? r->slot : -1;
}

// S4 op g h, for a builtin op whose case for two ints is op_ii: (g x) op
// (h x), g x first, computed at once when both are ints.
struct S4IntBase : Funct {
    Value f, g, h;
    IntBinary op_ii;
    // The slots g and h read when they are variable reads, read here when
    // x arrives as they would read them; -1 for other functions.
    int g_slot, h_slot;
    PairKept pair;
    S4IntBase(Value a, Value b, Value c, IntBinary op)
        : f(std::move(a)), g(std::move(b)), h(std::move(c)), op_ii(op), g_slot(slot_read_by(g)), h_slot(slot_read_by(h)) {}
    [[gnu::always_inline]] static Value operand(int slot, const Value& u, const Value& x) {
        if (slot >= 0) return Environnement::var_env[static_cast<size_t>(slot)];
        return u.as_funct()->call(x);
    }
    // g x and h x are this call's alone: op may take them over.
    [[gnu::noinline]] Value other(Value* xs) { return pair.owned(f.as_funct(), xs); }
};

template <IntOp K>
struct S4Int final : S4IntBase {
    using S4IntBase::S4IntBase;
    [[gnu::flatten]] Value call(const Value& x) override {
        guard_inlined();
        Value xs[2] = {g.as_funct()->call(x), h.as_funct()->call(x)};
        if (xs[0].is_int() && xs[1].is_int()) [[likely]]
            return Scalar::int_case<K>(op_ii, xs[0].as_int(), xs[1].as_int());
        return other(xs);
    }
    Value call_owned(Value&& x) override { return call(x); }
};

// The same when g or h reads a variable.
template <IntOp K>
struct S4IntReads final : S4IntBase {
    using S4IntBase::S4IntBase;
    [[gnu::flatten]] Value call(const Value& x) override {
        guard_inlined();
        Value xs[2] = {operand(g_slot, g, x), operand(h_slot, h, x)};
        if (xs[0].is_int() && xs[1].is_int()) [[likely]]
            return Scalar::int_case<K>(op_ii, xs[0].as_int(), xs[1].as_int());
        return other(xs);
    }
    Value call_owned(Value&& x) override { return call(x); }
};

// A product node: S4Int or S4IntReads of a builtin whose case for two ints
// multiplies.
bool product_node(const Value& g) {
    const std::type_info& t = typeid(*g.as_funct());
    return t == typeid(S4Int<IntOp::Mul>) || t == typeid(S4IntReads<IntOp::Mul>);
}
using Product = S4IntBase;

// S4 add (S4 mul a p) (S4 mul b q): the products' operands are read as the
// three nodes would read them, in the same order; a product of an int by a
// value that sum_of_products may serve waits for the other one, so that
// the sum of two of them is made at once.  Those products cannot fail and
// have no effect, so computing one later changes nothing.
// The int that a product's first operand gives when it is (v op n) or
// (v op n) op' n' for a variable v that holds an int and constants n, n'
// (the nodes CSlotInt and CBInt over it), computed in place: those nodes
// read the variable and nothing else, so the value is the one they would
// give.  Any other operand, or a variable that holds no int, is called.
struct IntOperand : SlotInt {
    static bool computed(IntBinary f, const Value& n, IntOp& op, int32_t& k) {
        if (!f || !n.is_int()) return false;
        op = Scalar::int_op(f);
        k = n.as_int();
        switch (op) {
            case IntOp::Add:
            case IntOp::Sub:
            case IntOp::Mul: return true;
            // A divisor of zero is the builtin's to answer.
            case IntOp::Div:
            case IntOp::Mod: return k != 0;
            default: return false;
        }
    }
    static bool slot_op(Funct* u, IntOperand& o, int i) {
        const auto* c = dynamic_cast<const CSlotIntBase*>(u);
        if (!c || !computed(c->op_ii, c->a, o.ops[i], o.ns[i])) return false;
        o.slot = c->slot;
        return true;
    }
    explicit IntOperand(const Value& u) {
        if (!u.is_funct()) return;
        IntOperand o(nullptr);
        if (slot_op(u.as_funct(), o, 0)) {
            *this = o;
            return;
        }
        const auto* b = dynamic_cast<const CBIntBase*>(u.as_funct());
        if (b && b->g.is_funct() && slot_op(b->g.as_funct(), o, 0) && computed(b->op_ii, b->a, o.ops[1], o.ns[1]))
            *this = o;
    }
    explicit IntOperand(std::nullptr_t) {}
    [[gnu::always_inline]] Value operator()(const Value& u, const Value& x) const {
        if (slot >= 0) {
            const Value& v = Environnement::var_env[static_cast<size_t>(slot)];
            if (v.is_int()) [[likely]]
                return Value::of_int(of(v.as_int()));
        }
        return u.as_funct()->call(x);
    }
};

struct S4SumOfProducts final : Funct {
    Value f, g, h;
    IntBinary op_ii;
    PairKept pair;
    // The first operands of the two products, when they are such ints.
    IntOperand ints[2];
    S4SumOfProducts(Value a, Value b, Value c, IntBinary op)
        : f(std::move(a)),
          g(std::move(b)),
          h(std::move(c)),
          op_ii(op),
          ints{IntOperand(left().g_slot < 0 ? left().g : Value()), IntOperand(right().g_slot < 0 ? right().g : Value())} {}
    // The first operand of product i at x, read as it reads it.
    [[gnu::always_inline]] Value first_operand(int i, const Product& p, const Value& x) const {
        if (ints[i].slot >= 0) return ints[i](p.g, x);
        return Product::operand(p.g_slot, p.g, x);
    }
    // Whether the product of operands xs waits for the other one.
    [[gnu::always_inline]] static bool waits(const Value* xs) {
        return xs[0].is_int() && xs[1].kind() == Kind::Posgbf;
    }
    // The product of operands xs that does not wait.
    static Value product(Product& n, Value* xs) {
        if (xs[0].is_int() && xs[1].is_int())
            return Scalar::int_case<IntOp::Mul>(n.op_ii, xs[0].as_int(), xs[1].as_int());
        return n.other(xs);
    }
    Product& left() const { return *static_cast<Product*>(g.as_funct()); }
    Product& right() const { return *static_cast<Product*>(h.as_funct()); }
    // The sum at x; when both products wait, what first(lx, rx, out) finds
    // (true, with out) is answered instead, before the sum is tried.
    template <class First>
    [[gnu::always_inline]] Value sum_at(const Value& x, First&& first) {
        guard_inlined();
        Product& l = left();
        Product& r = right();
        Value lx[2] = {first_operand(0, l, x), Product::operand(l.h_slot, l.h, x)};
        if (waits(lx)) [[likely]] {
            Value rx[2] = {first_operand(1, r, x), Product::operand(r.h_slot, r.h, x)};
            if (waits(rx)) [[likely]] {
                Value out;
                if (first(lx, rx, out)) return out;
                if (sum_of_products.sum(lx[0].as_int(), lx[1], rx[0].as_int(), rx[1], out)) return out;
            }
            return rest(r, lx, rx, true);
        }
        Value made = product(l, lx);
        Value rx[2] = {first_operand(1, r, x), Product::operand(r.h_slot, r.h, x)};
        return rest(r, &made, rx, false);
    }
    [[gnu::flatten]] Value call(const Value& x) override {
        return sum_at(x, [](const Value*, const Value*, Value&) { return false; });
    }
    // From the right product on, the left one made (in ls) or waiting (its
    // operands in ls).
    [[gnu::noinline]] Value rest(Product& r, Value* ls, Value* rx, bool left_waits) {
        Value xs[2];
        if (!left_waits) xs[0] = std::move(ls[0]);
        const bool right_waits = waits(rx);
        if (!right_waits) xs[1] = product(r, rx);
        if (left_waits) xs[0] = left().other(ls);
        if (right_waits) xs[1] = r.other(rx);
        if (xs[0].is_int() && xs[1].is_int()) return Scalar::int_case<IntOp::Add>(op_ii, xs[0].as_int(), xs[1].as_int());
        return pair.owned(f.as_funct(), xs);
    }
    Value call_owned(Value&& x) override { return call(x); }

    // Whether every operand is a variable, or an int computed from one: no
    // operand calls anything, so they may be read in place, at any moment
    // before the sum's own reads, and read again when they serve nothing.
    bool reads_in_place() const {
        return (ints[0].slot >= 0 || left().g_slot >= 0) && left().h_slot >= 0 &&
               (ints[1].slot >= 0 || right().g_slot >= 0) && right().h_slot >= 0;
    }
};

bool sum_of_products_node(const Value& f, IntBinary op, const Value& g, const Value& h) {
    if (Scalar::int_op(op) != IntOp::Add || !sum_of_products.accepts) return false;
    if (!product_node(g) || !product_node(h)) return false;
    return sum_of_products.accepts(f, static_cast<Product*>(g.as_funct())->f) &&
           sum_of_products.accepts(f, static_cast<Product*>(h.as_funct())->f);
}

Value make_s4_3(const Value& f, const Value& g, const Value& h) {
    if (IntBinary op = f.as_funct()->on_two_ints()) {
        if (sum_of_products_node(f, op, g, h)) return Value::funct(new S4SumOfProducts(f, g, h, op));
        if (slot_read_by(g) >= 0 || slot_read_by(h) >= 0) return make_by_op<S4IntReads>(op, f, g, h);
        return make_by_op<S4Int>(op, f, g, h);
    }
    return Value::funct(new S4_3(f, g, h));
}

struct S4_2 final : Funct {
    Value f, g;
    S4_2(Value a, Value b) : f(std::move(a)), g(std::move(b)) {}
    Value call(const Value& h) override {
        need_funct(h);
        return make_s4_3(f, g, h);
    }
    int arity() const override { return 2; }
    Value call_full(const Value* a) override {
        Funct* h = need_funct(a[0]);
        return s4_apply(f.as_funct(), g.as_funct(), h, a[1]);
    }
    bool inert_on(const Value& h) const override { return h.is_funct(); }
};

struct S4_1 final : Funct {
    Value f;
    explicit S4_1(Value a) : f(std::move(a)) {}
    Value call(const Value& g) override {
        need_funct(g);
        return Value::funct(new S4_2(f, g));
    }
    bool inert_on(const Value& g) const override { return g.is_funct(); }
};

struct S4_0 final : Funct {
    Value call(const Value& f) override {
        need_funct(f);
        return Value::funct(new S4_1(f));
    }
    Value call_then(const Value& f, const Value& g) override {
        need_funct(f);
        need_funct(g);
        return Value::funct(new S4_2(f, g));
    }
    bool inert_on(const Value& f) const override { return f.is_funct(); }
};

// ------------------------------------------------------------------ IF
// IF c t e x = t x when c x is true, else e x

struct IF3 final : Funct {
    Value c, t, e;
    IF3(Value a, Value b, Value d) : c(std::move(a)), t(std::move(b)), e(std::move(d)) {}
    Value call(const Value& x) override {
        guard_inlined();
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
    bool inert_on(const Value& e) const override { return e.is_funct(); }
};

struct IF1 final : Funct {
    Value c;
    explicit IF1(Value a) : c(std::move(a)) {}
    Value call(const Value& t) override {
        need_funct(t);
        return Value::funct(new IF2(c, t));
    }
    bool inert_on(const Value& t) const override { return t.is_funct(); }
};

struct IF0 final : Funct {
    Value call(const Value& c) override {
        need_funct(c);
        return Value::funct(new IF1(c));
    }
    bool inert_on(const Value& c) const override { return c.is_funct(); }
};

// ---------------------------------------------------------------- S4_S
// S4_S f g x y = (f x y) (g x y); on x: f x then g x, both functions;
// on y: (f x) y, which must be a function, then (g x) y.

struct S4_S3 final : Funct {
    Value fx, gx;
    S4_S3(Value a, Value b) : fx(std::move(a)), gx(std::move(b)) {}
    Value call(const Value& y) override {
        guard_inlined();
        return fx.as_funct()->call_with(y, gx.as_funct());
    }
};

struct S4_S2 final : Funct {
    Value f, g;
    S4_S2(Value a, Value b) : f(std::move(a)), g(std::move(b)) {}
    Value call(const Value& x) override {
        guard_inlined();
        Value fx = f.as_funct()->call(x);
        need_funct(fx);
        Value gx = g.as_funct()->call(x);
        need_funct(gx);
        return Value::funct(new S4_S3(std::move(fx), std::move(gx)));
    }
    // Both arguments at hand (a function of two arguments written \x, y.
    // ... often compiles to S4_S): when f x is inert, f takes x and y at
    // once after g x, and neither f x nor S4_S f g x is built.
    Value call_then(const Value& x, const Value& y) override {
        Funct* fn = f.as_funct();
        if (!fn->inert_on(x)) return Funct::call_then(x, y);
        guard_inlined();
        Value gx = g.as_funct()->call(x);
        Funct* gf = need_funct(gx);
        Value fxy = fn->call_then(x, y);
        Funct* k = need_funct(fxy);
        Value gxy = gf->call(y);
        return k->call(gxy);
    }
    bool inert_on(const Value& x) const override { return f.as_funct()->inert_on(x) && g.as_funct()->inert_on(x); }
};

struct S4_S1 final : Funct {
    Value f;
    explicit S4_S1(Value a) : f(std::move(a)) {}
    Value call(const Value& g) override {
        need_funct(g);
        return Value::funct(new S4_S2(f, g));
    }
    bool inert_on(const Value& g) const override { return g.is_funct(); }
};

struct S4_S0 final : Funct {
    Value call(const Value& f) override {
        need_funct(f);
        return Value::funct(new S4_S1(f));
    }
    bool inert_on(const Value& f) const override { return f.is_funct(); }
};

// ----------------------------------------------------------------- B_K
// B_K f g x = f g; x is ignored

struct B_K2 final : Funct {
    Value f, g;
    B_K2(Value a, Value b) : f(std::move(a)), g(std::move(b)) {}
    Value call(const Value&) override {
        guard_inlined();
        return f.as_funct()->call(g);
    }
    bool inert_prefix(int k) const override { return k == 0 || f.as_funct()->inert_prefix(k); }
    // f applied to g and to the arguments after the first.
    Value apply_n(const Value* xs, int n) override {
        guard_inlined();
        if (n <= 1) return f.as_funct()->call(g);
        ArgBuffer a(static_cast<size_t>(n));
        a[0] = g;
        for (int i = 1; i < n; ++i) a[i] = xs[i];
        return f.as_funct()->apply_n(a.data(), n);
    }
};

struct B_K1 final : Funct {
    Value f;
    Projection p;
    explicit B_K1(Value a) : f(std::move(a)) {
        Projection q = projection_of(f);
        if (q.n > 0 && q.n < 100) p = {static_cast<int8_t>(q.n + 1), static_cast<int8_t>(q.j == 0 ? 0 : q.j + 1)};
    }
    Value call(const Value& g) override { return Value::funct(new B_K2(f, g)); }
    int arity() const override { return 2; }
    Value call_full(const Value* a) override {
        guard_inlined();
        return f.as_funct()->call(a[0]);
    }
    bool inert_on(const Value&) const override { return true; }
    bool inert_prefix(int k) const override { return k <= 1 || f.as_funct()->inert_prefix(k - 1); }
    // f applied to the first argument and to those after the second.
    Value apply_n(const Value* xs, int n) override {
        if (n == p.n) return xs[p.j];
        if (n == 1) return call(xs[0]);
        guard_inlined();
        if (n == 2) return f.as_funct()->call(xs[0]);
        ArgBuffer a(static_cast<size_t>(n - 1));
        a[0] = xs[0];
        for (int i = 2; i < n; ++i) a[i - 1] = xs[i];
        return f.as_funct()->apply_n(a.data(), n - 1);
    }
    // The same for arguments given up: those f gets are given up to it.
    Value call_full_owned(Value* a) override {
        guard_inlined();
        return f.as_funct()->call_owned(std::move(a[0]));
    }
    Value apply_n_owned(Value* xs, int n) override {
        if (n == p.n) return std::move(xs[p.j]);
        if (n == 1) return call(xs[0]);
        guard_inlined();
        if (n == 2) return f.as_funct()->call_owned(std::move(xs[0]));
        ArgBuffer a(static_cast<size_t>(n - 1));
        a[0] = std::move(xs[0]);
        for (int i = 2; i < n; ++i) a[i - 1] = std::move(xs[i]);
        return f.as_funct()->apply_n_owned(a.data(), n - 1);
    }
};

struct B_K0 final : Funct {
    Value call(const Value& f) override {
        need_funct(f);
        return Value::funct(new B_K1(f));
    }
    bool inert_on(const Value& f) const override { return f.is_funct(); }
};

// Whether applying f to a function, then to k - 1 more arguments, is
// unobservable, each result a function: inert_prefix(k), but for the
// combinators given fewer than their arguments, which only check that the
// first is a function.
bool inert_after_funct(Funct* f, int k) {
    const std::type_info& t = typeid(*f);
    if (t == typeid(B1) || t == typeid(S1) || t == typeid(B0) || t == typeid(S0) || t == typeid(I0)) return k <= 1;
    if (t == typeid(B_K0) || t == typeid(C0) || t == typeid(K0)) return k <= 2;
    return f->inert_prefix(k);
}

// B f g is inert on what g, inert itself, makes a function of and f takes
// unobservably.
bool B2::inert_prefix(int k) const {
    return k == 0 || (g.as_funct()->inert_prefix(1) && inert_after_funct(f.as_funct(), k));
}

Value call_given(Value&& g, const Value& x) {
    Funct* fn = g.as_funct();
    if (g.object()->rc != 1 || typeid(*fn) != typeid(C2)) return fn->call(x);
    auto* c = static_cast<C2*>(fn);
    guard_inlined();
    if (c->f2) {
        Value args[2] = {x, std::move(c->a)};
        return c->f.as_funct()->call_full_owned(args);
    }
    return c->f.as_funct()->call_then_owned(x, std::move(c->a));
}

Projection projection_of(const Value& f) {
    if (!f.is_funct()) return {};
    Funct* g = f.as_funct();
    if (typeid(*g) == typeid(I0)) return {1, 0};
    if (typeid(*g) == typeid(K0)) return {2, 0};
    if (typeid(*g) == typeid(K1)) return static_cast<K1*>(g)->p;
    if (typeid(*g) == typeid(B_K1)) return static_cast<B_K1*>(g)->p;
    return {};
}

}  // namespace

Reader::Reader(const Value& f, int n) : n_(n), f_(f.as_funct()) {
    Funct* g = f_;
    Projection q = projection_of(f);
    if (q.n == n) {
        kind_ = Kind::Arg, index_ = q.j;
        return;
    }
    if (typeid(*g) == typeid(B_K2)) {
        // f given the held g and the arguments after the first: one of
        // them when f answers one.
        const auto* b = static_cast<const B_K2*>(g);
        Projection r = projection_of(b->f);
        if (r.n != n) return;
        if (r.j == 0)
            kind_ = Kind::Held, held_ = &b->g;
        else
            kind_ = Kind::Arg, index_ = r.j;
        return;
    }
    if (typeid(*g) != typeid(K1)) return;
    const auto* k = static_cast<const K1*>(g);
    if (n <= k->depth) {
        const K1* at = k;
        for (int i = 1; i < n; ++i) at = static_cast<const K1*>(at->x.as_funct());
        kind_ = Kind::Held, held_ = &at->x;
        return;
    }
    if (!k->inner->is_funct()) return;
    f_ = k->inner->as_funct();
    index_ = static_cast<int8_t>(k->depth);
    kind_ = n - k->depth == 1 ? Kind::One : Kind::Apply;
}

bool slot_op_int(Funct* f, int slot, IntBinary& op, int32_t& n) {
    if (!made_by_op<CSlotInt>(f)) return false;
    const auto* c = static_cast<const CSlotIntBase*>(f);
    if (c->slot != slot) return false;
    op = c->op_ii;
    n = c->a.as_int();
    return true;
}

bool slot_op_int_at(Funct* f, int& slot, IntBinary& op, int32_t& n) {
    if (!made_by_op<CSlotInt>(f)) return false;
    slot = static_cast<const CSlotIntBase*>(f)->slot;
    return slot_op_int(f, slot, op, n);
}

bool slot_op_any(Funct* f, int slot, Value& op, Value& h) {
    if (!made_by_op<S4IntReads>(f)) return false;
    const auto* n = static_cast<const S4IntBase*>(f);
    if (n->g_slot != slot) return false;
    op = n->f, h = n->h;
    return true;
}

namespace {

// held_slot_op, held_front_slot_op and binary_op for the shapes that a node
// of more arguments given all but its last builds, whatever g and h:
// S (S (K op) g) h, or S4_S (S (K op) g) h given its first argument.
bool held_op(Funct* f, Value& op, Value& g, Value& h, const Value*& a) {
    const Value* sg;  // S (K op) g
    if (typeid(*f) == typeid(S2)) {
        auto* s = static_cast<S2*>(f);
        sg = &s->f;
        h = s->g;
    } else if (typeid(*f) == typeid(S4_S3)) {
        auto* s = static_cast<S4_S3*>(f);
        sg = &s->fx;
        h = s->gx;
    } else {
        return false;
    }
    Funct* inner = sg->as_funct();
    if (typeid(*inner) != typeid(S2)) return false;
    auto* s = static_cast<S2*>(inner);
    Funct* k = s->f.as_funct();
    if (typeid(*k) != typeid(K1)) return false;
    const Value& o = static_cast<K1*>(k)->x;
    if (!o.is_funct() || !o.as_funct()->inert_prefix(1)) return false;
    op = o;
    g = s->g;
    a = typeid(*h.as_funct()) == typeid(K1) ? &static_cast<K1*>(h.as_funct())->x : nullptr;
    return true;
}

}  // namespace

bool front_slot_op(Funct* f, int slot, Value& op, Value& g) {
    if (!made_by_op<S4IntReads>(f)) return false;
    const auto* n = static_cast<const S4IntBase*>(f);
    if (n->h_slot != slot || n->g_slot == slot) return false;
    op = n->f, g = n->g;
    return true;
}

bool held_front_slot_op(Funct* f, int& slot, Value& op, Value& g) {
    Value h;
    const Value* a;
    if (!held_op(f, op, g, h, a)) return false;
    slot = slot_read_by(h);
    return slot >= 0 && slot_read_by(g) != slot;
}

bool held_slot_op(Funct* f, int& slot, Value& op, Value& h, const Value*& a) {
    Value g;
    // A node of two arguments builds S only with K a; its callers serve
    // that node.
    if (!held_op(f, op, g, h, a) || (typeid(*f) == typeid(S2) && !a)) return false;
    slot = slot_read_by(g);
    return slot >= 0;
}

bool binary_op(Funct* f, Value& op, Value& g, Value& h, Value& a) {
    const Value* k = nullptr;
    if (c_of_b(f, op, g, a)) {
        h = Value();
        return op.as_funct()->inert_prefix(1);
    }
    if (made_by_op<S4Int>(f) || made_by_op<S4IntReads>(f)) {
        auto* n = static_cast<S4IntBase*>(f);
        op = n->f, g = n->g, h = n->h;
    } else if (typeid(*f) == typeid(S4_3)) {
        auto* n = static_cast<S4_3*>(f);
        op = n->f, g = n->g, h = n->h;
    } else if (!held_op(f, op, g, h, k)) {
        return false;
    }
    if (k || typeid(*h.as_funct()) == typeid(K1)) {
        a = k ? *k : static_cast<K1*>(h.as_funct())->x;
        h = Value();
    }
    return op.as_funct()->inert_prefix(1);
}

bool front_const_op(Funct* f, Value& op, Value& a, Value& g) {
    const Value* p;  // op a
    if (typeid(*f) == typeid(B2)) {
        p = &static_cast<B2*>(f)->f, g = static_cast<B2*>(f)->g;
    } else if (typeid(*f) == typeid(BIntG)) {
        p = &static_cast<BIntG*>(f)->f, g = static_cast<BIntG*>(f)->g;
    } else if (typeid(*f) == typeid(S2) && typeid(*static_cast<S2*>(f)->f.as_funct()) == typeid(K1)) {
        p = &static_cast<K1*>(static_cast<S2*>(f)->f.as_funct())->x, g = static_cast<S2*>(f)->g;
    } else {
        return false;
    }
    if (!p->is_funct()) return false;
    const Value* held = p->as_funct()->held_first(op);
    if (!held) return false;
    a = *held;
    return true;
}

bool arg_op_int(Funct* f, IntCase& op, int32_t& n) {
    if (!made_by_op<C2Int>(f)) return false;
    const auto* c = static_cast<const C2IntBase*>(f);
    op = IntCase(c->op_ii);
    n = c->a.as_int();
    return true;
}

[[gnu::cold]] bool built_by(Funct* f, Built& out) {
    const std::type_info& t = typeid(*f);
    auto set = [&](Comb c, std::initializer_list<const Value*> args) {
        out.comb = c;
        out.n = 0;
        for (const Value* a : args) out.args[out.n++] = a;
        return true;
    };
    if (t == typeid(I0)) return set(Comb::I, {});
    if (t == typeid(K0)) return set(Comb::K, {});
    if (t == typeid(K1)) return set(Comb::K, {&static_cast<K1*>(f)->x});
    if (t == typeid(B0)) return set(Comb::B, {});
    if (t == typeid(B1)) return set(Comb::B, {&static_cast<B1*>(f)->f});
    if (t == typeid(B2)) return set(Comb::B, {&static_cast<B2*>(f)->f, &static_cast<B2*>(f)->g});
    if (t == typeid(C0)) return set(Comb::C, {});
    if (t == typeid(C1)) return set(Comb::C, {&static_cast<C1*>(f)->f});
    if (t == typeid(C2)) return set(Comb::C, {&static_cast<C2*>(f)->f, &static_cast<C2*>(f)->a});
    if (t == typeid(CI2)) return set(Comb::C, {&values[static_cast<int>(Comb::I)], &static_cast<CI2*>(f)->a});
    if (t == typeid(S0)) return set(Comb::S, {});
    if (t == typeid(S1)) return set(Comb::S, {&static_cast<S1*>(f)->f});
    if (t == typeid(S2)) return set(Comb::S, {&static_cast<S2*>(f)->f, &static_cast<S2*>(f)->g});
    if (t == typeid(S4_0)) return set(Comb::S4, {});
    if (t == typeid(S4_1)) return set(Comb::S4, {&static_cast<S4_1*>(f)->f});
    if (t == typeid(S4_2)) return set(Comb::S4, {&static_cast<S4_2*>(f)->f, &static_cast<S4_2*>(f)->g});
    if (t == typeid(S4_3)) {
        auto* n = static_cast<S4_3*>(f);
        return set(Comb::S4, {&n->f, &n->g, &n->h});
    }
    if (t == typeid(S4_S0)) return set(Comb::S4_S, {});
    if (t == typeid(S4_S1)) return set(Comb::S4_S, {&static_cast<S4_S1*>(f)->f});
    if (t == typeid(S4_S2)) return set(Comb::S4_S, {&static_cast<S4_S2*>(f)->f, &static_cast<S4_S2*>(f)->g});
    if (t == typeid(S4_S3)) return set(Comb::S, {&static_cast<S4_S3*>(f)->fx, &static_cast<S4_S3*>(f)->gx});
    if (t == typeid(B_K0)) return set(Comb::B_K, {});
    if (t == typeid(B_K1)) return set(Comb::B_K, {&static_cast<B_K1*>(f)->f});
    if (t == typeid(B_K2)) return set(Comb::B_K, {&static_cast<B_K2*>(f)->f, &static_cast<B_K2*>(f)->g});
    return false;
}

bool int_node(Funct* f, IntCase& op, int32_t& n, Funct*& g) {
    if (made_by_op<C2Int>(f)) {
        const auto* c = static_cast<const C2IntBase*>(f);
        op = IntCase(c->op_ii), n = c->a.as_int(), g = nullptr;
        return true;
    }
    if (made_by_op<CBInt>(f)) {
        const auto* c = static_cast<const CBIntBase*>(f);
        op = IntCase(c->op_ii), n = c->a.as_int(), g = c->g.as_funct();
        return true;
    }
    return false;
}

Value int_node_other(Funct* f, Value&& v) {
    if (made_by_op<C2Int>(f)) return static_cast<C2IntBase*>(f)->other(v);
    return static_cast<CBIntBase*>(f)->other(std::move(v));
}

bool c_of_b(Funct* f, Value& op, Value& g, Value& a) {
    if (made_by_op<CSlotInt>(f)) {
        auto* n = static_cast<CSlotIntBase*>(f);
        op = n->f, g = n->g, a = n->a;
        return true;
    }
    if (made_by_op<CBInt>(f)) {
        auto* n = static_cast<CBIntBase*>(f);
        op = n->f, g = n->g, a = n->a;
        return true;
    }
    if (typeid(*f) != typeid(C2)) return false;
    auto* n = static_cast<C2*>(f);
    Funct* b = n->f.as_funct();
    if (typeid(*b) != typeid(B2)) return false;
    op = static_cast<B2*>(b)->f, g = static_cast<B2*>(b)->g, a = n->a;
    return true;
}

namespace {

Value permanent(Funct* f) {
    f->make_immortal();
    return Value::funct(f);
}

}  // namespace

SumOfProducts sum_of_products;

AtSum::AtSum(const Value& u) {
    if (sum_of_products.at && u.is_funct() && typeid(*u.as_funct()) == typeid(S4SumOfProducts)) {
        sum_ = u.as_funct();
        const auto* s = static_cast<const S4SumOfProducts*>(sum_);
        if (!s->reads_in_place()) return;
        in_place_ = true;
        const Product* ps[2] = {&s->left(), &s->right()};
        for (int i = 0; i < 2; ++i) {
            if (s->ints[i].slot >= 0) ints_[i] = s->ints[i];
            else ints_[i].slot = ps[i]->g_slot;
            positions_[i] = ps[i]->h_slot;
        }
    }
}

bool AtSum::learn(const Value& fn) {
    if (taker_.is_funct() || !fn.is_funct() || !sum_of_products.takes(fn)) return false;
    taker_ = fn;
    return true;
}

// fn c (m p + k q): the operands in the order the sum reads them, then
// fn's answer from the kind's module, or the sum made and given to fn as
// the application would.
[[gnu::flatten]] Value AtSum::run(Funct* sum, Funct* fn, const Value& c, const Value& x, void (*done)(void*),
                                   void* state) {
    bool found = false;
    Value a = static_cast<S4SumOfProducts*>(sum)->sum_at(x, [&](const Value* l, const Value* r, Value& out) {
        const Value* v = sum_of_products.at(c, l[0].as_int(), l[1], r[0].as_int(), r[1]);
        if (!v) return false;
        out = *v;
        return found = true;
    });
    done(state);
    if (found) return a;
    return fn->call_then_owned(c, std::move(a));
}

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

Value apply_content(const Value& content, const Value* a, size_t n) {
    if (n == 1) return apply_at(content, a[0], "gcode:apply:2");
    Value f = to_fn(content, n == 2 ? "gcode:apply:1" : "gcode:apply:4");
    Funct* fn = f.as_funct();
    if (fn->arity() == static_cast<int>(n)) return fn->call_full(a);
    Value r = fn->call(a[0]);
    for (size_t i = 1; i < n; ++i) r = apply_at(r, a[i], n == 2 ? "gcode:apply:3" : "iterapp");
    return r;
}

Value apply_content_owned(const Value& content, Value* a, size_t n) {
    if (n == 1) return apply_at_owned(content, std::move(a[0]), "gcode:apply:2");
    Value f = to_fn(content, n == 2 ? "gcode:apply:1" : "gcode:apply:4");
    Funct* fn = f.as_funct();
    if (fn->arity() == static_cast<int>(n)) return fn->call_full_owned(a);
    Value r = fn->call_owned(std::move(a[0]));
    // What the first argument gives may take all the others at once.
    if (n > 2 && r.is_funct() && r.as_funct()->arity() == static_cast<int>(n - 1))
        return r.as_funct()->call_full_owned(a + 1);
    for (size_t i = 1; i < n; ++i) r = apply_at_owned(r, std::move(a[i]), n == 2 ? "gcode:apply:3" : "iterapp");
    return r;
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
