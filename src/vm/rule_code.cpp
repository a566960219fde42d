#include "vm/rule_code.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/environnement.h"
#include "core/failure.h"
#include "core/global.h"
#include "core/int_case.h"
#include "core/printer.h"
#include "core/scalar.h"
#include "vm/compile.h"
#include "vm/kombinator.h"
#include "vm/runs.h"

namespace Rule_code {

using Kombinator::guard;
using Terme::TermKind;
using Terme::TermP;

namespace {

// ---- the nodes ----

// One evaluation of a code: the match it reads and the values of its lets.
struct Frame {
    Bindings& m;
    Value* locals;
};

class Node {
public:
    // The leaves, which the nodes above evaluate without a call.
    enum class Leaf : uint8_t { None, Constant, Value, Position, Collection };

    explicit Node(Leaf leaf = Leaf::None) : leaf_(leaf) {}
    virtual ~Node() = default;
    virtual Value eval(Frame& f) const = 0;
    // eval, a join of two values that join_plainly names left apart
    // (Compiled::call_pair).
    virtual bool eval_pair(Frame& f, Value& a, Value& b, Value& whole) const {
        whole = eval(f);
        return false;
    }
    // Whether eval_pair may leave a join apart.
    virtual bool pairs() const { return false; }
    Leaf leaf() const { return leaf_; }

private:
    Leaf leaf_;
};
using NodeP = std::unique_ptr<const Node>;
using Nodes = std::vector<NodeP>;

// Computed when the code was built, as the combinator code computes it.
class Constant final : public Node {
public:
    explicit Constant(Value v) : Node(Leaf::Constant), v_(std::move(v)) {}
    Value eval(Frame&) const override { return v_; }
    const Value& value() const { return v_; }

private:
    Value v_;
};

// "$rule_env k": the value of variable k for k > 0, the position of variable
// -k (which it holds) for k < 0, the collection for 0.
class SlotRead final : public Node {
public:
    explicit SlotRead(int32_t k)
        : Node(k > 0   ? Leaf::Value
               : k < 0 ? Leaf::Position
                       : Leaf::Collection),
          k_(k < 0 ? -k : k) {}
    Value eval(Frame& f) const override {
        switch (leaf()) {
            case Leaf::Value: return f.m.value_of_slot(k_);
            case Leaf::Position: return f.m.position_of_slot(k_);
            default: return f.m.read_collection();
        }
    }
    int32_t k() const { return k_; }

private:
    int32_t k_;
};

[[gnu::always_inline]] inline Value value_of(const Node& n, Frame& f) {
    const Node::Leaf leaf = n.leaf();
    if (leaf == Node::Leaf::Value) return f.m.value_of_slot(static_cast<const SlotRead&>(n).k());
    if (leaf == Node::Leaf::Constant) return static_cast<const Constant&>(n).value();
    return n.eval(f);
}

// A global variable, read at each evaluation.
class GlobalRead final : public Node {
public:
    explicit GlobalRead(int slot) : slot_(slot) {}
    Value eval(Frame&) const override { return Environnement::var_env[static_cast<size_t>(slot_)]; }
    int slot() const { return slot_; }

private:
    int slot_;
};

class Conditional final : public Node {
public:
    Conditional(NodeP c, NodeP t, NodeP e) : c_(std::move(c)), t_(std::move(t)), e_(std::move(e)) {}
    Value eval(Frame& f) const override {
        guard();
        if (Kombinator::truth(value_of(*c_, f))) return value_of(*t_, f);
        return value_of(*e_, f);
    }
    const Node& condition() const { return *c_; }
    const Node& then_branch() const { return *t_; }
    const Node& else_branch() const { return *e_; }

private:
    NodeP c_, t_, e_;
};

class Sequence final : public Node {
public:
    Sequence(NodeP a, NodeP b) : a_(std::move(a)), b_(std::move(b)) {}
    Value eval(Frame& f) const override {
        guard();
        value_of(*a_, f);
        return value_of(*b_, f);
    }
    const Node& first() const { return *a_; }
    const Node& second() const { return *b_; }

private:
    NodeP a_, b_;
};

// s1; s2; ...; sn, the sequences nested from the right taken as one: each
// statement but the last after a guard, as the nested Sequence nodes
// compute them.  A sequence of thousands of statements is a node of its own
// rather than as deep a tree, whose flat programs would each copy the
// programs inside.
class Statements final : public Node {
public:
    explicit Statements(Nodes statements) : statements_(std::move(statements)) {}
    Value eval(Frame& f) const override {
        const size_t last = statements_.size() - 1;
        for (size_t i = 0; i < last; ++i) {
            guard();
            value_of(*statements_[i], f);
        }
        return value_of(*statements_[last], f);
    }

private:
    Nodes statements_;
};

// x := e, for the global x.
class Assignment final : public Node {
public:
    Assignment(int slot, NodeP e) : slot_(slot), e_(std::move(e)) {}
    Value eval(Frame& f) const override {
        guard();
        Value r = value_of(*e_, f);
        // Indexed after e: e may have grown the slot vector.
        Environnement::var_env[static_cast<size_t>(slot_)] = r;
        return r;
    }

private:
    int slot_;
    NodeP e_;
};

// Whether evaluating the arguments goes deeper into the tree (the stack is
// guarded there; a call over leaves needs no guard of its own, the function
// it calls guards its own evaluation).
bool deep(const Nodes& args) {
    for (const NodeP& a : args)
        if (a->leaf() == Node::Leaf::None) return true;
    return false;
}

using Scalar::IntCase;
using Scalar::IntOp;

// The value of a leaf where the match or the code holds it, or null.
[[gnu::always_inline]] inline const Value* held(const Node& n, Frame& f) {
    if (n.leaf() == Node::Leaf::Value) return f.m.element_ref(static_cast<const SlotRead&>(n).k());
    if (n.leaf() == Node::Leaf::Constant) return &static_cast<const Constant&>(n).value();
    return nullptr;
}

// f applied to the values of args, computed in order, when f's applications
// to all but the last are unobservable; two ints go straight to int_int,
// f's case for them, when it has one (two leaves read where they are: no
// code runs between the reads).  N is the number of arguments when it is 1
// or 2, 0 for any other.
template <size_t N>
[[gnu::always_inline]] inline Value apply_all(Funct* f, const Nodes& args, const IntCase& int_int, Frame& fr) {
    if constexpr (N == 1) {
        Value a = value_of(*args[0], fr);
        return f->call(a);
    } else if constexpr (N == 2) {
        if (int_int.f) {
            const Value* x = held(*args[0], fr);
            const Value* y = x ? held(*args[1], fr) : nullptr;
            if (y && x->is_int() && y->is_int()) return int_int(x->as_int(), y->as_int());
        }
        Value a = value_of(*args[0], fr);
        Value b = value_of(*args[1], fr);
        if (int_int.f && a.is_int() && b.is_int()) return int_int(a.as_int(), b.as_int());
        return f->call_then(a, b);
    } else {
        const size_t n = args.size();
        Kombinator::ArgBuffer xs(n);
        for (size_t i = 0; i < n; ++i) xs[i] = value_of(*args[i], fr);
        return f->apply_n(xs.data(), static_cast<int>(n));
    }
}

// apply_all of the arguments already computed: the same application for
// each number of arguments.
inline Value apply_values(Funct* f, Value* xs, size_t n, const IntCase& int_int) {
    if (n == 1) return f->call(xs[0]);
    if (n == 2) {
        if (int_int.f && xs[0].is_int() && xs[1].is_int()) return int_int(xs[0].as_int(), xs[1].as_int());
        return f->call_then(xs[0], xs[1]);
    }
    return f->apply_n(xs, static_cast<int>(n));
}

// take(c, i) where the builtin's cases for a sequence or an array and an
// index within it (counted from the end when negative, for a sequence)
// give the element; null otherwise.
[[gnu::always_inline]] inline const Value* indexed_element_inlined(const Value& c, const Value& i) {
    if (i.is_int()) {
        const bool seq = c.is(Kind::Seq);
        if (seq || c.is(Kind::Array)) {
            const ValueRun& e = static_cast<const ValueArray&>(*c.as_coll()->contents).elems;
            const int64_t n = static_cast<int64_t>(e.size());
            const int64_t k = i.as_int() < 0 && seq ? n + i.as_int() : i.as_int();
            if (k >= 0 && k < n) return &e[static_cast<size_t>(k)];
        }
    }
    return nullptr;
}

[[gnu::noinline]] const Value* indexed_element(const Value& c, const Value& i) { return indexed_element_inlined(c, i); }

// The content of a global variable applied to the arguments: read first,
// then applied as the combinator code applies it.  Whether the content
// takes its arguments at once is learnt for the last function met (a
// function value never changes).
template <size_t N>
class VariableCall final : public Node {
public:
    VariableCall(int slot, Nodes args, bool join = false)
        : slot_(slot), args_(std::move(args)), deep_(deep(args_)), join_slot_(join) {}
    Value eval(Frame& f) const override {
        if (deep_) guard();
        Value content = Environnement::var_env[static_cast<size_t>(slot_)];
        if (Funct* fn = known(content, f)) [[likely]] {
            if constexpr (N == 2) {
                if (take_) return element(fn, f);
            }
            if (at_once_) return apply_all<N>(fn, args_, int_int_, f);
        }
        return Kombinator::apply_read_content(content, args_.size(), [&](size_t i) { return value_of(*args_[i], f); });
    }

private:
    // The function the content of the variable holds, with what is learnt
    // of it; null when it holds no function.
    [[gnu::always_inline]] Funct* known(const Value& content, Frame& f) const {
        if (!content.is_funct()) [[unlikely]]
            return nullptr;
        Funct* fn = content.as_funct();
        if (!seen_.is_funct() || seen_.as_funct() != fn) [[unlikely]]
            learn(content, f);
        return fn;
    }

