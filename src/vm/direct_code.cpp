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
            Value content = read_slot(d.slot);
            return apply_read_content(content, d.parts.size(), [&](size_t i) { return run_part(d.parts[i], a); });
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
            Value content = read_slot(d.slot);
            auto arg = [&](size_t i) { return run_part(d.parts[i], a); };
            return apply_read_content(content, d.parts.size(), arg, [&] { drop(own, d.level - a.h); });
        }
        case Direct::Kind::If:
            guard();
            if (truth(run_direct(d.parts[0], a))) return run_direct_owned(d.parts[1], a, own);
            return run_direct_owned(d.parts[2], a, own);
    }
    return Value();
}

}  // namespace Direct_code
