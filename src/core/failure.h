// The control-flow and failure exceptions shared by every module.
//
// None of them derives from std::exception, so that no handler written for
// library errors can swallow the language's own control flow by accident.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace Global {

// The user-level error of the whole interpreter: it unwinds to the loop,
// which reports its message.
struct Erreur {
    std::string msg;
    explicit Erreur(std::string m) : msg(std::move(m)) {}
};

// Early exit of loops.
struct BreakLoop {};

// Raised by the assertion builtin when the asserted value is not true; fatal.
struct VyrAssertionFailed {};

// An internal failure: a broken invariant, a stub not yet filled, a native
// layer refusing an operation.  The loop reports it as an uncaught exception.
struct Failure {
    std::string text;
    explicit Failure(std::string t) : text(std::move(t)) {}
    const std::string& describe() const { return text; }
};

// A library precondition violated by its caller (an index out of bounds, an
// invalid dimension): a failure whose text names the operation.
struct InvalidArgument : Failure {
    using Failure::Failure;
};

// The not-found condition of lookups (tables, registries).
struct NotFound {
    const char* describe() const { return "Not_found"; }
};

// Integer division by zero in the host arithmetic.
struct DivisionByZero {
    const char* describe() const { return "Division_by_zero"; }
};

// The text of an internal error, which every module builds here:
// "internal error: WHERE: WHAT", WHERE naming the module (or Module.function),
// or "internal error: WHAT".  Global::Failure carries it for a broken
// invariant; Global::Erreur for what a sentence can reach (a case whose
// module is not there yet), so that the loop goes on.
inline std::string internal_error(std::string_view where, std::string_view what) {
    std::string t = "internal error: ";
    t.append(where).append(": ").append(what);
    return t;
}
inline std::string internal_error(std::string_view what) { return std::string("internal error: ").append(what); }

}  // namespace Global