    // take(c, i): the element when c is a sequence or an array and i an
    // index within it (counted from the end when negative, for a
    // sequence), as the builtin's cases for them give it; the builtin's
    // answer otherwise.
    Value element(Funct* take, Frame& f) const {
        Value c = value_of(*args_[0], f);
        Value i = value_of(*args_[1], f);
        if (const Value* e = element_at(c, i)) return *e;
        return take->call_then(c, i);
    }
    static const Value* element_at(const Value& c, const Value& i) { return indexed_element(c, i); }

public:
    // For a flat program that reads the content itself, then computes the
    // arguments, then calls: whether the content is a function given all
    // its arguments at once (learnt as eval learns it).
    bool at_once_on(const Value& content, Frame& f) const {
        const Funct* fn = known(content, f);
        return fn && at_once_;
    }
    // What eval gives once it has read fn, which at_once_on accepted, and
    // computed the two arguments xs (what is learnt is used only while it
    // is fn's: the arguments may have met another function here).
    Value apply_computed(Funct* fn, Value* xs) const {
        if (seen_.as_funct() == fn) [[likely]] {
            if (take_) {
                if (const Value* e = element_at(xs[0], xs[1])) return *e;
            } else if (int_int_.f && xs[0].is_int() && xs[1].is_int()) {
                return int_int_(xs[0].as_int(), xs[1].as_int());
            }
        }
        return fn->call_then(xs[0], xs[1]);
    }
    // The element that take, learnt as fn, gives for xs, where its cases
    // for a sequence or an array and an int give one; null otherwise.
    [[gnu::always_inline]] const Value* element_taken(const Funct* fn, const Value* xs) const {
        if (seen_.as_funct() != fn || !take_) return nullptr;
        return element_at(xs[0], xs[1]);
    }
    [[gnu::always_inline]] const Value* element_taken_inlined(const Funct* fn, const Value* xs) const {
        if (seen_.as_funct() != fn || !take_) return nullptr;
        return indexed_element_inlined(xs[0], xs[1]);
    }
    int slot() const { return slot_; }
    const Nodes& args() const { return args_; }

private:
    bool pairs() const override { return N == 2 && join_slot_; }
    bool eval_pair(Frame& f, Value& a, Value& b, Value& whole) const override {
        if constexpr (N == 2) {
            // Two leaves read where they are, while the variable holds the
            // join met last: no code runs between the reads, so the content
            // needs no holding.
            if (!deep_ && join_) {
                const Value& content = Environnement::var_env[static_cast<size_t>(slot_)];
                if (content.identical(seen_)) {
                    const Value* x = held(*args_[0], f);
                    const Value* y = x ? held(*args_[1], f) : nullptr;
                    if (y && joins_plainly(*x) && joins_plainly(*y)) {
                        a = *x;
                        b = *y;
                        return true;
                    }
                }
            }
            if (deep_) guard();
            Value content = Environnement::var_env[static_cast<size_t>(slot_)];
            if (Funct* fn = known(content, f)) [[likely]] {
                if (join_) {
                    a = value_of(*args_[0], f);
                    b = value_of(*args_[1], f);
                    if (joins_plainly(a) && joins_plainly(b)) return true;
                    whole = fn->call_then(a, b);
                    return false;
                }
            }
        }
        // Reading the variable again is unobservable.
        whole = eval(f);
        return false;
    }

    void learn(const Value& content, Frame& f) const {
        Funct* fn = content.as_funct();
        seen_ = content;
        at_once_ = fn->inert_prefix(static_cast<int>(args_.size()) - 1);
        int_int_ = IntCase(args_.size() == 2 ? fn->on_two_ints() : nullptr);
        take_ = N == 2 && at_once_ && f.m.indexes(content);
        join_ = N == 2 && at_once_ && f.m.joins(content);
    }

    int slot_;
    Nodes args_;
    bool deep_;
    bool join_slot_;  // the variable of the join operator
    // The function met last (held, so that no other takes its address).
    mutable Value seen_;
    mutable bool at_once_ = false;
    mutable IntCase int_int_;
    mutable bool take_ = false;  // the function met last is take
    mutable bool join_ = false;  // or join
};

// A run of applications of a global variable's content to two arguments,
// f(x1, f(x2, ... f(xm, y))) from the right or f(... f(f(y, x1), x2) ...,
// xm) from the left, evaluated in a loop as the nested VariableCall<2>
// nodes evaluate it: at each node, from the outermost in, the variable is
// read and, as the content asks, the operands computed and the content
// applied before or after the inner nodes; the operands come in the order
// of the nested evaluation.  A run whose every node meets the function of a
// registered chain (Compile::fold_right_chains) given its two arguments at
// once is folded in one pass, as the combinator code folds it; a left
// run's nodes take the registered step, in place.
class VariableRun final : public Node {
public:
    // operands: x1, ..., xm, y for a run from the right; y, x1, ..., xm
    // for one from the left (innermost first).
    VariableRun(int slot, bool right, Nodes operands)
        : slot_(slot), right_(right), operands_(std::move(operands)) {
        const size_t m = operands_.size() - 1;
        // The innermost node's operands.
        const Node& a = right_ ? *operands_[m - 1] : *operands_[0];
        const Node& b = right_ ? *operands_[m] : *operands_[1];
        inner_deep_ = a.leaf() == Leaf::None || b.leaf() == Leaf::None;
    }
    Value eval(Frame& f) const override { return right_ ? from_right(f) : from_left(f); }

private:
    // How a node applies the content it read (VariableCall<2>::eval).
    enum class How : uint8_t { Take, AtOnce, Given, Curried };
    struct Step {
        How how;
        Value fn;  // the content; for Curried, the content applied to the first operand
        Value x;   // the first operand, from the right
        IntCase int_int;
        bool stepped = false;  // from the left, at once: the registered step
    };

    Value from_right(Frame& f) const {
        const size_t m = operands_.size() - 1;
        std::vector<Step> steps;
        steps.reserve(m);
        // Whether every node meets the one function of a fold.
        bool folds = true;
        const Funct* first = nullptr;
        for (size_t i = 0; i < m; ++i) {
            if (i + 1 < m || inner_deep_) guard();
            Value content = Environnement::var_env[static_cast<size_t>(slot_)];
            if (known(content, f) && (take_ || at_once_)) {
                if (i == 0) first = content.as_funct();
                folds = folds && !take_ && fold_ && !int_int_.f && content.as_funct() == first;
                Value x = value_of(*operands_[i], f);
                steps.push_back({take_ ? How::Take : How::AtOnce, std::move(content), std::move(x), int_int_});
                continue;
            }
            folds = false;
            Value g = Kombinator::to_fn(content, "gcode:apply:7");
            Value x = value_of(*operands_[i], f);
            if (g.as_funct()->inert_on(x)) {
                steps.push_back({How::Given, std::move(g), std::move(x), {}});
            } else {
                Value r = Kombinator::to_fn(g.as_funct()->call_owned(std::move(x)), "gcode:apply:10");
                steps.push_back({How::Curried, std::move(r), Value(), {}});
            }
        }
        Value acc = value_of(*operands_[m], f);
        if (folds) {
            std::vector<Value> xs;
            xs.reserve(m + 1);
            for (Step& s : steps) xs.push_back(std::move(s.x));
            xs.push_back(std::move(acc));
            return fold_(xs);
        }
        for (size_t i = m; i-- > 0;) {
            Step& s = steps[i];
            Funct* fn = s.fn.as_funct();
            switch (s.how) {
                case How::Take:
                    if (const Value* e = element_at(s.x, acc)) acc = Value(*e);
                    else acc = fn->call_then(s.x, acc);
                    break;
                case How::AtOnce:
                    if (s.int_int.f && s.x.is_int() && acc.is_int()) acc = s.int_int(s.x.as_int(), acc.as_int());
                    else acc = fn->call_then(s.x, acc);
                    break;
                case How::Given: acc = fn->call_then_owned(s.x, std::move(acc)); break;
                case How::Curried: acc = fn->call_owned(std::move(acc)); break;
            }
            steps.pop_back();
        }
        return acc;
    }

    Value from_left(Frame& f) const {
        const size_t m = operands_.size() - 1;
        std::vector<Step> steps;
        steps.reserve(m);
        // The nodes from the outermost in, each reading the variable before
        // its first operand, the inner node, is computed.
        for (size_t i = 0; i < m; ++i) {
            if (i + 1 < m || inner_deep_) guard();
            Value content = Environnement::var_env[static_cast<size_t>(slot_)];
            if (known(content, f) && (take_ || at_once_)) {
                const How how = take_ ? How::Take : How::AtOnce;
                steps.push_back({how, std::move(content), Value(), int_int_, !take_ && step_ != nullptr});
                continue;
            }
            steps.push_back({How::Given, Kombinator::to_fn(content, "gcode:apply:7"), Value(), {}});
        }
        Value acc = value_of(*operands_[0], f);
        for (size_t j = 1; j <= m; ++j) {
            Step& s = steps[m - j];
            Funct* fn = s.fn.as_funct();
            const Node& x = *operands_[j];
            switch (s.how) {
                case How::Take: {
                    Value i = value_of(x, f);
                    if (const Value* e = element_at(acc, i)) acc = Value(*e);
                    else acc = fn->call_then(acc, i);
                    break;
                }
                case How::AtOnce: {
                    Value y = value_of(x, f);
                    if (s.int_int.f && acc.is_int() && y.is_int()) {
                        acc = s.int_int(acc.as_int(), y.as_int());
                    } else if (s.stepped) {
                        Compile::left_step_of(s.fn)(acc, y);
                    } else {
                        acc = fn->call_then(acc, y);
                    }
                    break;
                }
                default:
                    if (fn->inert_on(acc)) {
                        Value y = value_of(x, f);
                        acc = fn->call_then_owned(acc, std::move(y));
                    } else {
                        Value r = Kombinator::to_fn(fn->call_owned(std::move(acc)), "gcode:apply:10");
                        Value y = value_of(x, f);
                        acc = r.as_funct()->call_owned(std::move(y));
                    }
            }
            steps.pop_back();
        }
        return acc;
    }

    // As VariableCall<2>::known, learning besides the fold and the step of
    // the function.
    bool known(const Value& content, Frame& f) const {
        if (!content.is_funct()) [[unlikely]]
            return false;
        if (!seen_.is_funct() || seen_.as_funct() != content.as_funct()) [[unlikely]] {
            Funct* fn = content.as_funct();
            seen_ = content;
            at_once_ = fn->inert_prefix(1);
            int_int_ = IntCase(fn->on_two_ints());
            take_ = at_once_ && f.m.indexes(content);
            fold_ = at_once_ ? Compile::right_fold_of(content) : nullptr;
            step_ = at_once_ ? Compile::left_step_of(content) : nullptr;
        }
        return true;
    }

    static const Value* element_at(const Value& c, const Value& i) { return indexed_element(c, i); }

