#include "vm/compile.h"

#include <sys/resource.h>

#include <cstdio>

#include <algorithm>
#include <memory>
#include <typeinfo>

#include "core/auxfct.h"
#include "core/environnement.h"
#include "core/printer.h"
#include "core/scalar.h"
#include "vm/byte_code.h"
#include "vm/direct_code.h"
#include "vm/direct_lambda.h"
#include "vm/kombinator.h"
#include "vm/let_env.h"
#include "vm/optimise_combinateur.h"
#include "vm/printer_code.h"
#include "vm/printer_term.h"

namespace Compile {

using Combinatorise::Code;
using Combinatorise::CodeKind;
using Combinatorise::CuplOp;
// The closures' applications, inlined into each: the evaluator's steps.
[[gnu::always_inline]] inline Value apply_at(const Value& f, const Value& x, const char* label) {
    if (f.is_funct()) [[likely]]
        return f.as_funct()->call(x);
    Value g = Kombinator::to_fn_slow(f, label);
    return g.as_funct()->call(x);
}
// Every step of the closures below is guarded: inlined into each.
[[gnu::always_inline]] inline void guard() { Kombinator::guard_inlined(); }
using Kombinator::need_funct;
using Kombinator::to_fn;
using Kombinator::truth;

namespace {

// Slots are read into a local value before use: the call that follows may
// assign the slot, or grow the slot vector.
inline Value read_slot(int s) { return Environnement::var_env[s]; }
inline void write_slot(int s, const Value& v) { Environnement::var_env[s] = v; }

using Values = std::vector<Value>;

// ------------------------------------------------------------ sequences

Value make_fby(int level, Values us);

// Level 1: every element applied to x, in order; the last one's result.
struct Fby1 final : Funct {
    Values us;
    explicit Fby1(Values v) : us(std::move(v)) {}
    Value call(const Value& x) override { return run(x); }
    [[gnu::always_inline]] Value run(const Value& x) const {
        guard();
        return steps(x);
    }
    // run after the guard.
    [[gnu::always_inline]] Value steps(const Value& x) const {
        size_t n = us.size();
        if (n == 0) return Value();
        for (size_t i = 0; i + 1 < n; ++i) apply_at(us[i], x, "gcode:riter:2");
        return apply_at(us[n - 1], x, "gcode:riter:1");
    }
};

// Level L >= 2: every element applied to x as x arrives.
struct FbyN final : Funct {
    int level;
    Values us;
    FbyN(int l, Values v) : level(l), us(std::move(v)) {}
    Value call(const Value& x) override {
        guard();
        Values ws;
        ws.reserve(us.size());
        for (const Value& u : us) ws.push_back(need_funct(u)->call(x));
        return make_fby(level - 1, std::move(ws));
    }
};

Value make_fby(int level, Values us) {
    if (level == 1) return Value::funct(new Fby1(std::move(us)));
    // Converted only so that a non-function is reported at once.
    for (const Value& u : us) to_fn(u, "gcode_fby:a");
    return Value::funct(new FbyN(level, std::move(us)));
}

// ---------------------------------------------------------- conditionals

// A conditional of level 1.
struct If1 final : Funct {
    Value c, t, e;  // functions
    // The condition when it is an order comparison x op n: computed here
    // when x is an int.
    Scalar::IntOp test = Scalar::IntOp::Other;
    int32_t test_n = 0;
    If1(Value a, Value b, Value d) : c(std::move(a)), t(std::move(b)), e(std::move(d)) {
        Scalar::IntCase op;
        if (Kombinator::arg_op_int(c.as_funct(), op, test_n)) test = op.op;
    }
    [[gnu::always_inline]] bool holds(const Value& x) {
        if (x.is_int()) {
            const int32_t v = x.as_int();
            switch (test) {
                case Scalar::IntOp::Lt: return v < test_n;
                case Scalar::IntOp::Gt: return v > test_n;
                case Scalar::IntOp::Leq: return v <= test_n;
                case Scalar::IntOp::Geq: return v >= test_n;
                default: break;
            }
        }
        return truth(c.as_funct()->call(x));
    }
    Value call(const Value& x) override {
        guard();
        if (holds(x)) return t.as_funct()->call(x);
        return e.as_funct()->call(x);
    }
    // The branch taken is x's last use.
    Value call_owned(Value&& x) override {
        guard();
        if (holds(x)) return t.as_funct()->call_owned(std::move(x));
        return e.as_funct()->call_owned(std::move(x));
    }
};

using Direct_code::ArgsAt;
using Direct_code::Direct;
using Direct_code::run_direct;
using Direct_code::run_direct_owned;

// The pair entry of a node whose direct code takes its two arguments with
// none held.
Value run_direct_pair(const void* d, Value* xs) {
    return run_direct_owned(*static_cast<const Direct*>(d), ArgsAt{nullptr, 0, xs}, xs);
}
Value run_if_pair(const void* d, Value* xs) {
    return Direct_code::run_if_owned(*static_cast<const Direct*>(d), ArgsAt{nullptr, 0, xs}, xs);
}

// The direct code of a conditional of level L >= 2 whose three functions
// take their arguments at once; null otherwise.
struct IfNode;
std::unique_ptr<const Direct> direct_of_if(const IfNode& node);
struct VarAppN;
std::unique_ptr<const Direct> direct_of_varapp(VarAppN& node);

// A conditional of level L collects all its arguments before it acts, so
// taking them at once is unobservable: its arity is L.
struct IfNode final : Funct {
    int level;
    Value c, t, e;  // functions
    // Whether each takes its first level - 1 arguments unobservably (decided
    // once: function values never change), so that it may take all at once,
    // and then how it answers them.
    bool c_at_once, t_at_once, e_at_once;
    Kombinator::Reader rc, rt, re;
    IfNode(int l, Value a, Value b, Value d)
        : level(l),
          c(std::move(a)),
          t(std::move(b)),
          e(std::move(d)),
          c_at_once(at_once(c, l)),
          t_at_once(at_once(t, l)),
          e_at_once(at_once(e, l)) {
        if (c_at_once) rc = Kombinator::Reader(c, l);
        if (t_at_once) rt = Kombinator::Reader(t, l);
        if (e_at_once) re = Kombinator::Reader(e, l);
        direct = direct_of_if(*this);
    }
    std::unique_ptr<const Direct> direct;
    static bool at_once(const Value& f, int l) { return f.as_funct()->inert_prefix(l - 1); }

    Value run(const Value* xs) const {
        if (direct) return run_direct(*direct, ArgsAt{nullptr, 0, xs});
        guard();
        if (level == 1) {
            if (truth(c.as_funct()->call(xs[0]))) return t.as_funct()->call(xs[0]);
            return e.as_funct()->call(xs[0]);
        }
        if (level == 2) {
            if (truth(two(c, c_at_once, rc, xs, "gcode_if_aux:aaa"))) return two(t, t_at_once, rt, xs, "gcode_if_aux:bbb");
            return two(e, e_at_once, re, xs, "gcode_if_aux:ccc");
        }
        if (truth(all(c, c_at_once, rc, xs))) return all(t, t_at_once, rt, xs);
        return all(e, e_at_once, re, xs);
    }
    static Value two(const Value& f, bool at_once, const Kombinator::Reader& r, const Value* xs, const char* label) {
        if (at_once) return r(xs);
        Value f1 = f.as_funct()->call(xs[0]);
        return apply_at(f1, xs[1], label);
    }
    Value all(const Value& f, bool at_once, const Kombinator::Reader& rd, const Value* xs) const {
        if (at_once) return rd(xs);
        Value r = f.as_funct()->call(xs[0]);
        for (int i = 1; i < level; ++i) r = need_funct(r)->call(xs[i]);
        return r;
    }

    // run() for arguments given up: the condition reads them, the branch
    // taken is their last use.
    Value run_owned(Value* xs) const {
        if (direct) return run_direct_owned(*direct, ArgsAt{nullptr, 0, xs}, xs);
        guard();
        if (level == 1) {
            if (truth(c.as_funct()->call(xs[0]))) return t.as_funct()->call_owned(std::move(xs[0]));
            return e.as_funct()->call_owned(std::move(xs[0]));
        }
        if (level == 2) {
            if (truth(two(c, c_at_once, rc, xs, "gcode_if_aux:aaa")))
                return two_owned(t, t_at_once, rt, xs, "gcode_if_aux:bbb");
            return two_owned(e, e_at_once, re, xs, "gcode_if_aux:ccc");
        }
        if (truth(all(c, c_at_once, rc, xs))) return all_owned(t, t_at_once, rt, xs);
        return all_owned(e, e_at_once, re, xs);
    }
    static Value two_owned(const Value& f, bool at_once, const Kombinator::Reader& r, Value* xs, const char* label) {
        if (at_once) return r.owned(xs);
        Value f1 = f.as_funct()->call_owned(std::move(xs[0]));
        return Kombinator::apply_at_owned(f1, std::move(xs[1]), label);
    }
    Value all_owned(const Value& f, bool at_once, const Kombinator::Reader& rd, Value* xs) const {
        if (at_once) return rd.owned(xs);
        Value r = f.as_funct()->call_owned(std::move(xs[0]));
        for (int i = 1; i < level; ++i) r = need_funct(r)->call_owned(std::move(xs[i]));
        return r;
    }

