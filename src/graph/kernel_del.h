// The user names of the Delaunay builtins: 'voronoi, 'area (voronoiarea)
// and 'delaunayfy, every one a variable.  The other builtins that serve
// Delaunay graphs are bound by the collection modules.
#pragma once

#include <vector>

#include "builtins/registration.h"

namespace Kernel_del {

std::vector<Registration::Binding> bindings();
void init();

}  // namespace Kernel_del
