// The user names of the directed cell and chain builtins (module
// Kernel_dchain), bound at start-up after the abstract-chain names.  The
// names the directed kinds share with the others ('faces, 'map, 'add ...)
// are bound by the modules of those.
#pragma once

#include <vector>

#include "builtins/registration.h"

namespace Kernel_dchain {

std::vector<Registration::Binding> bindings();
void init();

}  // namespace Kernel_dchain
