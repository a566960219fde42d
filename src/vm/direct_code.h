// The direct code of the conditionals of the evaluator (src/vm/compile.cpp)
// that take their arguments at once, and the arguments it reads.
#pragma once

#include <cstdint>
#include <vector>

#include "core/valeur.h"

namespace Direct_code {

// The arguments of a node that takes its L arguments at once: the first h
// held by one of its partial applications, the others given with the last.
struct ArgsAt {
    const Value* held;
    int h;
    const Value* given;
    const Value& operator[](int j) const { return j < h ? held[j] : given[j - h]; }
};

// What a function taking its L arguments at once computes from them, read
// once from how its value was built, as a tree run over the arguments where
// they are: the conditionals and the variable applications of the same
// level inside it act as their nodes would (one guard each, the slot read
// before the arguments), and whatever else is asked to answer the
// arguments as the function would (Kombinator::Reader).  A conditional
// called through a partial application then neither copies the arguments
// held nor goes through the nodes' own entries.
struct Direct {
    enum class Kind : uint8_t { Arg, Held, One, Apply, Call, If };
    Kind kind = Kind::Apply;
    int index = 0;  // Arg, One: the argument; Apply: the first argument applied
    int level = 0;
    int slot = -1;  // Call
    Funct* f = nullptr;
    const Value* held = nullptr;
    std::vector<Direct> parts;  // Call: the argument functions; If: condition, then, else
    // A Call of two arguments: the builtin last found in the slot, the kinds
    // of the two arguments it was last given and what its case does with
    // them, so that the same builtin given the same kinds runs that case.
    struct PairSeen {
        Rc<Funct> fn;
        ::Kind k0 = ::Kind::Undef, k1 = ::Kind::Undef;
        PairCase run;
    };
    mutable PairSeen pair;
};

Value run_direct(const Direct& d, const ArgsAt& a);
// The same, the arguments given (a.given) given up: own is where they are.
Value run_direct_owned(const Direct& d, const ArgsAt& a, Value* own);

}  // namespace Direct_code
