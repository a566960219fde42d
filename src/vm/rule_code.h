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
//
// A neighbourhood consumed where it is made: in c(a1, ..., ak, n(self,
// pos(x))), with c and n global variables and x an element variable, when
// c holds a consumer of neighbourhoods (a builtin whose answer on the
// sequence reads its elements alone, such as fold or count) and n the
// builtin neighbors, the values come from the topology of the match
// (Bindings::neighbour_values) and the consumer runs over them without the
// sequence.  The variables are read, and the a's computed, as the variable
// call does it; whenever the topology cannot give the values or the
// consumer does not serve the a's kinds, the call goes on as the variable
// call from where it stands (self and pos(x) read, n applied, c applied).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/valeur.h"
#include "vm/terme.h"

namespace Rule_code {

// The neighbourhood builtins of sequences and arrays that a right-hand side
// applies to the collection and the position of one of its variables, as
// the rewriting of left(x), right(x), leftq(x) and rightq(x) writes them.
enum class Adjacency : uint8_t { None, Left, Right, LeftQ, RightQ };

// The values of a neighbourhood, in the order of the sequence the builtin
// neighbors would build: pointers into the topology's own storage, which
// stays as it is while the match is rewritten.
class Neighbourhood {
public:
    static constexpr size_t kInline = 16;
    void push(const Value* v) { at_[n_++] = v; }
    size_t size() const { return n_; }
    const Value& operator[](size_t i) const { return *at_[i]; }
    // Room for up to kInline values; a topology with more neighbours does
    // not give them.
    size_t capacity() const { return kInline; }

private:
    const Value* at_[kInline];
    size_t n_ = 0;
};

// What compiled code reads: the bindings of the match being rewritten.
class Bindings {
public:
    // What the accessor answers for the int k, with its errors: the value
    // of variable k, the collection for 0, the position of variable -k.
    virtual Value read_rule_variable(int32_t k) = 0;
    // The same for k > 0, -k and 0 (the forms the compiled code knows).
    virtual Value read_value(int32_t k) { return read_rule_variable(k); }
    virtual Value read_position(int32_t k) { return read_rule_variable(-k); }
    // read_value(k) and read_position(k), read from the line when variable
    // k is bound to one of its elements.
    Value value_of_slot(int32_t k) {
        if (const int32_t p = element_of(k); p >= 0) return (*line_)[static_cast<size_t>(p)];
        return read_value(k);
    }
    // The element variable k is bound to, where the line holds it; null when
    // it is bound to anything else.
    [[gnu::always_inline]] const Value* element_ref(int32_t k) const {
        if (const int32_t p = element_of(k); p >= 0) return &(*line_)[static_cast<size_t>(p)];
        return nullptr;
    }
    // The position in the line of the element variable k is bound to; -1
    // when it is bound to anything else.
    [[gnu::always_inline]] int32_t element_of(int32_t k) const {
        if (!line_ || k <= 0 || static_cast<size_t>(k) >= element_of_slot_.size()) return -1;
        return element_of_slot_[static_cast<size_t>(k)];
    }
    // The line, when element_of answers a position.
    const ValueRun& line() const { return *line_; }
    Value position_of_slot(int32_t k) {
        if (const int32_t p = element_of(k); p >= 0) return Value::of_int(p);
        return read_position(k);
    }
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
    // Whether the function value f is the builtin take, given no argument,
    // whose answer on a sequence or an array and an int within it is the
    // element there.
    virtual bool indexes(const Value& f) { return false; }
    // Whether the function value f is the builtin join, given no argument,
    // whose answer on two values of the kinds Code::joins_plainly names is
    // the new sequence of the two.
    virtual bool joins(const Value& f) { return false; }
    // The values neighbors(self, pos(x)) would hold for the element
    // variable k, read from the topology's adjacency, when the reads of
    // self and of pos(x) cannot fail; false, having changed nothing, when
    // the topology does not know them so.
    virtual bool neighbour_values(int32_t k, Neighbourhood& out) { return false; }

protected:
    ~Bindings() = default;

    // What bindings over the elements of a sequence or an array may keep
    // for the reads above: the elements (whose positions are their indices
    // and which the positions' values are), and for each variable the
    // position of its element, -1 when it is bound to anything else.  They
    // answer then what read_value and read_position answer.
    const ValueRun* line_ = nullptr;
    std::vector<int32_t> element_of_slot_;
};

class Code;
// The direct code run over m.
Value run(const Code& code, Bindings& m);
// run, for a caller that has just polled for interrupts (Global::
// poll_interrupt) with nothing run since and bound variable k, when it is
// positive, to the element at p of m's line.
Value run_polled(const Code& code, Bindings& m, int32_t k, int32_t p);
// Whether join makes of x and y the plain sequence of the two.
inline bool joins_plainly(const Value& x) {
    switch (x.kind()) {
        case Kind::Int:
        case Kind::Float:
        case Kind::Bool:
        case Kind::String:
        case Kind::Symbol: return true;
        default: return false;
    }
}

// A right-hand side or guard: the function of the accessor and, when it has
// one, its direct code.
struct Compiled {
    Value f;
    std::shared_ptr<const Code> code;
    // f applied to the accessor of m (its direct code run over m).
    Value call(Bindings& m) const { return code ? run(*code, m) : call_f(m); }
    // call, right after the caller polled for interrupts, with nothing run
    // since, and bound variable k, when it is positive, to the element at p
    // of m's line.
    Value call_polled(Bindings& m, int32_t k, int32_t p) const { return code ? run_polled(*code, m, k, p) : call_f(m); }
    Value call_f(Bindings& m) const;
    // call, for a caller that takes a join of two values apart: true when
    // the value is the new sequence (a, b) that join makes of two ints,
    // floats, bools, strings or symbols, which is then not made; false
    // with the value in whole otherwise.
    bool call_pair(Bindings& m, Value& a, Value& b, Value& whole) const;
    // Whether call_pair may leave the value apart.
    bool pairs() const;
};

// The direct code of a prepared term (the abstraction over the accessor
// whose body is a bound right-hand side) compiled to f, or null.  Call it
// right after the term was compiled, when the globals it reads are the
// compiled code's.
std::shared_ptr<const Code> compile(const Terme::TermP& prepared, const Value& f);

// What the modules of the builtins tell the direct code of the consumers
// and the producer of neighbourhoods (see the header comment).
struct NeighbourConsumers {
    // The consumer f is, given before any argument and met with nlead
    // values before the neighbourhood; a negative number when f is none.
    int (*consumer)(const Value& f, size_t nlead) = nullptr;
    // Whether f is the builtin neighbors, given before any argument.
    bool (*producer)(const Value& f) = nullptr;
    // The answer of the consumer numbered `which` on lead and on the
    // sequence of the values into out; false, having done nothing, when it
    // does not serve the kinds of lead.
    bool (*consume)(int which, const Value* lead, const Neighbourhood& values, Value& out) = nullptr;
};
// Start-up: the consumers known from then on (code compiled before keeps
// the variable calls).
void set_neighbour_consumers(const NeighbourConsumers& c);

}  // namespace Rule_code
