// The mapping of a sequence of functions over a collection of any kind.
#pragma once

#include "core/valeur.h"

namespace Collection {

// map with a sequence of functions fs = (f0, ..., fm-1) first: the builtin
// map of their composition f0(f1(... fm-1(x))), the last applied first, over
// c, whatever c's kind.  An element that is not a function is the type error
// "funct"; the empty sequence maps the identity.
Value map_seq_any(CollRecord* fs, const Value& c);

// Start-up: registers "Collection._map_seq_any".
void init();

}  // namespace Collection
