// The direct code of functions of several arguments built by the
// combinators.
//
// A lambda whose body applies builtins and computed heads compiles to a
// graph of combinators; applied to its arguments one at a time, the graph
// builds a partial application at each node it passes them through.  Its
// direct code is the same graph applied, once, to symbolic arguments: the
// combinators are reduced where they are known, and what the graph would
// do at run time (apply a value that is not a combinator, check that a
// value is a function where a combinator checks it) is written down, in
// the order the combinators do it, as a list of steps over registers.  The
// nodes the combinators cannot see into (variable applications,
// conditionals, builtins) gather the arguments they take unobservably and
// are given them at once, as their own entries allow.
//
// A function gets direct code only when its applications to all but the
// last argument do nothing observable (the graph's reduction over them
// writes no step), so that it may then take its arguments at once; any
// partial application is held until the last argument arrives.  A graph
// whose reduction meets a value that is not a function where one is
// applied, or grows past a bound, keeps its combinators.
#pragma once

#include "core/valeur.h"

namespace Direct_lambda {

// f itself, or a function of the same results, errors and order of
// effects, given its `n` arguments at once when they come so.
Value direct(Value f, int n);

}  // namespace Direct_lambda
