#include "topo/pure_guard.h"

#include <algorithm>

#include "builtins/dispatch.h"
#include "core/environnement.h"
#include "core/global.h"
#include "core/int_case.h"

namespace Pure_guard {

using Terme::TermKind;
using Terme::TermP;

namespace {

// The value the compiled code keeps for the global x, or null when x is a
// variable or unbound.
const Value* constant_binding(const std::string& x) {
    std::optional<Environnement::Binding> b = Environnement::find_binding(x);
    if (!b || b->impure) return nullptr;
    return &Environnement::get_varidx(b->slot);
}

// The case for two ints of the function that t applies, when t applies a
// global constant function to two arguments.
IntBinary int_case_applied(const Instancie_pat::RuleIndex& index, const Terme::Term& t) {
    const TermP& h = t.head();
    if (h->kind != TermKind::Id || index.table().find(h->name)) return nullptr;
    const Value* f = constant_binding(h->name);
    if (!f || !f->is_funct() || t.args.size() != 2) return nullptr;
    return f->as_funct()->on_two_ints();
}

class Analysis {
public:
    explicit Analysis(const Instancie_pat::RuleIndex& index) : index_(index) {}

    // What t computes, or nothing when it is not known.
    std::optional<Result> result(const TermP& t) {
        Global::check_stack();
        switch (t->kind) {
            case TermKind::Cte: return constant(t->value);
            case TermKind::Id: return name(t->name);
            case TermKind::Cond: {
                if (result(t->cond()) != Result::Bool) return std::nullopt;
                std::optional<Result> a = result(t->then_branch());
                if (!a || result(t->else_branch()) != a) return std::nullopt;
                return a;
            }
            case TermKind::App: return application(*t);
            default: return std::nullopt;
        }
    }

    std::vector<int> slots;

private:
    static std::optional<Result> constant(const Value& v) {
        if (v.is_int()) return Result::Int;
        if (v.is_bool()) return Result::Bool;
        return std::nullopt;
    }

    // A pattern variable (its value, bound to an int where the guard is
    // known) or a constant binding holding an int or a bool.
    std::optional<Result> name(const std::string& x) {
        if (std::optional<int> k = index_.table().find(x)) {
            // Slot 0 is the collection.
            if (*k <= 0) return std::nullopt;
            if (std::find(slots.begin(), slots.end(), *k) == slots.end()) slots.push_back(*k);
            return Result::Int;
        }
        const Value* v = constant_binding(x);
        return v ? constant(*v) : std::nullopt;
    }

    std::optional<Result> application(const Terme::Term& t) {
        const TermP& h = t.head();
        if (h->kind != TermKind::Id || index_.table().find(h->name)) return std::nullopt;
        const Value* f = constant_binding(h->name);
        if (!f || !f->is_funct()) return std::nullopt;
        if (t.args.size() == 1) {
            // "&&" and "||" convert their second operand; the size of an
            // int is a constant of its kind.
            static const Dispatch::Builtin* const to_bool = Dispatch::find_builtin("val2bool");
            static const Dispatch::Builtin* const size = Dispatch::find_builtin("size");
            const Dispatch::Builtin* b = Dispatch::builtin_of(*f);
            if (b == to_bool && result(t.args[0]) == Result::Bool) return Result::Bool;
            if (b == size && result(t.args[0]) == Result::Int) return Result::Int;
            return std::nullopt;
        }
        const IntBinary on_ints = int_case_applied(index_, t);
        if (!on_ints) return std::nullopt;
        if (result(t.args[0]) != Result::Int || result(t.args[1]) != Result::Int) return std::nullopt;
        switch (Scalar::int_op(on_ints)) {
            case Scalar::IntOp::Add:
            case Scalar::IntOp::Sub:
            case Scalar::IntOp::Mul: return Result::Int;
            case Scalar::IntOp::Lt:
            case Scalar::IntOp::Gt:
            case Scalar::IntOp::Leq:
            case Scalar::IntOp::Geq:
            case Scalar::IntOp::Eq:
            case Scalar::IntOp::Neq: return Result::Bool;
            case Scalar::IntOp::Div:
            case Scalar::IntOp::Mod: {
                // A divisor of zero is the builtin's to answer.
                const TermP& d = t.args[1];
                if (d->kind == TermKind::Cte && d->value.is_int() && d->value.as_int() != 0) return Result::Int;
                return std::nullopt;
            }
            case Scalar::IntOp::Other: return std::nullopt;
        }
        return std::nullopt;
    }

    const Instancie_pat::RuleIndex& index_;
};

}  // namespace

std::optional<Reads> int_reads(const Instancie_pat::RuleIndex& index, const TermP& t) {
    Analysis a(index);
    std::optional<Result> r = a.result(t);
    if (!r) return std::nullopt;
    return Reads{*r, std::move(a.slots)};
}

std::optional<Sides> int_equation(const Instancie_pat::RuleIndex& index, const TermP& t) {
    if (t->kind != TermKind::App) return std::nullopt;
    const IntBinary on_ints = int_case_applied(index, *t);
    if (!on_ints || Scalar::int_op(on_ints) != Scalar::IntOp::Eq) return std::nullopt;
    std::optional<Reads> r = int_reads(index, t);
    if (!r) return std::nullopt;
    return Sides{t->args[0], t->args[1]};
}

}  // namespace Pure_guard