    int slot_;
    bool right_;
    Nodes operands_;
    bool inner_deep_;  // the innermost node computes more than leaves
    mutable Value seen_;
    mutable bool at_once_ = false;
    mutable IntCase int_int_;
    mutable bool take_ = false;
    mutable Compile::RightFold fold_ = nullptr;
    mutable Compile::LeftStep step_ = nullptr;
};

// A function known when the code was built, whose applications to all but
// the last argument are unobservable.
template <size_t N>
class FunctionCall final : public Node {
public:
    FunctionCall(Value h, Nodes args) : h_(std::move(h)), args_(std::move(args)), deep_(deep(args_)) {
        if (args_.size() == 2) int_int_ = IntCase(h_.as_funct()->on_two_ints());
        if (args_.size() == 1) bool_fn_ = h_.as_funct()->on_bool();
    }
    Value eval(Frame& f) const override {
        if (deep_) guard();
        if constexpr (N == 1) {
            if (bool_fn_) {
                Value a = value_of(*args_[0], f);
                if (a.is_bool()) return bool_fn_(a.as_bool());
                return h_.as_funct()->call(a);
            }
        }
        return apply_all<N>(h_.as_funct(), args_, int_int_, f);
    }
    // The application to the values of the arguments, computed by the
    // caller: what eval does once it has them.
    Value apply_to(Value* xs) const {
        if constexpr (N == 1) {
            if (bool_fn_ && xs[0].is_bool()) return bool_fn_(xs[0].as_bool());
        }
        return apply_values(h_.as_funct(), xs, args_.size(), int_int_);
    }
    const Nodes& args() const { return args_; }
    const IntCase& int_case() const { return int_int_; }

private:
    Value h_;
    Nodes args_;
    bool deep_;
    IntCase int_int_;
    BoolUnary bool_fn_ = nullptr;
};

// A function of two arguments with a case for two ints, applied to two
// leaves: the ints read where the match or the code holds them, in a path
// kept apart from the call's.
class IntLeavesCall final : public Node {
public:
    IntLeavesCall(Value h, Nodes args) : general_(std::move(h), std::move(args)) {}
    Value eval(Frame& f) const override {
        const Value* x = held(*general_.args()[0], f);
        const Value* y = x ? held(*general_.args()[1], f) : nullptr;
        if (y && x->is_int() && y->is_int()) return general_.int_case()(x->as_int(), y->as_int());
        return general_.eval(f);
    }
    const FunctionCall<2>& general() const { return general_; }

private:
    FunctionCall<2> general_;
};

// "'left ($rule_env 0) ($rule_env -k)" and the other neighbourhood
// builtins over the collection and the position of variable k, with the
// builtin read from its variable.  While the variable holds the builtin and
// the bindings answer from their adjacency, neither the collection nor the
// position is built as a value; otherwise the call runs as any variable
// call does (the reads have no effect, so nothing is done twice).
class AdjacentCall final : public Node {
public:
    AdjacentCall(int slot, int32_t k, Nodes args) : slot_(slot), k_(k), general_(slot, std::move(args)) {}
    Value eval(Frame& f) const override {
        bool b;
        const Value* e;
        switch (from_line(f, b, e)) {
            case 1: return Value::of_bool(b);
            case 2: return *e;
            default: return beyond_line(f);
        }
    }

    // The answer where variable k is bound to an element of the line: 1
    // with the bool in b, 2 with the element in e; 0 where the line does
    // not tell it.
    [[gnu::always_inline]] int from_line(Frame& f, bool& b, const Value*& e) const {
        const Value& content = Environnement::var_env[static_cast<size_t>(slot_)];
        if (!content.is_funct()) [[unlikely]]
            return 0;
        if (seen_.as_funct() != content.as_funct()) [[unlikely]] {
            seen_ = content;
            adjacency_ = f.m.adjacency_of(content);
        }
        const int32_t p = f.m.element_of(k_);
        if (p < 0) return 0;
        // The builtins' cases for a sequence or an array and an int at the
        // position of an element (always within the collection): the
        // elements beside it, and whether there are any.  Outside the edges
        // the builtins' own cases answer.
        const ValueRun& line = f.m.line();
        const size_t at = static_cast<size_t>(p);
        switch (adjacency_) {
            case Adjacency::LeftQ: b = at > 0; return 1;
            case Adjacency::RightQ: b = at + 1 < line.size(); return 1;
            case Adjacency::Left:
                if (at == 0) return 0;
                e = &line[at - 1];
                return 2;
            case Adjacency::Right:
                if (at + 1 >= line.size()) return 0;
                e = &line[at + 1];
                return 2;
            case Adjacency::None: break;
        }
        return 0;
    }

    // The conditional whose test this is and whose then branch is t, in
    // the common case: both builtins known, the test a question, t the
    // element it asks about: 0 when the test is false, 1 with the element
    // in e; -1 for every other case.
    [[gnu::always_inline]] int test_then(const AdjacentCall& t, Frame& f, const Value*& e) const {
        if (k_ != t.k_) [[unlikely]]
            return -1;
        return test_then_at(t, f.m.element_of(k_), f, e);
    }
    // test_then, for a variable k that both read and whose element is at
    // p in the line (-1 when it is bound to anything else).
    [[gnu::always_inline]] int test_then_at(const AdjacentCall& t, int32_t p, Frame& f, const Value*& e) const {
        // What from_line learnt of the functions met last holds while the
        // variables still hold them (a variable never met holds no
        // neighbourhood builtin, and the test below fails).
        const Value* env = Environnement::var_env.data();
        if (!env[slot_].identical(seen_) || !env[t.slot_].identical(t.seen_)) [[unlikely]]
            return -1;
        if (p < 0) [[unlikely]]
            return -1;
        const ValueRun& line = f.m.line();
        const size_t at = static_cast<size_t>(p);
        if (adjacency_ == Adjacency::LeftQ && t.adjacency_ == Adjacency::Left) {
            if (at == 0) return 0;
            e = &line[at - 1];
            return 1;
        }
        if (adjacency_ == Adjacency::RightQ && t.adjacency_ == Adjacency::Right) {
            if (at + 1 >= line.size()) return 0;
            e = &line[at + 1];
            return 1;
        }
        return -1;
    }

    int32_t k() const { return k_; }

    // eval, once from_line has answered 0.
    Value beyond_line(Frame& f) const {
        const Value& content = Environnement::var_env[static_cast<size_t>(slot_)];
        if (content.is_funct() && f.m.element_of(k_) < 0 && adjacency_ != Adjacency::None)
            if (Value out; f.m.adjacent(adjacency_, k_, out)) return out;
        return general_.eval(f);
    }

private:
    int slot_;
    int32_t k_;
    VariableCall<2> general_;
    // The function met last (held, so that no other takes its address).
    mutable Value seen_;
    mutable Adjacency adjacency_ = Adjacency::None;
};

template <template <size_t> class Call, class Head>
NodeP make_call(Head&& head, Nodes args) {
    switch (args.size()) {
        case 1: return std::make_unique<Call<1>>(std::forward<Head>(head), std::move(args));
        case 2: return std::make_unique<Call<2>>(std::forward<Head>(head), std::move(args));
        default: return std::make_unique<Call<0>>(std::forward<Head>(head), std::move(args));
    }
}

NeighbourConsumers consumers;

// c(a1, ..., ak, n(self, pos(x))), c and n global variables, x the element
// variable k, args the a's and the call of n: the variable call of c, with
// the neighbourhood read from the topology when c holds a consumer and n
// the producer (see the header comment).
class NeighbourCall final : public Node {
public:
    static constexpr size_t kMaxLead = 3;

    NeighbourCall(int slot, int producer_slot, int32_t k, Nodes args)
        : slot_(slot), producer_slot_(producer_slot), k_(k), args_(std::move(args)) {}
    Value eval(Frame& f) const override {
        guard();
        Value content = Environnement::var_env[static_cast<size_t>(slot_)];
        if (content.is_funct()) [[likely]] {
            Funct* fn = content.as_funct();
            if (!seen_.is_funct() || seen_.as_funct() != fn) [[unlikely]]
                learn(content);
            if (which_ >= 0) return consumed(fn, f);
            if (at_once_) {
                switch (args_.size()) {
                    case 1: return apply_all<1>(fn, args_, int_int_, f);
                    case 2: return apply_all<2>(fn, args_, int_int_, f);
                    default: return apply_all<0>(fn, args_, int_int_, f);
                }
            }
        }
        return Kombinator::apply_read_content(content, args_.size(), [&](size_t i) { return value_of(*args_[i], f); });
    }

private:
    // The consumer fn applied at once (its content held by the caller).
    Value consumed(Funct* fn, Frame& f) const {
        const size_t lead = args_.size() - 1;
        Value xs[kMaxLead + 1];
        for (size_t i = 0; i < lead; ++i) xs[i] = value_of(*args_[i], f);
        const Value& producer = Environnement::var_env[static_cast<size_t>(producer_slot_)];
        if (producer.is_funct()) {
            if (!producer_seen_.is_funct() || producer_seen_.as_funct() != producer.as_funct()) [[unlikely]] {
                producer_seen_ = producer;
                is_producer_ = consumers.producer(producer);
            }
            if (is_producer_) {
                Neighbourhood values;
                Value out;
                if (f.m.neighbour_values(k_, values) && consumers.consume(which_, xs, values, out)) return out;
            }
        }
        xs[lead] = value_of(*args_[lead], f);
        return apply_values(fn, xs, lead + 1, int_int_);
    }

    void learn(const Value& content) const {
        Funct* fn = content.as_funct();
        seen_ = content;
        const size_t n = args_.size();
        at_once_ = fn->inert_prefix(static_cast<int>(n) - 1);
        int_int_ = IntCase(n == 2 ? fn->on_two_ints() : nullptr);
        which_ = at_once_ && n - 1 <= kMaxLead ? consumers.consumer(content, n - 1) : -1;
    }

