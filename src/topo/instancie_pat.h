// The rule compiler's pattern and right-hand-side half (module
// Instancie_pat): naming and variable indexing, matcher chains, and the
// compilation of right-hand sides, guards, local definitions and delays.
//
// Naming rewrites a parsed pattern into a named pattern, where every
// sub-pattern carries the names under which its match is read (the user's
// "as" names, and generated "$patvar_N" names where a later step must read a
// sub-pattern the user left unnamed).  The variables are then numbered:
// slot 0 is the whole collection ('self and self), the variables get 1, 2,
// ... in list order, and a name bound twice reads its highest slot.
//
// A right-hand side becomes a function of one argument, the rule-variable
// accessor ("$rule_env"): every pattern variable becomes a read of its slot
// through it, and the neighbourhood functions applied to a variable become
// builtin calls on the collection and the variable's position.  A closure
// that a right-hand side builds reads the bindings of the match that built
// it: an abstraction that reads pattern variables captures a snapshot of
// the environment when it is made.
//
// Every failure is Global::Erreur and happens when the transformation is
// defined, except the down pattern's refusal of a kind it cannot enter,
// which happens when a match reaches it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "topo/pattern.h"
#include "vm/terme.h"

namespace Instancie_pat {

using Pattern::VarIndex;
using Slots = Pattern::Slots;
using Names = std::vector<std::string>;
using Topology::MatcherP;
// The neighbourhood of the cellular kinds, (a, b), or none.
using Neighbourhood = std::optional<std::pair<int, int>>;

// ---- naming and indexing ----

Terme::NamedPatternP namepattern(const Terme::PatternP& p);
Terme::NamedPatternP namepat(bool negated, bool need, const Names& given, const Terme::PatternP& p);
// The variables of a named pattern in slot order, duplicates kept (but
// removed inside a repeated constant).
Names pattern_var(const Terme::NamedPatternP& p);
// The name under which the sub-pattern's match is read.
std::string one_pat_var(const Terme::NamedPatternP& p);
VarIndex indexation(const Names& vars);
Slots indexvar(const VarIndex& index, const Names& names);
int slot_of(const VarIndex& index, const std::string& name);
std::string string_of_named_pattern(const Terme::NamedPatternP& p);
std::string print_string_list(const Names& l);
// The fewest positions a match of the pattern can take, negated elements
// counting for none (a pattern whose answer is 0 is refused).
int minimal_taken(const Terme::NamedPatternP& p);

// ---- matcher chains ----

// The head of the chain of p, continued by k.
MatcherP instancie_pattern_gen(const Neighbourhood& opt, int nvars, const VarIndex& index, const MatcherP& k,
                               const Terme::NamedPatternP& p);
// The topology a down pattern enters: the kinds register theirs.
std::shared_ptr<Topology::topology> make_down_topology(const Value& v);
void register_down_topology(Kind k, Pattern::TopologyMaker maker);
std::pair<int, Topology::CompiledTerm> compile_binding(const Neighbourhood& opt, const VarIndex& index,
                                                       const std::string& name, const Terme::TermP& t);

// ---- right-hand sides ----

Terme::TermP prepare_rhs(const Neighbourhood& opt, const VarIndex& index, const Terme::TermP& t);
Terme::TermP bind_pvar(const Neighbourhood& opt, const VarIndex& index, const Terme::TermP& t);
Value compile_rhs_rule(const Terme::TermP& t);
// compile_rhs_rule(prepare_rhs(opt, index, t)), with the direct form of an
// operator applied to variables and constants (src/topo/topology.h).
Topology::CompiledTerm compile_term(const Neighbourhood& opt, const VarIndex& index, const Terme::TermP& t);

// The parameter of every compiled right-hand side.
inline constexpr const char* kRuleEnv = "$rule_env";

void init();

}  // namespace Instancie_pat