    Value call(const Value& x) override;
    int arity() const override { return level; }
    Value call_full(const Value* xs) override { return run(xs); }
    Value call_owned(Value&& x) override {
        if (level == 1) return run_owned(&x);
        return call(x);
    }
    Value call_then_owned(const Value& x, Value&& y) override {
        if (level != 2) return call_then(x, y);
        Value xs[2] = {x, std::move(y)};
        return run_owned(xs);
    }
    Value call_full_owned(Value* xs) override { return run_owned(xs); }
    Value apply_n_owned(Value* xs, int n) override {
        if (n == level) return run_owned(xs);
        return apply_n(xs, n);
    }
    bool inert_on(const Value&) const override { return level >= 2; }
    bool inert_prefix(int k) const override { return k < level; }
    PairEntry pair_entry() const override {
        if (level != 2 || !direct) return {};
        return {&run_if_pair, direct.get()};
    }
    Value apply_n(const Value* xs, int n) override;
};

// The arguments of a partial application followed by those it is given,
// built in place: on the stack when they are few.
class Frame {
public:
    explicit Frame(size_t capacity) {
        data_ = capacity <= kSmall ? reinterpret_cast<Value*>(small_)
                                   : static_cast<Value*>(::operator new(capacity * sizeof(Value)));
    }
    ~Frame() {
        for (size_t i = 0; i < n_; ++i) data_[i].~Value();
        if (data_ != reinterpret_cast<Value*>(small_)) ::operator delete(data_);
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;
    void copy(const Value* xs, size_t n) {
        for (size_t i = 0; i < n; ++i) new (data_ + n_++) Value(xs[i]);
    }
    void take(Value* xs, size_t n) {
        for (size_t i = 0; i < n; ++i) new (data_ + n_++) Value(std::move(xs[i]));
    }
    Value* data() { return data_; }
    // The first n values were built in place through data().
    void constructed(size_t n) { n_ = n; }

private:
    static constexpr size_t kSmall = 8;
    size_t n_ = 0;
    Value* data_;
    alignas(Value) unsigned char small_[kSmall * sizeof(Value)];
};

// A conditional of level L that has received some of its arguments.
struct IfPartial final : Funct {
    Rc<IfNode> node;
    Values have;
    IfPartial(Rc<IfNode> n, Values h) : node(std::move(n)), have(std::move(h)) {}
    Value call(const Value& x) override { return apply_n(&x, 1); }
    int arity() const override { return node->level - static_cast<int>(have.size()); }
    bool inert_on(const Value&) const override { return arity() >= 2; }
    bool inert_prefix(int k) const override { return k < arity(); }
    Value call_full(const Value* xs) override { return apply_n(xs, arity()); }
    Value apply_n(const Value* xs, int n) override {
        size_t h = have.size(), total = h + static_cast<size_t>(n);
        if (static_cast<int>(total) < node->level) {
            Values more;
            more.reserve(total);
            more.insert(more.end(), have.begin(), have.end());
            more.insert(more.end(), xs, xs + n);
            return Value::funct(new IfPartial(node, std::move(more)));
        }
        if (node->direct && static_cast<int>(total) == node->level)
            return run_direct(*node->direct, ArgsAt{have.data(), static_cast<int>(h), xs});
        Frame all(total);
        all.copy(have.data(), h);
        all.copy(xs, static_cast<size_t>(n));
        return node->run(all.data());
    }
    // The arguments this partial application holds are copied (it may be
    // applied again); the ones given up go on to the conditional.
    Value apply_n_owned(Value* xs, int n) override {
        size_t h = have.size(), total = h + static_cast<size_t>(n);
        if (static_cast<int>(total) < node->level) return apply_n(xs, n);
        if (node->direct && static_cast<int>(total) == node->level)
            return run_direct_owned(*node->direct, ArgsAt{have.data(), static_cast<int>(h), xs}, xs);
        Frame all(total);
        all.copy(have.data(), h);
        all.take(xs, static_cast<size_t>(n));
        return node->run_owned(all.data());
    }
    Value call_owned(Value&& x) override { return apply_n_owned(&x, 1); }
    Value call_then_owned(const Value& x, Value&& y) override {
        if (arity() != 2) return call_then(x, y);
        if (node->direct) {
            Value given[2] = {x, std::move(y)};
            return run_direct_owned(*node->direct, ArgsAt{have.data(), static_cast<int>(have.size()), given}, given);
        }
        Frame all(have.size() + 2);
        all.copy(have.data(), have.size());
        all.copy(&x, 1);
        all.take(&y, 1);
        return node->run_owned(all.data());
    }
    Value call_full_owned(Value* xs) override { return apply_n_owned(xs, arity()); }
    PairEntry pair_entry() const override {
        if (arity() != 2 || !node->direct) return {};
        return {&run_pair, this};
    }
    static Value run_pair(const void* self, Value* xs) {
        const auto* p = static_cast<const IfPartial*>(self);
        return Direct_code::run_if_owned(*p->node->direct, ArgsAt{p->have.data(), static_cast<int>(p->have.size()), xs}, xs);
    }
};

Value IfNode::call(const Value& x) {
    if (level == 1) return run(&x);
    return Value::funct(new IfPartial(Rc<IfNode>(this), Values{x}));
}

Value IfNode::apply_n(const Value* xs, int n) {
    if (n == level) return run(xs);
    return Value::funct(new IfPartial(Rc<IfNode>(this), Values(xs, xs + n)));
}

// ---------------------------------------------------------- variable reads

using VarRead = Kombinator::SlotRead;

// ---------------------------------------------------- variable applications

using Kombinator::apply_read_content;

Value make_varapp(int slot, int level, Values us);

bool all_functions(const Values& us) {
    for (const Value& u : us)
        if (!u.is_funct()) return false;
    return true;
}

// Arguments a node was given up and its argument functions have read: the
// node drops them once the last argument is computed, so that what it
// hands on is counted once more only where something else still holds it.
inline void drop(Value& v) { v = Value(); }
inline void drop(Value* xs, int n) {
    for (int i = 0; i < n; ++i) xs[i] = Value();
}

// Level 1, one argument: content (u1 x), the slot read when x arrives.
struct VarApp1_1 final : Funct {
    int slot;
    Value u1;
    // The argument when it is x op n: computed here when x is an int.
    Scalar::IntCase arg_op;
    int32_t arg_n = 0;
    VarApp1_1(int s, Value u) : slot(s), u1(std::move(u)) {
        if (!u1.is_funct() || !Kombinator::arg_op_int(u1.as_funct(), arg_op, arg_n)) arg_op = {};
    }
    Value call(const Value& x) override { return run(x, Kombinator::NothingToDrop{}); }
    Value call_owned(Value&& x) override {
        return run(x, [&] { drop(x); });
    }
    template <class Done>
    Value run(const Value& x, Done&& done) {
        guard();
        const Value& content = Environnement::var_env[static_cast<size_t>(slot)];
        if (content.is_funct() && u1.is_funct()) [[likely]] {
            // Held: the call may reassign the slot.
            Rc<Funct> fn(content.as_funct());
            Value a = arg(x);
            done();
            return fn->call_owned(std::move(a));
        }
        return other(read_slot(slot), x, done);
    }
    [[gnu::always_inline]] Value arg(const Value& x) {
        if (arg_op && x.is_int()) return arg_op(x.as_int(), arg_n);
        return u1.as_funct()->call(x);
    }
    template <class Done>
    [[gnu::noinline]] Value other(const Value& content, const Value& x, Done& done) {
        Value f = to_fn(content, "gcode:apply:5");
        Value u = to_fn(u1, "gcode:apply:6");
        Value a = u.as_funct()->call(x);
        done();
        return f.as_funct()->call_owned(std::move(a));
    }
};

// The slot that u reads when it is the read of a variable by a function of
// one argument; -1 for anything else.
int slot_read_by(const Value& u) {
    if (!u.is_funct() || typeid(*u.as_funct()) != typeid(VarRead)) return -1;
    const auto* r = static_cast<const VarRead*>(u.as_funct());
    return r->remaining == 1 ? r->slot : -1;
}

// Whether u is the read of slot by a function of `level` arguments.
bool reads_slot(const Value& u, int slot, int level) {
    if (!u.is_funct() || typeid(*u.as_funct()) != typeid(VarRead)) return false;
    const auto* r = static_cast<const VarRead*>(u.as_funct());
    return r->slot == slot && r->remaining == level;
}

// Level 1, two arguments: (content (u1 x)) (u2 x); Sum when u2 is a sum
// that at_sum may serve.
template <bool Sum>
struct VarApp1_2 final : Funct {
    int slot;
    Value u1, u2;
    // The slots u1 and u2 read when they are variable reads, read here when
    // x arrives as they would read them; -1 for other functions.
    int reads[2];
    // When u2 is a sum of products of ints by positions.
    Kombinator::AtSum at_sum;
    Direct_code::PairSeen pair;
    VarApp1_2(int s, Value a, Value b)
        : slot(s), u1(std::move(a)), u2(std::move(b)), reads{slot_read_by(u1), slot_read_by(u2)}, at_sum(u2) {}
    [[gnu::flatten]] Value call(const Value& x) override { return run(x, Kombinator::NothingToDrop{}); }
    Value call_owned(Value&& x) override {
        return run(x, [&] { drop(x); });
    }
    template <class Done>
    Value run(const Value& x, Done&& done) {
        guard();
        if (u1.is_funct() && u2.is_funct()) {
            Funct* g[2] = {u1.as_funct(), u2.as_funct()};
            auto arg = [&](size_t i) {
                if (reads[i] >= 0) return read_slot(reads[i]);
                return g[i]->call(x);
            };
            if constexpr (Sum) {
                // Not held: the function served is, and stays so.
                if (at_sum.serves(Environnement::var_env[static_cast<size_t>(slot)])) {
                    if (reads[0] >= 0) {
                        if (const Value* v = at_sum.in_place(Environnement::var_env[static_cast<size_t>(reads[0])])) {
                            Value out = *v;
                            done();
                            return out;
                        }
                    }
                    Value c = arg(0);
                    return at_sum.apply(c, x, done);
                }
            }
            return Direct_code::call_two(pair, slot, arg, done);
        }
        Value f = to_fn(read_slot(slot), "gcode:apply:7");
        Value g1 = to_fn(u1, "gcode:apply:8");
        Value g2 = to_fn(u2, "gcode:apply:9");
        Funct* g[2] = {g1.as_funct(), g2.as_funct()};
        auto arg = [&](size_t i) { return g[i]->call(x); };
        return apply_read_content(f, 2, arg, done);
    }
};

// Level 1, three arguments or more.
struct VarApp1 final : Funct {
    int slot;
    Values us;
    VarApp1(int s, Values v) : slot(s), us(std::move(v)) {}
    Value call(const Value& x) override { return run(x, Kombinator::NothingToDrop{}); }
    Value call_owned(Value&& x) override {
        return run(x, [&] { drop(x); });
    }
    template <class Done>
    Value run(const Value& x, Done&& done) {
        guard();
        Value content = read_slot(slot);
        auto arg = [&](size_t i) { return apply_at(us[i], x, "apply"); };
        return apply_read_content(content, us.size(), arg, done);
    }
};

// Level L >= 2.  Taking an argument applies every argument function to it,
// which is unobservable when each takes its first L - 1 arguments so
// (decided once, at construction): the application then takes its L
// arguments at once (arity L) and builds none of the intermediate levels.
struct VarAppN final : Funct {
    int slot, level;
    Values us;
    bool at_once;
    // How each argument function answers all the arguments, when at_once:
    // learnt at the second application (most partial applications built at
    // run time are applied once).
    mutable std::unique_ptr<Kombinator::Reader[]> readers;
    mutable bool applied = false;
    VarAppN(int s, int l, Values v) : slot(s), level(l), us(std::move(v)), at_once(args_at_once(us, l)) {}
    const Kombinator::Reader* readers_now() const {
        if (readers) [[likely]]
            return readers.get();
        if (!applied) {
            applied = true;
            return nullptr;
        }
        readers = std::make_unique<Kombinator::Reader[]>(us.size());
        for (size_t i = 0; i < us.size(); ++i) readers[i] = Kombinator::Reader(us[i], level);
        direct = direct_of_varapp(const_cast<VarAppN&>(*this));
        return readers.get();
    }
    // Made with the readers, for two arguments.
    mutable std::unique_ptr<const Direct> direct;
    static bool args_at_once(const Values& us, int l) {
        if (!all_functions(us)) return false;
        for (const Value& u : us)
            if (!u.as_funct()->inert_prefix(l - 1)) return false;
        return true;
    }
    Value call(const Value& x) override {
        if (at_once) return hold(&x, 1);
        return built(x);
    }
    // The application of level - 1 that applying every argument function to
    // x gives.
    Value built(const Value& x) {
        guard();
        size_t n = us.size();
        Values ws(n);
        if (n == 1) {
            ws[0] = built(us[0], x, "gcode:apply:11");
        } else if (n == 2) {
            ws[1] = built(us[1], x, "gcode:apply:13");
            ws[0] = built(us[0], x, "gcode:apply:12");
        } else {
            for (size_t i = 0; i < n; ++i) ws[i] = built(us[i], x, "apply");
        }
        return make_varapp(slot, level - 1, std::move(ws));
    }
    // u applied to x, as built() when u is a variable application itself.
    static Value built(const Value& u, const Value& x, const char* label) {
        if (u.is_funct() && typeid(*u.as_funct()) == typeid(VarAppN)) return static_cast<VarAppN*>(u.as_funct())->built(x);
        return apply_at(u, x, label);
    }
    int arity() const override { return at_once ? level : 1; }
    Value call_full(const Value* xs) override { return at_once ? apply_n(xs, level) : call(xs[0]); }
    bool inert_on(const Value&) const override { return at_once; }
    bool inert_prefix(int k) const override { return k == 0 || (at_once && k < level); }
    Value apply_n(const Value* xs, int n) override {
        if (n == 1) return call(xs[0]);
        if (n == level && direct) [[likely]]
            return run_direct(*direct, ArgsAt{nullptr, 0, xs});
        guard();
        if (n < level) return partial(xs, n);
        const Kombinator::Reader* r = n == level && at_once ? readers_now() : nullptr;
        Value content = read_slot(slot);
        if (r) return apply_read_content(content, us.size(), [&](size_t i) { return r[i](xs); });
        return apply_read_content(content, us.size(), [&](size_t i) { return us[i].as_funct()->apply_n(xs, n); });
    }
    // The first n < level arguments, when at_once: held until the last
    // arrives, since applying the argument functions to them is
    // unobservable.
    Value hold(const Value* xs, int n);
    Value partial(const Value* xs, int n) {
        if (at_once) return hold(xs, n);
        Values ws;
        ws.reserve(us.size());
        for (const Value& u : us) ws.push_back(u.as_funct()->apply_n(xs, n));
        return make_varapp(slot, level - n, std::move(ws));
    }
    // Every argument function reads all of xs; they are dropped after the
    // last one has.
    Value apply_n_owned(Value* xs, int n) override {
        if (n == 1) return call(xs[0]);
        if (n == level && direct) [[likely]]
            return run_direct_owned(*direct, ArgsAt{nullptr, 0, xs}, xs);
        guard();
        if (n < level) return partial(xs, n);
        const Kombinator::Reader* r = n == level && at_once ? readers_now() : nullptr;
        Value content = read_slot(slot);
        if (r) {
            auto arg = [&](size_t i) { return r[i](xs); };
            return apply_read_content(content, us.size(), arg, [&] { drop(xs, n); });
        }
        auto arg = [&](size_t i) { return us[i].as_funct()->apply_n(xs, n); };
        return apply_read_content(content, us.size(), arg, [&] { drop(xs, n); });
    }
    Value call_full_owned(Value* xs) override { return at_once ? apply_n_owned(xs, level) : call(xs[0]); }
    Value call_then_owned(const Value& x, Value&& y) override {
        if (arity() != 2) return call_then(x, y);
        Value xs[2] = {x, std::move(y)};
        return apply_n_owned(xs, 2);
    }
    PairEntry pair_entry() const override {
        if (arity() != 2 || !direct) return {};
        return {&run_direct_pair, direct.get()};
    }
};

// A variable application of level L taking its arguments at once that has
// received some of them: one link per argument, so that each costs one
// small node, whatever the level.
struct VarAppHeld final : Funct {
    Rc<VarAppN> node;
    Rc<VarAppHeld> before;  // the link of the argument before x, if any
    Value x;
    int count;  // the arguments held, x the last
    VarAppHeld(Rc<VarAppN> n, Rc<VarAppHeld> b, Value v, int c)
        : node(std::move(n)), before(std::move(b)), x(std::move(v)), count(c) {}
    int remaining() const { return node->level - count; }

    // The arguments held, first to last.
    void held(Frame& f) const {
        const VarAppHeld* at = this;
        Value* out = f.data();
        for (int i = count; i-- > 0; at = at->before.get()) new (out + i) Value(at->x);
        f.constructed(static_cast<size_t>(count));
    }
    static Value extend(const VarAppHeld* from, Rc<VarAppN> node, int count, const Value* xs, int n) {
        Rc<VarAppHeld> link(const_cast<VarAppHeld*>(from));
        for (int i = 0; i < n; ++i) link = Rc<VarAppHeld>(new VarAppHeld(node, std::move(link), xs[i], count + i + 1));
        return Value::funct(link.get());
    }

    // A link applied to its last arguments a second time is a function
    // value applied again and again (given to a fold, say): it builds then
    // what applying the argument functions to the arguments held gives,
    // once, as a variable application of the remaining level.
    Funct* made() const {
        if (!made_.is_funct()) {
            if (++uses_ < kUsesBeforeMade) return nullptr;
            std::vector<const Value*> args(static_cast<size_t>(count));
            const VarAppHeld* at = this;
            for (int i = count; i-- > 0; at = at->before.get()) args[static_cast<size_t>(i)] = &at->x;
            Value m = node->built(*args[0]);
            for (size_t i = 1; i < args.size(); ++i) m = VarAppN::built(m, *args[i], "apply");
            made_ = std::move(m);
        }
        return made_.as_funct();
    }

