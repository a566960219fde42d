// The user names of the abstract cell and chain builtins (module
// Kernel_achain), bound at start-up after the G-map and GBF names.
#pragma once

#include <vector>

#include "builtins/registration.h"

namespace Kernel_achain {

std::vector<Registration::Binding> bindings();
void init();

}  // namespace Kernel_achain
