// The cases for two ints (Funct::on_two_ints) that the evaluator computes
// where it needs them instead of calling them.
#pragma once

#include <cstdint>

#include "core/scalar.h"

namespace Scalar {

// What each gives.
enum class IntOp : uint8_t { Other, Add, Sub, Mul, Lt, Gt, Leq, Geq, Div, Mod, Eq, Neq };
IntOp int_op(IntBinary f);

// f(a, b) for the case f, of kind K = int_op(f).
template <IntOp K>
[[gnu::always_inline]] inline Value int_case(IntBinary f, int32_t a, int32_t b) {
    if constexpr (K == IntOp::Add) return Value::of_int(wrap31(int64_t{a} + b));
    else if constexpr (K == IntOp::Sub) return Value::of_int(wrap31(int64_t{a} - b));
    else if constexpr (K == IntOp::Mul) return Value::of_int(wrap31(int64_t{a} * b));
    else if constexpr (K == IntOp::Lt) return Value::of_bool(a < b);
    else if constexpr (K == IntOp::Gt) return Value::of_bool(a > b);
    else if constexpr (K == IntOp::Leq) return Value::of_bool(a <= b);
    else if constexpr (K == IntOp::Geq) return Value::of_bool(a >= b);
    else if constexpr (K == IntOp::Eq) return Value::of_bool(a == b);
    else if constexpr (K == IntOp::Neq) return Value::of_bool(a != b);
    // Both truncate toward zero; a divisor of zero is f's to answer (its
    // error, or the undefined remainder).  Ints hold 31 bits, so neither
    // overflows 32: the quotient of the least int by -1 wraps as f's does.
    else if constexpr (K == IntOp::Div) return b == 0 ? f(a, b) : Value::of_int(wrap31(a / b));
    else if constexpr (K == IntOp::Mod) return b == 0 ? f(a, b) : Value::of_int(a % b);
    else return f(a, b);
}

// A case for two ints with its kind, for callers that choose at run time.
struct IntCase {
    IntBinary f = nullptr;
    IntOp op = IntOp::Other;
    IntCase() = default;
    explicit IntCase(IntBinary g) : f(g), op(int_op(g)) {}
    explicit operator bool() const { return f != nullptr; }
    [[gnu::always_inline]] Value operator()(int32_t a, int32_t b) const {
        switch (op) {
            case IntOp::Add: return int_case<IntOp::Add>(f, a, b);
            case IntOp::Sub: return int_case<IntOp::Sub>(f, a, b);
            case IntOp::Mul: return int_case<IntOp::Mul>(f, a, b);
            case IntOp::Lt: return int_case<IntOp::Lt>(f, a, b);
            case IntOp::Gt: return int_case<IntOp::Gt>(f, a, b);
            case IntOp::Leq: return int_case<IntOp::Leq>(f, a, b);
            case IntOp::Geq: return int_case<IntOp::Geq>(f, a, b);
            case IntOp::Eq: return int_case<IntOp::Eq>(f, a, b);
            case IntOp::Neq: return int_case<IntOp::Neq>(f, a, b);
            // Called: the nodes that choose at run time stay small.
            case IntOp::Div:
            case IntOp::Mod:
            case IntOp::Other: break;
        }
        return f(a, b);
    }
};

}  // namespace Scalar
