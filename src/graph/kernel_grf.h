// The user names of the graph builtins: 'grfify and 'graphify (both
// grfify), 'isomorphism, 'merge and 'graph_process (graphprocess), every
// one a variable.  The other builtins that serve graphs are bound by the
// collection modules.
#pragma once

#include <vector>

#include "builtins/registration.h"

namespace Kernel_grf {

std::vector<Registration::Binding> bindings();
void init();

}  // namespace Kernel_grf
