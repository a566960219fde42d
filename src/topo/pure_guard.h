// The guards whose answer is a function of ints alone (module Pure_guard).
//
// A guard of a rule is evaluated again and again while the rule's head
// looks for a match.  When its term is built only of int and bool
// constants, reads of pattern variables, the arithmetic and comparisons of
// two ints (the builtins' cases for two ints, a division or remainder only
// by a constant other than zero), the size of an int, conditionals, and
// the conversion of a bool that "&&" and "||" write, then wherever every
// variable it reads is bound to an int its evaluation prints nothing,
// draws nothing, raises nothing and reads nothing that can change: its
// answer is a function of those ints.  A patch's head may then keep a
// candidate the rule refused, and a repetition conclude from the failure
// at one start that of the starts after it.
//
// The analysis reads the globals as the compiler reads them when the
// guard is compiled: a constant binding (the operators, the builtins) by
// its value now, which the compiled code keeps; a variable binding, which
// the compiled code reads at each evaluation, makes the guard unknown.
#pragma once

#include <optional>
#include <vector>

#include "topo/instancie_pat.h"
#include "vm/terme.h"

namespace Pure_guard {

// What a guard term computes, when it is known.
enum class Result { Int, Bool };

struct Reads {
    Result result;
    // The slots of the variables it reads, each once.
    std::vector<int> slots;
};

// The reads of t under the rule's index, or nothing when t is not such a
// term.
std::optional<Reads> int_reads(const Instancie_pat::RuleIndex& index, const Terme::TermP& t);

// The two sides of t when it is such a term and the equality of two ints,
// "left == right".
struct Sides {
    Terme::TermP left;
    Terme::TermP right;
};
std::optional<Sides> int_equation(const Instancie_pat::RuleIndex& index, const Terme::TermP& t);

}  // namespace Pure_guard
