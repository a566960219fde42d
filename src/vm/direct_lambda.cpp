#include "vm/direct_lambda.h"

#include <memory>
#include <new>
#include <vector>

#include "vm/kombinator.h"

namespace Direct_lambda {

namespace {

using Kombinator::Comb;

// ------------------------------------------------------------ the steps

// A value a step reads: a register (the arguments first, then the steps'
// results) or a value of the graph.  A register's last read takes its value.
struct Operand {
    bool is_const = false;
    bool last = false;
    int index = 0;
};

struct Step {
    enum class Kind : uint8_t {
        Check,   // in[0] must be a function
        Apply,   // in[0] applied to in[1]
        ApplyN,  // in[0], a function that takes the others unobservably, given them at once
        Build,   // the combinator `comb` given in[0 ..] one at a time
        // An ApplyN whose function has a case for ints, computed here when
        // its operands are ints: in[1] op n (Int1, in[0] fused for x op n)
        // or in[1] op in[2] (Int2, in[0] a builtin of two arguments).
        Int1,
        Int2,
    };
    Kind kind;
    Comb comb = Comb::I;
    int out = -1;
    std::vector<Operand> in;
    Scalar::IntCase op;  // Int1, Int2
    int32_t n = 0;       // Int1
};

struct Program {
    int nargs = 0, nregs = 0;
    std::vector<Value> consts;
    std::vector<Step> steps;
    Operand result;
    // When every step is an Int1 or Int2 over registers and int constants
    // and the result is the last one's: the steps as run_ints reads them.
    struct IntStep {
        Scalar::IntCase op;
        int32_t a = 0, b = 0;  // the operands: a register, or the int itself
        bool a_reg = false, b_reg = false;
        int out = 0;
    };
    std::vector<IntStep> int_steps;
    static constexpr int kIntRegs = 64;

    // The program over arguments that are all ints, each step's case in
    // place, when every step but the last gives an int: its value in out.
    // False when it cannot (an argument or a step's value is no int): the
    // steps read ints only and the cases of ints do nothing else, so what
    // ran of it is unobservable, and run() computes it all again.
    bool run_ints(const Value* held, int h, const Value* xs, Value& out) const {
        int32_t r[kIntRegs];
        for (int i = 0; i < nargs; ++i) {
            const Value& v = i < h ? held[i] : xs[i - h];
            if (!v.is_int()) return false;
            r[i] = v.as_int();
        }
        const IntStep* s = int_steps.data();
        const IntStep* last = s + int_steps.size() - 1;
        for (;; ++s) {
            Value v = s->op(s->a_reg ? r[s->a] : s->a, s->b_reg ? r[s->b] : s->b);
            if (s == last) {
                out = std::move(v);
                return true;
            }
            if (!v.is_int()) return false;
            r[s->out] = v.as_int();
        }
    }
    void make_int_steps() {
        if (steps.empty() || nregs > kIntRegs || result.is_const || result.index != steps.back().out) return;
        std::vector<IntStep> out;
        for (const Step& s : steps) {
            if (s.kind != Step::Kind::Int1 && s.kind != Step::Kind::Int2) return;
            IntStep t;
            t.op = s.op;
            t.out = s.out;
            if (!int_operand(s.in[1], t.a, t.a_reg)) return;
            if (s.kind == Step::Kind::Int1)
                t.b = s.n;
            else if (!int_operand(s.in[2], t.b, t.b_reg))
                return;
            out.push_back(t);
        }
        int_steps = std::move(out);
    }
    bool int_operand(const Operand& o, int32_t& v, bool& reg) const {
        reg = !o.is_const;
        if (reg) {
            v = o.index;
            return true;
        }
        const Value& c = consts[static_cast<size_t>(o.index)];
        if (!c.is_int()) return false;
        v = c.as_int();
        return true;
    }

    Value read(Value* regs, const Operand& o) const {
        if (o.is_const) return consts[static_cast<size_t>(o.index)];
        if (o.last) return std::move(regs[o.index]);
        return regs[o.index];
    }

    // Where an int is read, a register's last read leaves it: an int holds
    // nothing.
    const Value& peek(const Value* regs, const Operand& o) const {
        return o.is_const ? consts[static_cast<size_t>(o.index)] : regs[o.index];
    }

    // An Int1 or Int2 step given operands that are not both ints: the
    // ApplyN it stands for.
    [[gnu::noinline]] void apply_int_other(Value* regs, const Step& s, int k) const {
        Value xs[2];
        for (int i = 0; i < k; ++i) xs[i] = read(regs, s.in[static_cast<size_t>(i) + 1]);
        Kombinator::guard_inlined();
        regs[s.out] = consts[static_cast<size_t>(s.in[0].index)].as_funct()->apply_n_owned(xs, k);
    }

