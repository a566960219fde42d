// The run-time values of the combinators, and the application helpers that
// the evaluator's closures share.
//
// Each combinator is one function value created at start-up, so two
// functions compiled to the same combinator are the same value.  Partial
// applications report how many more arguments they take without effect
// (Funct::arity), so that a combinator applying a saturated builtin or
// another combinator calls it in one step instead of building partial
// applications.
#pragma once

#include <initializer_list>
#include <new>
#include <vector>

#include "core/environnement.h"
#include "core/global.h"
#include "core/int_case.h"
#include "core/interrupt.h"
#include "core/valeur.h"

namespace Kombinator {

// The combinators: the one list, expanded into the enum, the user names and
// the start-up that creates their values.
//
//   X(ID, USER_NAME, ROOT)
//
//   ID         the enumerator (Comb::ID);
//   USER_NAME  the name under which the user reaches it;
//   ROOT       the class of its value before any argument (kombinator.cpp).
#define VYR_COMBINATORS(X)  \
    X(I, "'I", I0)          \
    X(K, "'K", K0)          \
    X(B, "'B", B0)          \
    X(C, "'C", C0)          \
    X(S, "'S", S0)          \
    X(S4, "'S4", S4_0)      \
    X(IF, "'IF", IF0)       \
    X(S4_S, "'S4_S", S4_S0) \
    X(B_K, "'B_K", B_K0)

enum class Comb : uint8_t {
#define VYR_COMB_ID(id, user, root) id,
    VYR_COMBINATORS(VYR_COMB_ID)
#undef VYR_COMB_ID
};
inline constexpr int kCombCount = 0
#define VYR_COMB_ONE(id, user, root) +1
    VYR_COMBINATORS(VYR_COMB_ONE)
#undef VYR_COMB_ONE
    ;

// The value of a combinator; valid after init().
const Value& value(Comb c);
// Its user name ("'I" ... "'B_K").
const char* user_name(Comb c);


// --- helpers for the evaluator's closures ---

// A value that must be a function (the combinators' own check).
inline Funct* need_funct(const Value& v) {
    if (!v.is_funct()) Valeur::error_bad_type("funct", v);
    return v.as_funct();
}

// The truth value: the builtin val2bool's answer must be the bool true.
bool truth_slow(const Value& v);
inline bool truth(const Value& v) { return v.is_bool() ? v.as_bool() : truth_slow(v); }

// A value in function position, under a label naming the place: strings
// name globals, anything else is the function-expected error.
Value to_fn_slow(const Value& v, const char* label);
inline Value to_fn(const Value& v, const char* label) { return v.is_funct() ? v : to_fn_slow(v, label); }
inline Value apply_at(const Value& f, const Value& x, const char* label) {
    if (f.is_funct()) return f.as_funct()->call(x);
    Value g = to_fn_slow(f, label);
    return g.as_funct()->call(x);
}
// The same, x given up to the call.
inline Value apply_at_owned(const Value& f, Value&& x, const char* label) {
    if (f.is_funct()) return f.as_funct()->call_owned(std::move(x));
    Value g = to_fn_slow(f, label);
    return g.as_funct()->call_owned(std::move(x));
}

// (fn x) y, fn inert on x, x and y given up: both go at once to a
// function that takes two, which may take over either (x only matters
// when nothing else holds it).
inline Value call_then_both_owned(Funct* fn, Value&& x, Value&& y) {
    const RcObj* o = x.object();
    if (o && o->rc == 1 && fn->arity() == 2) {
        Value xs[2] = {std::move(x), std::move(y)};
        return fn->call_full_owned(xs);
    }
    return fn->call_then_owned(x, std::move(y));
}

// A read of a global variable by a function of `remaining` more arguments:
// it ignores them and reads the slot when the last arrives.  The evaluator
// builds it for a variable's node; the combinator nodes over it read the
// slot themselves.
struct SlotRead final : Funct {
    int slot, remaining;
    SlotRead(int s, int r) : slot(s), remaining(r) {}
    Value call(const Value&) override {
        if (remaining == 1) return Environnement::var_env[static_cast<size_t>(slot)];
        return Value::funct(new SlotRead(slot, remaining - 1));
    }
    int arity() const override { return remaining; }
    Value call_full(const Value*) override { return Environnement::var_env[static_cast<size_t>(slot)]; }
    bool inert_on(const Value&) const override { return remaining >= 2; }
    bool inert_prefix(int k) const override { return k < remaining; }
    Value apply_n(const Value*, int n) override {
        if (n == remaining) return Environnement::var_env[static_cast<size_t>(slot)];
        return Value::funct(new SlotRead(slot, remaining - n));
    }
};

// Arguments gathered for Funct::apply_n: on the stack when they are few,
// and only as many constructed as are asked for.
class ArgBuffer {
public:
    explicit ArgBuffer(size_t n) : n_(n) {
        if (n > kSmall) {
            big_.resize(n);
            data_ = big_.data();
        } else {
            data_ = reinterpret_cast<Value*>(small_);
            for (size_t i = 0; i < n; ++i) new (data_ + i) Value();
        }
    }
    ~ArgBuffer() {
        if (n_ <= kSmall)
            for (size_t i = 0; i < n_; ++i) data_[i].~Value();
    }
    ArgBuffer(const ArgBuffer&) = delete;
    ArgBuffer& operator=(const ArgBuffer&) = delete;
    Value& operator[](size_t i) { return data_[i]; }
    Value* data() { return data_; }

private:
    static constexpr size_t kSmall = 8;
    size_t n_;
    alignas(Value) unsigned char small_[kSmall * sizeof(Value)];
    std::vector<Value> big_;
    Value* data_;
};

// How a function answers n arguments given at once (Funct::apply_n, which
// the caller may use: the function's applications to the first n - 1 are
// unobservable), read once from how the function was built: one of the
// arguments, a value it holds, or the function a chain of K's holds applied
// to the arguments after those the chain ignores; any other function is
// applied as it is.  The function must outlive the reader.
class Reader {
public:
    Reader() = default;
    Reader(const Value& f, int n);
    Value operator()(const Value* xs) const {
        switch (kind_) {
            case Kind::Arg: return xs[index_];
            case Kind::Held: return *held_;
            case Kind::One: return f_->call(xs[index_]);
            default: return f_->apply_n(xs + index_, n_ - index_);
        }
    }
    // The same for arguments given up.
    Value owned(Value* xs) const {
        switch (kind_) {
            case Kind::Arg: return std::move(xs[index_]);
            case Kind::Held: return *held_;
            case Kind::One: return f_->call_owned(std::move(xs[index_]));
            default: return f_->apply_n_owned(xs + index_, n_ - index_);
        }
    }