    int slot_, producer_slot_;
    int32_t k_;
    Nodes args_;
    // The function met last (held, so that no other takes its address).
    mutable Value seen_;
    mutable bool at_once_ = false;
    mutable IntCase int_int_;
    mutable int which_ = -1;
    mutable Value producer_seen_;
    mutable bool is_producer_ = false;
};

// The let of the expansion of "let ... in": its environment function is
// reached through the variable '$delay, which holds the identity, and the
// body reads slot k as '$delay (env k).  The values go to the frame, in the
// order of the combinator code, and the body reads them there.
class Let final : public Node {
public:
    Let(Nodes values, std::vector<int> targets, NodeP body)
        : values_(std::move(values)), targets_(std::move(targets)), body_(std::move(body)) {}
    Value eval(Frame& f) const override {
        guard();
        for (size_t j = 0; j < values_.size(); ++j) f.locals[targets_[j]] = value_of(*values_[j], f);
        return value_of(*body_, f);
    }

private:
    Nodes values_;
    std::vector<int> targets_;  // the frame index of each value
    NodeP body_;
};

// '$delay (env k) in a let's body.
class LetRead final : public Node {
public:
    explicit LetRead(int index) : index_(index) {}
    Value eval(Frame& f) const override { return f.locals[index_]; }

private:
    int index_;
};

// A tree of calls of known functions, conditionals and sequences run as one
// flat program over a stack of values: the nodes' work in the nodes' order,
// without a call per node.  Ints stay machine words from the leaves up: an
// arithmetic or a comparison of two ints is computed in place, and the
// function's own call (with its errors) takes any other kinds.  The stack
// guard is taken once, for the whole program; what it leaves to other
// nodes (an Eval) they guard themselves.
class Flat final : public Node {
public:
    enum class Op : uint8_t {
        Const,         // push *p
        Slot,          // push the value of variable n
        Global,        // push the content of the global variable at slot n
        // The head of the VariableCall<2> p: its content pushed when it is a
        // function given its arguments at once (the arguments' code and
        // VarCall2 follow); otherwise the call's own evaluation pushed and n
        // ops skipped, past VarCall2.
        VarHead,
        // VarHead whose first argument is the Global that follows: when the
        // content is pushed, that global's content is pushed as well and the
        // Global skipped.
        VarHeadGlobal,
        VarCall2,      // the content and the two arguments on top replaced by the call of p
        Eval,          // push the evaluation of the node p
        Adjacent,      // push the answer of the AdjacentCall p
        AdjacentTest,  // the same as a conditional's test: skip n ops when false
        // The conditional p whose test and then branch are AdjacentCalls:
        // when the test holds, the then branch pushed and n ops skipped
        // (the else branch's code, which follows).
        AdjacentOr,
        // The same conditional with a constant else branch *k: the then
        // branch or the constant pushed.
        AdjacentOrConst,
        Leaves,        // push the answer of the IntLeavesCall p
        Pop,           // drop the top
        Jump,          // skip n ops
        JumpIfNot,     // pop a truth value; skip n ops when false
        // Two ints on top computed in place; other kinds through the call of
        // the FunctionCall<2> p.
        Add,
        Sub,
        Mul,
        Lt,
        Gt,
        Leq,
        Geq,
        // The int on top and the constant int *k, the constant the left
        // operand when n is 0, the right one when it is 1, computed in
        // place; other kinds through the call of the FunctionCall<2> p.
        AddK,
        SubK,
        MulK,
        LtK,
        GtK,
        LeqK,
        GeqK,
        Call1,  // the call of the FunctionCall<1> p on the top
        Call2,  // the call of the FunctionCall<2> p on the two on top
        CallN,  // the call of the FunctionCall<0> p on the n on top
        // Slot or AdjacentOrConst followed by the operation with a constant
        // that takes its value: when the value is an int, the operation's
        // answer pushed and the operation skipped; otherwise the value
        // pushed, for the operation to take.
        SlotAddK,
        SlotSubK,
        SlotMulK,
        SlotLtK,
        SlotGtK,
        SlotLeqK,
        SlotGeqK,
        AdjacentAddK,
        AdjacentSubK,
        AdjacentMulK,
        AdjacentLtK,
        AdjacentGtK,
        AdjacentLeqK,
        AdjacentGeqK,
        // AdjacentOrConst as the second operand of the Add that follows:
        // when the value and the int on top are ints, the top replaced by
        // their sum and the Add skipped; otherwise the value pushed, for the
        // Add to take.
        AdjacentAdd,
        End,
    };
    struct Instr {
        Op op;
        int32_t n = 0;
        const void* p = nullptr;
        const Value* k = nullptr;
    };
    using Program = std::vector<Instr>;
    static constexpr int kMaxDepth = 16;

    // The program of tree, whose stack reaches depth at most.  The nodes
    // are made flat from the leaves up, and most are then spliced into the
    // program of the node above: the program is made once the compiler
    // knows it runs on its own (build).
    Flat(NodeP tree, int depth) : tree_(std::move(tree)), depth_(depth) {}
    // The same, its program made already.
    Flat(NodeP tree, int depth, Program code) : tree_(std::move(tree)), depth_(depth) { made(std::move(code)); }
    const Node& tree() const { return *tree_; }
    int depth() const { return depth_; }
    // Makes the program, if it is not made yet.
    void build() const;

    Value eval(Frame& f) const override {
        if (run_.empty()) [[unlikely]]
            build();
        Kombinator::guard_inlined();
        alignas(Value) unsigned char room[kMaxDepth * sizeof(Value)];
        const int32_t at = element_k_ ? f.m.element_of(element_k_) : -1;
#define VYR_FLAT_TAKEN(c, xs) c->element_taken(xs[0].as_funct(), xs + 1)
#include "vm/flat_program.inc"
#undef VYR_FLAT_TAKEN
    }
    // eval, for a caller that has just polled for interrupts and given the
    // other threads their turn, with nothing run since, and bound variable
    // k, when it is positive, to the element at p of the line: only the
    // stack is guarded, and an element taken is found without a call.  The
    // program is made (Code makes its root's).
    Value eval_polled(Bindings& m, int32_t k, int32_t p) const {
        Global::check_stack();
        Frame f{m, nullptr};
        alignas(Value) unsigned char room[kMaxDepth * sizeof(Value)];
        const int32_t at = !element_k_ ? -1 : element_k_ == k ? p : m.element_of(element_k_);
#define VYR_FLAT_TAKEN(c, xs) c->element_taken_inlined(xs[0].as_funct(), xs + 1)
#include "vm/flat_program.inc"
#undef VYR_FLAT_TAKEN
    }

private:
    void made(Program code) const {
        run_ = std::move(code);
        run_.push_back({Op::End, 0, nullptr});
        element_k_ = common_element(run_);
    }

    // The values computed and not yet consumed; those an error leaves are
    // destroyed with it.
    // Its values lie apart from it, so that the count stays in a register.
    class Stack {
    public:
        explicit Stack(unsigned char* room) : base_(reinterpret_cast<Value*>(room)), top_(base_) {}
        Stack(const Stack&) = delete;
        Stack& operator=(const Stack&) = delete;
        // A program that ends has consumed its stack: the values are
        // left only by an error.
        ~Stack() {
            if (top_ != base_) [[unlikely]]
                unwind();
        }
        // x made in its place.
        [[gnu::always_inline]] void push(Value&& x) { new (top_++) Value(std::move(x)); }
        [[gnu::always_inline]] void push_int(int32_t i) { new (top_++) Value(Value::of_int(i)); }
        [[gnu::always_inline]] void push_bool(bool b) { new (top_++) Value(Value::of_bool(b)); }
        // What the copy constructor does, written out where it is used for
        // the kinds met most.
        [[gnu::always_inline]] void push_copy(const Value& x) {
            if (scalar(x)) [[likely]] {
                std::memcpy(static_cast<void*>(top_), static_cast<const void*>(&x), sizeof(Value));
            } else if (const RcObj* o = common_object(x)) {
                std::memcpy(static_cast<void*>(top_), static_cast<const void*>(&x), sizeof(Value));
                rc_inc(o);
            } else {
                new (top_) Value(x);
            }
            ++top_;
        }
        // push_copy of a function value.
        [[gnu::always_inline]] void push_funct(const Value& x) {
            std::memcpy(static_cast<void*>(top_), static_cast<const void*>(&x), sizeof(Value));
            rc_inc(x.as_funct());
            ++top_;
        }
        [[gnu::always_inline]] void push_int_case(const IntCase& c, int32_t x, int32_t y) {
            switch (c.op) {
                case IntOp::Add: return push_int(Scalar::wrap31(int64_t{x} + y));
                case IntOp::Sub: return push_int(Scalar::wrap31(int64_t{x} - y));
                case IntOp::Mul: return push_int(Scalar::wrap31(int64_t{x} * y));
                case IntOp::Lt: return push_bool(x < y);
                case IntOp::Gt: return push_bool(x > y);
                case IntOp::Leq: return push_bool(x <= y);
                case IntOp::Geq: return push_bool(x >= y);
                case IntOp::Eq: return push_bool(x == y);
                case IntOp::Neq: return push_bool(x != y);
                case IntOp::Div:
                case IntOp::Mod:
                case IntOp::Other: break;
            }
            push(c.f(x, y));
        }
        [[gnu::always_inline]] void pop() { release(*--top_); }
        [[gnu::noinline]] void unwind() {
            while (top_ != base_) pop();
        }
        // The top, an int or a bool, dropped.
        void drop_scalar() { --top_; }
        Value& top() { return top_[-1]; }
        // The n values on top, the deepest first.
        Value* at(int n) { return top_ - n; }
        // A function, a sequence or an array, and an int on top replaced by
        // e, an element of the sequence or the array (copied before the
        // collection is dropped).
        [[gnu::always_inline]] void element_over(const Value& e) {
            Value* const under = top_ - 3;
            const RcObj* fn = under[0].as_funct();
            const RcObj* coll = under[1].as_coll();
            top_ = under;
            push_copy(e);
            drop(coll);
            drop(fn);
        }
        // The n values on top replaced by r.
        [[gnu::always_inline]] void replace(int n, Value&& r) {
            while (n-- > 0) pop();
            push(std::move(r));
        }
        // The two ints on top replaced by i, or by b.
        void ints_to_int(int32_t i) {
            top_ -= 2;
            push_int(i);
        }
        void ints_to_bool(bool b) {
            top_ -= 2;
            push_bool(b);
        }
        // The int on top replaced by i, or by b.
        void int_to_int(int32_t i) { new (top_ - 1) Value(Value::of_int(i)); }
        void int_to_bool(bool b) { new (top_ - 1) Value(Value::of_bool(b)); }
        Value result() {
            --top_;
            return std::move(*base_);
        }

    private:
        // An int or a bool owns nothing: its bits are the value.
        [[gnu::always_inline]] static bool scalar(const Value& x) { return x.is_int() || x.is_bool(); }
        // What ~Value does, written out where it is used.
        [[gnu::always_inline]] static void release(Value& x) {
            if (scalar(x)) [[likely]]
                return;
            if (const RcObj* o = common_object(x))
                drop(o);
            else
                x.~Value();
        }
        // rc_dec, kept inline where this large function would call it.
        [[gnu::always_inline]] static void drop(const RcObj* o) {
            if (--o->rc == 0) [[unlikely]]
                Rc_::destroy(const_cast<RcObj*>(o));
        }
        // The object of a function, a sequence or an array; null for other
        // kinds.
        [[gnu::always_inline]] static const RcObj* common_object(const Value& x) {
            if (x.is_funct()) return x.as_funct();
            if (x.is(Kind::Seq) || x.is(Kind::Array)) return x.as_coll();
            return nullptr;
        }
        Value* const base_;
        Value* top_;
    };

    // The AdjacentOr of c where its quick answer does not serve: whether
    // the test held, the then branch's value in then.
    [[gnu::noinline]] static bool adjacent_or(const Conditional* c, Frame& f, Value& then_value) {
        const auto& test = static_cast<const AdjacentCall&>(c->condition());
        const auto& then = static_cast<const AdjacentCall&>(c->then_branch());
        bool holds;
        const Value* x;
        switch (test.from_line(f, holds, x)) {
            case 1: break;
            case 2: holds = Kombinator::truth(*x); break;
            default: holds = Kombinator::truth(test.beyond_line(f)); break;
        }
        if (!holds) return false;
        switch (then.from_line(f, holds, x)) {
            case 1: then_value = Value::of_bool(holds); break;
            case 2: then_value = *x; break;
            default: then_value = then.beyond_line(f); break;
        }
        return true;
    }
    // The value AdjacentOrConst at pc pushes where the test and the then
    // branch answer from the line or the constant is taken; null otherwise.
    // at is the place of the element of the program's common variable, when
    // there is one.
    [[gnu::always_inline]] static const Value* adjacent_or_const(const Instr* pc, Frame& f, bool common, int32_t at) {
        const auto* c = static_cast<const Conditional*>(pc->p);
        const auto& test = static_cast<const AdjacentCall&>(c->condition());
        const auto& then = static_cast<const AdjacentCall&>(c->then_branch());
        const Value* e;
        switch (common ? test.test_then_at(then, at, f, e) : test.test_then(then, f, e)) {
            case 0: return pc->k;
            case 1: return e;
            default: return nullptr;
        }
    }
    // The value AdjacentOrConst at pc pushes, where adjacent_or_const gave
    // none.
    [[gnu::noinline]] static Value adjacent_or_const_else(const Instr* pc, Frame& f) {
        Value then;
        if (adjacent_or(static_cast<const Conditional*>(pc->p), f, then)) return then;
        return *pc->k;
    }
    // VarCall2 of c where the element is not taken at once: xs the content
    // and the two arguments.
    [[gnu::noinline]] static Value var_call(const VariableCall<2>* c, Value* xs) {
        return c->apply_computed(xs[0].as_funct(), xs + 1);
    }
    // The call of the FunctionCall<2> of pc on the constant of pc and the
    // value on top, in their order.
    [[gnu::noinline]] static Value call_k(const Instr* pc, Value& top) {
        Value xs[2];
        xs[pc->n ? 1 : 0] = *pc->k;
        xs[pc->n ? 0 : 1] = std::move(top);
        return call<2>(pc, xs);
    }

