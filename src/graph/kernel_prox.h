// The user names of the proximity builtins: none of their own (the builtins
// that serve proximity graphs are bound by the collection modules), but the
// module announces its block like the other kinds.
#pragma once

namespace Kernel_prox {

void init();

}  // namespace Kernel_prox
