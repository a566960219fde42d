// The user names of the stream builtins: 'run, 'stop, 'play and 'pause
// (no progress comment).
#pragma once

#include <vector>

#include "builtins/registration.h"

namespace Kernel_stream {

std::vector<Registration::Binding> bindings();
void init();

}  // namespace Kernel_stream