    // The call of the FunctionCall<N> of pc on xs.
    template <size_t N>
    [[gnu::noinline]] static Value call(const Instr* pc, Value* xs) {
        return static_cast<const FunctionCall<N>*>(pc->p)->apply_to(xs);
    }

    // The variable whose element every read of an element in code reads,
    // when there are several such reads; 0 otherwise.  Its place in the
    // line is then found once, where the program starts: nothing the
    // program runs binds the match's variables anew.
    static int32_t common_element(const Program& code) {
        int32_t k = 0;
        int reads = 0;
        auto read = [&](int32_t v) {
            if (v <= 0 || (k != 0 && v != k)) return false;
            k = v;
            ++reads;
            return true;
        };
        for (const Instr& i : code) {
            switch (i.op) {
                case Op::Slot:
                case Op::SlotAddK:
                case Op::SlotSubK:
                case Op::SlotMulK:
                case Op::SlotLtK:
                case Op::SlotGtK:
                case Op::SlotLeqK:
                case Op::SlotGeqK:
                    if (!read(i.n)) return 0;
                    break;
                case Op::AdjacentOrConst:
                case Op::AdjacentAddK:
                case Op::AdjacentSubK:
                case Op::AdjacentMulK:
                case Op::AdjacentLtK:
                case Op::AdjacentGtK:
                case Op::AdjacentLeqK:
                case Op::AdjacentGeqK:
                case Op::AdjacentAdd: {
                    const auto* c = static_cast<const Conditional*>(i.p);
                    if (!read(static_cast<const AdjacentCall&>(c->condition()).k()) ||
                        !read(static_cast<const AdjacentCall&>(c->then_branch()).k()))
                        return 0;
                    break;
                }
                default: break;
            }
        }
        return reads > 2 ? k : 0;
    }

    NodeP tree_;  // the nodes the program reads
    int depth_;
    mutable Program run_;  // the program and End, once made
    mutable int32_t element_k_ = 0;
};

// What flattening from the leaves up has learnt so far: the nodes whose
// own programs would need a deeper stack (so would any program around
// them: a node's instructions are the same wherever it stands, and only
// the depth it starts at differs), and the flat nodes whose programs are
// spliced into another's.
struct FlatPlan {
    std::unordered_set<const Node*> too_deep;
    std::unordered_set<const Flat*> spliced;
};

// The flat program of a tree.  Planning, from the leaves up, a node made
// flat counts by its depth alone, and one too deep fails at once: each
// node is looked at once, whatever the size of the tree under it.
// Building, the nodes made flat are emitted in place, so that a program
// holds the instructions of every node under it (its jumps are relative).
class Flattener {
public:
    using Instr = Flat::Instr;
    using Op = Flat::Op;

    // Building when plan is null.
    explicit Flattener(FlatPlan* plan) : plan_(plan) {}

    // The program of n, or false when it would need a deeper stack.  kept:
    // n, when it is flat, keeps a program of its own besides (the argument
    // of a variable call that may evaluate it itself).
    bool emit(const Node& n, bool kept = false) {
        if (auto* x = dynamic_cast<const Flat*>(&n)) {
            if (!plan_) return emit(x->tree());
            // Its own depth, over what is already on the stack; one
            // operation stands for its program.
            if (!fits(x->depth())) return false;
            code_.push_back({Op::Eval, 0, x});
            ++sp_;
            compound_ += 2;
            complete_ = false;
            if (!kept) inner_.push_back(x);
            return true;
        }
        if (plan_ && plan_->too_deep.contains(&n)) return false;
        if (auto* x = dynamic_cast<const Constant*>(&n)) return push({Op::Const, 0, &x->value()});
        if (auto* x = dynamic_cast<const SlotRead*>(&n); x && x->leaf() == Node::Leaf::Value)
            return push({Op::Slot, x->k(), nullptr});
        if (auto* x = dynamic_cast<const AdjacentCall*>(&n)) return push({Op::Adjacent, 0, x});
        if (auto* x = dynamic_cast<const GlobalRead*>(&n)) return push({Op::Global, x->slot(), nullptr});
        if (auto* x = dynamic_cast<const VariableCall<2>*>(&n); x && !static_cast<const Node&>(*x).pairs()) {
            const size_t head = code_.size();
            if (!push({Op::VarHead, 0, x})) return false;
            for (const NodeP& a : x->args())
                if (!emit(*a, true)) return false;
            if (code_[head + 1].op == Op::Global && dynamic_cast<const GlobalRead*>(x->args()[0].get()))
                code_[head].op = Op::VarHeadGlobal;
            code_.push_back({Op::VarCall2, 0, x});
            code_[head].n = static_cast<int32_t>(code_.size() - head - 1);
            sp_ -= 2;
            compound_ += 2;
            return true;
        }
        if (auto* x = dynamic_cast<const IntLeavesCall*>(&n)) {
            if (Instr k; with_constant(x->general(), k)) return call_k(x->general(), k);
            ++compound_;
            return push({Op::Leaves, 0, x});
        }
        if (auto* x = dynamic_cast<const FunctionCall<1>*>(&n)) return call(x->args(), {Op::Call1, 1, x});
        if (auto* x = dynamic_cast<const FunctionCall<2>*>(&n)) {
            if (Instr k; with_constant(*x, k)) return call_k(*x, k);
            return call(x->args(), {op_of(x->int_case()), 2, x});
        }
        if (auto* x = dynamic_cast<const FunctionCall<0>*>(&n))
            return call(x->args(), {Op::CallN, static_cast<int32_t>(x->args().size()), x});
        if (auto* x = dynamic_cast<const Conditional*>(&n)) {
            if (dynamic_cast<const AdjacentCall*>(&x->condition()) &&
                dynamic_cast<const AdjacentCall*>(&x->then_branch())) {
                if (auto* k = dynamic_cast<const Constant*>(&x->else_branch())) {
                    compound_ += 2;
                    return push({Op::AdjacentOrConst, 0, x, &k->value()});
                }
                // Room for the then branch's value, which the else branch
                // needs as well.
                if (!fits(1)) return false;
                const size_t test = code_.size();
                code_.push_back({Op::AdjacentOr, 0, x});
                if (!emit(x->else_branch())) return false;
                code_[test].n = static_cast<int32_t>(code_.size() - test - 1);
                compound_ += 2;
                return true;
            }
            if (auto* a = dynamic_cast<const AdjacentCall*>(&x->condition())) {
                code_.push_back({Op::AdjacentTest, 0, a});
            } else {
                if (!emit(x->condition())) return false;
                code_.push_back({Op::JumpIfNot, 0, nullptr});
                --sp_;
            }
            const size_t test = code_.size() - 1;
            if (!emit(x->then_branch())) return false;
            --sp_;
            const size_t jump = code_.size();
            code_.push_back({Op::Jump, 0, nullptr});
            code_[test].n = static_cast<int32_t>(code_.size() - test - 1);
            if (!emit(x->else_branch())) return false;
            code_[jump].n = static_cast<int32_t>(code_.size() - jump - 1);
            compound_ += 2;
            return true;
        }
        if (auto* x = dynamic_cast<const Sequence*>(&n)) {
            if (!emit(x->first())) return false;
            code_.push_back({Op::Pop, 0, nullptr});
            --sp_;
            ++compound_;
            return emit(x->second());
        }
        return push({Op::Eval, 0, &n});
    }

    // Worth a program of its own: more than one call or test.
    bool worth() const { return compound_ >= 2; }
    Flat::Program take() { return std::move(code_); }
    // The deepest stack the program reaches.
    int depth() const { return max_; }
    // The flat nodes planned into the program, whose own programs are not
    // run.
    const std::vector<const Flat*>& inner() const { return inner_; }
    // Whether the program planned is the program: no flat node stands in
    // it for its own.
    bool complete() const { return complete_; }

private:
    static Op op_of(const IntCase& c) {
        switch (c.op) {
            case IntOp::Add: return Op::Add;
            case IntOp::Sub: return Op::Sub;
            case IntOp::Mul: return Op::Mul;
            case IntOp::Lt: return Op::Lt;
            case IntOp::Gt: return Op::Gt;
            case IntOp::Leq: return Op::Leq;
            case IntOp::Geq: return Op::Geq;
            case IntOp::Eq:
            case IntOp::Neq:
            case IntOp::Div:
            case IntOp::Mod:
            case IntOp::Other: break;
        }
        return Op::Call2;
    }

    // The operation of c on an int constant and another operand, in k, when
    // c is an arithmetic or a comparison with one such constant: the
    // constant is pushed by no operation of its own.
    static bool with_constant(const FunctionCall<2>& c, Instr& k) {
        const Op op = op_of(c.int_case());
        if (op == Op::Call2) return false;
        for (int32_t side = 0; side < 2; ++side) {
            auto* x = dynamic_cast<const Constant*>(c.args()[static_cast<size_t>(side)].get());
            if (x && x->value().is_int()) {
                k = {with_k(op), side == 0 ? 0 : 1, &c, &x->value()};
                return true;
            }
        }
        return false;
    }
    static Op with_k(Op op) {
        switch (op) {
            case Op::Add: return Op::AddK;
            case Op::Sub: return Op::SubK;
            case Op::Mul: return Op::MulK;
            case Op::Lt: return Op::LtK;
            case Op::Gt: return Op::GtK;
            case Op::Leq: return Op::LeqK;
            default: return Op::GeqK;
        }
    }
    // c as its other operand's code and the operation k.
    bool call_k(const FunctionCall<2>& c, const Instr& k) {
        const size_t start = code_.size();
        if (!emit(*c.args()[k.n == 0 ? 1 : 0])) return false;
        // A leaf of one operation, which no jump enters past: fused with k.
        if (code_.size() == start + 1) {
            Instr& leaf = code_.back();
            const int at = static_cast<int>(k.op) - static_cast<int>(Op::AddK);
            if (leaf.op == Op::Slot) leaf.op = static_cast<Op>(static_cast<int>(Op::SlotAddK) + at);
            else if (leaf.op == Op::AdjacentOrConst)
                leaf.op = static_cast<Op>(static_cast<int>(Op::AdjacentAddK) + at);
        }
        code_.push_back(k);
        ++compound_;
        return true;
    }

