#include "vm/direct_code.h"

#include "core/environnement.h"
#include "vm/kombinator.h"

namespace Direct_code {

namespace {

using Kombinator::apply_read_content;
using Kombinator::truth;

[[gnu::always_inline]] inline void guard() { Kombinator::guard_inlined(); }
// Read into a local value: the call that follows may assign the slot.
inline Value read_slot(int s) { return Environnement::var_env[static_cast<size_t>(s)]; }
inline void drop(Value* xs, int n) {
    for (int i = 0; i < n; ++i) xs[i] = Value();
}

// The arguments from `from` on, gathered where a function applied to them
// needs them side by side.
struct Gathered {
    Kombinator::ArgBuffer buffer;
    Gathered(const ArgsAt& a, int from, int level) : buffer(static_cast<size_t>(level - from)) {
        for (int j = from; j < level; ++j) buffer[static_cast<size_t>(j - from)] = a[j];
    }
};

Value run_direct_calls(const Direct& d, const ArgsAt& a);

// run_direct for a part of a call: the reads in place, the kinds that make
// calls without going through run_direct's own dispatch.
inline Value run_part(const Direct& d, const ArgsAt& a) {
    switch (d.kind) {
        case Direct::Kind::Arg: return a[d.index];
        case Direct::Kind::Held: return *d.held;
        case Direct::Kind::IntOp:
        case Direct::Kind::If: return run_direct(d, a);
        default: return run_direct_calls(d, a);
    }
}

// The arguments d reads, bit j for argument j; all bits for a level past
// them.
uint64_t reads_of(const Direct& d) {
    if (d.level > 63) return ~uint64_t{0};
    auto below = [](int j) { return (uint64_t{1} << j) - 1; };
    switch (d.kind) {
        case Direct::Kind::Arg:
        case Direct::Kind::One: return uint64_t{1} << d.index;
        case Direct::Kind::Held: return 0;
        case Direct::Kind::Apply: return below(d.level) & ~below(d.index);
        case Direct::Kind::IntOp: return reads_of(d.parts[0]);
        case Direct::Kind::Call:
        case Direct::Kind::If: break;
    }
    uint64_t r = 0;
    for (const Direct& p : d.parts) r |= reads_of(p);
    return r;
}

// A part p of a call whose given arguments (own) are its own when no other
// part reads them: computed with those taken over, the others copied (the
// call drops them once its last part is computed).
[[gnu::noinline]] Value run_part_taking(const Direct& p, const ArgsAt& a, Value* own) {
    auto value = [&](int j) {
        if (j >= a.h && (p.sole >> j & 1)) return std::move(own[j - a.h]);
        return Value(a[j]);
    };
    switch (p.kind) {
        case Direct::Kind::Arg: return value(p.index);
        case Direct::Kind::One: return p.f->call_owned(value(p.index));
        case Direct::Kind::Apply: {
            const int n = p.level - p.index;
            Kombinator::ArgBuffer xs(static_cast<size_t>(n));
            for (int j = p.index; j < p.level; ++j) xs[static_cast<size_t>(j - p.index)] = value(j);
            return p.f->apply_n_owned(xs.data(), n);
        }
        case Direct::Kind::Call:
        case Direct::Kind::If: {
            Kombinator::ArgBuffer xs(static_cast<size_t>(p.level));
            for (int j = 0; j < p.level; ++j) xs[static_cast<size_t>(j)] = value(j);
            return run_direct_owned(p, ArgsAt{nullptr, 0, xs.data()}, xs.data());
        }
        default: return run_part(p, a);
    }
}

// run_part for a part of a call whose arguments are given up.
inline Value run_part_given(const Direct& p, const ArgsAt& a, Value* own) {
    if (p.sole >> a.h) return run_part_taking(p, a, own);
    return run_part(p, a);
}

// call_two of two arguments read where they are, when the builtin and
// kinds are the ones last seen and its case only reads its arguments: the
// case reads them in place, without the copies.  False, r untouched, for
// anything else.
[[gnu::always_inline]] inline bool borrowed_two(const Direct& d, const ArgsAt& a, Value& r) {
    const Direct& p0 = d.parts[0];
    const Direct& p1 = d.parts[1];
    if (p0.kind != Direct::Kind::Arg || p1.kind != Direct::Kind::Arg || d.pair.run.owned || !d.pair.run.act)
        return false;
    const Value& content = Environnement::var_env[static_cast<size_t>(d.slot)];
    if (!content.is_funct() || content.as_funct() != d.pair.fn.get()) return false;
    const Value& x0 = a[p0.index];
    const Value& x1 = a[p1.index];
    if (x0.kind() != d.pair.k0 || x1.kind() != d.pair.k1) return false;
    const Value* ptrs[2] = {&x0, &x1};
    r = d.pair.run.act(ptrs, nullptr);
    return true;
}

[[gnu::noinline]] Value one_learnt(PairSeen& seen, Funct* fn, Value& x) {
    const PairCase c = fn->on_one(x.kind());
    seen = PairSeen{Rc<Funct>(fn), x.kind(), ::Kind::Undef, c};
    if (!c) return fn->call_owned(std::move(x));
    return c(&x);
}

// (content of slot) arg(0), as apply_read_content does it, through the
// case last seen (PairSeen, k0 its kind) when the slot still holds that
// builtin and the argument is of that kind.
template <class Arg, class Done>
[[gnu::always_inline]] inline Value call_one(PairSeen& seen, int slot, Arg&& arg, Done&& done) {
    const Value& at = Environnement::var_env[static_cast<size_t>(slot)];
    if (at.is_funct() && at.as_funct() == seen.fn.get() && seen.run) [[likely]] {
        // Held: the argument may assign the slot, or call this site again,
        // which may learn another kind.
        Rc<Funct> fn = seen.fn;
        const ::Kind k = seen.k0;
        const PairCase run = seen.run;
        Value x = arg(0);
        done();
        if (x.kind() == k) [[likely]]
            return run(&x);
        return one_learnt(seen, fn.get(), x);
    }
    Value f = Kombinator::to_fn(at, "gcode:apply:5");
    Value x = arg(0);
    done();
    if (f.as_funct() != seen.fn.get() || x.kind() != seen.k0) [[unlikely]]
        return one_learnt(seen, f.as_funct(), x);
    return f.as_funct()->call_owned(std::move(x));
}

// The comparisons K of two ints, and the operations K that give an int
// without calling their case (a divisor of zero aside).
constexpr bool compares(Scalar::IntOp k) {
    using Scalar::IntOp;
    return k == IntOp::Lt || k == IntOp::Gt || k == IntOp::Leq || k == IntOp::Geq || k == IntOp::Eq || k == IntOp::Neq;
}
constexpr bool computes(Scalar::IntOp k) {
    using Scalar::IntOp;
    return k == IntOp::Add || k == IntOp::Sub || k == IntOp::Mul || k == IntOp::Div || k == IntOp::Mod;
}

template <Scalar::IntOp K>
[[gnu::always_inline]] inline bool compare(int32_t a, int32_t b) {
    using Scalar::IntOp;
    if constexpr (K == IntOp::Lt) return a < b;
    else if constexpr (K == IntOp::Gt) return a > b;
    else if constexpr (K == IntOp::Leq) return a <= b;
    else if constexpr (K == IntOp::Geq) return a >= b;
    else if constexpr (K == IntOp::Eq) return a == b;
    else return a != b;
}

// int_case<K>(f, a, b) for an operation K that computes it, b != 0 for a
// division.
template <Scalar::IntOp K>
[[gnu::always_inline]] inline int32_t compute(int32_t a, int32_t b) {
    using Scalar::IntOp;
    if constexpr (K == IntOp::Add) return Scalar::wrap31(int64_t{a} + b);
    else if constexpr (K == IntOp::Sub) return Scalar::wrap31(int64_t{a} - b);
    else if constexpr (K == IntOp::Mul) return Scalar::wrap31(int64_t{a} * b);
    else if constexpr (K == IntOp::Div) return Scalar::wrap31(a / b);
    else return a % b;
}

template <Scalar::IntOp K>
[[gnu::noinline]] Value run_int_of_arg(const Direct& d, const ArgsAt& a) {
    if (d.guarded) guard();
    const Value& x = a[d.parts[0].index];
    if (x.is_int()) [[likely]]
        return Scalar::int_case<K>(d.op.f, x.as_int(), d.n);
    return Kombinator::int_node_other(d.f, Value(x));
}

template <Scalar::IntOp K, bool OfArg>
Value run_int(const Direct& d, const ArgsAt& a) {
    const Direct& p = d.parts[0];
    if constexpr (OfArg) {
        // Without a frame of its own where it calls nothing.
        if constexpr (compares(K) || computes(K)) {
            const Value& x = a[p.index];
            const bool divides = K == Scalar::IntOp::Div || K == Scalar::IntOp::Mod;
            if (!d.guarded && x.is_int() && (!divides || d.n != 0)) [[likely]] {
                if constexpr (compares(K)) return Value::of_bool(compare<K>(x.as_int(), d.n));
                else return Value::of_int(compute<K>(x.as_int(), d.n));
            }
        }
        return run_int_of_arg<K>(d, a);
    } else {
        if (d.guarded) guard();
        Value v = p.kind == Direct::Kind::IntOp ? p.int_run(p, a) : run_direct(p, a);
        if (v.is_int()) [[likely]]
            return Scalar::int_case<K>(d.op.f, v.as_int(), d.n);
        return Kombinator::int_node_other(d.f, std::move(v));
    }
}

template <Scalar::IntOp K>
IntRun int_run_of(bool of_arg) {
    return of_arg ? &run_int<K, true> : &run_int<K, false>;
}

// truth(c.int_run(c, a)) for a comparison K: the operand v as c computes
// it, compared in place when it is an int.
template <Scalar::IntOp K, bool OfArg>
bool test_int(const Direct& c, const ArgsAt& a) {
    if (c.guarded) guard();
    if constexpr (OfArg) {
        const Value& x = a[c.parts[0].index];
        if (x.is_int()) [[likely]]
            return compare<K>(x.as_int(), c.n);
        return truth(Kombinator::int_node_other(c.f, Value(x)));
    } else {
        const Direct& p = c.parts[0];
        Value v = p.kind == Direct::Kind::IntOp ? p.int_run(p, a) : run_direct(p, a);
        if (v.is_int()) [[likely]]
            return compare<K>(v.as_int(), c.n);
        return truth(Kombinator::int_node_other(c.f, std::move(v)));
    }
}

// The same when c's operand is an operation K2 on an argument that gives an
// int: both computed in place for an int argument.  Nothing is called on
// that path, whose poll the conditional's own guard, just made, stands for.
template <Scalar::IntOp K, Scalar::IntOp K2>
bool test_int_of(const Direct& c, const ArgsAt& a) {
    const Direct& p = c.parts[0];
    const Value& x = a[p.parts[0].index];
    if (x.is_int()) [[likely]]
        return compare<K>(compute<K2>(x.as_int(), p.n), c.n);
    return test_int<K, false>(c, a);
}

template <Scalar::IntOp K>
Test test_of(const Direct& c) {
    using Scalar::IntOp;
    const Direct& p = c.parts[0];
    if (p.kind == Direct::Kind::Arg) return &test_int<K, true>;
    if (p.kind != Direct::Kind::IntOp || p.guarded || p.parts[0].kind != Direct::Kind::Arg) return &test_int<K, false>;
    const bool divides = p.op.op == IntOp::Div || p.op.op == IntOp::Mod;
    if (divides && p.n == 0) return &test_int<K, false>;
    switch (p.op.op) {
        case IntOp::Add: return &test_int_of<K, IntOp::Add>;
        case IntOp::Sub: return &test_int_of<K, IntOp::Sub>;
        case IntOp::Mul: return &test_int_of<K, IntOp::Mul>;
        case IntOp::Div: return &test_int_of<K, IntOp::Div>;
        case IntOp::Mod: return &test_int_of<K, IntOp::Mod>;
        default: return &test_int<K, false>;
    }
}

// The branch b taken: the quick kinds in place.
[[gnu::always_inline]] inline Value branch(const Direct& b, const ArgsAt& a) {
    if (b.kind == Direct::Kind::Arg) return a[b.index];
    if (b.kind == Direct::Kind::IntOp) return b.int_run(b, a);
    return run_direct(b, a);
}

}  // namespace

bool test_of_any(const Direct& c, const ArgsAt& a) { return truth(run_direct(c, a)); }

void mark_sole_readers(Direct& d) {
    for (size_t i = 0; i < d.parts.size(); ++i) {
        uint64_t others = 0;
        for (size_t k = 0; k < d.parts.size(); ++k)
            if (k != i) others |= reads_of(d.parts[k]);
        d.parts[i].sole = d.level > 63 ? 0 : reads_of(d.parts[i]) & ~others;
    }
}

Test test_for(const Direct& c) {
    using Scalar::IntOp;
    if (c.kind != Direct::Kind::IntOp) return &test_of_any;
    switch (c.op.op) {
        case IntOp::Lt: return test_of<IntOp::Lt>(c);
        case IntOp::Gt: return test_of<IntOp::Gt>(c);
        case IntOp::Leq: return test_of<IntOp::Leq>(c);
        case IntOp::Geq: return test_of<IntOp::Geq>(c);
        case IntOp::Eq: return test_of<IntOp::Eq>(c);
        case IntOp::Neq: return test_of<IntOp::Neq>(c);
        default: return &test_of_any;
    }
}

IntRun int_run_for(Scalar::IntOp k, bool of_arg) {
    using Scalar::IntOp;
    switch (k) {
        case IntOp::Add: return int_run_of<IntOp::Add>(of_arg);
        case IntOp::Sub: return int_run_of<IntOp::Sub>(of_arg);
        case IntOp::Mul: return int_run_of<IntOp::Mul>(of_arg);
        case IntOp::Lt: return int_run_of<IntOp::Lt>(of_arg);
        case IntOp::Gt: return int_run_of<IntOp::Gt>(of_arg);
        case IntOp::Leq: return int_run_of<IntOp::Leq>(of_arg);
        case IntOp::Geq: return int_run_of<IntOp::Geq>(of_arg);
        case IntOp::Div: return int_run_of<IntOp::Div>(of_arg);
        case IntOp::Mod: return int_run_of<IntOp::Mod>(of_arg);
        case IntOp::Eq: return int_run_of<IntOp::Eq>(of_arg);
        case IntOp::Neq: return int_run_of<IntOp::Neq>(of_arg);
        case IntOp::Other: break;
    }
    return int_run_of<IntOp::Other>(of_arg);
}

[[gnu::noinline]] Value pair_learnt(PairSeen& seen, Funct* fn, Value& x, Value& y) {
    const PairCase c = fn->on_pair(x.kind(), y.kind());
    seen = PairSeen{Rc<Funct>(fn), x.kind(), y.kind(), c};
    if (!c) return Kombinator::call_then_both_owned(fn, std::move(x), std::move(y));
    Value xs[2] = {std::move(x), std::move(y)};
    return c(xs);
}

[[gnu::noinline]] void PairKept::learn(Funct* f, const Value* xs) {
    known = true;
    k0 = xs[0].kind(), k1 = xs[1].kind();
    run = f->on_pair(k0, k1);
}

// The kinds that make calls of their own, out of the way of the quick ones.
namespace {
[[gnu::noinline]] Value run_direct_calls(const Direct& d, const ArgsAt& a) {
    switch (d.kind) {
        case Direct::Kind::Arg: return a[d.index];
        case Direct::Kind::Held: return *d.held;
        case Direct::Kind::One: return d.f->call(a[d.index]);
        case Direct::Kind::Apply: {
            const int n = d.level - d.index;
            if (d.index >= a.h) return d.f->apply_n(a.given + (d.index - a.h), n);
            Gathered g(a, d.index, d.level);
            return d.f->apply_n(g.buffer.data(), n);
        }
        case Direct::Kind::Call: {
            guard();
            auto arg = [&](size_t i) { return run_part(d.parts[i], a); };
            if (d.parts.size() == 2) {
                if (Value r; borrowed_two(d, a, r)) [[likely]]
                    return r;
                return call_two(d.pair, d.slot, arg, Kombinator::NothingToDrop{});
            }
            if (d.parts.size() == 1) return call_one(d.pair, d.slot, arg, Kombinator::NothingToDrop{});
            Value content = read_slot(d.slot);
            return apply_read_content(content, d.parts.size(), arg);
        }
        case Direct::Kind::If:
            guard();
            return branch(d.parts[d.test(d.parts[0], a) ? 1 : 2], a);
        case Direct::Kind::IntOp: return d.int_run(d, a);
    }
    return Value();
}
}  // namespace

[[gnu::noinline]] static Value run_direct_owned_calls(const Direct& d, const ArgsAt& a, Value* own) {
    switch (d.kind) {
        case Direct::Kind::Arg:
            if (d.index >= a.h) return std::move(own[d.index - a.h]);
            return a[d.index];
        case Direct::Kind::Held: return *d.held;
        case Direct::Kind::One:
            if (d.index >= a.h) return d.f->call_owned(std::move(own[d.index - a.h]));
            return d.f->call(a[d.index]);
        case Direct::Kind::Apply: {
            const int n = d.level - d.index;
            if (d.index >= a.h) return d.f->apply_n_owned(own + (d.index - a.h), n);
            Gathered g(a, d.index, d.level);
            for (int j = a.h; j < d.level; ++j) g.buffer[static_cast<size_t>(j - d.index)] = std::move(own[j - a.h]);
            return d.f->apply_n_owned(g.buffer.data(), n);
        }
        case Direct::Kind::Call: {
            guard();
            auto done = [&] { drop(own, d.level - a.h); };
            if (d.parts.size() == 2) {
                const Direct& p0 = d.parts[0];
                const Direct& p1 = d.parts[1];
                // Two arguments given up, each read once: taken, not copied.
                if (p0.kind == Direct::Kind::Arg && p1.kind == Direct::Kind::Arg && p0.index != p1.index) {
                    // Exactly the arguments given, in order: the case takes them where they are.
                    if (p0.index == a.h && p1.index == a.h + 1 && d.level == a.h + 2) {
                        const Value& content = Environnement::var_env[static_cast<size_t>(d.slot)];
                        if (content.is_funct() && content.as_funct() == d.pair.fn.get() && d.pair.run &&
                            own[0].kind() == d.pair.k0 && own[1].kind() == d.pair.k1) [[likely]] {
                            const PairCase run = d.pair.run;
                            return run(own);
                        }
                    }
                    auto take = [&](size_t i) {
                        const int j = d.parts[i].index;
                        if (j >= a.h) return std::move(own[j - a.h]);
                        return Value(a[j]);
                    };
                    return call_two<true>(d.pair, d.slot, take, done);
                }
                return call_two<true>(d.pair, d.slot, [&](size_t i) { return run_part_given(d.parts[i], a, own); }, done);
            }
            auto arg = [&](size_t i) { return run_part_given(d.parts[i], a, own); };
            if (d.parts.size() == 1) return call_one(d.pair, d.slot, arg, done);
            Value content = read_slot(d.slot);
            return apply_read_content(content, d.parts.size(), arg, done);
        }
        case Direct::Kind::If: return run_if_owned(d, a, own);
        // Its node's call on an argument given up only reads it.
        case Direct::Kind::IntOp: return d.int_run(d, a);
    }
    return Value();
}

Value run_direct(const Direct& d, const ArgsAt& a) {
    switch (d.kind) {
        case Direct::Kind::Arg: return a[d.index];
        case Direct::Kind::IntOp: return d.int_run(d, a);
        case Direct::Kind::If:
            guard();
            return branch(d.parts[d.test(d.parts[0], a) ? 1 : 2], a);
        default: return run_direct_calls(d, a);
    }
}

Value run_direct_owned(const Direct& d, const ArgsAt& a, Value* own) {
    switch (d.kind) {
        case Direct::Kind::Arg:
            if (d.index >= a.h) return std::move(own[d.index - a.h]);
            return a[d.index];
        // Its node's call on an argument given up only reads it.
        case Direct::Kind::IntOp: return d.int_run(d, a);
        case Direct::Kind::If: return run_if_owned(d, a, own);
        default: return run_direct_owned_calls(d, a, own);
    }
}

}  // namespace Direct_code
