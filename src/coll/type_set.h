// The type descriptor 'set: a concrete son of 'monoidal (its own leibniz
// flag false), positions are ints.  Registered at start-up; the set module
// (Mset) installs its empty, make and conversion functions afterwards.
#pragma once

#include "core/type.h"

namespace Type_set {

// 'set; null before init.
Type::TypeDescriptor* set();

void init();

}  // namespace Type_set