    bool call(const Nodes& args, Instr i) {
        size_t last = code_.size();
        for (const NodeP& a : args) {
            last = code_.size();
            if (!emit(*a)) return false;
        }
        // A second operand of one operation, which no jump enters past.
        if (i.op == Op::Add && args.size() == 2 && code_.size() == last + 1 && code_.back().op == Op::AdjacentOrConst)
            code_.back().op = Op::AdjacentAdd;
        code_.push_back(i);
        sp_ -= static_cast<int>(args.size()) - 1;
        ++compound_;
        return true;
    }

    bool push(Instr i) {
        if (!fits(1)) return false;
        code_.push_back(i);
        ++sp_;
        return true;
    }

    bool fits(int depth) {
        if (sp_ + depth > Flat::kMaxDepth) return false;
        max_ = std::max(max_, sp_ + depth);
        return true;
    }

    FlatPlan* plan_;
    Flat::Program code_;
    int sp_ = 0, max_ = 0;
    int compound_ = 0;
    std::vector<const Flat*> inner_;
    bool complete_ = true;
};

void Flat::build() const {
    if (!run_.empty()) return;
    Flattener fl(nullptr);
    // The plan found that it fits.
    if (!fl.emit(*tree_)) throw Global::Failure(Global::internal_error("flat", "program deeper than planned"));
    made(fl.take());
}

// n, or its flat node when it has a program worth running.  The program
// is made at once when the nodes under n are not flat; otherwise flats gets
// the node, whose program is made if it runs on its own (Compiler::finish).
NodeP flat(NodeP n, FlatPlan& plan, std::vector<const Flat*>& flats) {
    if (!dynamic_cast<const FunctionCall<0>*>(n.get()) && !dynamic_cast<const FunctionCall<1>*>(n.get()) &&
        !dynamic_cast<const FunctionCall<2>*>(n.get()) && !dynamic_cast<const Conditional*>(n.get()) &&
        !dynamic_cast<const Sequence*>(n.get()) && !dynamic_cast<const VariableCall<2>*>(n.get()))
        return n;
    Flattener fl(&plan);
    if (!fl.emit(*n)) {
        plan.too_deep.insert(n.get());
        return n;
    }
    if (!fl.worth()) return n;
    // A program over nodes none of which is flat is made at once.
    if (fl.complete()) return std::make_unique<Flat>(std::move(n), fl.depth(), fl.take());
    plan.spliced.insert(fl.inner().begin(), fl.inner().end());
    auto x = std::make_unique<Flat>(std::move(n), fl.depth());
    flats.push_back(x.get());
    return x;
}

// '$delay, read where a code with lets starts: the identity that the
// expansion of a let relies on.  No program can name it, so it holds the
// identity for the whole evaluation; a code that finds anything else there
// leaves the whole term to its compiled function.
struct DelaySlot {
    int slot = -1;
    Value identity;

    bool holds_identity() const {
        const Value& v = Environnement::var_env[static_cast<size_t>(slot)];
        return v.is_funct() && v.as_funct() == identity.as_funct();
    }
};

}  // namespace

class Code {
public:
    Code(NodeP root, int nlocals, DelaySlot delay, Value f)
        : root_(std::move(root)), nlocals_(nlocals), delay_(std::move(delay)), f_(std::move(f)),
          pairs_(nlocals_ == 0 && root_->pairs()),
          flat_(nlocals_ == 0 ? dynamic_cast<const Flat*>(root_.get()) : nullptr) {
        if (flat_) flat_->build();
    }
    bool pairs() const { return pairs_; }

    // The flat program entered without a frame of this function's own.
    Value run_polled(Bindings& m, int32_t k, int32_t p) const {
        if (flat_) [[likely]]
            return flat_->eval_polled(m, k, p);
        return run_apart(m);
    }
    Value run(Bindings& m) const {
        if (nlocals_ == 0) [[likely]] {
            Frame f{m, nullptr};
            return root_->eval(f);
        }
        return run_with_locals(m);
    }
    bool run_pair(Bindings& m, Value& a, Value& b, Value& whole) const {
        Frame f{m, nullptr};
        return root_->eval_pair(f, a, b, whole);
    }

private:
    [[gnu::noinline]] Value run_apart(Bindings& m) const { return run(m); }
    Value run_with_locals(Bindings& m) const {
        if (!delay_.holds_identity()) [[unlikely]]
            return Compiled{f_, nullptr}.call_f(m);
        if (nlocals_ <= kSmall) {
            // Only the slots the lets use are made and destroyed.
            alignas(Value) unsigned char room[kSmall * sizeof(Value)];
            struct Locals {
                Value* v;
                int n;
                Locals(unsigned char* at, int count) : v(reinterpret_cast<Value*>(at)), n(count) {
                    for (int i = 0; i < n; ++i) new (v + i) Value();
                }
                ~Locals() {
                    for (int i = 0; i < n; ++i) v[i].~Value();
                }
            } locals(room, nlocals_);
            Frame f{m, locals.v};
            return root_->eval(f);
        }
        std::vector<Value> locals(static_cast<size_t>(nlocals_));
        Frame f{m, locals.data()};
        return root_->eval(f);
    }

    static constexpr int kSmall = 8;
    NodeP root_;
    int nlocals_;
    DelaySlot delay_;  // when there are lets
    Value f_;          // the compiled function
    bool pairs_;       // a join at the root, which run_pair may leave apart
    const Flat* flat_;  // the root, when it is a flat program and there are no lets
};

Value run(const Code& code, Bindings& m) { return code.run(m); }
Value run_polled(const Code& code, Bindings& m, int32_t k, int32_t p) { return code.run_polled(m, k, p); }

bool Compiled::pairs() const { return code && code->pairs(); }

bool Compiled::call_pair(Bindings& m, Value& a, Value& b, Value& whole) const {
    if (pairs()) return code->run_pair(m, a, b, whole);
    whole = call(m);
    return false;
}

Value Compiled::call_f(Bindings& m) const {
    const Value& acc = m.get_val_of_rule_variable();
    if (f.is_funct()) [[likely]]
        return f.as_funct()->call(acc);
    return Printer::pf_apply(f)->call(acc);
}

namespace {

// ---- the compiler ----

constexpr std::string_view kLetEnv = "$letenv";
constexpr const char* kDelay = "'$delay";
constexpr const char* kJoin = "'join";

bool is_int_constant(const TermP& t) { return t->kind == TermKind::Cte && t->value.is_int(); }

// No direct code for this term.
struct Refused {};

// What the compiler needs to know of a term, in the scope where it stands:
// whether its combinator translation has no node that acts at each call (a
// variable read, a conditional, a sequence, an assignment), and which of
// the abstractions around it (bit d: the one at depth d, the accessor's at
// 0) it reads.  The parts are those of the term, in its order: the head and
// the arguments of an application, the body of an abstraction, the three
// terms of a conditional, the two of a sequence, an assignment's term.
struct Shape {
    bool simple = true;
    uint64_t reads = 0;
    std::vector<Shape> parts;

    Shape() = default;
    Shape(Shape&&) = default;
    Shape& operator=(Shape&&) = default;
    // The shape of a run is as deep as the run is long: it is taken apart
    // in a loop.
    ~Shape() {
        if (parts.empty()) return;
        std::vector<Shape> pending = std::move(parts);
        while (!pending.empty()) {
            Shape last = std::move(pending.back());
            pending.pop_back();
            for (Shape& p : last.parts) pending.push_back(std::move(p));
            last.parts.clear();
        }
    }
};

constexpr uint64_t kAccessor = 1;  // the accessor's abstraction

// The abstractions below depth d (those around a term at depth d).
uint64_t below(size_t d) { return d >= 64 ? ~uint64_t{0} : (uint64_t{1} << d) - 1; }

uint64_t depth_bit(size_t d) { return d < 64 ? uint64_t{1} << d : 0; }

// The abstractions around a term, outermost first (the accessor's at
// depth 0).  A few are walked; past them, a name's innermost abstraction is
// found in an index, without a walk down a nest.
class Scope {
public:
    explicit Scope(const std::string& accessor) { push(accessor); }
    size_t size() const { return bound_.size(); }
    void push(const std::string& name) {
        bound_.emplace_back(name, kNone);
        if (indexed_) {
            index(bound_.size() - 1);
        } else if (bound_.size() > kWalked) {
            indexed_ = true;
            for (size_t d = 0; d < bound_.size(); ++d) index(d);
        }
    }
    void pop() {
        if (indexed_) {
            const auto& [name, hidden] = bound_.back();
            if (hidden == kNone) innermost_.erase(name);
            else innermost_[name] = hidden;
        }
        bound_.pop_back();
    }
    // The depth of the innermost abstraction of name; kNone for a global.
    size_t depth_of(const std::string& name) const {
        if (indexed_) {
            const auto at = innermost_.find(name);
            return at == innermost_.end() ? kNone : at->second;
        }
        for (size_t d = bound_.size(); d-- > 0;)
            if (bound_[d].first == name) return d;
        return kNone;
    }
    static constexpr size_t kNone = SIZE_MAX;

private:
    static constexpr size_t kWalked = 8;

    void index(size_t d) {
        auto [at, fresh] = innermost_.try_emplace(bound_[d].first, d);
        if (fresh) return;
        bound_[d].second = at->second;
        at->second = d;
    }

