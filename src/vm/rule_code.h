// The direct code of the right-hand sides and guards of rules (module
// Rule_code).
//
// A right-hand side or guard compiles to a function of the rule-variable
// accessor, \$rule_env. body, in which every pattern variable is a read
// "$rule_env k" that the combinators thread down to the accessor.  The
// direct code is the same body compiled once more, into a tree whose nodes
// read the match's slots themselves (a slot read is one node), apply
// builtins and other functions to all their arguments at once, and keep a
// let's values in the frame of the evaluation instead of building the let's
// environment function.  It computes what the compiled function computes,
// in the same order and with the same errors:
//   - what the combinator code computes once, when it is built (a closed
//     term without conditional, sequence, assignment or variable read), is
//     computed once, when the direct code is built;
//   - a global variable is read, and its content applied, where and as the
//     combinator code does it (the content of the variable at the head of
//     an application before the arguments, Kombinator::apply_read_content);
//   - any other function is applied to all its arguments at once only when
//     its applications to all but the last are unobservable
//     (Funct::inert_prefix), which is what the curried applications do;
//   - a let's values come before its body, so a body that the combinator
//     code would partly compute before the values (a part that reads the
//     match but not the let) has no direct code; the expansion of a let
//     reaches its environment through the identity '$delay, which no
//     program can name, so the code reads it once, when it starts, and
//     leaves the term to its compiled function if it holds anything else.
// A term the direct code cannot promise this for (an abstraction that is
// not closed, an application whose head may act before its last argument,
// the accessor passed as a value) has no direct code, and the
// compiled function runs as before.  The direct code is built only when
// neither trace_input nor trace_opt is set, so that the compilation traces
// stay those of the compiled function alone.
#pragma once

#include <cstdint>
#include <memory>

#include "core/valeur.h"
#include "vm/terme.h"

namespace Rule_code {

// The neighbourhood builtins of sequences and arrays that a right-hand side
// applies to the collection and the position of one of its variables, as
// the rewriting of left(x), right(x), leftq(x) and rightq(x) writes them.
enum class Adjacency : uint8_t { None, Left, Right, LeftQ, RightQ };

// What compiled code reads: the bindings of the match being rewritten.
class Bindings {
public:
    // What the accessor answers for the int k, with its errors: the value
    // of variable k, the collection for 0, the position of variable -k.
    virtual Value read_rule_variable(int32_t k) = 0;
    // The same for k > 0, -k and 0 (the forms the compiled code knows).
    virtual Value read_value(int32_t k) { return read_rule_variable(k); }
    virtual Value read_position(int32_t k) { return read_rule_variable(-k); }
    virtual Value read_collection() { return read_rule_variable(0); }
    // The accessor itself, a function value.
    virtual const Value& get_val_of_rule_variable() = 0;
    // Which of the neighbourhood builtins the function value f is.
    virtual Adjacency adjacency_of(const Value& f) { return Adjacency::None; }
    // The builtin a applied to the collection and the position of variable
    // k, into out, when these bindings can tell it from their own
    // adjacency: exactly the builtin's answer.  False when they cannot; then
    // nothing was read that a program observes.
    virtual bool adjacent(Adjacency a, int32_t k, Value& out) { return false; }

protected:
    ~Bindings() = default;
};

class Code;
// The direct code run over m.
Value run(const Code& code, Bindings& m);

// A right-hand side or guard: the function of the accessor and, when it has
// one, its direct code.
struct Compiled {
    Value f;
    std::shared_ptr<const Code> code;
    // f applied to the accessor of m (its direct code run over m).
    Value call(Bindings& m) const { return code ? run(*code, m) : call_f(m); }
    Value call_f(Bindings& m) const;
};

// The direct code of a prepared term (the abstraction over the accessor
// whose body is a bound right-hand side) compiled to f, or null.  Call it
// right after the term was compiled, when the globals it reads are the
// compiled code's.
std::shared_ptr<const Code> compile(const Terme::TermP& prepared, const Value& f);

}  // namespace Rule_code
