// The evaluator: a term becomes checked, optimised combinator code, and the
// code is executed into a value.
//
// Executing a code builds a graph of function values once: combinators and
// their partial applications, and one closure per Cupl node of level L >= 1,
// a curried function of L arguments that acts when the last arrives.  The
// run-time graph never traces and never looks a name up: pure globals are
// read while the graph is built, variables through their slot numbers each
// time their node acts.
#pragma once

#include "vm/combinatorise.h"
#include "vm/terme.h"

namespace Compile {

using Combinatorise::CodeP;

// The term is let go of once it is translated: a caller that moves its own
// in has the term freed before the code is abstracted, so that a large
// sentence never holds its term and two codes at once.
CodeP traduit(Terme::TermP t);
Value gcode(const CodeP& c);
// The value of a code the caller hands over: when the call alone holds a
// node, the node goes as soon as its value is built, so that a large code
// is freed in the order it is read, while it is in the cache, and not by a
// walk of its own once the value is built.
Value gcode_taken(CodeP c);
Value eval(Terme::TermP t);
// An expression sentence at the top level: traces, prints the result, and
// reports the time when it exceeds half a second of user processor time.
Value traduit_evalue(Terme::TermP t);

// Chains of one builtin of two arguments, as a literal writes them: the
// sequence "e1, ..., en" is join(e1, join(e2, ... join(en-1, en))), the
// array "[| e1, ..., en |]" endcons(... endcons(cons(e1, [| |]), e2) ..., en),
// and "((e1, e2), e3)" a chain of joins from the left.
// Evaluated node by node they build n partial collections, each a copy of
// the previous one; a chain whose global holds the function registered here
// is evaluated in one pass instead, with the same evaluation order: a right
// chain evaluates its operands in order and then folds them from the right
// (fold gets them all, and answers what the nested calls answer), a left
// chain evaluates its innermost operand and then, level by level, the next
// operand followed by step(acc, x), which replaces acc by f(acc, x).  acc
// is the evaluator's own value, so a step may change it in place when
// nothing else holds it.  Code traced by trace_opt takes the nested path,
// which prints a line per node.
using RightFold = Value (*)(std::vector<Value>& operands);
using LeftStep = void (*)(Value& acc, const Value& x);
// The step at the front, front(acc, x), replaces acc by f(x, acc): what an
// assignment s := f(e, s) takes (and s := e op s, for an operator with a
// case for two ints), so that a loop putting elements in front of s may
// change it in place as one appending them does.
using FrontStep = void (*)(Value& acc, const Value& x);
// The function is the value bound to name now; a name may have a fold, a
// step and a front step, and registering one again replaces it.
void fold_right_chains(const std::string& name, RightFold fold);
void fold_left_chains(const std::string& name, LeftStep step);
void step_at_front(const std::string& name, FrontStep front);
// The fold and the steps registered for the function value f; null when
// it has none.
RightFold right_fold_of(const Value& f);
LeftStep left_step_of(const Value& f);
FrontStep front_step_of(const Value& f);
// Whether a step, or a front step, is registered under name.
bool has_left_step(const std::string& name);
bool has_front_step(const std::string& name);
// acc := f(acc, x) by f's step (or f(x, acc) by its front step), acc
// having been read from the variable `held` before x was computed (after,
// for the front step): when held and acc are all that hold acc's
// collection, record and contents, held holds nothing while the step runs,
// so that the step takes x in place instead of copying the collection, and
// holds acc again if the step fails.  Whatever the step makes of acc, held
// is left for the caller to write.
void step_held(Value& held, Value& acc, const Value& x, LeftStep step);

// An update s := f(s) that f may make in place: update(acc) replaces acc by
// f(acc) and answers true when it can do so without a copy, acc holding its
// record and elements alone, and else leaves acc as it is and answers
// false, for f itself to answer.  The assignment of a global to f of its
// own value takes the update, f being the value bound to name now.
using InPlace = bool (*)(Value& acc);
void update_in_place(const std::string& name, InPlace update);
// The update registered for the function value f, null when it has none;
// whether the global name holds such a function now.
InPlace in_place_of(const Value& f);
bool has_update_in_place(const std::string& name);

void init();

}  // namespace Compile