    std::vector<std::pair<std::string, size_t>> bound_;  // each name and, indexed, the depth of the one it hides
    bool indexed_ = false;
    std::unordered_map<std::string, size_t> innermost_;
};

Shape analyse(const TermP& t, Scope& scope);

// The shape of an application of a global variable's run (Terme::run_operand),
// its nodes walked in a loop.
Shape analyse_run(const TermP& t, Scope& scope) {
    return Runs::map_run<Shape>(
        t, [](const TermP& n) { return Terme::run_operand(n); }, [](const TermP&) {},
        [&](const TermP& x) { return analyse(x, scope); },
        [&](const TermP& n, std::span<Shape> args) {
            Shape s;
            s.parts.reserve(args.size() + 1);
            s.parts.push_back(analyse(n->head(), scope));
            for (Shape& a : args) s.parts.push_back(std::move(a));
            for (const Shape& p : s.parts) {
                s.simple = s.simple && p.simple;
                s.reads |= p.reads;
            }
            return s;
        });
}

// The shape of a nest of sequences, its statements walked in a loop.
Shape analyse_sequence(const TermP& t, Scope& scope) {
    std::vector<const Terme::Term*> nest{t.get()};  // outermost first
    while (nest.back()->second()->kind == TermKind::Fby) nest.push_back(nest.back()->second().get());
    Shape acc = analyse(nest.back()->second(), scope);
    for (size_t i = nest.size(); i-- > 0;) {
        Shape s;
        s.simple = false;
        s.parts.reserve(2);
        s.parts.push_back(analyse(nest[i]->first(), scope));
        s.parts.push_back(std::move(acc));
        s.reads = s.parts[0].reads | s.parts[1].reads;
        acc = std::move(s);
    }
    return acc;
}

Shape analyse(const TermP& t, Scope& scope) {
    Global::check_stack();
    // Right-hand sides reach here rebound, their runs of constants expanded.
    if (t->kind == TermKind::Run) return analyse(Terme::expand_run(*t), scope);
    if (Terme::run_operand(t) >= 0) return analyse_run(t, scope);
    if (t->kind == TermKind::Fby && t->second()->kind == TermKind::Fby) return analyse_sequence(t, scope);
    Shape s;
    auto part = [&](const TermP& x) {
        s.parts.push_back(analyse(x, scope));
        s.simple = s.simple && s.parts.back().simple;
        s.reads |= s.parts.back().reads;
    };
    switch (t->kind) {
        case TermKind::Cte: break;
        case TermKind::Id: {
            if (const size_t d = scope.depth_of(t->name); d != Scope::kNone) {
                s.reads = depth_bit(d);
                return s;
            }
            s.simple = Environnement::is_pur(t->name);
            break;
        }
        case TermKind::App: {
            const TermP& h = t->head();
            part(h);
            for (const TermP& x : t->args) part(x);
            // A global variable at the head: the translation's variable
            // application.
            if (h->kind == TermKind::Id && !s.parts[0].simple) s.simple = false;
            break;
        }
        case TermKind::Abs: {
            size_t d = scope.size();
            scope.push(t->name);
            part(t->body());
            scope.pop();
            s.reads &= ~depth_bit(d);
            break;
        }
        case TermKind::Cond:
            part(t->cond());
            part(t->then_branch());
            part(t->else_branch());
            s.simple = false;
            break;
        case TermKind::Fby:
            part(t->first());
            part(t->second());
            s.simple = false;
            break;
        case TermKind::Update:
            part(t->expr());
            s.simple = false;
            break;
        case TermKind::Nyi:
        case TermKind::CNil:
        case TermKind::Run: s.simple = false; break;
    }
    return s;
}

class Compiler {
public:
    explicit Compiler(std::string env) : env_(std::move(env)) {}

    NodeP term(const TermP& t, const Shape& s) { return flat(node(t, s), plan_, flats_); }
    // Once the whole term is compiled: the programs of the flat nodes that
    // run on their own, those spliced into no other program.
    void finish() {
        for (const Flat* x : flats_)
            if (!plan_.spliced.contains(x)) x->build();
    }

    int nlocals() const { return nlocals_; }
    const DelaySlot& delay() const { return delay_; }

private:
    NodeP node(const TermP& t, const Shape& s) {
        Global::check_stack();
        if (t->kind == TermKind::Run) return node(Terme::expand_run(*t), s);
        if (t->kind == TermKind::Cte) return std::make_unique<Constant>(t->value);
        // What the combinator code computes when it is built.
        if (closed(s) && s.simple) return std::make_unique<Constant>(Compile::eval(t));
        switch (t->kind) {
            case TermKind::Id:
                // The accessor or a let's environment as a value.
                if (s.reads) throw Refused{};
                return std::make_unique<GlobalRead>(Environnement::index_var(t->name));
            case TermKind::App: return application(t, s);
            case TermKind::Cond:
                return std::make_unique<Conditional>(term(t->cond(), s.parts[0]), term(t->then_branch(), s.parts[1]),
                                                     term(t->else_branch(), s.parts[2]));
            case TermKind::Fby: return sequence(t, s);
            case TermKind::Update:
                if (t->name == env_ || let_of(t->name)) throw Refused{};
                return std::make_unique<Assignment>(Environnement::find_or_create_user_var(t->name),
                                                    term(t->expr(), s.parts[0]));
            default: throw Refused{};
        }
    }

    // A let whose body is being compiled.
    struct LetScope {
        std::string env;
        int base = 0;  // slot k of the environment is frame index base + k
        size_t size = 0;
    };

    // Reads neither the accessor nor the environment of a let in scope (a
    // let's environment is one abstraction deeper than the one around it).
    bool closed(const Shape& s) const { return !(s.reads & below(lets_.size() + 1)); }

    const LetScope* let_of(const std::string& env) const {
        const auto at = let_index_.find(env);
        return at == let_index_.end() ? nullptr : &lets_[at->second];
    }

    NodeP application(const TermP& t, const Shape& s) {
        const TermP& h = t->head();
        const Shape& hs = s.parts[0];
        const std::vector<TermP>& args = t->args;
        if (h->kind == TermKind::Id) {
            const std::string& name = h->name;
            if (hs.reads == kAccessor) {
                if (args.size() != 1 || !is_int_constant(args[0])) throw Refused{};
                return std::make_unique<SlotRead>(args[0]->value.as_int());
            }
            if (hs.reads) throw Refused{};
            if (!hs.simple) {
                int slot = Environnement::find_or_create_var(name);
                if (!lets_.empty() && name == kDelay) return let_read(t);
                if (NodeP r = run(t, s, slot)) return r;
                Nodes xs = all(t, s);
                if (int32_t k; adjacent_form(xs, k)) return std::make_unique<AdjacentCall>(slot, k, std::move(xs));
                if (NodeP n = neighbourhood(t, s, slot, xs)) return n;
                if (name == kJoin && xs.size() == 2)
                    return std::make_unique<VariableCall<2>>(slot, std::move(xs), true);
                return make_call<VariableCall>(slot, std::move(xs));
            }
        }
        if (h->kind == TermKind::Abs && h->name.starts_with(kLetEnv)) return let(t, s);
        // The head is computed when the combinator code is built.
        if (!closed(hs) || !hs.simple) throw Refused{};
        Value f = h->kind == TermKind::Cte ? h->value : Compile::eval(h);
        if (!f.is_funct() || !f.as_funct()->inert_prefix(static_cast<int>(args.size()) - 1)) throw Refused{};
        Nodes xs = all(t, s);
        if (xs.size() == 2 && f.as_funct()->on_two_ints() && leaf_operand(*xs[0]) && leaf_operand(*xs[1]))
            return std::make_unique<IntLeavesCall>(std::move(f), std::move(xs));
        return make_call<FunctionCall>(std::move(f), std::move(xs));
    }

    static bool leaf_operand(const Node& n) {
        return n.leaf() == Node::Leaf::Value || n.leaf() == Node::Leaf::Constant;
    }

    // The collection and the position of an element variable k, the
    // arguments of a neighbourhood builtin (which one the variable holds is
    // known only when the code runs).
    static bool adjacent_form(const Nodes& xs, int32_t& k) {
        if (xs.size() != 2 || xs[0]->leaf() != Node::Leaf::Collection || xs[1]->leaf() != Node::Leaf::Position)
            return false;
        k = static_cast<const SlotRead&>(*xs[1]).k();
        return true;
    }

    // The call of t, of the content of the global at slot, as a
    // NeighbourCall when its last argument is n(self, pos(x)) (n a global
    // variable, x an element variable) and consumers are known; null
    // otherwise, and args stay as they are.
    NodeP neighbourhood(const TermP& t, const Shape& s, int slot, Nodes& args) {
        if (!consumers.consumer || args.size() > NeighbourCall::kMaxLead + 1) return nullptr;
        const TermP& last = t->args.back();
        const Shape& ls = s.parts.back();
        if (last->kind != TermKind::App || last->args.size() != 2 || last->head()->kind != TermKind::Id ||
            ls.parts[0].simple || ls.parts[0].reads)
            return nullptr;
        const Node& call = *args.back();
        // The compiled call's arguments, a slot read each, are read back
        // from the terms.
        const TermP& c = last->args[0];
        const TermP& p = last->args[1];
        auto slot_read = [&](const TermP& a, const Shape& as) -> std::optional<int32_t> {
            if (a->kind != TermKind::App || a->args.size() != 1 || !is_int_constant(a->args[0]) ||
                a->head()->kind != TermKind::Id || as.parts[0].reads != kAccessor)
                return std::nullopt;
            return a->args[0]->value.as_int();
        };
        std::optional<int32_t> ck = slot_read(c, ls.parts[1]);
        std::optional<int32_t> pk = slot_read(p, ls.parts[2]);
        if (call.leaf() != Node::Leaf::None || !ck || *ck != 0 || !pk || *pk >= 0 || *pk == INT32_MIN) return nullptr;
        int producer = Environnement::find_or_create_var(last->head()->name);
        return std::make_unique<NeighbourCall>(slot, producer, -*pk, std::move(args));
    }

    // The application t of the global at slot to two arguments as a
    // VariableRun, when it starts a run of at least kMinRun nodes; null
    // otherwise.  The operands are compiled in the order the nested
    // applications compile them.
    NodeP run(const TermP& t, const Shape& s, int slot) {
        static constexpr size_t kMinRun = 4;
        const int k = Terme::run_operand(t);
        if (t->args.size() != 2 || k < 0) return nullptr;
        const std::string& name = t->head()->name;
        auto continues = [&](const TermP& x) {
            return x->kind == TermKind::App && x->args.size() == 2 && x->head()->kind == TermKind::Id &&
                   x->head()->name == name;
        };
        std::vector<std::pair<const Terme::Term*, const Shape*>> spine{{t.get(), &s}};  // outermost first
        while (continues(spine.back().first->args[static_cast<size_t>(k)]))
            spine.emplace_back(spine.back().first->args[static_cast<size_t>(k)].get(),
                               &spine.back().second->parts[static_cast<size_t>(k) + 1]);
        if (spine.size() < kMinRun) return nullptr;
        Nodes operands;
        operands.reserve(spine.size() + 1);
        if (k == 1) {
            for (const auto& [n, ns] : spine) operands.push_back(term(n->args[0], ns->parts[1]));
            operands.push_back(term(spine.back().first->args[1], spine.back().second->parts[2]));
        } else {
            operands.push_back(term(spine.back().first->args[0], spine.back().second->parts[1]));
            for (size_t i = spine.size(); i-- > 0;)
                operands.push_back(term(spine[i].first->args[1], spine[i].second->parts[2]));
        }
        return std::make_unique<VariableRun>(slot, k == 1, std::move(operands));
    }