    Value call(const Value& y) override {
        if (remaining() == 1)
            if (Funct* m = made()) return m->call(y);
        return apply_n(&y, 1);
    }
    Value call_owned(Value&& y) override {
        if (remaining() == 1)
            if (Funct* m = made()) return m->call_owned(std::move(y));
        return apply_n_owned(&y, 1);
    }
    int arity() const override { return remaining(); }
    Value call_full(const Value* xs) override { return apply_n(xs, remaining()); }
    Value call_full_owned(Value* xs) override { return apply_n_owned(xs, remaining()); }
    bool inert_on(const Value&) const override { return remaining() >= 2; }
    bool inert_prefix(int k) const override { return k < remaining(); }
    Value apply_n(const Value* xs, int n) override {
        if (n < remaining()) return extend(this, node, count, xs, n);
        if (Funct* m = made()) return m->apply_n(xs, n);
        Frame f(static_cast<size_t>(node->level));
        held(f);
        f.copy(xs, static_cast<size_t>(n));
        return node->apply_n(f.data(), node->level);
    }
    Value apply_n_owned(Value* xs, int n) override {
        if (n < remaining()) return extend(this, node, count, xs, n);
        if (Funct* m = made()) return m->apply_n_owned(xs, n);
        Frame f(static_cast<size_t>(node->level));
        held(f);
        f.take(xs, static_cast<size_t>(n));
        return node->apply_n_owned(f.data(), node->level);
    }
    Value call_then_owned(const Value& a, Value&& b) override {
        if (remaining() != 2) return call_then(a, b);
        if (made_direct_) [[likely]] {
            Value given[2] = {a, std::move(b)};
            return run_direct_owned(*made_direct_, ArgsAt{nullptr, 0, given}, given);
        }
        if (Funct* m = made()) {
            Value r = m->call_then_owned(a, std::move(b));
            made_direct_ = direct_of_made(m);
            return r;
        }
        Frame f(static_cast<size_t>(node->level));
        held(f);
        f.copy(&a, 1);
        f.take(&b, 1);
        return node->apply_n_owned(f.data(), node->level);
    }

