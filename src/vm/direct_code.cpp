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

// The two arguments, given up, to fn, which they are known to suit when it
// answers two values of their kinds by a case (Funct::on_pair): that case,
// kept for the next calls.
[[gnu::noinline]] Value pair_learnt(const Direct& d, Funct* fn, Value* xs) {
    const PairCase c = fn->on_pair(xs[0].kind(), xs[1].kind());
    if (!c) return fn->call_then_owned(xs[0], std::move(xs[1]));
    d.pair = Direct::PairSeen{Rc<Funct>(fn), xs[0].kind(), xs[1].kind(), c};
    return c(xs);
}

// A Call of two arguments, as Kombinator::apply_read_content does it.
template <class Arg, class Done>
[[gnu::always_inline]] inline Value call_two(const Direct& d, Arg&& arg, Done&& done) {
    Value content = read_slot(d.slot);
    if (content.is_funct() && content.as_funct() == d.pair.fn.get()) [[likely]] {
        // The arguments may call this node again, which may learn other kinds.
        const ::Kind k0 = d.pair.k0, k1 = d.pair.k1;
        const PairCase run = d.pair.run;
        Value xs[2] = {arg(0), arg(1)};
        done();
        if (xs[0].kind() == k0 && xs[1].kind() == k1) [[likely]]
            return run(xs);
        return pair_learnt(d, content.as_funct(), xs);
    }
    Value f = Kombinator::to_fn(content, "gcode:apply:7");
    Funct* fn = f.as_funct();
    Value a1 = arg(0);
    if (fn->inert_on(a1)) {
        Value xs[2] = {std::move(a1), arg(1)};
        done();
        return pair_learnt(d, fn, xs);
    }
    Value r = Kombinator::to_fn(fn->call_owned(std::move(a1)), "gcode:apply:10");
    Value a2 = arg(1);
    done();
    return r.as_funct()->call_owned(std::move(a2));
}

}  // namespace

Value run_direct(const Direct& d, const ArgsAt& a) {
    switch (d.kind) {
        case Direct::Kind::Arg: return a[d.index];
        case Direct::Kind::Held: return *d.held;
        case Direct::Kind::One: return d.f->call(a[d.index]);
        case Direct::Kind::Apply: {
            const int n = d.level - d.index;
            if (a.h == 0) return d.f->apply_n(a.given + d.index, n);
            Gathered g(a, d.index, d.level);
            return d.f->apply_n(g.buffer.data(), n);
        }
        case Direct::Kind::Call: {
            guard();
            auto arg = [&](size_t i) { return run_part(d.parts[i], a); };
            if (d.parts.size() == 2) return call_two(d, arg, Kombinator::NothingToDrop{});
            Value content = read_slot(d.slot);
            return apply_read_content(content, d.parts.size(), arg);
        }
        case Direct::Kind::If:
            guard();
            if (truth(run_direct(d.parts[0], a))) return run_direct(d.parts[1], a);
            return run_direct(d.parts[2], a);
    }
    return Value();
}

Value run_direct_owned(const Direct& d, const ArgsAt& a, Value* own) {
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
                    auto take = [&](size_t i) {
                        const int j = d.parts[i].index;
                        if (j >= a.h) return std::move(own[j - a.h]);
                        return Value(a[j]);
                    };
                    return call_two(d, take, done);
                }
                return call_two(d, [&](size_t i) { return run_part(d.parts[i], a); }, done);
            }
            auto arg = [&](size_t i) { return run_part(d.parts[i], a); };
            Value content = read_slot(d.slot);
            return apply_read_content(content, d.parts.size(), arg, done);
        }
        case Direct::Kind::If:
            guard();
            if (truth(run_direct(d.parts[0], a))) return run_direct_owned(d.parts[1], a, own);
            return run_direct_owned(d.parts[2], a, own);
    }
    return Value();
}

}  // namespace Direct_code
