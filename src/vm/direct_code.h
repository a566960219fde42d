// The direct code of the conditionals of the evaluator (src/vm/compile.cpp)
// that take their arguments at once, and the arguments it reads.
#pragma once

#include <cstdint>
#include <vector>

#include "core/environnement.h"
#include "core/int_case.h"
#include "core/valeur.h"
#include "vm/kombinator.h"

namespace Direct_code {

// The arguments of a node that takes its L arguments at once: the first h
// held by one of its partial applications, the others given with the last.
struct ArgsAt {
    const Value* held;
    int h;
    const Value* given;
    const Value& operator[](int j) const { return j < h ? held[j] : given[j - h]; }
};

// A call site of two arguments of a variable: the function last found in
// the slot, the kinds of the two arguments it was last given and what the
// case they select does with them (nothing when it has none for them: it
// is then called as it is), so that the same builtin given the same kinds
// runs that case.
struct PairSeen {
    Rc<Funct> fn;
    ::Kind k0 = ::Kind::Undef, k1 = ::Kind::Undef;
    PairCase run;
};

// The two arguments, given up, to fn, which they are known to suit when it
// answers two values of their kinds by a case (Funct::on_pair): that case,
// kept in seen for the next calls.
Value pair_learnt(PairSeen& seen, Funct* fn, Value& x, Value& y);

// The case a builtin of two arguments that a fused node holds took for the
// kinds of the operands it was last given (none when it answers them
// otherwise), so that the same kinds run it without selecting again.  The
// kinds of two ints never come here: the nodes compute them themselves.
struct PairKept {
    bool known = false;
    ::Kind k0 = ::Kind::Undef, k1 = ::Kind::Undef;
    PairCase run;
    [[gnu::always_inline]] bool holds(const Value* xs) const {
        return known && xs[0].kind() == k0 && xs[1].kind() == k1;
    }
    // f->call_full_owned(xs).
    [[gnu::always_inline]] Value owned(Funct* f, Value* xs) {
        if (!holds(xs)) [[unlikely]]
            learn(f, xs);
        if (run) return run(xs);
        return f->call_full_owned(xs);
    }
    // f->call_full(xs).
    [[gnu::always_inline]] Value shared(Funct* f, const Value* xs) {
        if (!holds(xs)) [[unlikely]]
            learn(f, xs);
        if (!run) return f->call_full(xs);
        const Value* args[2] = {&xs[0], &xs[1]};
        return run.act(args, nullptr);
    }
    void learn(Funct* f, const Value* xs);
};

// (content of slot) arg(0) arg(1), as Kombinator::apply_read_content does
// it: the slot read first, then the arguments from first to last, done()
// once the last is computed.  Both arguments are given up to a function
// that takes them at once when TakeBoth, for the calls in the functions'
// bodies, whose first argument may be a value passed on to be grown.
template <bool TakeBoth = false, class Arg, class Done>
[[gnu::always_inline]] inline Value call_two(PairSeen& seen, int slot, Arg&& arg, Done&& done) {
    const Value& at = Environnement::var_env[static_cast<size_t>(slot)];
    if (at.is_funct() && at.as_funct() == seen.fn.get() && seen.run) [[likely]] {
        // Held: the arguments may assign the slot, or call this site again,
        // which may learn other kinds.
        Rc<Funct> fn = seen.fn;
        const ::Kind k0 = seen.k0, k1 = seen.k1;
        const PairCase run = seen.run;
        Value xs[2] = {arg(0), arg(1)};
        done();
        if (xs[0].kind() == k0 && xs[1].kind() == k1) [[likely]]
            return run(xs);
        return pair_learnt(seen, fn.get(), xs[0], xs[1]);
    }
    Value f = Kombinator::to_fn(at, "gcode:apply:7");
    Funct* fn = f.as_funct();
    Value a1 = arg(0);
    if (fn->inert_on(a1)) {
        Value a2 = arg(1);
        done();
        if (fn != seen.fn.get() || a1.kind() != seen.k0 || a2.kind() != seen.k1) [[unlikely]]
            return pair_learnt(seen, fn, a1, a2);
        // No case for them.
        if constexpr (TakeBoth) return Kombinator::call_then_both_owned(fn, std::move(a1), std::move(a2));
        return fn->call_then_owned(a1, std::move(a2));
    }
    Value r = Kombinator::to_fn(fn->call_owned(std::move(a1)), "gcode:apply:10");
    Value a2 = arg(1);
    done();
    return r.as_funct()->call_owned(std::move(a2));
}

struct Direct;
// The truth of what the condition c answers: any c.
bool test_of_any(const Direct& c, const ArgsAt& a);

// What a function taking its L arguments at once computes from them, read
// once from how its value was built, as a tree run over the arguments where
// they are: the conditionals and the variable applications of the same
// level inside it act as their nodes would (one guard each, the slot read
// before the arguments), and whatever else is asked to answer the
// arguments as the function would (Kombinator::Reader).  A conditional
// called through a partial application then neither copies the arguments
// held nor goes through the nodes' own entries.
//
// A node fused for ints (Kombinator::int_node) applied to an argument, or
// to what such a node computes from one, is an IntOp: its left operand the
// one part, its case computed in place on an int, the node itself asked
// for anything else.
struct Direct {
    enum class Kind : uint8_t { Arg, Held, One, Apply, Call, If, IntOp };
    Kind kind = Kind::Apply;
    bool guarded = false;  // IntOp: guards before its operand, as its node does
    int index = 0;  // Arg, One: the argument; Apply: the first argument applied
    int level = 0;
    int slot = -1;  // Call
    int32_t n = 0;  // IntOp: the right operand
    Scalar::IntCase op;  // IntOp
    Funct* f = nullptr;  // IntOp: the node
    // IntOp: its code, chosen for its case and the kind of its operand.
    Value (*int_run)(const Direct&, const ArgsAt&) = nullptr;
    // If: the truth of its condition (parts[0]), chosen for its shape.
    bool (*test)(const Direct&, const ArgsAt&) = &test_of_any;
    const Value* held = nullptr;
    // A part of a Call: the arguments (bit j for argument j) that no other
    // part of the call reads, which this one may take over when the call's
    // arguments are given up (mark_sole_readers).
    uint64_t sole = 0;
    std::vector<Direct> parts;  // Call: the argument functions; If: condition, then, else
    // A Call of one or two arguments: see PairSeen.
    mutable PairSeen pair;
};

// The code of an IntOp of case k, whose operand is an argument or not.
using IntRun = Value (*)(const Direct&, const ArgsAt&);
IntRun int_run_for(Scalar::IntOp k, bool of_arg);
// The test of a conditional whose condition is c: a comparison of ints
// computed in place answers its truth without the bool.
using Test = bool (*)(const Direct&, const ArgsAt&);
Test test_for(const Direct& c);

// Sets `sole` on each part of the Call d, once its parts are built.
void mark_sole_readers(Direct& d);

Value run_direct(const Direct& d, const ArgsAt& a);
// The same, the arguments given (a.given) given up: own is where they are.
Value run_direct_owned(const Direct& d, const ArgsAt& a, Value* own);
// run_direct_owned of an If: the quick kinds of branch in place.
[[gnu::always_inline]] inline Value run_if_owned(const Direct& d, const ArgsAt& a, Value* own) {
    Kombinator::guard_inlined();
    const Direct& b = d.parts[d.test(d.parts[0], a) ? 1 : 2];
    if (b.kind == Direct::Kind::Arg) {
        if (b.index >= a.h) return std::move(own[b.index - a.h]);
        return a[b.index];
    }
    // Its node's call on an argument given up only reads it.
    if (b.kind == Direct::Kind::IntOp) return b.int_run(b, a);
    return run_direct_owned(b, a, own);
}

}  // namespace Direct_code
