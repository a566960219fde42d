// The type descriptor 'bag: a concrete son of 'monoidal (its own leibniz
// flag false), positions are ints.  Registered at start-up; the bag module
// (Bag) installs its empty, make and conversion functions afterwards.
#pragma once

#include "core/type.h"

namespace Type_bag {

// 'bag; null before init.
Type::TypeDescriptor* bag();

void init();

}  // namespace Type_bag
