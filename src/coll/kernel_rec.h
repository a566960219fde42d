// The user names of the record builtins and the seventeen named colours
// ('RED ... 'WHITE, 'GRAY1 ... 'GRAY9), between the REC progress texts.
#pragma once

#include <vector>

#include "builtins/registration.h"

namespace Kernel_rec {

std::vector<Registration::Binding> bindings();
void init();

}  // namespace Kernel_rec
