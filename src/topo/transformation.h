// The transformation front (module Transformation): a transformation's rule
// list, as the parser returns it, becomes a host function from a value to a
// value.
//
// The macro layer calls transform (or transform2 for the two-parameter
// form) once, when the sentence that defines the transformation is parsed,
// and wraps the answer as a constant function value.  Everything that can
// be compiled is compiled then: every rule's pattern becomes chains of
// matchers and its right-hand side, guards, local definitions and delay
// become function values, for each family of kinds (nine lists; the
// families share the compilations of a term they would compile alike,
// Instancie_pat::SharedCompilations), so that an
// error in a rule (a pattern form nothing compiles, a rate that is not a
// function, an unbound name in a right-hand side) is reported when the
// transformation is defined.  Each application of the answered function to
// a value picks the topology of the value's kind, builds one topology
// object over it and runs the rules under the strategy read from 'strategy
// at that moment; the parameters opt_ac and opt_bag_matching are also read
// per application.
//
// The kinds of the layers above (graphs, cells) and of sets, bags and fields
// register their topologies here (register_topology); a kind without one
// is refused with an internal error that names it.
//
// Throws, at definition: Global::Erreur for a rule that does not compile.
// At application: Global::Erreur for every failure of the rules, the
// strategy or the result building; the value of a return statement
// (Valeur::BreakTransformation) becomes the answer.
#pragma once

#include <memory>
#include <vector>

#include "topo/instancie_pat.h"
#include "topo/topology.h"
#include "vm/terme.h"

namespace Transformation {

using Rules = std::vector<Terme::TransRule>;
using Instancie_pat::Neighbourhood;
using Topology::RuleList;

// The function of the transformation whose rules are given in their order
// of writing (the first rule first).  The rules' properties are copied: the
// parser's records are never changed.
Terme::HostFn transform(const Rules& rules);

// The constant function value of f, a function transform made or any
// other: the function that applies f, and whose applications to a bag
// given up (Funct::call_owned, as an iteration gives each result to the
// next application) make the result in the bag's place when no one else
// holds it.
Value function_value(Terme::HostFn f);

// The two-parameter form trans <a, b>: the neighbourhood of the cellular
// kinds is (a, b); the answered function accepts only cellular collections.
Terme::HostFn transform2(int a, int b, const Rules& rules);

// ---- the compilation of rules ----

// Compilation modes: associative-commutative matching for sets (0) and for
// bags (1), ordinary path matching (2).
enum Mode : int { ModeSet = 0, ModeBag = 1, ModePath = 2 };

// The families of rule lists.  The kinds whose rules compile alike form a
// family; a transformation's rules are compiled once per family when it is
// defined, and each kind's topology names the family whose list it takes.
// One row a family, in the order of compilation (which the compilation's
// trace shows): its name, its compilation mode, and whether it is cellular.
// A cellular family is compiled with the neighbourhood (0, 1) under
// transform, and with (a, b) under transform2, which takes no other.
#define VYR_RULE_FAMILIES(X)                                                                    \
    X(Path, ModePath, false)   /* sequences, arrays, rings, graphs; sets and bags without AC */ \
    X(Field, ModePath, false)  /* group-based fields */                                         \
    X(Record, ModePath, false) /* records */                                                    \
    X(Set, ModeSet, false)     /* sets, under AC matching */                                    \
    X(Bag, ModeBag, false)     /* bags, under AC matching */                                    \
    X(Qmf, ModePath, true)     /* quasi-manifolds */                                            \
    X(Achain, ModePath, true)  /* abstract chains */                                            \
    X(Dchain, ModePath, true)  /* directed chains */                                            \
    X(Scalar, ModePath, false) /* scalars and formal integer combinations: one element */
enum class RuleFamily : uint8_t {
#define VYR_RULE_FAMILY(name, mode, cellular) name,
    VYR_RULE_FAMILIES(VYR_RULE_FAMILY)
#undef VYR_RULE_FAMILY
};

RuleList instancie_rules(const Neighbourhood& opt, const Rules& rules, int mode);
RuleList instancie_one_rule(const Neighbourhood& opt, int mode, const Terme::TransRule& rule);
std::vector<Topology::MatcherP> instancie_pattern(int nvars, const Instancie_pat::RuleIndex& index,
                                                  const Topology::MatcherP& end, const Terme::NamedPatternP& named,
                                                  int mode);
// A copy of the properties with the rate, the probability and the delay
// compiled.
Terme::RulePropertyP instancie_rtype(const Neighbourhood& opt, const Instancie_pat::RuleIndex& index,
                                     const Terme::RulePropertyP& props);

// ---- the topologies of the kinds ----

struct KindTopology {
    // The family whose rule list c takes, read at each application (sets
    // and bags take theirs from opt_ac).  transform2 accepts c when that
    // family is cellular.
    RuleFamily (*family)(const Value& c) = nullptr;
    // A new topology object over c, with the neighbourhood (a, b) of the
    // cellular kinds.
    std::shared_ptr<Topology::topology> (*make)(const Value& c, int a, int b) = nullptr;
};
void register_topology(Kind k, const KindTopology& t);
// The family of a kind that always takes the same list.
template <RuleFamily F>
RuleFamily fixed_family(const Value&) {
    return F;
}

// A transformation's compiled rules: one list a family, in family order
// (under transform2, the cellular families' lists only).
using FamilyLists = std::vector<RuleList>;
// The application of compiled lists to a value (the function's body).
Value apply_lists(const FamilyLists& lists, const Value& c);

// Start-up: the topologies of scalars, sequences, arrays, rings and
// records, and the nested-pattern topologies of sequences and records.
void init();

}  // namespace Transformation
