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

// run_direct without a call for the reads of an argument.
inline Value run_part(const Direct& d, const ArgsAt& a) {
    if (d.kind == Direct::Kind::Arg) return a[d.index];
    return run_direct(d, a);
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

template <Scalar::IntOp K, bool OfArg>
Value run_int(const Direct& d, const ArgsAt& a) {
    if (d.guarded) guard();
    const Direct& p = d.parts[0];
    if constexpr (OfArg) {
        const Value& x = a[p.index];
        if (x.is_int()) [[likely]]
            return Scalar::int_case<K>(d.op.f, x.as_int(), d.n);
        return Kombinator::int_node_other(d.f, Value(x));
    } else {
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

}  // namespace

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
        case IntOp::Other: break;
    }
    return int_run_of<IntOp::Other>(of_arg);
}

[[gnu::noinline]] Value pair_learnt(PairSeen& seen, Funct* fn, Value& x, Value& y) {
    const PairCase c = fn->on_pair(x.kind(), y.kind());
    seen = PairSeen{Rc<Funct>(fn), x.kind(), y.kind(), c};
    if (!c) return fn->call_then_owned(x, std::move(y));
    Value xs[2] = {std::move(x), std::move(y)};
    return c(xs);
}

[[gnu::noinline]] void PairKept::learn(Funct* f, const Value* xs) {
    known = true;
    k0 = xs[0].kind(), k1 = xs[1].kind();
    run = f->on_pair(k0, k1);
}

// The kinds that make calls of their own, out of the way of the quick ones.
[[gnu::noinline]] static Value run_direct_calls(const Direct& d, const ArgsAt& a) {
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
            if (truth(run_direct(d.parts[0], a))) return run_direct(d.parts[1], a);
            return run_direct(d.parts[2], a);
        case Direct::Kind::IntOp: return d.int_run(d, a);
    }
    return Value();
}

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
                    return call_two(d.pair, d.slot, take, done);
                }
                return call_two(d.pair, d.slot, [&](size_t i) { return run_part(d.parts[i], a); }, done);
            }
            auto arg = [&](size_t i) { return run_part(d.parts[i], a); };
            if (d.parts.size() == 1) return call_one(d.pair, d.slot, arg, done);
            Value content = read_slot(d.slot);
            return apply_read_content(content, d.parts.size(), arg, done);
        }
        case Direct::Kind::If:
            guard();
            if (truth(run_direct(d.parts[0], a))) return run_direct_owned(d.parts[1], a, own);
            return run_direct_owned(d.parts[2], a, own);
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
            if (truth(run_direct(d.parts[0], a))) return run_direct(d.parts[1], a);
            return run_direct(d.parts[2], a);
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
        case Direct::Kind::If:
            guard();
            if (truth(run_direct(d.parts[0], a))) return run_direct_owned(d.parts[1], a, own);
            return run_direct_owned(d.parts[2], a, own);
        default: return run_direct_owned_calls(d, a, own);
    }
}

}  // namespace Direct_code
