// The type descriptor 'gab: a concrete son of 'monoidal (its own leibniz
// flag false).  Its position predicate is a placeholder that answers an
// undefined value.  Registered at start-up; the gab module (Gab) installs
// its empty, make and conversion functions afterwards.
#pragma once

#include "core/type.h"

namespace Type_gab {

// 'gab; null before init.
Type::TypeDescriptor* gab();

void init();

}  // namespace Type_gab
