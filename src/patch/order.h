// The matching order of a first-notation motif (module Patch).
//
// Normalisation gathers, per name of the motif (decreasing byte-wise
// order), its guard items (those of the element written first first) and
// its eight relation lists (each name once, ordered by its last occurrence
// in the clause list), both halves of every incidence present.  The order
// is a greedy walk over the incidence graph: among the entries left, the
// first under pcriterion (ties by byte-wise name) starts a level; psucc
// says which incidences lead from an element to its successors; pcover
// walks them breadth first ("largeur") or depth first ("profondeur"),
// sorting the candidates again after every placement; what a level cannot
// reach is ordered on the next.  Guard items then travel forward to the
// first element after which every motif name they mention is bound, and
// each relation list keeps only the elements placed before its own.
//
// Throws: Global::Erreur "Patch: make_list_criterion (1)", "Patch: cree:
// (1)", "Patch: cmp_D: not yet implemented", "\xe0 d\xe9finir" (Latin-1) and the psucc
// message "Patch: second_step: waiting for ...".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "patch/patch.h"

namespace Patch {

using GuardList = std::vector<std::pair<std::string, std::vector<MotifGuard>>>;
using RelationList = std::vector<std::pair<std::string, EltRelations>>;

// (guard list, relation list), both in decreasing name order.
std::pair<GuardList, RelationList> normalise_patch(const Motif& m);
// The names of the relation list in matching order.
std::vector<std::string> sort_pattern(const RelationList& l);

}  // namespace Patch
