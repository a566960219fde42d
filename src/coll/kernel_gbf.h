// The user names of the group builtins ('smith, 'unsmith, 'order,
// 'following, 'neighbor), then the two predefined GBF types: NEWS, the
// square grid of four directions, and Moore, the square grid of eight.
#pragma once

#include <vector>

#include "builtins/registration.h"

namespace Kernel_gbf {

std::vector<Registration::Binding> bindings();
void init();

}  // namespace Kernel_gbf