    // The sequence t: a Sequence, or the Statements of a nest of at least
    // kMinStatements, compiled in the order of the nested sequences.
    NodeP sequence(const TermP& t, const Shape& s) {
        static constexpr size_t kMinStatements = 16;
        const Terme::Term* n = t.get();
        const Shape* ns = &s;
        size_t count = 2;
        for (const Terme::Term* x = n; x->second()->kind == TermKind::Fby; x = x->second().get()) ++count;
        if (count < kMinStatements)
            return std::make_unique<Sequence>(term(t->first(), s.parts[0]), term(t->second(), s.parts[1]));
        Nodes statements;
        statements.reserve(count);
        for (;;) {
            statements.push_back(term(n->first(), ns->parts[0]));
            if (n->second()->kind != TermKind::Fby) break;
            n = n->second().get();
            ns = &ns->parts[1];
        }
        statements.push_back(term(n->second(), ns->parts[1]));
        return std::make_unique<Statements>(std::move(statements));
    }

    // The arguments of the application t.
    Nodes all(const TermP& t, const Shape& s) {
        Nodes out;
        out.reserve(t->args.size());
        for (size_t i = 0; i < t->args.size(); ++i) out.push_back(term(t->args[i], s.parts[i + 1]));
        return out;
    }

    // '$delay (env k) for a let in scope.
    NodeP let_read(const TermP& t) {
        if (t->args.size() != 1) throw Refused{};
        const TermP& r = t->args[0];
        if (r->kind != TermKind::App || r->head()->kind != TermKind::Id || r->args.size() != 1 ||
            !is_int_constant(r->args[0]))
            throw Refused{};
        const LetScope* l = let_of(r->head()->name);
        if (!l) throw Refused{};
        int32_t k = r->args[0]->value.as_int();
        if (k < 1 || static_cast<size_t>(k) > l->size) throw Refused{};
        return std::make_unique<LetRead>(l->base + k);
    }

    // (\env. body) (('$delay envfun) v1 ... vn), the expansion of a let.
    NodeP let(const TermP& t, const Shape& s) {
        if (t->args.size() != 1) throw Refused{};
        const TermP& abs = t->head();
        const TermP& a = t->args[0];
        if (a->kind != TermKind::App || a->args.empty()) throw Refused{};
        const TermP& d = a->head();
        if (d->kind != TermKind::App || d->head()->kind != TermKind::Id || d->head()->name != kDelay ||
            d->args.size() != 1 || d->args[0]->kind != TermKind::Cte || !d->args[0]->value.is_funct())
            throw Refused{};
        if (Environnement::is_pur(kDelay)) throw Refused{};
        delay_.slot = Environnement::find_or_create_var(kDelay);
        delay_.identity = Environnement::var_env[static_cast<size_t>(delay_.slot)];
        if (!delay_.identity.is_funct()) throw Refused{};
        const size_t n = a->args.size();
        std::vector<size_t> slot_of_value = probe(d->args[0]->value, n);
        const Shape& body_shape = s.parts[0].parts[0];
        // The let's environment is the abstraction at this depth.
        const size_t depth = lets_.size() + 1;
        if (!values_first(abs->body(), body_shape, depth)) throw Refused{};

        Nodes values = all(a, s.parts[1]);
        LetScope scope{abs->name, nlocals_, n};
        std::vector<int> targets(n);
        for (size_t j = 0; j < n; ++j) targets[j] = scope.base + static_cast<int>(slot_of_value[j]);
        nlocals_ += static_cast<int>(n) + 1;
        // The outermost let of a name is the one its reads read.
        const bool outermost = let_index_.try_emplace(scope.env, lets_.size()).second;
        lets_.push_back(std::move(scope));
        NodeP body = term(abs->body(), body_shape);
        if (outermost) let_index_.erase(lets_.back().env);
        lets_.pop_back();
        return std::make_unique<Let>(std::move(values), std::move(targets), std::move(body));
    }

    // The slot of the let's environment that each of the n values goes to,
    // found by giving the environment function n distinct values: every
    // slot from 1 to n once.
    static std::vector<size_t> probe(const Value& envfun, size_t n) {
        std::vector<size_t> slot_of_value(n, 0);
        try {
            Value e = envfun;
            for (size_t j = 0; j < n; ++j) {
                if (!e.is_funct()) throw Refused{};
                e = e.as_funct()->call(Value::of_int(static_cast<int32_t>(j)));
            }
            if (!e.is_funct()) throw Refused{};
            std::vector<bool> seen(n, false);
            for (size_t k = 1; k <= n; ++k) {
                Value v = e.as_funct()->call(Value::of_int(static_cast<int32_t>(k)));
                if (!v.is_int() || v.as_int() < 0 || static_cast<size_t>(v.as_int()) >= n) throw Refused{};
                size_t j = static_cast<size_t>(v.as_int());
                if (seen[j]) throw Refused{};
                seen[j] = true;
                slot_of_value[j] = k;
            }
        } catch (const Global::Erreur&) {
            throw Refused{};
        } catch (const Global::Failure&) {
            throw Refused{};
        }
        return slot_of_value;
    }

    // Whether the combinator code of the body of a let whose environment is
    // the abstraction at depth d computes nothing but its closed parts
    // before the environment: given the abstractions below d it would
    // compute then the parts that read them and none at d or deeper
    // (before the let's values), unless the part is the whole of one of the
    // three terms of a conditional, which runs its terms when it has all
    // its arguments.  A let in the body is looked into the same way, its
    // own body against the environment at d.
    //
    // The answer is found for every depth at once, one bit each (at_depth),
    // and kept for each body: the lets of a nest ask about bodies inside
    // one another, each at its own depth, and each body is looked at once.
    bool values_first(const TermP& body, const Shape& s, size_t d) { return body_depths(body, s) & at_depth(d); }

    // The bit of depth d >= 1 in a set of depths: the reads no longer tell
    // the depths from 64 on apart (depth_bit), and they share the last.
    static uint64_t at_depth(size_t d) { return uint64_t{1} << (std::min<size_t>(d, 64) - 1); }

    uint64_t body_depths(const TermP& body, const Shape& s) {
        if (auto it = bodies_.find(&s); it != bodies_.end()) return it->second;
        const uint64_t r = depths(body, s);
        bodies_.emplace(&s, r);
        return r;
    }

    // The depths at which values_first holds of t.
    uint64_t depths(const TermP& t0, const Shape& s0) {
        Global::check_stack();
        // Down a run of a global variable's applications and a nest of
        // sequences in a loop, the run operand and the second statement
        // next: the depths where a node of the spine is computed early are
        // settled by it, and the others go on down the spine as long as the
        // other parts hold there.
        uint64_t holds = 0;
        uint64_t open = ~uint64_t{0};
        const TermP* tp = &t0;
        const Shape* sp = &s0;
        for (;;) {
            const TermP& t = *tp;
            const Shape& s = *sp;
            const uint64_t e = early_or_closed(s);
            holds |= open & e & early_answer(t, s);
            open &= ~e;
            if (!open) return holds;
            if (t->kind == TermKind::Fby) {
                open &= depths(t->first(), s.parts[0]);
                tp = &t->second();
                sp = &s.parts[1];
                continue;
            }
            const int k = Terme::run_operand(t);
            if (k < 0) return holds | (open & parts_first(t, s));
            open &= depths(t->head(), s.parts[0]);
            for (size_t i = 0; i < t->args.size(); ++i)
                if (i != static_cast<size_t>(k)) open &= depths(t->args[i], s.parts[i + 1]);
            tp = &t->args[static_cast<size_t>(k)];
            sp = &s.parts[static_cast<size_t>(k) + 1];
        }
    }

    // What a term computed early gives: it reads no abstraction below, or
    // is a read of a let's environment.
    static uint64_t early_answer(const TermP& t, const Shape& s) {
        return reads_a_let(t, s) ? ~uint64_t{0} : closed_at(s);
    }

    // The depths at which values_first holds of t, not computed early,
    // by its parts.
    uint64_t parts_first(const TermP& t, const Shape& s) {
        uint64_t r = ~uint64_t{0};
        switch (t->kind) {
            case TermKind::Id: return r;
            case TermKind::App:
                if (t->head()->kind == TermKind::Abs && t->head()->name.starts_with(kLetEnv))
                    r = body_depths(t->head()->body(), s.parts[0].parts[0]);
                else
                    r = depths(t->head(), s.parts[0]);
                for (size_t i = 0; i < t->args.size(); ++i) r &= depths(t->args[i], s.parts[i + 1]);
                return r;
            case TermKind::Cond:
                for (size_t i = 0; i < 3; ++i) {
                    const TermP& part = i == 0 ? t->cond() : i == 1 ? t->then_branch() : t->else_branch();
                    r &= early_or_closed(s.parts[i]) | depths(part, s.parts[i]);
                }
                return r;
            case TermKind::Update: return depths(t->expr(), s.parts[0]);
            default: return 0;
        }
    }

    // The depths d at which s is computed as a whole as soon as the
    // abstractions below d are given: those past the deepest it reads.
    static uint64_t early_or_closed(const Shape& s) {
        if (!s.simple) return 0;
        if (!s.reads) return ~uint64_t{0};
        return ~uint64_t{0} << (63 - std::countl_zero(s.reads));
    }

    // The depths d at which s reads none of the abstractions below d: up to
    // the shallowest it reads.
    static uint64_t closed_at(const Shape& s) {
        if (!s.reads) return ~uint64_t{0};
        return (uint64_t{1} << std::countr_zero(s.reads)) - 1;
    }

    // "env k" for the environment of a let around (the only abstractions a
    // body with direct code stands in besides the accessor's): a read that
    // nothing can see, whenever it is made, and whose slot no longer
    // changes once the let's values are in.
    static bool reads_a_let(const TermP& t, const Shape& s) {
        return t->kind == TermKind::App && t->head()->kind == TermKind::Id && s.parts[0].reads &&
               !(s.reads & kAccessor) && t->args.size() == 1 && is_int_constant(t->args[0]);
    }

    std::string env_;
    std::vector<LetScope> lets_;  // innermost last
    std::unordered_map<std::string, size_t> let_index_;  // the outermost of each name in lets_
    DelaySlot delay_;
    int nlocals_ = 0;
    FlatPlan plan_;
    std::vector<const Flat*> flats_;  // every flat node, made or not
    std::unordered_map<const Shape*, uint64_t> bodies_;  // body_depths
};

}  // namespace

void set_neighbour_consumers(const NeighbourConsumers& c) { consumers = c; }

std::shared_ptr<const Code> compile(const TermP& prepared, const Value& f) {
    if (Global::trace_opt || Global::trace_input) return nullptr;
    if (prepared->kind != TermKind::Abs) return nullptr;
    Compiler c(prepared->name);
    try {
        Scope scope(prepared->name);
        Shape s = analyse(prepared->body(), scope);
        NodeP root = c.term(prepared->body(), s);
        c.finish();
        return std::make_shared<const Code>(std::move(root), c.nlocals(), c.delay(), f);
    } catch (const Refused&) {
        return nullptr;
    } catch (const Global::Erreur&) {
        // The stack guard of a term too deep for this compiler: the
        // compiled function alone serves.
        return nullptr;
    } catch (const Global::Failure&) {
        return nullptr;
    }
}

}  // namespace Rule_code