    PairEntry pair_entry() const override {
        if (remaining() != 2 || !made_direct_) return {};
        return {&run_direct_pair, made_direct_};
    }

private:
    static constexpr uint8_t kUsesBeforeMade = 4;
    // The direct code of what made() built, once it has some: made_ holds it.
    static const Direct* direct_of_made(Funct* m) {
        if (typeid(*m) != typeid(VarAppN)) return nullptr;
        const auto* v = static_cast<const VarAppN*>(m);
        return v->level == 2 ? v->direct.get() : nullptr;
    }
    const Direct* made_direct_ = nullptr;
    mutable Value made_;
    mutable uint8_t uses_ = 0;
};

Value VarAppN::hold(const Value* xs, int n) { return VarAppHeld::extend(nullptr, Rc<VarAppN>(this), 0, xs, n); }

// ----------------------------------------------------------- direct code

// Deeper functions are answered by their own entries.
constexpr int kDirectDepth = 24;

// Built once per conditional, off the evaluator's paths.
[[gnu::cold]] Direct direct_of(const Value& f, int level, int depth);

[[gnu::cold]] bool parts_of(const std::vector<const Value*>& fs, int level, int depth, std::vector<Direct>& out) {
    out.reserve(fs.size());
    for (const Value* f : fs) out.push_back(direct_of(*f, level, depth + 1));
    return true;
}

// The node f applied to the argument `arg` when f is fused for ints, as an
// IntOp (its left operand computed by the same means when it is fused too).
[[gnu::cold]] bool int_of(Funct* f, int arg, int level, Direct& out) {
    Scalar::IntCase op;
    int32_t n = 0;
    Funct* g = nullptr;
    if (!Kombinator::int_node(f, op, n, g)) return false;
    Direct operand;
    operand.level = level;
    if (!g) {
        operand.kind = Direct::Kind::Arg;
        operand.index = arg;
    } else if (!int_of(g, arg, level, operand)) {
        operand.kind = Direct::Kind::One;
        operand.index = arg;
        operand.f = g;
    }
    out = Direct();
    out.kind = Direct::Kind::IntOp;
    out.level = level;
    out.guarded = g != nullptr;
    out.op = op;
    out.n = n;
    out.f = f;
    out.int_run = Direct_code::int_run_for(op.op, operand.kind == Direct::Kind::Arg);
    out.parts.push_back(std::move(operand));
    return true;
}

// f, taking level arguments at once (Funct::inert_prefix(level - 1)).
[[gnu::cold]] Direct direct_of(const Value& f, int level, int depth) {
    Direct d;
    d.level = level;
    Funct* fn = f.as_funct();
    if (depth < kDirectDepth) {
        if (typeid(*fn) == typeid(VarAppN)) {
            const auto* v = static_cast<const VarAppN*>(fn);
            if (v->level == level && v->at_once) {
                d.kind = Direct::Kind::Call;
                d.slot = v->slot;
                std::vector<const Value*> us;
                for (const Value& u : v->us) us.push_back(&u);
                parts_of(us, level, depth, d.parts);
                Direct_code::mark_sole_readers(d);
                return d;
            }
        } else if (typeid(*fn) == typeid(IfNode)) {
            const auto* i = static_cast<const IfNode*>(fn);
            if (i->level == level && i->direct) return *i->direct;
        }
    }
    Kombinator::Reader r(f, level);
    if (depth < kDirectDepth) {
        if (r.kind() == Kombinator::Reader::Kind::One && int_of(r.function(), r.index(), level, d)) return d;
        // B K g applied to x and y: g x, guarded.
        Kombinator::Built b;
        if (r.kind() == Kombinator::Reader::Kind::Apply && level - r.index() == 2 &&
            Kombinator::built_by(r.function(), b) && b.comb == Kombinator::Comb::B_K && b.n == 1 &&
            b.args[0]->is_funct() && int_of(b.args[0]->as_funct(), r.index(), level, d)) {
            d.guarded = true;
            return d;
        }
    }
    d.index = r.index();
    d.f = r.function();
    switch (r.kind()) {
        case Kombinator::Reader::Kind::Arg: d.kind = Direct::Kind::Arg; break;
        case Kombinator::Reader::Kind::Held:
            d.kind = Direct::Kind::Held;
            d.held = r.held();
            break;
        case Kombinator::Reader::Kind::One: d.kind = Direct::Kind::One; break;
        case Kombinator::Reader::Kind::Apply: d.kind = Direct::Kind::Apply; break;
    }
    return d;
}

// Only for two arguments: the other calls gain nothing from the tree.
[[gnu::cold]] std::unique_ptr<const Direct> direct_of_varapp(VarAppN& node) {
    if (node.us.size() != 2) return nullptr;
    return std::make_unique<const Direct>(direct_of(Value::funct(&node), node.level, 0));
}

[[gnu::cold]] std::unique_ptr<const Direct> direct_of_if(const IfNode& node) {
    if (node.level < 2 || !node.c_at_once || !node.t_at_once || !node.e_at_once) return nullptr;
    auto d = std::make_unique<Direct>();
    d->kind = Direct::Kind::If;
    d->level = node.level;
    parts_of({&node.c, &node.t, &node.e}, node.level, 0, d->parts);
    d->test = Direct_code::test_for(d->parts[0]);
    return d;
}


Value make_varapp(int slot, int level, Values us) {
    if (level == 1) {
        if (us.size() == 1) return Value::funct(new VarApp1_1(slot, std::move(us[0])));
        if (us.size() == 2) {
            if (Kombinator::AtSum(us[1])) return Value::funct(new VarApp1_2<true>(slot, std::move(us[0]), std::move(us[1])));
            return Value::funct(new VarApp1_2<false>(slot, std::move(us[0]), std::move(us[1])));
        }
        return Value::funct(new VarApp1(slot, std::move(us)));
    }
    return Value::funct(new VarAppN(slot, level, std::move(us)));
}

// ------------------------------------------------------------ assignments

Value make_assign(int slot, int level, const Value& v);

// The slot assigned f applied to x: an assignment node's path for the
// cases it does not serve itself.
Value assigned(int slot, const Value& f, const Value& x) {
    Value r = f.as_funct()->call(x);
    write_slot(slot, r);
    return r;
}

// Where the nodes of the assignments below read and write: the slot of a
// global, or a slot of a let's array, which never moves while a node holds
// the array.
struct GlobalPlace {
    int slot;
    Value& at() const { return Environnement::var_env[static_cast<size_t>(slot)]; }
};
struct LetPlace {
    Let_env::Slots slots;
    int k;
    Value& at() const { return (*slots)[static_cast<size_t>(k)]; }
};

template <class Place>
Value assigned(const Place& p, const Value& f, const Value& x) {
    Value r = f.as_funct()->call(x);
    p.at() = r;
    return r;
}

struct Assign1 final : Funct {
    int slot;
    Value f;
    Assign1(int s, Value g) : slot(s), f(std::move(g)) {}
    Value call(const Value& x) override {
        guard();
        return assigned(slot, f, x);
    }
};

struct AssignN final : Funct {
    int slot, level;
    Value f;
    AssignN(int s, int l, Value g) : slot(s), level(l), f(std::move(g)) {}
    Value call(const Value& x) override {
        guard();
        return make_assign(slot, level - 1, f.as_funct()->call(x));
    }
};

// Whether op is a builtin whose case for two strings is the concatenation:
// add, which after a string appends the text of any value.
bool concatenates(const Value& op) { return op.as_funct()->on_two_strings() == &Scalar::add_string_string; }

bool is_text(const Value& v) { return v.is_string() || v.is(Kind::Symbol); }

// v, a string or a symbol that nothing else holds, grown in place by y as
// the sum v + y would grow it; false, v as it was, when that sum is no
// such text (a collection after a string, a string after a symbol).
bool grow_text(const Value& v, const Value& y) {
    if (v.is_string()) {
        if (!Scalar::adds_as_text(y)) return false;
        Scalar::append_text(*v.bytes_obj(), y);
        return true;
    }
    return Scalar::append_to_symbol(*v.bytes_obj(), y);
}

// s := s + t at level 1, with + a builtin that concatenates and t a string
// or a scalar (Scalar::adds_as_text): when the slot holds the only
// reference to its string, or symbol, appending t's text in place is all
// that building s + t, storing it and dropping the old one amounts to.
// AtFront, s := t + s: t's text goes in front of a string the same way
// (t + s is a new string when s is a symbol).  Anything else takes the
// node's own path.
template <class Place, bool AtFront = false>
struct AppendAssign1 final : Funct {
    Place place;
    Value f, text;
    AppendAssign1(Place p, Value g, Value t) : place(std::move(p)), f(std::move(g)), text(std::move(t)) {}
    Value call(const Value& x) override {
        guard();
        Value& cur = place.at();
        if (cur.is_string() && cur.bytes_obj()->rc == 1) [[likely]] {
            if constexpr (AtFront)
                Scalar::prepend_text(*cur.bytes_obj(), text);
            else
                Scalar::append_text(*cur.bytes_obj(), text);
            return cur;
        }
        return other(x);
    }
    [[gnu::noinline]] Value other(const Value& x) {
        const Value& cur = place.at();
        if (!AtFront && cur.is(Kind::Symbol) && cur.bytes_obj()->rc == 1 && grow_text(cur, text)) return cur;
        return assigned(place, f, x);
    }
};
template <class Place>
using PrependAssign1 = AppendAssign1<Place, true>;

// Whether f computes t + (g x) for a constant t that PrependAssign1 puts
// in front of a string; gives t and g.
bool prepends_text(Funct* f, Value& text, Value& g) {
    Value op;
    return !Global::trace_opt && Kombinator::front_const_op(f, op, text, g) && concatenates(op) &&
           Scalar::adds_as_text(text);
}

// An int t is left to SlotIntAssign1, whose slot is most often a counter.
bool appends_to_slot(int slot, Funct* f, Value& text) {
    Value op, g;
    if (!Kombinator::c_of_b(f, op, g, text) || text.is_int() || !Scalar::adds_as_text(text)) return false;
    if (!concatenates(op)) return false;
    Funct* r = g.as_funct();
    return typeid(*r) == typeid(VarRead) && static_cast<VarRead*>(r)->slot == slot &&
           static_cast<VarRead*>(r)->remaining == 1;
}

// s := s op n at level 1, with op a builtin's case for two ints and n an
// int: computed on the slot itself when it holds an int, and appended to
// it as AppendAssign1 does when it holds a string or a symbol and op
// concatenates.
template <class Place>
struct SlotIntAssign1 final : Funct {
    Place place;
    Value f;
    Scalar::IntCase op_ii;
    int32_t n;
    bool appends;
    SlotIntAssign1(Place p, Value g, IntBinary op, int32_t k, bool concat)
        : place(std::move(p)), f(std::move(g)), op_ii(op), n(k), appends(concat) {}
    Value call(const Value& x) override {
        Value& cur = place.at();
        if (cur.is_int()) [[likely]] {
            // An int holds nothing to release: the result is built over it.
            ::new (&cur) Value(op_ii(cur.as_int(), n));
            return Value(cur);
        }
        return other(x);
    }
    [[gnu::noinline]] Value other(const Value& x) {
        guard();
        Value& cur = place.at();
        if (appends && is_text(cur) && cur.bytes_obj()->rc == 1 && grow_text(cur, Value::of_int(n))) return cur;
        return assigned(place, f, x);
    }
};

// s := s op e at level 1, with op a builtin that has a case for two ints:
// the slot read, then e computed, as the operator's node would; two ints
// meet in place and the result goes straight to the slot.  A string and
// the text of e under concatenation meet in place too, when the slot still
// holds s and nothing else does (e may have kept it, or assigned the slot),
// and so do a symbol and what grows it.  Any other value of s takes the
// node's own path.
template <class Place>
struct SlotSumAssign1 final : Funct {
    Place place;
    Value f, op, h;
    Scalar::IntCase op_ii;
    Direct_code::PairKept pair;
    // h when it is a read of a field at a sum of positions, called here
    // without the virtual call.
    VarApp1_2<true>* take = nullptr;
    SlotSumAssign1(Place p, Value g, Value o, Value e)
        : place(std::move(p)), f(std::move(g)), op(std::move(o)), h(std::move(e)), op_ii(op.as_funct()->on_two_ints()) {
        if (typeid(*h.as_funct()) == typeid(VarApp1_2<true>)) take = static_cast<VarApp1_2<true>*>(h.as_funct());
    }
    [[gnu::flatten]] Value call(const Value& x) override {
        guard();
        const Value& cur = place.at();
        if (!cur.is_int()) [[unlikely]]
            return is_text(cur) ? texts(x) : whole(x);
        const int32_t a = cur.as_int();
        Value hx = take ? take->call(x) : h.as_funct()->call(x);
        if (hx.is_int()) [[likely]] {
            // Read again: e may have grown the slots, or assigned this one.
            Value& dst = place.at();
            if (dst.object()) [[unlikely]]
                dst = op_ii(a, hx.as_int());
            else
                ::new (&dst) Value(op_ii(a, hx.as_int()));
            return Value(dst);
        }
        return mixed(a, std::move(hx));
    }
    [[gnu::noinline]] Value mixed(int32_t a, Value&& hx) {
        Value xs[2] = {Value::of_int(a), std::move(hx)};
        Value r = pair.owned(op.as_funct(), xs);
        place.at() = r;
        return r;
    }
    [[gnu::noinline]] Value whole(const Value& x) { return assigned(place, f, x); }
    [[gnu::noinline]] Value texts(const Value& x) {
        if (!concatenates(op)) return whole(x);
        Value xs[2] = {place.at(), h.as_funct()->call(x)};
        Value& dst = place.at();
        if (dst.object() == xs[0].object() && xs[0].bytes_obj()->rc == 2 && grow_text(xs[0], xs[1])) return xs[0];
        Value r = pair.owned(op.as_funct(), xs);
        place.at() = r;
        return r;
    }
};

Value join_assign(int slot, const Value& f);
Value front_op_assign(int slot, const Value& f);
Value update_assign(int slot, const Value& f);
Value chain_assign(int slot, const Value& f);

// s := s op e in a loop of a function: the level-1 node is built from the
// held level-2 one at each call, in a shape of its own; it gets the nodes
// that the same assignment gets at top level.
Value held_sum_assign(int slot, const Value& f) {
    Value op, h;
    const Value* a;
    int read;
    if (Global::trace_opt || !Kombinator::held_slot_op(f.as_funct(), read, op, h, a) || read != slot) return Value();
    Funct* o = op.as_funct();
    if (a && a->is_string() && concatenates(op)) return Value::funct(new AppendAssign1<GlobalPlace>({slot}, f, *a));
    IntBinary op_ii = o->on_two_ints();
    if (!op_ii) return Value();
    if (a && a->is_int())
        return Value::funct(new SlotIntAssign1<GlobalPlace>({slot}, f, op_ii, a->as_int(), concatenates(op)));
    return Value::funct(new SlotSumAssign1<GlobalPlace>({slot}, f, std::move(op), std::move(h)));
}

// s := s + e1 + ... + ek at level 1, k >= 2, every + a builtin that
// concatenates: the nested nodes read the slot, then compute e1, join,
// compute e2, join..., each join but the last copying the string made by
// the one before.  Here the slot is read and the operands computed in the
// same order, each operand's text taken when its join would take it; the
// joins of a string and a text (Scalar::adds_as_text), which can neither
// fail nor be seen, wait until the last: when the slot still holds s and
// nothing else does, the texts go at its end in place.  An operand that
// has no such text gets the joins made so far, and that operand's own; a
// slot that holds no string, the nested nodes.
struct ConcatAssign1 final : Funct {
    struct Piece {
        Value op;
        Value h;  // the operand's function, or none for a constant
        Value a;  // the constant
    };
    int slot;
    Value f;
    std::vector<Piece> pieces;  // the innermost first
    ConcatAssign1(int s, Value g, std::vector<Piece> ps) : slot(s), f(std::move(g)), pieces(std::move(ps)) {}
    // The pieces of s := s + e1 + ... + ek, when f computes its right side.
    static bool pieces_of(int slot, Funct* f, std::vector<Piece>& out) {
        for (;;) {
            Piece p;
            Value g;
            if (!Kombinator::binary_op(f, p.op, g, p.h, p.a) || !concatenates(p.op)) return false;
            if (!p.h.is_funct() && !Scalar::adds_as_text(p.a)) return false;
            out.push_back(std::move(p));
            const int read = slot_read_by(g);
            if (read == slot) break;
            if (read >= 0) return false;
            f = g.as_funct();
        }
        std::reverse(out.begin(), out.end());
        return out.size() >= 2;
    }
    Value operand(size_t i, const Value& x) const {
        return pieces[i].h.is_funct() ? pieces[i].h.as_funct()->call(x) : pieces[i].a;
    }
    Value call(const Value& x) override {
        guard();
        if (!Environnement::var_env[static_cast<size_t>(slot)].is_string()) [[unlikely]]
            return whole(x);
        Value s = read_slot(slot);
        std::string tail;
        for (size_t i = 0; i < pieces.size(); ++i) {
            Value y = operand(i, x);
            if (!Scalar::adds_as_text(y)) [[unlikely]]
                return mixed(s, tail, i, std::move(y), x);
            Scalar::append_text(tail, y);
        }
        // Read again: an operand may have assigned the slot or kept s.
        if (Environnement::var_env[static_cast<size_t>(slot)].object() == s.object() && s.bytes_obj()->rc == 2) {
            s.bytes_obj()->append(tail);
            return s;
        }
        Value r = Value::string(s.as_bytes() + tail);
        write_slot(slot, r);
        return r;
    }
    // Operand i, y, has no text: the joins before it are made, and each one
    // from it on goes through its builtin, but a string that only this call
    // holds joined to a text, which takes it at its end.
    [[gnu::noinline]] Value mixed(const Value& s, const std::string& tail, size_t i, Value y, const Value& x) {
        Value acc = Value::string(s.as_bytes() + tail);
        for (size_t j = i; j < pieces.size(); ++j) {
            if (j > i) y = operand(j, x);
            if (acc.is_string() && acc.bytes_obj()->rc == 1 && Scalar::adds_as_text(y)) {
                Scalar::append_text(*acc.bytes_obj(), y);
                continue;
            }
            Value xs[2] = {std::move(acc), std::move(y)};
            acc = pieces[j].op.as_funct()->call_full_owned(xs);
        }
        write_slot(slot, acc);
        return acc;
    }
    [[gnu::noinline]] Value whole(const Value& x) { return assigned(slot, f, x); }
};

Value concat_assign(int slot, const Value& f) {
    std::vector<ConcatAssign1::Piece> pieces;
    if (Global::trace_opt || !ConcatAssign1::pieces_of(slot, f.as_funct(), pieces)) return Value();
    return Value::funct(new ConcatAssign1(slot, f, std::move(pieces)));
}

Value make_assign(int slot, int level, const Value& v) {
    Value f = to_fn(v, "gcode:set: ");
    if (level == 1) {
        Value op, h;
        if (Kombinator::slot_op_any(f.as_funct(), slot, op, h))
            return Value::funct(new SlotSumAssign1<GlobalPlace>({slot}, std::move(f), std::move(op), std::move(h)));
        Value text;
        if (appends_to_slot(slot, f.as_funct(), text))
            return Value::funct(new AppendAssign1<GlobalPlace>({slot}, std::move(f), std::move(text)));
        if (Value g; prepends_text(f.as_funct(), text, g) && slot_read_by(g) == slot)
            return Value::funct(new PrependAssign1<GlobalPlace>({slot}, std::move(f), std::move(text)));
        if (Value j = join_assign(slot, f); j.is_funct()) return j;
        if (Value j = held_sum_assign(slot, f); j.is_funct()) return j;
        if (Value j = front_op_assign(slot, f); j.is_funct()) return j;
        if (Value u = update_assign(slot, f); u.is_funct()) return u;
        if (Value c = concat_assign(slot, f); c.is_funct()) return c;
        if (Value c = chain_assign(slot, f); c.is_funct()) return c;
        IntBinary op_ii;
        int32_t n;
        if (Kombinator::slot_op_int(f.as_funct(), slot, op_ii, n)) {
            Value g, a;
            const bool concat = Kombinator::c_of_b(f.as_funct(), op, g, a) && concatenates(op);
            return Value::funct(new SlotIntAssign1<GlobalPlace>({slot}, std::move(f), op_ii, n, concat));
        }
        return Value::funct(new Assign1(slot, std::move(f)));
    }
    return Value::funct(new AssignN(slot, level, std::move(f)));
}

// ---------------------------------------------------------------- chains

struct Chain {
    std::string name;
    Value f;  // the function value the chain's global holds
    RightFold fold = nullptr;
    LeftStep step = nullptr;
    FrontStep front = nullptr;
};

std::vector<Chain>& chains() {
    static auto* c = new std::vector<Chain>;
    return *c;
}

// The chain of the function value f, if one is registered.
const Chain* chain_of(const Value& f) {
    if (!f.is_funct()) return nullptr;
    for (const Chain& ch : chains())
        if (ch.f.as_funct() == f.as_funct()) return &ch;
    return nullptr;
}

// The chain of the function that slot holds now.
const Chain* chain_in(int slot) { return chain_of(Environnement::get_varidx(slot)); }

// A level-0 application of slot's content to two arguments.
bool chain_node(const CodeP& c, int slot) {
    return c->kind == CodeKind::Cupl && c->op == CuplOp::Var && c->level == 0 && c->slot == slot &&
           c->args.size() == 2;
}

// The nested evaluation reads the slot after all the operands, once per
// node; nothing in between can assign a builtin's global, so one read
// stands for all of them.
bool still_holds(const Value& content, const Chain& ch) {
    return content.is_funct() && content.as_funct() == ch.f.as_funct();
}

// f(x1, f(x2, ... f(xn-1, xn))): every operand first, in order, then the
// calls from the innermost out.
Value right_chain(const Code* c, const Chain& ch) {
    const int slot = c->slot;
    Values xs;
    for (;;) {
        xs.push_back(gcode(c->args[0]));
        const CodeP& next = c->args[1];
        if (!chain_node(next, slot)) {
            xs.push_back(gcode(next));
            break;
        }
        guard();
        c = next.get();
    }
    Value content = read_slot(slot);
    if (still_holds(content, ch)) return ch.fold(xs);
    Value acc = std::move(xs.back());
    for (size_t i = xs.size() - 1; i-- > 0;) {
        Value a[2] = {std::move(xs[i]), std::move(acc)};
        acc = Kombinator::apply_content_owned(content, a, 2);
    }
    return acc;
}

// f(... f(f(x0, x1), x2) ..., xn): the innermost operand, then each level's
// operand followed by its call.
Value left_chain(const Code* c, const Chain& ch) {
    const int slot = c->slot;
    std::vector<const Code*> spine{c};  // outermost first
    while (chain_node(spine.back()->args[0], slot)) spine.push_back(spine.back()->args[0].get());
    Value acc = gcode(spine.back()->args[0]);
    for (size_t i = spine.size(); i-- > 0;) {
        guard();
        Value x = gcode(spine[i]->args[1]);
        Value content = read_slot(slot);
        if (still_holds(content, ch)) {
            ch.step(acc, x);
        } else {
            Value a[2] = {std::move(acc), std::move(x)};
            acc = Kombinator::apply_content_owned(content, a, 2);
        }
    }
    return acc;
}

// The chain that c starts, when c is a node of a registered chain with at
// least one more node inside (on the right for a fold, on the left for a
// step; a function with both takes the right first).
bool eval_chain(const CodeP& c, Value& out) {
    if (c->level != 0 || c->args.size() != 2 || Global::trace_opt) return false;
    const Chain* ch = chain_in(c->slot);
    if (!ch) return false;
    if (ch->fold && chain_node(c->args[1], c->slot)) {
        out = right_chain(c.get(), *ch);
        return true;
    }
    if (ch->step && chain_node(c->args[0], c->slot)) {
        out = left_chain(c.get(), *ch);
        return true;
    }
    return false;
}

// Chains at level 1.  The nested applications would each read the slot
// and compute their operands (f takes its first operand unobservably),
// building a run of n elements through n partial results and as deep a
// recursion.  Here the operands are computed in the same order, and f
// applied as at level 0.

// f(x1, f(x2, ... f(xn-1, xn))): every operand, then the slot read once.
struct RightChain1 final : Funct {
    int slot;
    Value f;  // the chain's function
    RightFold fold;
    Values us;  // the operands' functions, in order
    RightChain1(int s, const Chain& ch, Values v) : slot(s), f(ch.f), fold(ch.fold), us(std::move(v)) {}
    Value call(const Value& x) override {
        Values xs = operands(x);
        Value content = read_slot(slot);
        if (content.is_funct() && content.as_funct() == f.as_funct()) return fold(xs);
        return nested(content, xs);
    }
    Values operands(const Value& x) const {
        Values xs;
        xs.reserve(us.size());
        for (const Value& u : us) {
            guard();
            xs.push_back(u.as_funct()->call(x));
        }
        return xs;
    }
    // The calls of the nested nodes, content being no longer the chain's
    // function.
    static Value nested(const Value& content, Values& xs) {
        Value acc = std::move(xs.back());
        for (size_t i = xs.size() - 1; i-- > 0;) {
            Value a[2] = {std::move(xs[i]), std::move(acc)};
            acc = Kombinator::apply_content_owned(content, a, 2);
        }
        return acc;
    }
};

// f(... f(f(x0, x1), x2) ..., xn): the innermost operand, then each level's
// operand followed by its call.
struct LeftChain1 final : Funct {
    int slot;
    Value f;
    LeftStep step;
    Values us;  // x0's function first
    LeftChain1(int s, const Chain& ch, Values v) : slot(s), f(ch.f), step(ch.step), us(std::move(v)) {}
    Value call(const Value& x) override {
        guard();
        Value acc = us[0].as_funct()->call(x);
        for (size_t i = 1; i < us.size(); ++i) {
            guard();
            Value y = us[i].as_funct()->call(x);
            Value content = read_slot(slot);
            if (content.is_funct() && content.as_funct() == f.as_funct()) {
                step(acc, y);
            } else {
                Value a[2] = {std::move(acc), std::move(y)};
                acc = Kombinator::apply_content_owned(content, a, 2);
            }
        }
        return acc;
    }
};

// s := f(s, e) at level 1, f a chain's function with a step (s := s, e),
// or s := f(e, s), f one with a front step (s := e, s and s := e :: s):
// the two polls and the slot reads of the assignment and of the
// application, s read before e is computed when it comes first, after it
// else.  When the slot and the value read are all that hold s's sequence,
// the step takes e at its end, or its front, in place instead of copying
// it, so that a loop appending to s, or putting elements in front of it,
// runs in time linear in its length.  The slot holds no value while the
// step runs, and s again if the step fails.
template <class Place>
struct JoinAssign1 final : Funct {
    Place place;
    int fslot;
    bool front;  // s := f(e, s)
    Value f;     // the application's function
    Value chain_f;
    LeftStep step;  // or FrontStep, of the same shape
    Value e;
    JoinAssign1(Place p, int fs, bool at_front, Value g, const Chain& ch, Value u)
        : place(std::move(p)),
          fslot(fs),
          front(at_front),
          f(std::move(g)),
          chain_f(ch.f),
          step(at_front ? ch.front : ch.step),
          e(std::move(u)) {}
    Value call(const Value& x) override {
        guard();
        if (!still_holds(Environnement::var_env[static_cast<size_t>(fslot)], chain_f)) return other(x);
        guard();
        if (front) {
            Value y = e.as_funct()->call(x);
            return stepped(place.at(), y);
        }
        Value a = place.at();
        Value y = e.as_funct()->call(x);
        return stepped(std::move(a), y);
    }
    Value stepped(Value a, const Value& y) {
        step_held(place.at(), a, y, step);
        place.at() = a;
        return a;
    }
    static bool still_holds(const Value& content, const Value& g) {
        return content.is_funct() && content.as_funct() == g.as_funct();
    }
    [[gnu::noinline]] Value other(const Value& x) { return assigned(place, f, x); }
};

// acc is a collection that only held, holding it still, and acc hold,
// record and contents.
bool unshared(const Value& acc, const Value& held) {
    if (!acc.is_collection() || !held.is_collection()) return false;
    CollRecord* s = acc.as_coll();
    return s == held.as_coll() && s->rc == 2 && s->contents->rc == 1;
}

}  // namespace

void step_held(Value& held, Value& acc, const Value& x, LeftStep step) {
    if (!unshared(acc, held)) {
        step(acc, x);
        return;
    }
    held = Value();
    try {
        step(acc, x);
    } catch (...) {
        held = acc;
        throw;
    }
}

namespace {

// The level-1 application f as one of the chain's function to a read of
// slot and to e, the read first unless front: made by a level-1 node, or
// by a node of level L >= 2 taking its arguments at once that holds all
// but the last (a loop's body in a function, in a function L - 1 deep),
// whose e is then its other operand applied to those arguments, which is
// unobservable.
bool join_of_slot(int slot, const Value& f, int& fslot, bool& front, Value& e) {
    Funct* g = f.as_funct();
    if (typeid(*g) == typeid(VarApp1_2<false>)) {
        auto* app = static_cast<VarApp1_2<false>*>(g);
        front = app->reads[0] != slot;
        if ((front && app->reads[1] != slot) || !(front ? app->u1 : app->u2).is_funct()) return false;
        fslot = app->slot;
        e = front ? app->u1 : app->u2;
        return true;
    }
    if (typeid(*g) != typeid(VarAppHeld)) return false;
    auto* held = static_cast<VarAppHeld*>(g);
    const VarAppN& node = *held->node;
    if (held->remaining() != 1 || !node.at_once || node.us.size() != 2) return false;
    front = !reads_slot(node.us[0], slot, node.level);
    if (front && !reads_slot(node.us[1], slot, node.level)) return false;
    fslot = node.slot;
    Frame args(static_cast<size_t>(held->count));
    held->held(args);
    e = node.us[front ? 0 : 1].as_funct()->apply_n(args.data(), held->count);
    return e.is_funct();
}

Value join_assign(int slot, const Value& f) {
    int fslot;
    bool front;
    Value e;
    if (Global::trace_opt || !join_of_slot(slot, f, fslot, front, e)) return Value();
    const Chain* ch = chain_in(fslot);
    if (!ch || !(front ? ch->front : ch->step)) return Value();
    return Value::funct(new JoinAssign1<GlobalPlace>({slot}, fslot, front, f, *ch, std::move(e)));
}

// s := e op s at level 1, op a builtin with a case for two ints and a
// front step (ch := c + ch, a chain grown from its front): the two polls
// of the assignment and of the operator's node, then e and the slot read,
// in the node's order.  Two ints meet at once.  Anything else is the
// front step's, which, when the slot and the value read are all that hold
// s, may grow s in place instead of copying it, so that a loop growing a
// chain from its front runs in time linear in what it adds.  A string
// held so and the text of e under concatenation meet in place too, at the
// string's front (s := i + s).
template <class Place>
struct FrontOpAssign1 final : Funct {
    Place place;
    Value g;  // e's function
    IntBinary op_ii;
    FrontStep front;
    bool prepends;
    FrontOpAssign1(Place p, Value e, IntBinary op, FrontStep step, bool concat)
        : place(std::move(p)), g(std::move(e)), op_ii(op), front(step), prepends(concat) {}
    Value call(const Value& x) override {
        guard();
        guard();
        Value y = g.as_funct()->call(x);
        Value a = place.at();
        if (y.is_int() && a.is_int()) [[likely]] {
            Value r = op_ii(y.as_int(), a.as_int());
            place.at() = r;
            return r;
        }
        if (prepends && a.is_string() && a.bytes_obj()->rc == 2 && Scalar::adds_as_text(y)) {
            // The slot is the other holder: it read a, after e.
            Scalar::prepend_text(*a.bytes_obj(), y);
            return a;
        }
        step_held(place.at(), a, y, front);
        place.at() = a;
        return a;
    }
};

// The node of an assignment s := e op s made by an operator's node of two
// arguments, at level 1 or held in a loop's body in a function, when op
// has a front step.
Value front_op_assign(int slot, const Value& f) {
    if (Global::trace_opt) return Value();
    Value op, g;
    int read = -1;
    if (!Kombinator::front_slot_op(f.as_funct(), slot, op, g) &&
        !(Kombinator::held_front_slot_op(f.as_funct(), read, op, g) && read == slot))
        return Value();
    const FrontStep front = front_step_of(op);
    const IntBinary op_ii = op.as_funct()->on_two_ints();
    if (!front || !op_ii) return Value();
    return Value::funct(new FrontOpAssign1<GlobalPlace>({slot}, std::move(g), op_ii, front, concatenates(op)));
}

// ------------------------------------------------------- updates in place

struct Update {
    std::string name;
    Value f;  // the function value the name's global held when registered
    InPlace update;
};

std::vector<Update>& updates() {
    static auto* u = new std::vector<Update>;
    return *u;
}

// s := f(s) at level 1, f a function with an update in place (s := tl(s)):
// the two polls of the assignment and of the application, then, while
// f's slot holds f, the update on the slot itself, which holds s alone
// when nothing else does, so that a loop dropping s's first element runs
// in time linear in its length; else f applied to s as the application
// applies it.
template <class Place>
struct UpdateAssign1 final : Funct {
    Place place;
    int fslot;
    Value f;  // the application's function
    Value g;  // the function the update is f's for
    InPlace update;
    UpdateAssign1(Place p, int fs, Value app, const Update& u)
        : place(std::move(p)), fslot(fs), f(std::move(app)), g(u.f), update(u.update) {}
    Value call(const Value& x) override {
        guard();
        guard();
        const Value& content = Environnement::var_env[static_cast<size_t>(fslot)];
        if (!content.is_funct() || content.as_funct() != g.as_funct()) [[unlikely]]
            return other(x);
        Value& cur = place.at();
        if (update(cur)) [[likely]]
            return cur;
        Value r = g.as_funct()->call_owned(Value(place.at()));
        place.at() = r;
        return r;
    }
    // f polls once more, which nothing observes.
    [[gnu::noinline]] Value other(const Value& x) { return assigned(place, f, x); }
};

// The level-1 application f of a variable's function to a read of slot:
// made by a level-1 node, or by a node of level L >= 2 taking its
// arguments at once that holds all but the last (a loop's body in a
// function, in a function L - 1 deep).
bool applied_to_slot(int slot, const Value& f, int& fslot) {
    Funct* g = f.as_funct();
    if (typeid(*g) == typeid(VarApp1_1)) {
        auto* app = static_cast<VarApp1_1*>(g);
        fslot = app->slot;
        return slot_read_by(app->u1) == slot;
    }
    if (typeid(*g) != typeid(VarAppHeld)) return false;
    auto* held = static_cast<VarAppHeld*>(g);
    const VarAppN& node = *held->node;
    if (held->remaining() != 1 || !node.at_once || node.us.size() != 1) return false;
    fslot = node.slot;
    return reads_slot(node.us[0], slot, node.level);
}

Value update_assign(int slot, const Value& f) {
    int fslot;
    if (Global::trace_opt || !applied_to_slot(slot, f, fslot)) return Value();
    const Value& content = Environnement::get_varidx(fslot);
    if (!content.is_funct()) return Value();
    for (const Update& u : updates())
        if (u.f.as_funct() == content.as_funct())
            return Value::funct(new UpdateAssign1<GlobalPlace>({slot}, fslot, f, u));
    return Value();
}

// A level-1 node of slot's variable applied to two arguments.
bool chain_node1(const CodeP& c, int slot) {
    return c->kind == CodeKind::Cupl && c->op == CuplOp::Var && c->level == 1 && c->slot == slot &&
           c->args.size() == 2;
}

// The function that a level-1 chain of at least two nodes builds, its
// operands built in the order the nested nodes build them; where an
// operand is no function, the nested nodes themselves, from the innermost
// out.
bool build_chain1(const CodeP& c, Value& out) {
    if (c->level != 1 || c->args.size() != 2 || Global::trace_opt) return false;
    const int slot = c->slot;
    const Chain* ch = chain_in(slot);
    if (!ch) return false;
    const bool right = ch->fold && chain_node1(c->args[1], slot);
    if (!right && !(ch->step && chain_node1(c->args[0], slot))) return false;
    const Chain chain = *ch;
    const size_t k = right ? 1 : 0;  // the run operand
    std::vector<const Code*> spine{c.get()};  // outermost first
    while (chain_node1(spine.back()->args[k], slot)) spine.push_back(spine.back()->args[k].get());
    Values us;
    us.reserve(spine.size() + 1);
    if (right) {
        for (size_t i = 0; i < spine.size(); ++i) {
            if (i > 0) guard();
            us.push_back(gcode(spine[i]->args[0]));
        }
        us.push_back(gcode(spine.back()->args[1]));
    } else {
        for (size_t i = spine.size(); i-- > 1;) guard();
        us.push_back(gcode(spine.back()->args[0]));
        for (size_t i = spine.size(); i-- > 0;) us.push_back(gcode(spine[i]->args[1]));
    }
    if (all_functions(us)) {
        if (right) out = Value::funct(new RightChain1(slot, chain, std::move(us)));
        else out = Value::funct(new LeftChain1(slot, chain, std::move(us)));
        return true;
    }
    if (right) {
        Value acc = std::move(us.back());
        for (size_t i = us.size() - 1; i-- > 0;) acc = make_varapp(slot, 1, Values{std::move(us[i]), std::move(acc)});
        out = std::move(acc);
    } else {
        Value acc = std::move(us[0]);
        for (size_t i = 1; i < us.size(); ++i) acc = make_varapp(slot, 1, Values{std::move(acc), std::move(us[i])});
        out = std::move(acc);
    }
    return true;
}

// Chains of level L >= 2 whose operands each take their first L - 1
// arguments unobservably, as the nested nodes then all do: applied to
// their L arguments, the nested nodes read the slot and compute the
// operands from the outermost node in, each node as apply_read_content
// does (the slot's function applied at once to an operand it is inert
// on, else applied to it first), and apply from the innermost out.  Here
// the same steps in the same order, in two loops.
struct ChainN final : Funct {
    int slot, level;
    bool right;
    Values us;  // the operands' functions, in order
    ChainN(int s, int l, bool r, Values v) : slot(s), level(l), right(r), us(std::move(v)) {}
    static bool fits(const Values& us, int l) {
        if (!all_functions(us)) return false;
        for (const Value& u : us)
            if (!u.as_funct()->inert_prefix(l - 1)) return false;
        return true;
    }
    Value call(const Value& x) override { return hold(&x, 1); }
    int arity() const override { return level; }
    Value call_full(const Value* xs) override { return apply_n(xs, level); }
    Value call_full_owned(Value* xs) override { return apply_n_owned(xs, level); }
    bool inert_on(const Value&) const override { return true; }
    bool inert_prefix(int k) const override { return k < level; }
    Value apply_n(const Value* xs, int n) override {
        if (n < level) return hold(xs, n);
        return run(xs, n, nullptr);
    }
    Value apply_n_owned(Value* xs, int n) override {
        if (n < level) return hold(xs, n);
        return run(xs, n, xs);
    }
    Value call_then_owned(const Value& x, Value&& y) override {
        if (level != 2) return call_then(x, y);
        Value xs[2] = {x, std::move(y)};
        return apply_n_owned(xs, 2);
    }
    Value hold(const Value* xs, int n);
    Value arg(size_t i, const Value* xs, int n) const { return us[i].as_funct()->apply_n(xs, n); }
    // A right chain: node i applies f_i to operand i and to node i + 1's
    // value.  The nodes read the slot and compute the operands from the
    // outermost in, then apply from the innermost out.
    struct RightSteps {
        struct Step {
            Value f;  // the slot's function, or its result on a
            Value a;
            bool both;  // f takes a and the inner value at once
        };
        std::vector<Step> steps;
        Value last;  // the last operand
        // done() runs before the outermost node applies.
        template <class Done>
        Value apply(Done&& done) {
            Value acc = std::move(last);
            for (size_t i = steps.size(); i-- > 0;) {
                if (i == 0) done();
                Step& s = steps[i];
                acc = s.both ? s.f.as_funct()->call_then_owned(s.a, std::move(acc))
                             : s.f.as_funct()->call_owned(std::move(acc));
            }
            return acc;
        }
    };
    RightSteps right_steps(const Value* xs, int n) const {
        const size_t m = us.size();
        RightSteps r;
        r.steps.reserve(m - 1);
        for (size_t i = 0; i + 1 < m; ++i) {
            guard();
            Value f = to_fn(read_slot(slot), "gcode:apply:7");
            Value a = arg(i, xs, n);
            if (f.as_funct()->inert_on(a)) {
                r.steps.push_back({std::move(f), std::move(a), true});
            } else {
                Value g = to_fn(f.as_funct()->call_owned(std::move(a)), "gcode:apply:10");
                r.steps.push_back({std::move(g), Value(), false});
            }
        }
        r.last = arg(m - 1, xs, n);
        return r;
    }
    // given: the arguments to drop once the last operand is computed, or null.
    Value run(const Value* xs, int n, Value* given) {
        const size_t m = us.size();
        auto done = [&] {
            if (given) drop(given, n);
        };
        if (right) {
            RightSteps r = right_steps(xs, n);
            return r.apply(done);
        }
        // Node j (0 the innermost) applies f_j to node j - 1's value (operand
        // 0 for the innermost) and to operand j + 1.
        Values fs(m - 1);
        for (size_t j = m - 1; j-- > 0;) {
            guard();
            fs[j] = to_fn(read_slot(slot), "gcode:apply:7");
        }
        Value acc = arg(0, xs, n);
        for (size_t j = 0; j + 1 < m; ++j) {
            Funct* fn = fs[j].as_funct();
            if (fn->inert_on(acc)) {
                Value b = arg(j + 1, xs, n);
                if (j + 2 == m) done();
                acc = fn->call_then_owned(acc, std::move(b));
            } else {
                Value r = to_fn(fn->call_owned(std::move(acc)), "gcode:apply:10");
                Value b = arg(j + 1, xs, n);
                if (j + 2 == m) done();
                acc = r.as_funct()->call_owned(std::move(b));
            }
        }
        return acc;
    }
};

// A chain of level L that has received some of its arguments, held until
// the last arrives (applying the operands to them is unobservable).
struct ChainHeld final : Funct {
    Rc<ChainN> node;
    Values held;
    ChainHeld(Rc<ChainN> c, Values h) : node(std::move(c)), held(std::move(h)) {}
    int remaining() const { return node->level - static_cast<int>(held.size()); }
    Value call(const Value& y) override { return apply_n(&y, 1); }
    Value call_owned(Value&& y) override { return apply_n_owned(&y, 1); }
    int arity() const override { return remaining(); }
    Value call_full(const Value* xs) override { return apply_n(xs, remaining()); }
    Value call_full_owned(Value* xs) override { return apply_n_owned(xs, remaining()); }
    bool inert_on(const Value&) const override { return remaining() >= 2; }
    bool inert_prefix(int k) const override { return k < remaining(); }
    Value apply_n(const Value* xs, int n) override {
        Values all = held;
        all.insert(all.end(), xs, xs + n);
        if (n < remaining()) return Value::funct(new ChainHeld(node, std::move(all)));
        return node->apply_n(all.data(), node->level);
    }
    Value apply_n_owned(Value* xs, int n) override {
        Values all = held;
        for (int i = 0; i < n; ++i) all.push_back(std::move(xs[i]));
        if (n < remaining()) return Value::funct(new ChainHeld(node, std::move(all)));
        return node->apply_n_owned(all.data(), node->level);
    }
};

Value ChainN::hold(const Value* xs, int n) {
    return Value::funct(new ChainHeld(Rc<ChainN>(this), Values(xs, xs + n)));
}

// ------------------------------------------------------------ let slots

// A let's body reads and assigns the slots of the array its accessor holds.
// The body written with '$delay reads '$delay, then applies what it holds
// to the slot's value or to the assignment's: the identity, which the
// nodes below spare, and apply only when '$delay holds anything else.
struct Delay {
    int slot;
    Value identity;
    bool holds_identity() const {
        const Value& v = Environnement::var_env[static_cast<size_t>(slot)];
        return v.is_funct() && v.as_funct() == identity.as_funct();
    }
    static const Delay& get() {
        static const Delay& d = *new Delay([] {
            const int s = Environnement::find_or_create_var("'$delay");
            return Delay{s, Environnement::var_env[static_cast<size_t>(s)]};
        }());
        return d;
    }
};

// Slot k of the array of env, the accessor of a let; null when env is none
// or the slot out of its range, which the accessor's call then reports.
Value* let_slot(const Value& env, int k) {
    const Let_env::Slots* s = Let_env::slots_if(env);
    if (!s || static_cast<size_t>(k) >= (*s)->size()) [[unlikely]]
        return nullptr;
    return (*s)->data() + k;
}

// The read as the body written with '$delay makes it.
[[gnu::noinline]] Value let_read_applied(const Value& env, int k) {
    Value content = read_slot(Delay::get().slot);
    Value v = apply_at(env, Value::of_int(k), "gcode:apply:6");
    return Kombinator::apply_at_owned(content, std::move(v), "gcode:apply:5");
}

// And the assignment: the slot's setter applied to e's value.
[[gnu::noinline]] Value let_assign_applied(const Value& env, int k, const Value& e, const Value& x) {
    Value content = read_slot(Delay::get().slot);
    Value setter = apply_at(env, Value::of_int(-k), "gcode:apply:6");
    Value v = apply_at(e, x, "gcode:apply:6");
    Value r = Kombinator::apply_at_owned(setter, std::move(v), "gcode:apply:6");
    return Kombinator::apply_at_owned(content, std::move(r), "gcode:apply:5");
}

Value make_let_read(int k, int level, const Value& u);
Value make_let_assign(int k, int level, const Value& u, const Value& e);

// Slot k of an array the node holds: the let's environment came with the
// arguments before the last (a read in a loop's body).
struct LetSlotRead final : Funct {
    Let_env::Slots slots;
    int k;
    LetSlotRead(Let_env::Slots s, int slot) : slots(std::move(s)), k(slot) {}
    Value call(const Value&) override {
        if (Delay::get().holds_identity()) [[likely]]
            return (*slots)[static_cast<size_t>(k)];
        return let_read_applied(Let_env::accessor(slots), k);
    }
};

// Level 1: slot k of the array of u x.
struct LetRead1 final : Funct {
    int k;
    Value u;
    LetRead1(int slot, Value f) : k(slot), u(std::move(f)) {}
    Value call(const Value& x) override {
        Value env = u.as_funct()->call(x);
        if (const Value* v = let_slot(env, k); v && Delay::get().holds_identity()) [[likely]]
            return *v;
        return let_read_applied(env, k);
    }
};

// Level L >= 2: nothing is read before the last argument, so the node
// takes them at once.
struct LetReadN final : Funct {
    int k, level;
    Value u;
    LetReadN(int slot, int l, Value f) : k(slot), level(l), u(std::move(f)) {}
    Value call(const Value& x) override { return make_let_read(k, level - 1, u.as_funct()->call(x)); }
    int arity() const override { return level; }
    bool inert_on(const Value&) const override { return true; }
    bool inert_prefix(int n) const override { return n < level; }
    Value call_full(const Value* xs) override { return apply_n(xs, level); }
    Value apply_n(const Value* xs, int n) override {
        Value env = u.as_funct()->apply_n(xs, n);
        if (n < level) return make_let_read(k, level - n, env);
        if (const Value* v = let_slot(env, k); v && Delay::get().holds_identity()) [[likely]]
            return *v;
        return let_read_applied(env, k);
    }
};

Value make_let_read(int k, int level, const Value& u) {
    Value f = to_fn(u, "gcode:apply:6");
    if (level >= 2) return Value::funct(new LetReadN(k, level, std::move(f)));
    if (const Kombinator::Reader r(f, 1); r.kind() == Kombinator::Reader::Kind::Held)
        if (let_slot(*r.held(), k)) return Value::funct(new LetSlotRead(*Let_env::slots_if(*r.held()), k));
    return Value::funct(new LetRead1(k, std::move(f)));
}

// Slot k := e x, of an array the node holds.
struct LetSlotAssign1 final : Funct {
    Let_env::Slots slots;
    int k;
    Value e;
    LetSlotAssign1(Let_env::Slots s, int slot, Value f) : slots(std::move(s)), k(slot), e(std::move(f)) {}
    Value call(const Value& x) override {
        guard();
        if (!Delay::get().holds_identity()) [[unlikely]]
            return let_assign_applied(Let_env::accessor(slots), k, e, x);
        Value v = e.as_funct()->call(x);
        (*slots)[static_cast<size_t>(k)] = v;
        return v;
    }
};

// Level 1: slot k of the array of u x := e x.
struct LetAssign1 final : Funct {
    int k;
    Value u, e;
    LetAssign1(int slot, Value f, Value g) : k(slot), u(std::move(f)), e(std::move(g)) {}
    Value call(const Value& x) override {
        guard();
        Value env = u.as_funct()->call(x);
        if (!let_slot(env, k) || !Delay::get().holds_identity()) [[unlikely]]
            return let_assign_applied(env, k, e, x);
        Value v = e.as_funct()->call(x);
        // The array never grows: the slot is where it was before e ran.
        *let_slot(env, k) = v;
        return v;
    }
};

struct LetAssignN final : Funct {
    int k, level;
    Value u, e;
    LetAssignN(int slot, int l, Value f, Value g) : k(slot), level(l), u(std::move(f)), e(std::move(g)) {}
    Value call(const Value& x) override {
        guard();
        return make_let_assign(k, level - 1, u.as_funct()->call(x), e.as_funct()->call(x));
    }
};

// Whether f is the read of the slot p.
bool reads_place(const Value& f, const LetPlace& p) {
    if (!f.is_funct() || typeid(*f.as_funct()) != typeid(LetSlotRead)) return false;
    const auto* r = static_cast<const LetSlotRead*>(f.as_funct());
    return r->slots == p.slots && r->k == p.k;
}

// s := s op e and s := e op s on the slot p of a let, its array held: the
// nodes of the same assignments to a global, on the let's slot.
Value let_op_assign(const LetPlace& p, const Value& e) {
    Value op, g, h, a;
    if (prepends_text(e.as_funct(), a, g) && reads_place(g, p)) return Value::funct(new PrependAssign1<LetPlace>(p, e, a));
    if (!Kombinator::binary_op(e.as_funct(), op, g, h, a)) return Value();
    const IntBinary op_ii = op.as_funct()->on_two_ints();
    if (!op_ii) return Value();
    if (reads_place(g, p)) {
        if (h.is_funct()) return Value::funct(new SlotSumAssign1<LetPlace>(p, e, std::move(op), std::move(h)));
        if (a.is_int()) return Value::funct(new SlotIntAssign1<LetPlace>(p, e, op_ii, a.as_int(), concatenates(op)));
        if (Scalar::adds_as_text(a) && concatenates(op)) return Value::funct(new AppendAssign1<LetPlace>(p, e, a));
        return Value();
    }
    if (!reads_place(h, p)) return Value();
    const FrontStep front = front_step_of(op);
    if (!front) return Value();
    return Value::funct(new FrontOpAssign1<LetPlace>(p, std::move(g), op_ii, front, concatenates(op)));
}

// Whether f is the application of a variable to the read of p and to e,
// or to e and the read of p (front), made by a level-1 node or held by a
// node of more arguments taking them at once, as join_of_slot tells it for
// a global; gives the variable's slot and e.
bool let_join_of(const LetPlace& p, const Value& f, int& fslot, bool& front, Value& e) {
    Funct* g = f.as_funct();
    if (typeid(*g) == typeid(VarApp1_2<false>)) {
        auto* app = static_cast<VarApp1_2<false>*>(g);
        front = !reads_place(app->u1, p);
        if (front && !reads_place(app->u2, p)) return false;
        fslot = app->slot;
        e = front ? app->u1 : app->u2;
        return e.is_funct();
    }
    if (typeid(*g) != typeid(VarAppHeld)) return false;
    auto* held = static_cast<VarAppHeld*>(g);
    const VarAppN& node = *held->node;
    if (held->remaining() != 1 || !node.at_once || node.us.size() != 2) return false;
    Frame args(static_cast<size_t>(held->count));
    held->held(args);
    Value us[2] = {node.us[0].as_funct()->apply_n(args.data(), held->count),
                   node.us[1].as_funct()->apply_n(args.data(), held->count)};
    front = !reads_place(us[0], p);
    if (front && !reads_place(us[1], p)) return false;
    fslot = node.slot;
    e = std::move(us[front ? 0 : 1]);
    return e.is_funct();
}

// Whether f is the application of a variable to the read of p, as
// applied_to_slot tells it for a global; gives the variable's slot.
bool let_applied_to(const LetPlace& p, const Value& f, int& fslot) {
    Funct* g = f.as_funct();
    if (typeid(*g) == typeid(VarApp1_1)) {
        auto* app = static_cast<VarApp1_1*>(g);
        fslot = app->slot;
        return reads_place(app->u1, p);
    }
    if (typeid(*g) != typeid(VarAppHeld)) return false;
    auto* held = static_cast<VarAppHeld*>(g);
    const VarAppN& node = *held->node;
    if (held->remaining() != 1 || !node.at_once || node.us.size() != 1) return false;
    Frame args(static_cast<size_t>(held->count));
    held->held(args);
    fslot = node.slot;
    return reads_place(node.us[0].as_funct()->apply_n(args.data(), held->count), p);
}

// s := f(s) on the slot p, f a function with an update in place: the node
// of the same assignment to a global.
Value let_update_assign(const LetPlace& p, const Value& f) {
    int fslot = -1;
    if (!let_applied_to(p, f, fslot)) return Value();
    const Value& content = Environnement::get_varidx(fslot);
    if (!content.is_funct()) return Value();
    for (const Update& u : updates())
        if (u.f.as_funct() == content.as_funct()) return Value::funct(new UpdateAssign1<LetPlace>(p, fslot, f, u));
    return Value();
}

// s := f(s, e) and s := f(e, s) on the slot p, f a chain's function with a
// step or a front step: the node of the same assignment to a global.
Value let_join_assign(const LetPlace& p, const Value& f) {
    int fslot = -1;
    bool front = false;
    Value e;
    if (!let_join_of(p, f, fslot, front, e)) return Value();
    const Chain* ch = chain_in(fslot);
    if (!ch || !(front ? ch->front : ch->step)) return Value();
    return Value::funct(new JoinAssign1<LetPlace>(p, fslot, front, f, *ch, std::move(e)));
}

Value make_let_assign(int k, int level, const Value& u, const Value& e) {
    Value f = to_fn(u, "gcode:apply:6");
    Value g = to_fn(e, "gcode:set: ");
    if (level >= 2) return Value::funct(new LetAssignN(k, level, std::move(f), std::move(g)));
    if (const Kombinator::Reader r(f, 1); r.kind() == Kombinator::Reader::Kind::Held && let_slot(*r.held(), k)) {
        LetPlace p{*Let_env::slots_if(*r.held()), k};
        if (Delay::get().holds_identity())
            for (Value n : {let_op_assign(p, g), let_join_assign(p, g), let_update_assign(p, g)})
                if (n.is_funct()) return n;
        return Value::funct(new LetSlotAssign1(std::move(p.slots), k, std::move(g)));
    }
    return Value::funct(new LetAssign1(k, std::move(f), std::move(g)));
}

// ------------------------------------------------- assignments of chains

// The value of the chain s := (s, e2, ..., en) (first) or
// s := (e1, ..., en-1, s), over a function with a fold and a step or a
// front step, its operands xs computed, s among them read from slot:
// joined as s := (s, (e2, ..., en)), the inner chain folded, or step by
// step as s := (e1, (e2, ... (en-1, s))), which is what the fold answers,
// so that the steps take s in place when the slot and xs are all that
// hold it (step_held).  Once the slot is left empty, the steps get a
// sequence that they alone hold and take in place, which cannot fail.
Value fold_held(const Chain& ch, bool first, Values& xs, int slot) {
    auto held = [slot]() -> Value& { return Environnement::var_env[static_cast<size_t>(slot)]; };
    if (first) {
        Value acc = std::move(xs[0]);
        xs.erase(xs.begin());
        Value rest = xs.size() == 1 ? std::move(xs[0]) : ch.fold(xs);
        step_held(held(), acc, rest, ch.step);
        return acc;
    }
    Value acc = std::move(xs.back());
    xs.pop_back();
    for (size_t i = xs.size(); i-- > 0;) step_held(held(), acc, xs[i], ch.front);
    return acc;
}

// s := a right chain with s its first or last operand, at level 1: the
// assignment's poll, then the chain's operands and slot reads, and
// fold_held while the chain's function is still bound, the nested calls
// else.  The chain is a RightChain1, which reads the slot once after the
// operands, or, in a loop of a function, the right ChainN given all its
// arguments but the last, whose nodes read it before each operand.
struct ChainAssign1 final : Funct {
    int slot;
    bool first;
    Value f;  // a RightChain1 or a ChainHeld
    bool held;  // a ChainHeld
    Chain chain;
    ChainAssign1(int s, bool at_first, Value g, const Chain& ch)
        : slot(s), first(at_first), f(std::move(g)), held(typeid(*f.as_funct()) == typeid(ChainHeld)), chain(ch) {}
    Value call(const Value& x) override {
        guard();
        Value r = held ? held_chain(x) : chain1(x);
        write_slot(slot, r);
        return r;
    }
    Value chain1(const Value& x) {
        auto* c = static_cast<RightChain1*>(f.as_funct());
        Values xs = c->operands(x);
        Value content = read_slot(c->slot);
        if (!still_holds(content, chain)) return RightChain1::nested(content, xs);
        return fold_held(chain, first, xs, slot);
    }
    Value held_chain(const Value& y) {
        auto* h = static_cast<ChainHeld*>(f.as_funct());
        const ChainN& node = *h->node;
        Values args = h->held;
        args.push_back(y);
        ChainN::RightSteps r = node.right_steps(args.data(), node.level);
        for (const auto& s : r.steps)
            if (!s.both || !still_holds(s.f, chain)) return r.apply(Kombinator::NothingToDrop{});
        Values xs;
        xs.reserve(r.steps.size() + 1);
        for (auto& s : r.steps) xs.push_back(std::move(s.a));
        xs.push_back(std::move(r.last));
        return fold_held(chain, first, xs, slot);
    }
};

Value chain_assign(int slot, const Value& f) {
    if (Global::trace_opt) return Value();
    Funct* g = f.as_funct();
    const Chain* ch = nullptr;
    bool first = false, last = false;
    if (typeid(*g) == typeid(RightChain1)) {
        const auto* c = static_cast<const RightChain1*>(g);
        ch = chain_of(c->f);
        first = slot_read_by(c->us.front()) == slot;
        last = slot_read_by(c->us.back()) == slot;
    } else if (typeid(*g) == typeid(ChainHeld)) {
        const auto* h = static_cast<const ChainHeld*>(g);
        const ChainN& node = *h->node;
        if (!node.right || h->remaining() != 1) return Value();
        ch = chain_in(node.slot);
        first = reads_slot(node.us.front(), slot, node.level);
        last = reads_slot(node.us.back(), slot, node.level);
    }
    if (!ch || !ch->fold) return Value();
    first = first && ch->step;
    if (!first && !(last && ch->front)) return Value();
    return Value::funct(new ChainAssign1(slot, first, f, *ch));
}

// A right chain of level L >= 2 whose operands are not inert on their
// first L - 1 arguments, over a function with a fold.  Given one argument,
// the nested nodes (`nested`) poll once each from the outermost in, apply
// the operands to it from the last back to the first and build the nodes
// of level L - 1 of what they give; at level 1 those, applied in turn,
// build the run one element at a time through every partial run.  Here
// the same polls and applications in the same order, then the same chain
// one level down, down to the level-1 chain, which takes the operands in
// their order and folds once.  Every other way of applying it is the
// nested nodes'.
struct RightChainLazy final : Funct {
    int slot, level;
    Values us;
    Value nested;
    RightChainLazy(int s, int l, Values v, Value n) : slot(s), level(l), us(std::move(v)), nested(std::move(n)) {}
    // The chain over us at level l, or the nested nodes where no chain
    // stands for them.
    static Value make(int slot, int l, Values us) {
        if (ChainN::fits(us, l)) return Value::funct(new ChainN(slot, l, true, std::move(us)));
        const size_t m = us.size();
        const bool lazy = m > 2 && all_functions(us);
        Values kept = lazy ? us : Values{};
        Value acc = std::move(us.back());
        for (size_t i = m - 1; i-- > 0;) acc = make_varapp(slot, l, Values{std::move(us[i]), std::move(acc)});
        if (!lazy) return acc;
        return Value::funct(new RightChainLazy(slot, l, std::move(kept), std::move(acc)));
    }
    Value call(const Value& x) override {
        const size_t m = us.size();
        for (size_t i = 0; i + 1 < m; ++i) guard();
        Values ws(m);
        ws[m - 1] = VarAppN::built(us[m - 1], x, "gcode:apply:13");
        for (size_t i = m - 1; i-- > 0;) ws[i] = VarAppN::built(us[i], x, "gcode:apply:12");
        if (level > 2) return make(slot, level - 1, std::move(ws));
        const Chain* ch = chain_in(slot);
        if (ch && ch->fold && all_functions(ws)) return Value::funct(new RightChain1(slot, *ch, std::move(ws)));
        Value acc = std::move(ws.back());
        for (size_t i = m - 1; i-- > 0;) acc = make_varapp(slot, 1, Values{std::move(ws[i]), std::move(acc)});
        return acc;
    }
    // One argument is a call to the nested nodes too.
    Value apply_n(const Value* xs, int n) override {
        if (n == 1) return call(xs[0]);
        return nested.as_funct()->apply_n(xs, n);
    }
    Value apply_n_owned(Value* xs, int n) override {
        if (n == 1) return call(xs[0]);
        return nested.as_funct()->apply_n_owned(xs, n);
    }
};

// An operand of a chain, a constant without the call.
Value chain_operand(const CodeP& x) {
    if (x->kind != CodeKind::Const) return gcode(x);
    guard();
    return x->value;
}

// A chain node of level L >= 2: its operands built in the order, and with
// the polls, of the nested nodes, then one ChainN, or else the nested
// nodes' functions, from the innermost out.
Value chain_n(const CodeP& c) {
    const bool right = c->op == CuplOp::ChainRight;
    const std::vector<CodeP>& xs = c->args;  // constants are held at level 0 only
    const size_t n = xs.size();
    Values us;
    us.reserve(n);
    if (right) {
        for (size_t i = 0; i < n; ++i) {
            if (i + 1 < n) guard();
            us.push_back(gcode(xs[i]));
        }
    } else {
        for (size_t i = n - 1; i-- > 0;) guard();
        for (const CodeP& x : xs) us.push_back(gcode(x));
    }
    const int level = c->level;
    if (ChainN::fits(us, level)) return Value::funct(new ChainN(c->slot, level, right, std::move(us)));
    if (right) return RightChainLazy::make(c->slot, level, std::move(us));
    Value acc = std::move(us[0]);
    for (size_t i = 1; i < n; ++i) acc = make_varapp(c->slot, level, Values{std::move(acc), std::move(us[i])});
    return acc;
}

// A chain node (Combinatorise::ChainRight, ChainLeft) computed as the
// nested nodes it stands for are computed by eval_chain and build_chain1:
// the same operands in the same order, the same polls and slot reads.  Any
// other case, a trace included, computes the nested nodes themselves.
Value gcode_chain(const CodeP& c) {
    const bool right = c->op == CuplOp::ChainRight;
    const int slot = c->slot;
    const std::vector<CodeP>& xs = c->args;
    const ValueRun* ks = c->constants ? &c->constants->elems : nullptr;
    const size_t n = xs.size() + (ks ? ks->size() : 0);
    if (c->level > 1 && !Global::trace_opt) return chain_n(c);
    const Chain* ch = Global::trace_opt || c->level > 1 ? nullptr : chain_in(slot);
    if (!ch || !(right ? ch->fold != nullptr : ch->step != nullptr)) return gcode(Combinatorise::chain_nested(*c));
    // Operand i, a constant held by the node polling as its own node would.
    auto operand = [&](size_t i) -> Value {
        if (i < xs.size()) return chain_operand(xs[i]);
        guard();
        return (*ks)[i - xs.size()];
    };
    if (c->level == 0) {
        if (right) {
            Values vs;
            vs.reserve(n);
            for (size_t i = 0; i < n; ++i) {
                vs.push_back(operand(i));
                if (i + 2 < n) guard();
            }
            Value content = read_slot(slot);
            if (still_holds(content, *ch)) return ch->fold(vs);
            Value acc = std::move(vs.back());
            for (size_t i = n - 1; i-- > 0;) {
                Value a[2] = {std::move(vs[i]), std::move(acc)};
                acc = Kombinator::apply_content_owned(content, a, 2);
            }
            return acc;
        }
        Value acc = operand(0);
        for (size_t i = 1; i < n; ++i) {
            guard();
            Value x = operand(i);
            Value content = read_slot(slot);
            if (still_holds(content, *ch)) {
                ch->step(acc, x);
            } else {
                Value a[2] = {std::move(acc), std::move(x)};
                acc = Kombinator::apply_content_owned(content, a, 2);
            }
        }
        return acc;
    }
    const Chain chain = *ch;
    Values us;
    us.reserve(n);
    if (right) {
        for (size_t i = 0; i < n; ++i) {
            if (i > 0 && i + 1 < n) guard();
            us.push_back(gcode(xs[i]));
        }
    } else {
        for (size_t i = n - 1; i-- > 1;) guard();
        for (const CodeP& x : xs) us.push_back(gcode(x));
    }
    if (all_functions(us)) {
        if (right) return Value::funct(new RightChain1(slot, chain, std::move(us)));
        return Value::funct(new LeftChain1(slot, chain, std::move(us)));
    }
    if (right) {
        Value acc = std::move(us.back());
        for (size_t i = n - 1; i-- > 0;) acc = make_varapp(slot, 1, Values{std::move(us[i]), std::move(acc)});
        return acc;
    }
    Value acc = std::move(us[0]);
    for (size_t i = 1; i < n; ++i) acc = make_varapp(slot, 1, Values{std::move(acc), std::move(us[i])});
    return acc;
}

// ----------------------------------------------------------- while loops

// The condition of a loop when it is an order comparison of a global with
// an int, made here while the global holds an int.
struct LoopTest {
    int slot = -1;
    Scalar::IntOp op = Scalar::IntOp::Other;
    int32_t n = 0;
    explicit LoopTest(Funct* c) {
        int s;
        IntBinary f;
        int32_t k;
        bool on_let = false;
        if (!Kombinator::slot_op_int_at(c, s, f, k) && !held_test(c, s, f, k)) {
            if (!let_test(c, f, k)) return;
            on_let = true;
        }
        const Scalar::IntCase o(f);
        switch (o.op) {
            case Scalar::IntOp::Lt:
            case Scalar::IntOp::Gt:
            case Scalar::IntOp::Leq:
            case Scalar::IntOp::Geq: break;
            default: return;
        }
        if (on_let) let_at = &let.at();
        else slot = s;
        op = o.op, n = k;
        // v < n, v <= n as v < n + 1, v > n as -v < -n, v >= n as -v < -n + 1.
        const bool down = op == Scalar::IntOp::Gt || op == Scalar::IntOp::Geq;
        sign = down ? -1 : 1;
        bound = int64_t{sign} * n + (op == Scalar::IntOp::Leq || op == Scalar::IntOp::Geq ? 1 : 0);
    }
    [[gnu::always_inline]] bool holds(int32_t v) const { return int64_t{sign} * v < bound; }
    // The test of a loop in a function, made by the held level-2 node.
    static bool held_test(Funct* c, int& s, IntBinary& f, int32_t& k) {
        Value op, h;
        const Value* a;
        if (Global::trace_opt || !Kombinator::held_slot_op(c, s, op, h, a) || !a || !a->is_int()) return false;
        f = op.as_funct()->on_two_ints();
        k = a->as_int();
        return f != nullptr;
    }
    // The test of a let name in a loop of the let's body, its array held.
    bool let_test(Funct* c, IntBinary& f, int32_t& k) {
        Value op, g, h, a;
        if (!Kombinator::binary_op(c, op, g, h, a) || h.is_funct() || !a.is_int() || !g.is_funct() ||
            typeid(*g.as_funct()) != typeid(LetSlotRead) || !Delay::get().holds_identity())
            return false;
        const auto* r = static_cast<const LetSlotRead*>(g.as_funct());
        f = op.as_funct()->on_two_ints();
        k = a.as_int();
        let = LetPlace{r->slots, r->k};
        return f != nullptr;
    }
    int32_t sign = 1;
    int64_t bound = 0;
    // For a let name: its slot.
    LetPlace let{};
    const Value* let_at = nullptr;
};

// The loop of the builtin while, with a comparison of a global as its
// condition and the steps of a sequence as its body run here instead of
// through the nodes' calls.
// Test: none, a global's, a let name's.
enum class TestOn : uint8_t { None, Global, Let };

template <TestOn Test, bool Steps>
Value loop(Funct* c, Funct* b, const LoopTest& test, const Value& arg, const Value& never_ran) {
    auto holds = [&]() -> bool {
        if constexpr (Test != TestOn::None) {
            const Value& v =
                Test == TestOn::Let ? *test.let_at : Environnement::var_env[static_cast<size_t>(test.slot)];
            if (v.is_int()) [[likely]]
                return test.holds(v.as_int());
        }
        const Value t = c->call(arg);
        return t.is_bool() ? t.as_bool() : Auxfct::bool_from_val(t);
    };
    Value r = never_ran;
    // A loop whose parts call nothing else must still answer Ctrl-C.
    while (holds()) {
        Global::poll_interrupt();
        r = Value();  // holds no reference to what the body may update in place
        // The steps' guard is the poll just made, but for the stack.
        if constexpr (Steps) Global::check_stack();
        Value t = Steps ? static_cast<const Fby1*>(b)->steps(arg) : b->call(arg);
        r.swap(t);
    }
    return r;
}

Value run_while(Funct* cond, Funct* body, const Value& arg, const Value& never_ran) {
    // Hold both functions: the body may rebind the globals they came from.
    Rc<Funct> c(cond), b(body);
    const LoopTest test(cond);
    const bool steps = typeid(*body) == typeid(Fby1);
    if (test.slot >= 0) {
        if (steps) return loop<TestOn::Global, true>(cond, body, test, arg, never_ran);
        return loop<TestOn::Global, false>(cond, body, test, arg, never_ran);
    }
    if (test.let_at) {
        if (steps) return loop<TestOn::Let, true>(cond, body, test, arg, never_ran);
        return loop<TestOn::Let, false>(cond, body, test, arg, never_ran);
    }
    if (steps) return loop<TestOn::None, true>(cond, body, test, arg, never_ran);
    return loop<TestOn::None, false>(cond, body, test, arg, never_ran);
}

// ------------------------------------------------------------------ gcode

void trace_node(const char* label, const CodeP& c) {
    std::fputs(label, stdout);
    Printer_code::prcode(c);
    std::fputc('\n', stdout);
}

[[noreturn]] void malformed(const CodeP& c) {
    std::fputs("Erreur in Gcode: byte-code incorrect non traduit\n", stdout);
    Printer_code::error_c(c);
    throw Global::Erreur("Gcode: internal error: byte-code non traduit");
}

Values gcode_all(const std::vector<CodeP>& args) {
    Values us;
    us.reserve(args.size());
    for (const CodeP& a : args) us.push_back(gcode(a));
    return us;
}

const Value& combinator_value(CodeKind k) {
    using Kombinator::Comb;
    switch (k) {
        case CodeKind::I: return Kombinator::value(Comb::I);
        case CodeKind::K: return Kombinator::value(Comb::K);
        case CodeKind::B: return Kombinator::value(Comb::B);
        case CodeKind::C: return Kombinator::value(Comb::C);
        case CodeKind::S: return Kombinator::value(Comb::S);
        default: return Kombinator::value(Comb::S4);
    }
}

// A function of a conditional of level L >= 2 that the combinators built
// and would apply one argument at a time, building partial applications on
// the way: the same graph given its L arguments at once, where reducing it
// once over them leaves steps to spare.  Graphs the conditional's direct
// code already answers otherwise (projections, held values, B K g) stay.
Value at_once_operand(Value f, int level) {
    Kombinator::Built b;
    if (Global::trace_opt || !Kombinator::built_by(f.as_funct(), b) || b.comb == Kombinator::Comb::B_K) return f;
    Kombinator::Reader r(f, level);
    if (r.kind() != Kombinator::Reader::Kind::Apply || r.function() != f.as_funct()) return f;
    return Direct_lambda::direct(std::move(f), level);
}

// The value of an application node, f and a its parts' values.
Value applied(const Value& f, Value a, int lambda_args) {
    Value r = Kombinator::apply_at_owned(f, std::move(a), "gcode: App");
    if (lambda_args > 0 && !Global::trace_opt) return Direct_lambda::direct(std::move(r), lambda_args);
    return r;
}

Value gcode_cupl(const CodeP& c) {
    const int level = c->level;
    switch (c->op) {
        case CuplOp::FBY: {
            if (Global::trace_opt) trace_node("gcode: fby: ", c);
            if (level == 0) {
                Value last;
                for (const CodeP& a : c->args) last = gcode(a);
                return last;
            }
            return make_fby(level, gcode_all(c->args));
        }
        case CuplOp::IF: {
            if (c->args.size() != 3) malformed(c);
            if (Global::trace_opt) trace_node("gcode: if: ", c);
            if (level == 0) return truth(gcode(c->args[0])) ? gcode(c->args[1]) : gcode(c->args[2]);
            Value vc = gcode(c->args[0]);
            Value vt = gcode(c->args[1]);
            Value ve = gcode(c->args[2]);
            Value fc = to_fn(vc, "gcode_if_aux:a");
            Value ft = to_fn(vt, "gcode_if_aux:b");
            Value fe = to_fn(ve, "gcode_if_aux:c");
            if (level == 1) return Value::funct(new If1(std::move(fc), std::move(ft), std::move(fe)));
            fc = at_once_operand(std::move(fc), level);
            ft = at_once_operand(std::move(ft), level);
            fe = at_once_operand(std::move(fe), level);
            return Value::funct(new IfNode(level, std::move(fc), std::move(ft), std::move(fe)));
        }
        case CuplOp::Var: {
            if (c->args.empty()) {
                if (Global::trace_opt) trace_node("++ gcode: ref detecte: ", c);
                if (level == 0) return read_slot(c->slot);
                return Value::funct(new VarRead(c->slot, level));
            }
            if (Global::trace_opt) trace_node("++ gcode: apply n-aire detecte: ", c);
            if (Value v; eval_chain(c, v) || build_chain1(c, v)) return v;
            Values us = gcode_all(c->args);
            if (level == 0) {
                Value content = read_slot(c->slot);
                return Kombinator::apply_content_owned(content, us.data(), us.size());
            }
            return make_varapp(c->slot, level, std::move(us));
        }
        case CuplOp::ChainRight:
        case CuplOp::ChainLeft: return gcode_chain(c);
        case CuplOp::LetRead:
            if (c->args.size() != 1 || level < 1) malformed(c);
            return make_let_read(c->slot, level, gcode(c->args[0]));
        case CuplOp::LetAssign: {
            if (c->args.size() != 2 || level < 1) malformed(c);
            Value u = gcode(c->args[0]);
            return make_let_assign(c->slot, level, u, gcode(c->args[1]));
        }
        case CuplOp::Assign: {
            if (c->args.size() != 1) malformed(c);
            if (Global::trace_opt) trace_node("++ gcode: affectation detecte: ", c);
            Value v = gcode(c->args[0]);
            if (level == 0) {
                write_slot(c->slot, v);
                return v;
            }
            return make_assign(c->slot, level, v);
        }
    }
    malformed(c);
}

}  // namespace

Value gcode(const CodeP& c) {
    guard();
    switch (c->kind) {
        case CodeKind::I:
        case CodeKind::K:
        case CodeKind::B:
        case CodeKind::C:
        case CodeKind::S:
        case CodeKind::S4: return combinator_value(c->kind);
        case CodeKind::CApp: {
            if (Global::trace_opt) trace_node("++ gcode: apply: ", c);
            Value f = gcode(c->f);
            return applied(f, gcode(c->a), c->lambda_args);
        }
        case CodeKind::GlobalName:
            switch (c->builtin) {
                case Combinatorise::Builtin::B_K: return Kombinator::value(Kombinator::Comb::B_K);
                case Combinatorise::Builtin::S4_S: return Kombinator::value(Kombinator::Comb::S4_S);
                case Combinatorise::Builtin::None: break;
            }
            return read_slot(Environnement::index_cte(c->name));
        case CodeKind::Const: return c->value;
        case CodeKind::CAbs:
        case CodeKind::Param: malformed(c);
        case CodeKind::Cupl: return gcode_cupl(c);
    }
    malformed(c);
}

Value gcode_taken(CodeP c) {
    // Under trace_opt gcode prints the nodes it reaches, parts and all.
    if (c->rc != 1 || Global::trace_opt) return gcode(c);
    guard();
    if (c->kind == CodeKind::CApp) {
        Value f = gcode_taken(std::move(c->f));
        return applied(f, gcode_taken(std::move(c->a)), c->lambda_args);
    }
    if (c->kind == CodeKind::Cupl && c->op == CuplOp::FBY) {
        if (c->level == 0) {
            Value last;
            for (CodeP& a : c->args) last = gcode_taken(std::move(a));
            return last;
        }
        Values us;
        us.reserve(c->args.size());
        for (CodeP& a : c->args) us.push_back(gcode_taken(std::move(a)));
        return make_fby(c->level, std::move(us));
    }
    if (c->kind == CodeKind::Cupl && c->op == CuplOp::Assign && c->args.size() == 1) {
        Value v = gcode_taken(std::move(c->args[0]));
        if (c->level == 0) {
            write_slot(c->slot, v);
            return v;
        }
        return make_assign(c->slot, c->level, v);
    }
    return gcode(c);
}

CodeP traduit(Terme::TermP t) {
    CodeP c = Combinatorise::term2bytecode(std::move(t));
    if (!Byte_code::check_byte_code(c)) {
        Printer_code::error_c(c);
        throw Global::Erreur(Global::internal_error("bad byte-code"));
    }
    return Optimise_combinateur::optimise(std::move(c));
}

Value eval(Terme::TermP t) { return gcode_taken(traduit(std::move(t))); }

namespace {

double user_time() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) / 1e6;
}

}  // namespace