    // The arguments are in regs[0 .. nargs - 1].
    Value run(Value* regs) const {
        for (const Step& s : steps) {
            switch (s.kind) {
                case Step::Kind::Check: {
                    const Value& v = regs[s.in[0].index];
                    if (!v.is_funct()) Valeur::error_bad_type("funct", v);
                    if (s.in[0].last) regs[s.in[0].index] = Value();
                    break;
                }
                case Step::Kind::Apply: {
                    Value f = read(regs, s.in[0]);
                    Value x = read(regs, s.in[1]);
                    Kombinator::guard_inlined();
                    regs[s.out] = Kombinator::need_funct(f)->call_owned(std::move(x));
                    break;
                }
                case Step::Kind::ApplyN: {
                    Value f = read(regs, s.in[0]);
                    const size_t k = s.in.size() - 1;
                    Kombinator::ArgBuffer a(k);
                    for (size_t i = 0; i < k; ++i) a[i] = read(regs, s.in[i + 1]);
                    Kombinator::guard_inlined();
                    regs[s.out] = f.as_funct()->apply_n_owned(a.data(), static_cast<int>(k));
                    break;
                }
                case Step::Kind::Int1: {
                    const Value& x = peek(regs, s.in[1]);
                    if (x.is_int()) [[likely]] {
                        regs[s.out] = s.op(x.as_int(), s.n);
                        break;
                    }
                    apply_int_other(regs, s, 1);
                    break;
                }
                case Step::Kind::Int2: {
                    const Value& x = peek(regs, s.in[1]);
                    const Value& y = peek(regs, s.in[2]);
                    if (x.is_int() && y.is_int()) [[likely]] {
                        regs[s.out] = s.op(x.as_int(), y.as_int());
                        break;
                    }
                    apply_int_other(regs, s, 2);
                    break;
                }
                case Step::Kind::Build: {
                    Value r = Kombinator::value(s.comb);
                    for (const Operand& o : s.in) r = r.as_funct()->call(read(regs, o));
                    regs[s.out] = std::move(r);
                    break;
                }
            }
        }
        return read(regs, result);
    }
};

// ------------------------------------------------- the symbolic reduction

struct Sym;
using SymP = std::shared_ptr<const Sym>;

// A value of the reduction: a register, a value of the graph, a
// combinator given some of its arguments, or a function that has gathered
// arguments it takes unobservably.
struct Sym {
    enum class Kind : uint8_t { Reg, Const, Comb, Gather };
    Kind kind;
    int reg = -1;
    Value value;  // Const; Gather: the function
    Comb comb = Comb::I;
    std::vector<SymP> held;  // Comb, Gather
};

SymP reg_sym(int r) {
    auto s = std::make_shared<Sym>();
    s->kind = Sym::Kind::Reg;
    s->reg = r;
    return s;
}
SymP const_sym(const Value& v) {
    auto s = std::make_shared<Sym>();
    s->kind = Sym::Kind::Const;
    s->value = v;
    return s;
}
SymP comb_sym(Comb c, std::vector<SymP> held) {
    auto s = std::make_shared<Sym>();
    s->kind = Sym::Kind::Comb;
    s->comb = c;
    s->held = std::move(held);
    return s;
}
SymP gather_sym(const Value& f, std::vector<SymP> held) {
    auto s = std::make_shared<Sym>();
    s->kind = Sym::Kind::Gather;
    s->value = f;
    s->held = std::move(held);
    return s;
}

// The arguments a combinator takes before it acts, and whether it checks
// that its argument at position p is a function when it arrives.
int saturation(Comb c) {
    switch (c) {
        case Comb::I: return 1;
        case Comb::K: return 2;
        case Comb::S4: return 4;
        default: return 3;
    }
}
bool checks(Comb c, int p) {
    switch (c) {
        case Comb::B:
        case Comb::S:
        case Comb::S4_S: return p <= 1;
        case Comb::C:
        case Comb::B_K: return p == 0;
        case Comb::S4: return p <= 2;
        default: return false;
    }
}

struct Failed {};

class Compiler {
public:
    explicit Compiler(int nargs) {
        prog_.nargs = nargs;
        prog_.nregs = nargs;
    }

