// The run-time types of directed cells and chains (module Type_dchain):
// 'dcell, a concrete son of 'scalar, and 'dchain, a concrete leibniz son of
// 'leibniz whose positions are dcells.  Created once at start-up, after the
// scalar types; the chain module then installs 'dchain's empty
// (Dchain::init).
#pragma once

#include "core/type.h"

namespace Type_dchain {

Type::TypeDescriptor* dcell();
Type::TypeDescriptor* dchain();

void init();

}  // namespace Type_dchain
