// The type descriptor of rings: 'ring, a concrete son of 'monoidal whose
// own leibniz flag is true.  The ring module installs its empty, make and
// conversion functions.
#pragma once

#include "core/type.h"

namespace Type_ring {

// 'ring; null before init.
Type::TypeDescriptor* ring();

void init();

}  // namespace Type_ring
