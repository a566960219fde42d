// The consumers of neighbourhoods that the direct code of rules runs over
// a topology's adjacency (module Neighbour_consumers; see
// src/vm/rule_code.h).
//
// fold, count, member and size, applied to the sequence that neighbors
// answers, read nothing of it but its elements in order: each is computed
// here over the values themselves, as the sequence's own case computes it
// (fold from the last element to the first, count and member with the
// value order), with the same applications of the user's function and the
// same errors.  A function value is a consumer or the producer only as the
// builtin itself, before any argument, and only while the builtin selects
// the sequence's case for the kinds met (fold takes a function first).
#pragma once

#include <cstddef>

#include "core/valeur.h"
#include "vm/rule_code.h"

namespace Neighbour_consumers {

// The numbers that consumer answers.
enum Which : int { Fold, Count, Member, Size };

int consumer(const Value& f, size_t nlead);
bool producer(const Value& f);
bool consume(int which, const Value* lead, const Rule_code::Neighbourhood& values, Value& out);

// Start-up: gives the three to the direct code of rules.
void init();

}  // namespace Neighbour_consumers
