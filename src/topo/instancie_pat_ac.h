// The compiler of associative-commutative patterns (module
// Instancie_pat_ac): the rules of sets and bags under opt_ac.
//
// A pattern over a multiset has no order, so it is flattened into a list of
// elements (trips): blanks, constants, repeated constants, records, guards,
// the pairs of named steps and repetitions.  The list is sorted into a
// matching order under constraints: a guard, a named step or a repetition
// after the elements whose variables it reads; repeated constants first
// (the larger count first), then constants, blanks (one that binds a
// variable before an anonymous one) and repetitions; guards as soon as
// their variables are bound, the one with fewer variables first.  The
// sorted list becomes a chain of the matchers of src/topo/pattern_ac.h.
//
// An alternative p | q is split into its or-free alternatives, each a rule
// of its own.  A pattern with an element these matchers cannot take (an
// undefined-neighbour step, a nested pattern, local definitions, a
// negation, a step along a named relation, or a record alone) is compiled
// by the path compiler, inside repetitions too, and matches as on the
// other kinds.
//
// Throws Global::Erreur, when the rule is defined: for constraints that
// form a cycle (an element waiting for a variable that only an element
// after it binds), and the errors of the guards' compilation.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "topo/instancie_pat.h"

namespace Instancie_pat_ac {

using Instancie_pat::Names;
using Instancie_pat::Slots;
using Instancie_pat::RuleIndex;
using Instancie_pat::VarIndex;
using Topology::MatcherP;

// ---- trips ----

struct Trip;
using TripP = std::shared_ptr<Trip>;
using Trips = std::vector<TripP>;

enum class FlatKind : uint8_t { FlatBlank, FlatCte, FlatCteN, FlatRecord, FlatGuard, FlatPair, FlatIter };

// The kind of an element and what it carries.
struct FlatPat {
    FlatKind kind = FlatKind::FlatBlank;
    Value value;                     // FlatCte, FlatCteN
    int count = 1;                   // FlatCteN
    Trips alt;                       // FlatCteN: the constant count times, as steps
    Terme::Filter spec;              // FlatRecord
    Slots field_slots;               // FlatRecord: Pattern::record_slots of spec
    Slots deps;                      // FlatGuard, FlatIter: the variables read
    Terme::TermP guard;              // FlatGuard
    Topology::CompiledTerm compiled; // FlatGuard
    int left = 0, right = 0;         // FlatPair
    Terme::IterKind iter;            // FlatIter
    Trips body;                      // FlatIter
};

// One element: the variables bound to it, its kind, and the number of
// constraints still to be met before it can be placed.
struct Trip {
    Slots vars;
    FlatPat pat;
    int nb_pred = 0;
};

// before must come before after; making one counts it in after's nb_pred.
struct Constraint {
    TripP before;
    TripP after;
};

// ---- compilation ----

bool is_optimizable_ac(const Terme::NamedPatternP& p);
// The or-free alternatives of p, in order; names go to the root of each.
std::vector<Terme::NamedPatternP> remove_OrPat(const Names& names, const Terme::NamedPatternP& p);
// The elements of p in the pattern's left-to-right order.
Trips flat_named_pat(const RuleIndex& index, const Terme::NamedPatternP& p);
// The dependencies of a repetition's body: the variables its guards, pairs
// and inner repetitions read and it does not bind itself.
Slots dep_iterpat(const Trips& body);
// Keeps the first occurrence of each, in the reverse of their order.
Slots no_double(const Slots& l);
// The constraints of l: each element's dependencies, then the order
// between it and every later element.
std::vector<Constraint> allDep(const Trips& l);
// The elements in the order topoSort gives them under allDep's
// constraints, which only the trace lists (and counts in nb_pred): the
// order of kinds is met level by level, in time linear in the length of l
// and its dependencies (n log n at worst).
Trips sort(const Trips& l);
Trips topoSort(const Trips& l, std::vector<Constraint> constraints);
// Takes from z the trip of the first kind among guard, pair, repeated
// constant, constant, record, blank and repetition, the earliest of that
// kind; "chooseZero on empty list" for an empty z.
TripP chooseZero(Trips& z);
// The chain of the sorted list ending in end, and whether its head takes
// the element under the cursor.  enumerator goes to the head.
std::pair<MatcherP, bool> object_of_flatPat(const MatcherP& end, const Trips& sorted,
                                            const MatcherP& enumerator = nullptr);
// The head of the chain of one alternative.
MatcherP instancie_pattern_ac(int nvars, const RuleIndex& index, const MatcherP& end,
                              const Terme::NamedPatternP& p);

// ---- texts ----

template <class T, class F>
std::string string_of_list(F&& item, const std::vector<T>& l) {
    std::string s = "[";
    for (size_t i = 0; i < l.size(); ++i) {
        if (i) s += ";";
        s += item(l[i]);
    }
    return s + "]";
}
std::string string_of_flatPat(const FlatPat& p);
std::string string_of_trip(const TripP& t);

// Start-up: the version entry.
void init();

}  // namespace Instancie_pat_ac