    // What was read, for code that goes on from it: the argument answered
    // (Arg), the value held (Held), or the function applied to the
    // arguments from index() on (One: to that one alone; Apply: to all).
    enum class Kind : uint8_t { Apply, Arg, Held, One };
    Kind kind() const { return kind_; }
    int index() const { return index_; }
    Funct* function() const { return f_; }
    const Value* held() const { return held_; }

private:
    Kind kind_ = Kind::Apply;
    int8_t index_ = 0;  // Arg: the argument answered; One, Apply: the first argument applied
    int n_ = 0;
    Funct* f_ = nullptr;
    const Value* held_ = nullptr;
};

// The content of a variable applied to argument values one at a time, with
// the labels of a level-0 application.
Value apply_content(const Value& content, const Value* a, size_t n);
// The same for arguments given up to the application.
Value apply_content_owned(const Value& content, Value* a, size_t n);

struct NothingToDrop {
    void operator()() const {}
};

// The last step of a variable application of level 1 or more, once the
// slot is read: arg(i) computes argument i (the i-th argument function
// applied to what it still takes), each when the application needs it.
// The direct code of rules (src/vm/rule_code.h) applies variables through
// it too, so that both keep one order and one set of errors.
//
// The arguments computed are the application's alone, so they are given
// up to it.  done() runs as soon as the last one is computed: a caller
// whose argument functions read values it was itself given up drops them
// there, so that the arguments reach the application counted as often as
// something still holds them, and no more.
template <class Arg, class Done = NothingToDrop>
Value apply_read_content(const Value& content, size_t n, Arg&& arg, Done&& done = {}) {
    if (n == 1) {
        Value f = to_fn(content, "gcode:apply:5");
        Value a = arg(0);
        done();
        return f.as_funct()->call_owned(std::move(a));
    }
    if (n == 2) {
        Value f = to_fn(content, "gcode:apply:7");
        Funct* fn = f.as_funct();
        Value a1 = arg(0);
        if (fn->inert_on(a1)) {
            // Applying fn to a1 can be neither seen nor fail, so the second
            // argument may be computed first and both given at once.
            Value a2 = arg(1);
            done();
            return fn->call_then_owned(a1, std::move(a2));
        }
        Value r = to_fn(fn->call_owned(std::move(a1)), "gcode:apply:10");
        Value a2 = arg(1);
        done();
        return r.as_funct()->call_owned(std::move(a2));
    }
    ArgBuffer args(n);
    for (size_t i = 0; i < n; ++i) args[i] = arg(i);
    done();
    return apply_content_owned(content, args.data(), n);
}

// Whether f computes (content of slot) op n on the slot it is given, built
// as C (B op r) n with r a read of that slot by a function of one argument,
// op a builtin with a case for two ints and n an int; gives that case and n.
bool slot_op_int(Funct* f, int slot, IntBinary& op, int32_t& n);

// The same for any slot: which one f reads.
bool slot_op_int_at(Funct* f, int& slot, IntBinary& op, int32_t& n);

// Whether f computes (content of slot) op (h x) on the x it is given,
// built as S4 op r h with r a read of that slot by a function of one
// argument and op a builtin with a case for two ints; gives op and h.
bool slot_op_any(Funct* f, int slot, Value& op, Value& h);

// The same for a node that applying a node of two arguments to its first
// one built (an assignment or a loop's test in a function):
// S (S (K op) r) (K a) or S4_S (S (K op) r) h given its first argument, op
// taking its first operand unobservably; its cases are the caller's to
// check.  Gives the slot r reads, and a, what h answers when h is K a
// (null else).
bool held_slot_op(Funct* f, int& slot, Value& op, Value& h, const Value*& a);

// The front forms of the two above: whether f computes (g x) op (content
// of slot) on the x it is given, built as S4 op g r, g x first, with r a
// read of that slot, g no read of it and op a builtin with a case for two
// ints; gives op and g.
bool front_slot_op(Funct* f, int slot, Value& op, Value& g);
// And, given its first argument, S (S (K op) g) r or S4_S (S (K op) g) r,
// op taking its first operand unobservably: gives the slot r reads.
bool held_front_slot_op(Funct* f, int& slot, Value& op, Value& g);

// Whether f computes (g x) op (h x) on the x it is given, g x first and
// then h x, op taking its first operand unobservably: built as
// C (B op g) a, S4 op g h, or, by a node of more arguments given all but
// its last, S (S (K op) g) h or S4_S (S (K op) g) h given its first.  Gives
// op, g, and h, or, when the right operand is a constant a (C's a, or
// h = K a), a and no h.
bool binary_op(Funct* f, Value& op, Value& g, Value& h, Value& a);

// Whether f computes a op (g x) on the x it is given, a a constant: built
// as B (op a) g with op a function of two given a (Funct::held_first), or
// as S (K (op a)) g, which a node of more arguments given all but its last
// builds; gives op, a and g.
bool front_const_op(Funct* f, Value& op, Value& a, Value& g);

// Whether f computes x op n on the x it is given, built as C op n with op
// a builtin with a case for two ints and n an int: gives that case and n.
bool arg_op_int(Funct* f, Scalar::IntCase& op, int32_t& n);

// Whether f is a node fused for a builtin op with a case for two ints and
// an int n, computing x op n (C op n: g is null) or (g x) op n (C (B op g)
// n) on the x it is given; gives that case, n and g.  Code that computes
// the left operand v itself then computes what f does: the case when v is
// an int, int_node_other(f, v) when it is not.
bool int_node(Funct* f, Scalar::IntCase& op, int32_t& n, Funct*& g);
Value int_node_other(Funct* f, Value&& v);

// Whether f was built by the combinators as C (B op g) a, and its parts:
// the evaluator fuses such nodes with what surrounds them.
bool c_of_b(Funct* f, Value& op, Value& g, Value& a);

// How the combinators built f: the combinator and the arguments it has
// received, first to last (S4_S f g given x as S (f x) (g x)).  False for
// any other function: the conditional combinator, and the nodes fused for
// ints, which are best left to compute ints their own way.
struct Built {
    Comb comb = Comb::I;
    int n = 0;
    const Value* args[3] = {nullptr, nullptr, nullptr};
};
bool built_by(Funct* f, Built& out);

// The sum m p + k q of two products of ints by values of a collection
// kind (positions of a group), which that kind computes in one step
// without the two products; set by the kind's module at start-up.
// `accepts` tells, once for a node, whether add and mul are the builtins
// whose cases `sum` stands for; `sum` answers false, leaving out as it is,
// for operands it does not serve.
//
// `takes` tells whether a function is a builtin that, given a collection of
// that kind and such a sum, `at` answers for without making the sum (take
// of a field at a position); `at` answers with the value, which the caller
// copies before anything else runs, or null for operands it does not
// serve, and must not fail where the sum succeeds.
struct SumOfProducts {
    bool (*accepts)(const Value& add, const Value& mul) = nullptr;
    bool (*sum)(int32_t m, const Value& p, int32_t k, const Value& q, Value& out) = nullptr;
    bool (*takes)(const Value& fn) = nullptr;
    const Value* (*at)(const Value& c, int32_t m, const Value& p, int32_t k, const Value& q) = nullptr;
};
extern SumOfProducts sum_of_products;

// An int read from a variable without calling anything: what the
// variable holds, or (v op n) or (v op n) op' n' of it for int constants n
// and n' (a divisor never 0).
struct SlotInt {
    int slot = -1;
    Scalar::IntOp ops[2] = {Scalar::IntOp::Other, Scalar::IntOp::Other};
    int32_t ns[2] = {0, 0};
    [[gnu::always_inline]] static int32_t apply(Scalar::IntOp op, int32_t a, int32_t b) {
        switch (op) {
            case Scalar::IntOp::Add: return Scalar::wrap31(int64_t{a} + b);
            case Scalar::IntOp::Sub: return Scalar::wrap31(int64_t{a} - b);
            case Scalar::IntOp::Mul: return Scalar::wrap31(int64_t{a} * b);
            case Scalar::IntOp::Div: return Scalar::wrap31(a / b);
            default: return a % b;
        }
    }
    // The int computed from v, the int the variable holds.
    [[gnu::always_inline]] int32_t of(int32_t v) const {
        if (ops[0] == Scalar::IntOp::Other) return v;
        int32_t r = apply(ops[0], v, ns[0]);
        if (ops[1] != Scalar::IntOp::Other) r = apply(ops[1], r, ns[1]);
        return r;
    }
    // The int from the slots env; false when the variable holds no int.
    [[gnu::always_inline]] bool read(const Value* env, int32_t& r) const {
        const Value& v = env[slot];
        if (!v.is_int()) [[unlikely]]
            return false;
        r = of(v.as_int());
        return true;
    }
};

// The application fn c (u x) of a function read from a variable, where u
// is a node of such a sum: when fn is served, the answer comes from `at`
// without the position.  Made once for an application's argument function
// u; empty when u is no such node.
class AtSum {
public:
    explicit AtSum(const Value& u);
    explicit operator bool() const { return sum_ != nullptr; }
    // Whether fn is the function served.  The first function found served
    // is the one, and is held for as long as this is: the application
    // compares what its variable holds to it without holding that, and
    // applies this one, which the variable may no longer hold, when the
    // sum's operands have been read.
    bool serves(const Value& fn) {
        if (fn.is_funct() && fn.as_funct() == taker_.as_funct()) [[likely]]
            return true;
        return learn(fn);
    }
    // fn c (u x) for the served fn and c already computed; done() runs
    // once the sum's operands are read, as apply_read_content runs it.
    template <class Done>
    Value apply(const Value& c, const Value& x, Done& done) {
        return run(sum_, taker_.as_funct(), c, x, [](void* d) { (*static_cast<Done*>(d))(); }, &done);
    }