    // f applied to its arguments, one at a time.
    bool compile(const Value& f, std::unique_ptr<Program>& out) {
        try {
            SymP s = const_sym(f);
            for (int i = 0; i < prog_.nargs; ++i) {
                s = apply(s, reg_sym(i), 0);
                // Taking the first arguments must be unobservable.
                if (i + 1 < prog_.nargs && !prog_.steps.empty()) return false;
            }
            prog_.result = operand(s);
        } catch (const Failed&) {
            return false;
        }
        // Without partial applications to spare, the graph is as quick.
        if (partials_ <= built_) return false;
        mark_last_reads();
        prog_.make_int_steps();
        out = std::make_unique<Program>(std::move(prog_));
        return true;
    }

private:
    static constexpr int kMaxDepth = 200;
    static constexpr int kMaxReductions = 4000;
    static constexpr size_t kMaxSteps = 400;

    Program prog_;
    int reductions_ = 0;
    // The partial applications the graph builds on the way that the
    // program does not.
    int partials_ = 0;
    int built_ = 0;

    int new_reg() { return prog_.nregs++; }

    Step& emit(Step::Kind k) {
        if (prog_.steps.size() >= kMaxSteps) throw Failed{};
        prog_.steps.push_back(Step{k, Comb::I, -1, {}, {}, 0});
        return prog_.steps.back();
    }

    // Where the combinators check that x is a function.
    void check(const SymP& x) {
        switch (x->kind) {
            case Sym::Kind::Reg: {
                Step& s = emit(Step::Kind::Check);
                s.in.push_back(Operand{false, false, x->reg});
                return;
            }
            case Sym::Kind::Const:
                // The error path stays the graph's own.
                if (!x->value.is_funct()) throw Failed{};
                return;
            default: return;
        }
    }

    // The value of s as a step reads it, made where it is only symbolic:
    // making it is unobservable (the arguments gathered are taken so, the
    // combinators' checks have passed).
    Operand operand(const SymP& s) {
        switch (s->kind) {
            case Sym::Kind::Reg: return Operand{false, false, s->reg};
            case Sym::Kind::Const: return constant(s->value);
            case Sym::Kind::Gather: {
                if (s->held.empty()) return constant(s->value);
                return Operand{false, false, apply_n(s->value, s->held)};
            }
            case Sym::Kind::Comb: {
                if (s->held.empty()) return constant(Kombinator::value(s->comb));
                std::vector<Operand> in;
                for (const SymP& h : s->held) in.push_back(operand(h));
                ++built_;
                Step& st = emit(Step::Kind::Build);
                st.comb = s->comb;
                st.in = std::move(in);
                st.out = new_reg();
                return Operand{false, false, st.out};
            }
        }
        throw Failed{};
    }

    // f given the values of held at once, into a new register.
    int apply_n(const Value& f, const std::vector<SymP>& held) {
        std::vector<Operand> in{constant(f)};
        for (const SymP& h : held) in.push_back(operand(h));
        Funct* fn = f.as_funct();
        Scalar::IntCase op;
        int32_t n = 0;
        Funct* g = nullptr;
        Step::Kind k = Step::Kind::ApplyN;
        if (held.size() == 1 && Kombinator::int_node(fn, op, n, g) && !g) {
            k = Step::Kind::Int1;
        } else if (held.size() == 2 && fn->on_two_ints()) {
            k = Step::Kind::Int2;
            op = Scalar::IntCase(fn->on_two_ints());
        }
        Step& st = emit(k);
        st.in = std::move(in);
        st.op = op;
        st.n = n;
        st.out = new_reg();
        return st.out;
    }

    Operand constant(const Value& v) {
        prog_.consts.push_back(v);
        return Operand{true, false, static_cast<int>(prog_.consts.size()) - 1};
    }

    SymP apply(const SymP& f, const SymP& x, int depth) {
        if (++reductions_ > kMaxReductions || depth > kMaxDepth) throw Failed{};
        switch (f->kind) {
            case Sym::Kind::Reg: {
                Operand fo = operand(f);
                Operand xo = operand(x);
                Step& st = emit(Step::Kind::Apply);
                st.in = {fo, xo};
                st.out = new_reg();
                return reg_sym(st.out);
            }
            case Sym::Kind::Const: {
                if (!f->value.is_funct()) throw Failed{};
                Kombinator::Built b;
                if (Kombinator::built_by(f->value.as_funct(), b)) {
                    std::vector<SymP> held;
                    for (int i = 0; i < b.n; ++i) held.push_back(const_sym(*b.args[i]));
                    return apply(comb_sym(b.comb, std::move(held)), x, depth + 1);
                }
                return apply(gather_sym(f->value, {}), x, depth + 1);
            }
            case Sym::Kind::Gather: {
                Funct* fn = f->value.as_funct();
                std::vector<SymP> held = f->held;
                held.push_back(x);
                if (fn->inert_prefix(static_cast<int>(held.size()))) {
                    ++partials_;
                    return gather_sym(f->value, std::move(held));
                }
                return reg_sym(apply_n(f->value, held));
            }
            case Sym::Kind::Comb: {
                const int p = static_cast<int>(f->held.size());
                if (checks(f->comb, p)) check(x);
                std::vector<SymP> held = f->held;
                if (p + 1 < saturation(f->comb)) {
                    ++partials_;
                    held.push_back(x);
                    return comb_sym(f->comb, std::move(held));
                }
                return reduce(f->comb, held, x, depth + 1);
            }
        }
        throw Failed{};
    }

