// Helpers of the case lists of the collection builtins (the traversal,
// access and conversion families and the bag builtins).
//
// Most cases of these builtins are served by the module of a collection
// kind, which registers the implementation under its name at start-up
// (Dispatch::register_impl).  The name follows one rule: the module of the
// kind, "._", the builtin's internal name and the pattern's entries (a kind
// name or "any") joined by underscores: `Seq._map_funct_seq`,
// `Mset._fold_funct_any_set`.  `rule` builds such a case from the pattern
// alone, so that a case list reads as the table it transcribes and a
// misspelt name cannot slip in.
#pragma once

#include <string>
#include <vector>

#include "builtins/dispatch.h"

namespace Coll_cases {

namespace P = Dispatch::P;

// A pattern: one entry per argument, a kind (P::Int ...) or P::Any.
using Pattern = std::vector<int>;
// The entry of a pattern that `rules` fills with each kind in turn.
inline constexpr int Each = -1;

// The fifteen collection kinds, in kind order.
inline const Pattern kCollections = {P::Rec, P::Seq, P::Array, P::Ring,    P::Set,    P::Bag,    P::Gab, P::Gbf,
                                     P::Grf, P::Del, P::Prox,  P::Geoprox, P::Achain, P::Dchain, P::Qmf};

// The module that serves a collection kind: Rec, Seq, Marray, Ring, Mset,
// Bag, Gab, Gbf, Grf, Del, Prox, Geoprox, Achain, Dchain, Qmf.
const char* module_of(int kind);

// The implementation name of the rule: module, builtin and pattern.
std::string rule_name(const char* module, const char* builtin, const Pattern& pattern);

// A case served by the module of the kind at position `at` of the pattern
// (the collection argument), under the rule's name.
Dispatch::Case rule(const char* builtin, const Pattern& pattern, int at);
// Each kind of `kinds` in turn at the position of the pattern that holds
// Each, each case served by that kind's module.
std::vector<Dispatch::Case> rules(const char* builtin, const Pattern& pattern, const Pattern& kinds);
// The same for a module given by name (Scalar, Collection, Mstream ...).
Dispatch::Case rule_in(const char* module, const char* builtin, const Pattern& pattern);
std::vector<Dispatch::Case> rules_in(const char* module, const char* builtin, const Pattern& pattern,
                                     const Pattern& kinds);
// Appends the cases of `more` to `to`.
void add(std::vector<Dispatch::Case>& to, const std::vector<Dispatch::Case>& more);

// A case served under a name that is not the rule's: an implementation of
// another builtin that serves this one too (join of two rings is the
// append of rings).
Dispatch::Case named(const std::string& impl, const Pattern& pattern);

// A case computed here by f over the whole argument values, named by the
// rule without a module: "size_int", "join_seq_undef".
Dispatch::Case computed(const char* builtin, const Pattern& pattern, Dispatch::Action f);

// Actions answering one argument unchanged: join(undef, s) is s.
Value first_arg(const Value* const* a, void*);
Value second_arg(const Value* const* a, void*);

}  // namespace Coll_cases
