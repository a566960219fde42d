// The rule compiler's parts (module Patch): pattern-variable indexing, the
// rewriting of right-hand sides and guards into functions of the rule
// environment, and the chains of pattern elements; the builders of
// patterns from chains use them too.  Indexing and right-hand sides are the
// transformations' own (src/topo/instancie_pat.h) under the patch notation.
//
// Slot 0 is the whole collection (self and 'self); the motif's elements get
// 1 to n in matching order.  In a right-hand side or guard, a pattern
// variable x becomes a read of its slot through the accessor "$rule_env",
// "pos x" a read of its position; a lambda's parameter hides the first
// binding of its name, and an assignment's target is never rewritten.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "patch/patch.h"
#include "patch/ptopology.h"
#include "topo/instancie_pat.h"

namespace Patch {

using Names = std::vector<std::string>;
// Name to slot, newest first; a lookup takes the first binding.
using VarIndex = Instancie_pat::VarIndex;
using Instancie_pat::RuleIndex;

using Instancie_pat::compile_rhs_rule;
using Instancie_pat::indexation;
using Instancie_pat::kRuleEnv;

Names pattern_var(const SortedMotif& m);
Terme::TermP bind_pvar(const VarIndex& index, const Terme::TermP& t);
// The abstraction over "$rule_env" of the bound term.
Terme::TermP prepare_rhs(const VarIndex& index, const Terme::TermP& t);
// compile_rhs_rule(prepare_rhs(index, t)), with its direct code.
Rule_code::Compiled compile_term(const RuleIndex& index, const Terme::TermP& t);
// The chain of select elements of the motif, ranks from start, ending in end.
Ptopology::PpatternP instancie_ppattern(int start, const RuleIndex& index, Ptopology::PpatternP end,
                                        const SortedMotif& motif);
Ptopology::CompiledRule instancie_one_rule(const PatchRule& rule);
Ptopology::RuleList instancie_rules(const PatchRules& rules);

}  // namespace Patch