    // The combinator c given its last argument x, as its node acts.
    SymP reduce(Comb c, const std::vector<SymP>& h, const SymP& x, int depth) {
        switch (c) {
            case Comb::I: return x;
            case Comb::K: return h[0];
            case Comb::B: {
                SymP gx = apply(h[1], x, depth);
                return apply(h[0], gx, depth);
            }
            case Comb::C: {
                SymP fx = apply(h[0], x, depth);
                check(fx);
                return apply(fx, h[1], depth);
            }
            case Comb::S: {
                SymP fx = apply(h[0], x, depth);
                check(fx);
                SymP gx = apply(h[1], x, depth);
                return apply(fx, gx, depth);
            }
            case Comb::S4: {
                SymP gx = apply(h[1], x, depth);
                SymP fgx = apply(h[0], gx, depth);
                check(fgx);
                SymP hx = apply(h[2], x, depth);
                return apply(fgx, hx, depth);
            }
            case Comb::S4_S: {
                SymP fx = apply(h[0], x, depth);
                check(fx);
                SymP gx = apply(h[1], x, depth);
                check(gx);
                ++partials_;
                return comb_sym(Comb::S, {fx, gx});
            }
            case Comb::B_K: return apply(h[0], h[1], depth);
            default: throw Failed{};
        }
    }

    // A register's last read takes its value.
    void mark_last_reads() {
        std::vector<bool> seen(static_cast<size_t>(prog_.nregs), false);
        auto mark = [&](Operand& o) {
            if (o.is_const) return;
            if (!seen[static_cast<size_t>(o.index)]) o.last = true;
            seen[static_cast<size_t>(o.index)] = true;
        };
        mark(prog_.result);
        for (size_t i = prog_.steps.size(); i-- > 0;) {
            Step& s = prog_.steps[i];
            for (size_t j = s.in.size(); j-- > 0;) mark(s.in[j]);
        }
    }
};

// ------------------------------------------------------- the functions

struct DirectFunct;

// A program's registers: on the stack for the programs of a few dozen
// steps that most functions make.
class Registers {
public:
    explicit Registers(size_t n) : n_(n) {
        data_ = n <= kSmall ? reinterpret_cast<Value*>(small_) : static_cast<Value*>(::operator new(n * sizeof(Value)));
        for (size_t i = 0; i < n; ++i) new (data_ + i) Value();
    }
    ~Registers() {
        for (size_t i = 0; i < n_; ++i) data_[i].~Value();
        if (data_ != reinterpret_cast<Value*>(small_)) ::operator delete(data_);
    }
    Registers(const Registers&) = delete;
    Registers& operator=(const Registers&) = delete;
    Value& operator[](size_t i) { return data_[i]; }
    Value* data() { return data_; }

private:
    static constexpr size_t kSmall = 32;
    size_t n_;
    Value* data_;
    alignas(Value) unsigned char small_[kSmall * sizeof(Value)];
};

// The arguments of a function with direct code given before the last.
struct DirectPartial final : Funct {
    Rc<DirectFunct> fn;
    std::vector<Value> have;
    DirectPartial(Rc<DirectFunct> f, std::vector<Value> h) : fn(std::move(f)), have(std::move(h)) {}
    int remaining() const;
    Value call(const Value& x) override { return apply_n(&x, 1); }
    Value call_owned(Value&& x) override { return apply_n_owned(&x, 1); }
    int arity() const override { return remaining(); }
    Value call_full(const Value* xs) override { return apply_n(xs, remaining()); }
    Value call_full_owned(Value* xs) override { return apply_n_owned(xs, remaining()); }
    bool inert_on(const Value&) const override { return remaining() >= 2; }
    bool inert_prefix(int k) const override { return k < remaining(); }
    Value call_then(const Value& x, const Value& y) override {
        if (remaining() != 2) return Funct::call_then(x, y);
        Value xs[2] = {x, y};
        return apply_n_owned(xs, 2);
    }
    Value call_then_owned(const Value& x, Value&& y) override {
        if (remaining() != 2) return Funct::call_then(x, y);
        Value xs[2] = {x, std::move(y)};
        return apply_n_owned(xs, 2);
    }
    Value apply_n(const Value* xs, int n) override;
    Value apply_n_owned(Value* xs, int n) override;
    PairEntry pair_entry() const override {
        if (remaining() != 2) return {};
        return {&run_pair, this};
    }
    static Value run_pair(const void* self, Value* xs);
};

struct DirectFunct final : Funct {
    Value graph;  // holds every value the program reads
    std::unique_ptr<Program> program;
    DirectFunct(Value g, std::unique_ptr<Program> p) : graph(std::move(g)), program(std::move(p)) {}
    int n() const { return program->nargs; }