    // fn c (u x) for the served fn when the sum's operands are variables
    // (or ints computed from one) read where they are, c among them: what
    // `at` answers; null, with nothing read that the application's own
    // path would not read again, otherwise.
    [[gnu::always_inline]] const Value* in_place(const Value& c) const {
        if (!in_place_) return nullptr;
        const Value* env = Environnement::var_env.data();
        int32_t m, k;
        if (!ints_[0].read(env, m)) return nullptr;
        const Value& p = env[positions_[0]];
        if (p.kind() != Kind::Posgbf || !ints_[1].read(env, k)) return nullptr;
        return sum_of_products.at(c, m, p, k, env[positions_[1]]);
    }

private:
    bool learn(const Value& fn);
    static Value run(Funct* sum, Funct* fn, const Value& c, const Value& x, void (*done)(void*), void* state);
    Funct* sum_ = nullptr;
    // When the sum's operands are read in place: the products' ints and
    // the slots of their positions.
    bool in_place_ = false;
    SlotInt ints_[2];
    int positions_[2] = {-1, -1};
    Value taker_;
};

// f x y for a function f whose partial result must itself be a function.
inline Value call2(Funct* f, const Value& x, const Value& y) { return f->call_then(x, y); }

// Deep recursion ends in an error and Ctrl-C is honoured on every path
// through which a user program can loop.
[[gnu::always_inline]] inline void guard_inlined() {
    Global::check_stack();
    // poll_interrupt, the flag tested first: it is almost never set.
    if (Global::interrupt_requested) [[unlikely]]
        Global::poll_interrupt();
    else
        Gil::safe_point();
}
// The same, inlined where the compiler finds it worth it; the evaluator's
// closures, which guard every step, use guard_inlined.
inline void guard() { guard_inlined(); }

void init();

}  // namespace Kombinator
