// The run-time types of abstract cells and chains (module Type_achain):
// 'acell, a concrete son of 'scalar, and 'achain, a concrete leibniz son of
// 'leibniz whose positions are acells.  Created once at start-up, after the
// scalar types; the chain module then installs 'achain's empty, make and
// conversion (Achain::init).
#pragma once

#include "core/type.h"

namespace Type_achain {

Type::TypeDescriptor* acell();
Type::TypeDescriptor* achain();

void init();

}  // namespace Type_achain