    // The program over the arguments: those held, then xs; the ones given
    // up are taken.
    Value run(const std::vector<Value>* held, Value* xs, bool owned) const {
        size_t h = held ? held->size() : 0;
        if (!program->int_steps.empty()) {
            Value r;
            if (program->run_ints(held ? held->data() : nullptr, static_cast<int>(h), xs, r)) return r;
        }
        Registers regs(static_cast<size_t>(program->nregs));
        for (size_t i = 0; i < h; ++i) regs[i] = (*held)[i];
        for (size_t i = h; i < static_cast<size_t>(n()); ++i) regs[i] = owned ? std::move(xs[i - h]) : xs[i - h];
        return program->run(regs.data());
    }
    Value hold(const std::vector<Value>* held, const Value* xs, int k) {
        std::vector<Value> all;
        if (held) all = *held;
        all.insert(all.end(), xs, xs + k);
        return Value::funct(new DirectPartial(Rc<DirectFunct>(this), std::move(all)));
    }
    // Held arguments, then k more.
    Value take(const std::vector<Value>* held, Value* xs, int k, bool owned) {
        const int h = held ? static_cast<int>(held->size()) : 0;
        if (h + k < n()) return hold(held, xs, k);
        if (h + k == n()) return run(held, xs, owned);
        // More than it takes: the rest applied to the result, one at a time.
        Value r = run(held, xs, owned);
        for (int i = n() - h; i < k; ++i) r = Kombinator::need_funct(r)->call(xs[i]);
        return r;
    }

    Value call(const Value& x) override {
        Value a = x;
        return take(nullptr, &a, 1, true);
    }
    Value call_owned(Value&& x) override { return take(nullptr, &x, 1, true); }
    int arity() const override { return n(); }
    Value call_full(const Value* xs) override { return apply_n(xs, n()); }
    Value call_full_owned(Value* xs) override { return take(nullptr, xs, n(), true); }
    bool inert_on(const Value&) const override { return n() >= 2; }
    bool inert_prefix(int k) const override { return k < n(); }
    Value call_then(const Value& x, const Value& y) override {
        if (n() == 1) return Funct::call_then(x, y);
        Value xs[2] = {x, y};
        return take(nullptr, xs, 2, true);
    }
    Value call_then_owned(const Value& x, Value&& y) override {
        if (n() == 1) return Funct::call_then(x, y);
        Value xs[2] = {x, std::move(y)};
        return take(nullptr, xs, 2, true);
    }
    Value apply_n(const Value* xs, int k) override { return take(nullptr, const_cast<Value*>(xs), k, false); }
    Value apply_n_owned(Value* xs, int k) override { return take(nullptr, xs, k, true); }
    PairEntry pair_entry() const override {
        if (n() != 2) return {};
        return {&run_pair, this};
    }
    static Value run_pair(const void* self, Value* xs) {
        return static_cast<const DirectFunct*>(self)->run(nullptr, xs, true);
    }
};

int DirectPartial::remaining() const { return fn->n() - static_cast<int>(have.size()); }
Value DirectPartial::apply_n(const Value* xs, int n) { return fn->take(&have, const_cast<Value*>(xs), n, false); }
Value DirectPartial::apply_n_owned(Value* xs, int n) { return fn->take(&have, xs, n, true); }
Value DirectPartial::run_pair(const void* self, Value* xs) {
    const auto* p = static_cast<const DirectPartial*>(self);
    return p->fn->run(&p->have, xs, true);
}

}  // namespace

Value direct(Value f, int n) {
    if (!f.is_funct() || n < 1) return f;
    std::unique_ptr<Program> p;
    if (!Compiler(n).compile(f, p)) return f;
    return Value::funct(new DirectFunct(std::move(f), std::move(p)));
}

}  // namespace Direct_lambda
