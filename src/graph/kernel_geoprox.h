// The user names of the geoprox builtins: 'remove and 'replace, both
// variables, bound silently.
#pragma once

#include <vector>

#include "builtins/registration.h"

namespace Kernel_geoprox {

std::vector<Registration::Binding> bindings();
void init();

}  // namespace Kernel_geoprox