Value traduit_evalue(Terme::TermP t) {
    if (Global::trace_input) {
        std::fputs("\ninput> ", stdout);
        Printer_term::prterm(t);
        std::fputc('\n', stdout);
    }
    CodeP c = traduit(std::move(t));
    if (Global::trace_input) {
        std::fputs("\ncombinator form> ", stdout);
        Printer_code::prcode(c);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    double t0 = user_time();
    Value v = gcode_taken(std::move(c));
    double t1 = user_time();
    std::fputs(Global::trace_input ? "\nreturn> " : "\n", stdout);
    Printer::pfvalue(v);
    std::fputc('\n', stdout);
    if (t1 - t0 > 0.5) std::fprintf(stdout, "\n\nTime used: %f seconds", t1 - t0);
    std::fflush(stdout);
    return v;
}

namespace {

Chain& chain_named(const std::string& name) {
    for (Chain& c : chains())
        if (c.name == name) return c;
    chains().push_back(Chain{name, Value(), nullptr, nullptr, nullptr});
    return chains().back();
}

}  // namespace

RightFold right_fold_of(const Value& f) {
    const Chain* ch = chain_of(f);
    return ch ? ch->fold : nullptr;
}

LeftStep left_step_of(const Value& f) {
    const Chain* ch = chain_of(f);
    return ch ? ch->step : nullptr;
}

FrontStep front_step_of(const Value& f) {
    const Chain* ch = chain_of(f);
    return ch ? ch->front : nullptr;
}

bool has_left_step(const std::string& name) {
    for (const Chain& ch : chains())
        if (ch.name == name) return ch.step != nullptr;
    return false;
}

bool has_front_step(const std::string& name) {
    for (const Chain& ch : chains())
        if (ch.name == name) return ch.front != nullptr;
    return false;
}

void fold_right_chains(const std::string& name, RightFold fold) {
    Chain& c = chain_named(name);
    c.f = Environnement::get_var(name);
    c.fold = fold;
}
void fold_left_chains(const std::string& name, LeftStep step) {
    Chain& c = chain_named(name);
    c.f = Environnement::get_var(name);
    c.step = step;
}
void step_at_front(const std::string& name, FrontStep front) {
    Chain& c = chain_named(name);
    c.f = Environnement::get_var(name);
    c.front = front;
}

InPlace in_place_of(const Value& f) {
    if (!f.is_funct()) return nullptr;
    for (const Update& u : updates())
        if (u.f.as_funct() == f.as_funct()) return u.update;
    return nullptr;
}

bool has_update_in_place(const std::string& name) {
    const std::optional<Environnement::Binding> b = Environnement::find_binding(name);
    return b && in_place_of(Environnement::get_varidx(b->slot));
}

void update_in_place(const std::string& name, InPlace update) {
    Value f = Environnement::get_var(name);
    for (Update& u : updates())
        if (u.name == name) {
            u = Update{name, std::move(f), update};
            return;
        }
    updates().push_back(Update{name, std::move(f), update});
}

void init() {
    Global::register_version("$RCSfile: compile.cpp,v $", "$Revision: 1.17 $", "$Date: 2014-02-27 09:21:01 $");
    Auxfct::set_while_loop(&run_while);
}

}  // namespace Compile
